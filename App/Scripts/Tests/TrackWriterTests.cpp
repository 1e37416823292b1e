// Saving the player's track: a picked song saved through the effect chain
// by the save button and the size-limit window, the WAV's header and
// samples, whole-frame chunks, safe numbered names, failures on the
// progress window (a size limit reached mid-write, a vanished source), and
// the volume slider with its mute button.

#include "App/Scripts/Effects/DelayEffect.h"
#include "App/Scripts/Effects/EffectChain.h"
#include "App/Scripts/Effects/FilterEffects.h"
#include "App/Scripts/Effects/LevelEffects.h"
#include "App/Scripts/Effects/MixerSlots.h"
#include "App/Scripts/Tests/PlayerTestSupport.h"
#include "App/Scripts/TrackFileWriter.h"
#include "App/Scripts/UIMessageWindow.h"
#include "App/Scripts/UISizeLimitWindow.h"
#include "App/UIToolkit/Interaction/Tweens.h"
#include "Scripts/EngineApi/Core/Application.h"
#include "Scripts/EngineApi/Core/PlayerPrefs.h"
#include "Scripts/EngineApi/Core/WWW.h"

#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

using namespace PlayerTests;
using namespace AppScripts;
using OrvanEngine::AudioClip;
using OrvanEngine::Object;
using Scripting::NewString;
using Scripting::ToUTF8;

namespace
{
    namespace fs = std::filesystem;

    // Reads in binary mode so no byte is translated. A missing file gives an empty string, not an
    // error, so callers that need the file check its size or its header too.
    std::string Bytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Little-endian, lowest byte first, as WAV stores its numbers. Each char passes through
    // uint8_t before it is widened: where char is signed, a byte such as 0xB7 would otherwise
    // extend its sign over the higher bytes. The index isn't checked, so the caller must know that
    // at + 3 lies inside b.
    std::uint32_t U32(const std::string& b, std::size_t at)
    {
        return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 |
               std::uint32_t(std::uint8_t(b[at + 2])) << 16 | std::uint32_t(std::uint8_t(b[at + 3])) << 24;
    }

    // Same byte order as U32: the bytes B7 7E give 0x7EB7, which is 32439.
    std::uint16_t U16(const std::string& b, std::size_t at)
    {
        return std::uint16_t(std::uint8_t(b[at]) | std::uint8_t(b[at + 1]) << 8);
    }

    std::vector<std::int16_t> Samples(const std::string& b)
    {
        std::vector<std::int16_t> out;
        // Starts behind the 44 header bytes. The test on at + 1 leaves out an odd last byte, and a
        // string of 44 bytes or fewer gives no samples.
        for (std::size_t at = 44; at + 1 < b.size(); at += 2)
            out.push_back(std::int16_t(U16(b, at)));
        return out;
    }

    // The canonical header of a file of b.size() bytes.
    void ExpectHeader(const std::string& b, std::uint16_t channels, std::uint32_t rate)
    {
        // The reads below need all 44 bytes. A failed ASSERT leaves only this helper; the calling
        // test goes on unless it checks for fatal failures itself.
        ASSERT_GE(b.size(), 44u);
        EXPECT_EQ(b.substr(0, 4), "RIFF");
        // The RIFF size leaves out the first 8 bytes and the data size at 40 leaves out all 44. A
        // 444-byte file must hold 436 here and 400 there.
        EXPECT_EQ(U32(b, 4), b.size() - 8);
        EXPECT_EQ(b.substr(8, 8), "WAVEfmt ");
        EXPECT_EQ(U32(b, 16), 16u);
        EXPECT_EQ(U16(b, 20), 1u);
        EXPECT_EQ(U16(b, 22), channels);
        EXPECT_EQ(U32(b, 24), rate);
        // Bytes per second, then bytes per frame, with two bytes a sample: stereo at 44100 gives
        // 176400 and 4.
        EXPECT_EQ(U32(b, 28), rate * channels * 2);
        EXPECT_EQ(U16(b, 32), channels * 2u);
        EXPECT_EQ(U16(b, 34), 16u);
        EXPECT_EQ(b.substr(36, 4), "data");
        EXPECT_EQ(U32(b, 40), b.size() - 44);
    }

    std::string Saved(const std::string& name)
    {
        return ToUTF8(OrvanEngine::Application::get_persistentDataPath()) + "/" + name;
    }

    Ref<AudioClip> ClipOf(const char* name, const std::vector<float>& values, std::int32_t channels,
                          std::int32_t rate)
    {
        // Create takes its length in frames, while values holds interleaved samples, so 4200
        // values of six channels make 700 frames. The count should be a multiple of channels,
        // since the division drops a remainder.
        const Ref<AudioClip> clip =
            AudioClip::Create(NewString(name), std::int32_t(values.size()) / channels, channels, rate, false);
        Scripting::ArrayRef<float> data = Scripting::ArrayRef<float>::New(std::intptr_t(values.size()));
        for (std::size_t i = 0; i < values.size(); ++i)
            data[std::intptr_t(i)] = values[i];
        clip->SetData(data, 0);
        return clip;
    }

    // The opening animation a window prefab gives its object.
    void OpeningTween(GameObjectRef go)
    {
        Ref<TweenScale> open = go->AddComponent<TweenScale>();
        open->from = OrvanEngine::Vector3(0.5f, 0.5f, 1.0f);
        open->to = OrvanEngine::Vector3(1.0f, 1.0f, 1.0f);
        open->duration = 0.25f;
    }

    // The order of calls matters: Screen builds the controller, Writer hangs the component on it
    // and sets the writer field, and only then can Save or a tap on the save button be used. A
    // save may take several frames, so its end is found by counting log lines, not by a return
    // value.
    class TrackWriterTest : public PlayerTest
    {
    protected:
        // Rows of three kinds with fresh effects of fixed settings on chain,
        // on an inactive holder (the rows' screens are not needed).
        void AddRows(const Ref<EffectChain>& chain)
        {
            const GameObjectRef holder = SceneObject("Rows");
            holder->SetActive(false);
            const Ref<GainEffect> gain = GainEffect::New();
            gain->SetGain(1.8f);
            const Ref<BassBoostEffect> bass = BassBoostEffect::New();
            bass->SetBoost(0.7f);
            const Ref<DelayEffect> delay = DelayEffect::New(0.5f);
            delay->SetDelay(0.01f);
            delay->SetFeedback(0.4f);
            delay->SetMix(0.5f);
            // Effects and rows are paired by index, so both lists must keep the same order. New
            // effect objects are made on each call, so two chains filled here have equal settings
            // but share no effect.
            const Ref<AudioEffect> effects[] = {gain, bass, delay};
            const Ref<EffectRow> rows[] = {holder->AddComponent<MixerSlotGain>(),
                                           holder->AddComponent<MixerSlotBassBoost>(),
                                           holder->AddComponent<MixerSlotDelay>()};
            Scripting::ArrayRef<Ref<EffectRow>> list = Scripting::ArrayRef<Ref<EffectRow>>::New(3);
            for (std::int32_t i = 0; i < 3; ++i)
            {
                effects[i]->SetEnabled(true);
                rows[i]->effect = effects[i];
                list[i] = rows[i];
            }
            chain->rows = list;
        }

        // The writer beside the controller, with its three window prefabs.
        Ref<TrackFileWriter> Writer()
        {
            // Needs screen.controller, so Screen must have run. A second call adds another
            // component, builds new prefabs and points the writer field at the newest one; the
            // test that calls it in a loop destroys the previous writer first.
            const GameObjectRef player = screen.controller->get_gameObject();
            const Ref<TrackFileWriter> w = player->AddComponent<TrackFileWriter>();
            w->saveButton = Button("Save", 300.0f, 250.0f, 80, 40);
            w->windowParent = screen.controller->windowParent;
            w->progressWindowPrefab = screen.controller->loadingPrefab;

            const GameObjectRef confirm = Quad("Confirm", 0.0f, 0.0f, 10, 10, screen.prefabs, 1)->get_gameObject();
            OpeningTween(confirm);
            const Ref<UISizeLimitWindow> limit = confirm->AddComponent<UISizeLimitWindow>();
            limit->confirmButton = Button("Confirm", 0.0f, -50.0f, 100, 50, confirm, 60);
            limit->backgroundButton = Button("Back", 0.0f, 200.0f, 50, 20, confirm, 50);
            limit->valueLabel = LoomTools::AddWidgetChild<UILabel>(confirm, 61);
            w->confirmWindowPrefab = confirm;

            const GameObjectRef message = Quad("Message", 0.0f, 0.0f, 10, 10, screen.prefabs, 1)->get_gameObject();
            OpeningTween(message);
            const Ref<UIMessageWindow> m = message->AddComponent<UIMessageWindow>();
            m->label = LoomTools::AddWidgetChild<UILabel>(message, 61);
            m->closeButton = Button("Close", 0.0f, -50.0f, 100, 50, message, 60);
            m->backgroundButton = Button("MessageBack", 0.0f, 200.0f, 50, 20, message, 50);
            w->messageWindowPrefab = message;
            writer = w;
            return w;
        }

        // Counts both closing lines, so the sum grows whether a save succeeds or fails. Waiting
        // for success alone would turn a failed save into a timeout.
        int Ended() const { return Logged("TrackFileWriter: done") + Logged("TrackFileWriter: nothing saved"); }

        // Frames until a save after before ended saves ends, either way (a
        // short one ends within the call that starts it).
        void AwaitSave(int before)
        {
            // The count is tested before a frame is run, so a save that ended inside the starting
            // call costs no frame. The limit of 2000 frames keeps a stuck save from hanging the
            // test run.
            for (int i = 0; i < 2000; ++i)
            {
                if (Ended() > before)
                    return;
                Frames(1);
            }
            // FAIL returns from this method only, which is why most callers wrap the save in
            // ASSERT_NO_FATAL_FAILURE.
            FAIL() << "the save never ended";
        }

        void Save()
        {
            // Must be read before the save starts. A short save ends inside the next call, and a
            // count taken after it would already include that end, leaving AwaitSave to wait for
            // one that never comes.
            const int before = Ended();
            writer->saveCurrentTrack();
            AwaitSave(before);
        }

        // The five seconds a failure's window stays.
        void PastTheClose()
        {
            // 24 frames of 0.25 s make 6 s, one more than the window needs; Settle then lets the
            // closing finish.
            for (int i = 0; i < 24; ++i)
                fingers.Frame(0.25);
            Settle();
        }

        Ref<UIMessageWindow> Message() const
        {
            // Gives a null reference when no message window is open, so callers test it with
            // op_Implicit before using it.
            return scene.panel->get_gameObject()->GetComponentInChildren<UIMessageWindow>();
        }

        // The export's own samples, read whole.
        std::vector<float> ExportValues(const std::string& path, std::int32_t* channels)
        {
            // The path becomes part of a URL, so it is escaped first; characters with a meaning
            // there would otherwise change which file is asked for.
            const Ref<OrvanEngine::WWW> www =
                OrvanEngine::WWW::New(NewString("file://" + ToUTF8(PlayerController::EscapePath(NewString(path)))));
            for (int i = 0; i < 500 && !www->get_isDone(); ++i)
                Frames(1);
            const Ref<AudioClip> clip = www->GetAudioClip(false, false, path.ends_with(".mp3") ? 13 : 20);
            // The samples can be read only once the clip is ready. Both waits stop after 500
            // frames without reporting it, so a load that fails shows up later, as a mismatch in
            // the test.
            for (int i = 0; i < 500 && !clip->get_isReadyToPlay(); ++i)
                Frames(1);
            *channels = clip->get_channels();
            // get_samples counts frames, not single values, so the array needs that number times
            // the channels.
            Scripting::ArrayRef<float> data =
                Scripting::ArrayRef<float>::New(std::intptr_t(clip->get_samples()) * clip->get_channels());
            clip->GetData(data, 0);
            std::vector<float> out(std::size_t(data.Length()));
            for (std::size_t i = 0; i < out.size(); ++i)
                out[i] = data[std::intptr_t(i)];
            return out;
        }

        Ref<TrackFileWriter> writer;
    };
}

TEST(TrackFileWriterTest, ValuesChunksAndNamesTakeTheirSafeForms)
{
    struct Sample
    {
        float value;
        std::int16_t written;
    };
    // The expected numbers fit a clamp at 0.99, a scale of 32767 and truncation towards zero: 0.99
    // * 32767 = 32439.33 gives 32439, and 0.5 * 32767 = 16383.5 gives 16383. So 7.0 ends where 1.0
    // does. NaN needs its own result because converting it to an integer is undefined in C++.
    const Sample kSamples[] = {{1.0f, 32439},   {-1.0f, -32439}, {0.5f, 16383},
                               {-0.5f, -16383}, {7.0f, 32439},   {std::nanf(""), 0}};
    for (const Sample& s : kSamples)
        EXPECT_EQ(TrackFileWriter::ToSample(s.value), s.written) << s.value;

    EXPECT_EQ(TrackFileWriter::ChunkValues(1), 2048);
    EXPECT_EQ(TrackFileWriter::ChunkValues(2), 2048);
    // 2048 is no multiple of 6, so the chunk shrinks to 341 whole frames, 341 * 6 = 2046. A chunk
    // of 2048 would end inside a frame.
    EXPECT_EQ(TrackFileWriter::ChunkValues(6), 2046);
    // Past 2 GiB of samples the size stays positive and past 4 GiB it is
    // more than the header holds.
    EXPECT_EQ(TrackFileWriter::FileBytes(600000000, 2), 2400000044LL);
    // 1200000000 frames * 2 channels * 2 bytes is 4.8 billion, while a 32-bit size field ends at
    // 4294967295. The product has to be computed in 64 bits, or it would wrap and look small
    // enough.
    EXPECT_GT(TrackFileWriter::FileBytes(1200000000, 2), TrackFileWriter::kLargestFile);

    struct Name
    {
        const char* tag;
        const char* safe;
    };
    // Slashes, colons, dots and control characters are dropped, and a run of spaces becomes one
    // underscore. The tab in the fourth row is dropped like a control character, not turned into
    // an underscore. A name with nothing left becomes "track", and the last row shows a prefix put
    // before an otherwise acceptable name.
    const Name kNames[] = {
        {"AC/DC: Back  in Black", "ACDC_Back_in_Black"},
        {"../../etc/passwd", "etcpasswd"},
        {"..", "track"},
        {"a\x01\tb\\c", "abc"},
        {"", "track"},
        {"imported-track-2", "track_imported-track-2"},
    };
    for (const Name& n : kNames)
        EXPECT_EQ(ToUTF8(TrackFileWriter::sanitizeName(NewString(n.tag))), n.safe) << n.tag;
}

TEST_F(TrackWriterTest, APickedSongSavesThroughTheChainAndASecondSaveTakesTheNextName)
{
    Screen(0);
    const Ref<EffectChain> chain = screen.controller->get_gameObject()->AddComponent<EffectChain>();
    Writer();
    Frames(3);
    ASSERT_NO_FATAL_FAILURE(Import({"Rock/tone.mp3"}));
    Settle();
    const Ref<TrackRow> row = Row(0);
    Tap(row->selectButton->get_gameObject());
    Frames(2);
    ASSERT_TRUE(screen.source->get_isPlaying());
    screen.controller->togglePlay();
    Frames(2);
    ASSERT_FALSE(screen.source->get_isPlaying());
    AddRows(chain);
    chain->SetOutput(0.8f, 0.3f);

    Tap(writer->saveButton->get_gameObject());
    Settle();
    // The tap on the save button only opens this window; the save begins with the confirm button.
    // The Save helper calls saveCurrentTrack directly and so passes the window by.
    const Ref<UISizeLimitWindow> confirm =
        scene.panel->get_gameObject()->GetComponentInChildren<UISizeLimitWindow>();
    ASSERT_TRUE(Object::op_Implicit(confirm));
    // Taken after the window is open and just before the tap that starts the save, so only this
    // save can raise the count.
    const int before = Ended();
    Tap(confirm->confirmButton->get_gameObject());
    ASSERT_NO_FATAL_FAILURE(AwaitSave(before));
    Settle();
    EXPECT_FALSE(screen.source->get_isPlaying());

    const std::string path = Saved("Quote_line_break.wav");
    const std::string bytes = Bytes(path);
    std::int32_t channels = 0;
    const std::vector<float> exported = ExportValues(ToUTF8(row->path), &channels);
    ExpectHeader(bytes, std::uint16_t(channels), 44100);

    // The export through a fresh chain of the same rows, clamped, scaled.
    const Ref<EffectChain> fresh = SceneObject("Fresh")->AddComponent<EffectChain>();
    // Separate effect objects matter here: the first chain's have already processed the track
    // during the save, and a delay or filter carries earlier sound into what follows.
    AddRows(fresh);
    fresh->SetOutput(0.8f, 0.3f);
    Scripting::ArrayRef<float> data = Scripting::ArrayRef<float>::New(std::intptr_t(exported.size()));
    for (std::size_t i = 0; i < exported.size(); ++i)
        data[std::intptr_t(i)] = exported[i];
    // The whole export goes through in one call, while the writer works in chunks. Equal results
    // therefore also show that effect state carries over from chunk to chunk.
    fresh->ProcessBuffer(data, channels);
    const std::vector<std::int16_t> written = Samples(bytes);
    // The loop below indexes written, data and exported with one counter, so the lengths must
    // match before it runs.
    ASSERT_EQ(written.size(), exported.size());
    std::size_t differing = 0;
    std::size_t processed = 0;
    for (std::size_t i = 0; i < written.size(); ++i)
    {
        differing += written[i] != TrackFileWriter::ToSample(data[std::intptr_t(i)]);
        // Guards the comparison above: if the chain passed sound through unchanged, both sides
        // would agree and differing would be 0 without proving anything. More than half the
        // samples must differ from the unprocessed export.
        processed += written[i] != TrackFileWriter::ToSample(exported[i]);
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_GT(processed, written.size() / 2) << "the rows changed the track";

    const Ref<UIMessageWindow> message = Message();
    ASSERT_TRUE(Object::op_Implicit(message));
    EXPECT_EQ(ToUTF8(message->label->get_text()), "Saved as Quote_line_break.wav");

    // The name is taken by now, so this save must move on to the suffix _1 and not overwrite.
    ASSERT_NO_FATAL_FAILURE(Save());
    EXPECT_TRUE(fs::exists(Saved("Quote_line_break_1.wav")));
    EXPECT_EQ(Bytes(path), bytes) << "the first file untouched";
}

TEST_F(TrackWriterTest, ClipsOfOneTwoAndSixChannelsSaveEachFrameOnce)
{
    Screen(1);
    Writer();
    Frames(3);
    // Saving pauses the playing track, and it stays paused.
    SetPlayState(1);
    Frames(2);
    ASSERT_TRUE(screen.source->get_isPlaying());
    struct Case
    {
        const char* name;
        std::int32_t channels;
        std::int32_t rate;
        std::size_t values;
    };
    // One chunk; 2048, 2048 and 4; six channels in whole frames of 2046.
    const Case kCases[] = {{"Mono", 1, 22050, 100}, {"Stereo", 2, 44100, 4100}, {"Six", 6, 44100, 4200}};
    for (const Case& c : kCases)
    {
        std::vector<float> values(c.values);
        // A ramp from -0.5 to 0.499 that repeats every 1000 values. Chunks of 2048 or 2046 are no
        // multiple of that, so a chunk lost, doubled or swapped shifts the ramp and shows in the
        // comparison.
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = float(i % 1000) / 1000.0f - 0.5f;
        // Full-scale values of both signs, to take the clamp through a real file: they must come
        // back as 32439 and -32439.
        values[0] = 1.0f;
        values[1] = -1.0f;
        // A built-in track: no path, its clip is saved as it is.
        Row(0)->clip = ClipOf(c.name, values, c.channels, c.rate);
        ASSERT_NO_FATAL_FAILURE(Save());
        Frames(2);
        EXPECT_EQ(PlayState(), 0);
        EXPECT_FALSE(screen.source->get_isPlaying());
        const std::string bytes = Bytes(Saved(std::string(c.name) + ".wav"));
        EXPECT_EQ(bytes.size(), 44 + 2 * c.values) << c.name;
        ExpectHeader(bytes, std::uint16_t(c.channels), std::uint32_t(c.rate));
        std::vector<std::int16_t> expected;
        // No effects are applied on the expected side: the clip's values go straight through
        // ToSample.
        for (float v : values)
            expected.push_back(TrackFileWriter::ToSample(v));
        EXPECT_EQ(Samples(bytes), expected) << c.name;
    }
}

TEST_F(TrackWriterTest, AWriteLimitReachedMidSaveLeavesNoFileTheEarlierIntactAndTheReasonShown)
{
    Screen(1);
    Writer();
    Frames(3);
    Row(0)->clip = ClipOf("Earlier", std::vector<float>(200, 0.25f), 1, 22050);
    ASSERT_NO_FATAL_FAILURE(Save());
    PastTheClose();
    const std::string earlier = Bytes(Saved("Earlier.wav"));
    // 44 header bytes and 200 mono samples of two bytes.
    ASSERT_EQ(earlier.size(), 444u);
    // This save's message has to be gone, or the last check of the test would find it and take it
    // for one from the failed save.
    if (Object::op_Implicit(Message()))
        Message()->Close();
    Settle();

    // A full disk as the file system reports it: past the limit a write
    // fails with EFBIG (the signal ignored, as a player would).
    Row(0)->clip = ClipOf("Long", std::vector<float>(40000, 0.25f), 1, 22050);
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // The default action of SIGXFSZ ends the process, so it has to be ignored before the limit is
    // lowered.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = before;
    // The whole file would be 44 + 2 * 40000 = 80044 bytes, so the write gets about a quarter of
    // the way. Only the soft limit is lowered, which lets the process raise it again without
    // special rights.
    limited.rlim_cur = 20000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    // Not wrapped in ASSERT_NO_FATAL_FAILURE on purpose of order: returning early here would skip
    // the two restoring lines and leave the limit on the whole test process.
    Save();
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(fs::exists(Saved("Long.wav")));
    // The unfinished file carries the final name plus this extension, so both names must be
    // checked.
    EXPECT_FALSE(fs::exists(Saved(std::string("Long.wav") + TrackFileWriter::kPartExtension)));
    EXPECT_EQ(Bytes(Saved("Earlier.wav")), earlier);
    const Ref<UIProgressWindow> window = LoadingWindow();
    ASSERT_TRUE(Object::op_Implicit(window));
    // The window must give the system's own text for the error, read before PastTheClose lets the
    // window go.
    EXPECT_NE(ToUTF8(window->label->get_text()).find(std::strerror(EFBIG)), std::string::npos)
        << ToUTF8(window->label->get_text());
    PastTheClose();
    EXPECT_FALSE(Object::op_Implicit(LoadingWindow()));
    EXPECT_FALSE(Object::op_Implicit(Message())) << "no saved-file message";
}

TEST_F(TrackWriterTest, AVanishedSourceFailsAfterThreeTriesAndNoSelectionSavesNothing)
{
    Screen(0);
    Writer();
    Frames(3);
    ASSERT_NO_FATAL_FAILURE(Import({"Rock/tone.mp3"}));
    Settle();
    // Removed after the import, so the row still points to the path and the save finds out only
    // when it loads the file.
    fs::remove(ToUTF8(Row(0)->path));
    ASSERT_NO_FATAL_FAILURE(Save());
    EXPECT_EQ(Logged("TrackFileWriter: download failed"), 3);
    const Ref<UIProgressWindow> window = LoadingWindow();
    ASSERT_TRUE(Object::op_Implicit(window));
    EXPECT_NE(ToUTF8(window->label->get_text()), TrackFileWriter::kPreparingText);
    EXPECT_FALSE(fs::exists(Saved("Quote_line_break.wav")));
    PastTheClose();
    EXPECT_FALSE(Object::op_Implicit(LoadingWindow()));
    EXPECT_FALSE(Object::op_Implicit(Message()));

    screen.controller->selectedIndex = -1;
    // Called directly and checked with no frame run in between: the missing selection is noticed
    // inside the call, before a progress window opens.
    writer->saveCurrentTrack();
    EXPECT_EQ(Logged("TrackFileWriter: no track selected"), 1);
    EXPECT_FALSE(Object::op_Implicit(LoadingWindow()));
}

TEST_F(TrackWriterTest, MuteTwiceRestoresTheSliderAndAStoredVolumeIsWhereItStarts)
{
    Screen(1);
    // Stored before the component exists, since the starting volume is read from here once frames
    // run.
    OrvanEngine::PlayerPrefs::SetFloat(NewString(VolumeSetting::kVolumeKey), 0.3f);
    const Ref<UISlider> slider =
        Quad("Volume", 0.0f, 200.0f, 200, 20, scene.panel->get_gameObject(), 1)->get_gameObject()
            ->AddComponent<UISlider>();
    const Ref<VolumeSetting> volume = slider->get_gameObject()->AddComponent<VolumeSetting>();
    volume->muteButton = Button("Mute", -200.0f, 200.0f, 60, 40);
    volume->audioSource = screen.source;
    Frames(3);
    EXPECT_FLOAT_EQ(slider->get_value(), 0.3f);
    EXPECT_FLOAT_EQ(screen.source->get_volume(), 0.3f);

    // Differs from the stored 0.3, so the second tap shows that unmuting brings back the last
    // slider position and not the value from the start. Muting itself stores 0.
    slider->set_value(0.8f);
    Tap(volume->muteButton->get_gameObject());
    EXPECT_FLOAT_EQ(slider->get_value(), 0.0f);
    EXPECT_FLOAT_EQ(screen.source->get_volume(), 0.0f);
    EXPECT_FLOAT_EQ(OrvanEngine::PlayerPrefs::GetFloat(NewString(VolumeSetting::kVolumeKey)), 0.0f);
    Tap(volume->muteButton->get_gameObject());
    EXPECT_FLOAT_EQ(slider->get_value(), 0.8f);
    EXPECT_FLOAT_EQ(screen.source->get_volume(), 0.8f);
    EXPECT_FLOAT_EQ(OrvanEngine::PlayerPrefs::GetFloat(NewString(VolumeSetting::kVolumeKey)), 0.8f);
}

namespace
{
    // What the documents folder holds, by name: the bytes of each file.
    std::map<std::string, std::string> Files(const std::string& folder)
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(folder))
            files[entry.path().filename().string()] = Bytes(entry.path().string());
        return files;
    }

    // A WAV that claims no more than it holds: RIFF and data sizes at most
    // what the file's length gives them.
    bool ClaimsNoMore(const std::string& b)
    {
        // The length is tested first: the later reads need 44 bytes, and the unsigned subtractions
        // would wrap on a shorter string. A claim smaller than the file passes; an empty file does
        // not.
        return b.size() >= 44 && b.substr(0, 4) == "RIFF" && b.substr(36, 4) == "data" && U32(b, 4) <= b.size() - 8 &&
               U32(b, 40) <= b.size() - 44;
    }
}

TEST_F(TrackWriterTest, ASaveCutShortByQuittingLeavesAWholeTrackOrNothingAndNeverClaimsMoreThanItHolds)
{
    Screen(1);
    Frames(3);
    // Three frames of chunks and a short last one: the write yields after
    // each full frame's worth.
    constexpr std::int32_t kFrameValues = TrackFileWriter::kChunksPerFrame * TrackFileWriter::kChunkValues;
    // Mono, so values equal frames of sound. The extra 100 values force a fourth writing step,
    // which is why the case with three frames is still unfinished and the one with four is done.
    const std::vector<float> values(std::size_t(3 * kFrameValues + 100), 0.25f);
    const std::string folder = ToUTF8(OrvanEngine::Application::get_persistentDataPath());
    struct Case
    {
        const char* name;
        int frames;
        bool whole;
    };
    const Case kCases[] = {
        {"the window only", 0, false},
        {"a third written", 1, false},
        {"two thirds written", 2, false},
        {"all but the last chunk", 3, false},
        {"done", 4, true},
    };
    for (const Case& c : kCases)
    {
        // The frame count gives each case a name of its own, and the space becomes an underscore
        // in the file: "Long 2" is saved as Long_2.wav.
        const std::string name = std::string("Long ") + std::to_string(c.frames);
        const std::string saved = "Long_" + std::to_string(c.frames) + ".wav";
        Writer();
        Frames(1);
        Row(0)->clip = ClipOf(name.c_str(), values, 1, 22050);
        const int before = Ended();
        writer->saveCurrentTrack();
        for (int i = 0; i < c.frames; ++i)
        {
            Frames(1);
            // Were the app killed here, no file would claim more than it holds.
            for (const auto& [file, bytes] : Files(folder))
                EXPECT_TRUE(ClaimsNoMore(bytes)) << c.name << ": " << file;
        }
        EXPECT_EQ(Ended() > before, c.whole) << c.name;

        // Quit: the writer goes with its object.
        Object::Destroy(writer);
        // Destroy takes effect at the end of a frame, so the writer's cleanup has run only after
        // this one.
        Frames(1);
        // Said when a file had been begun.
        EXPECT_EQ(Logged(("TrackFileWriter: the save was cut short, nothing kept of " + folder + "/" + saved).c_str()),
                  c.frames > 0 && !c.whole ? 1 : 0)
            << c.name;
        const std::map<std::string, std::string> files = Files(folder);
        for (const auto& [file, bytes] : files)
        {
            EXPECT_TRUE(ClaimsNoMore(bytes)) << c.name << ": " << file;
            // Stricter than the check during the write: once the writer is gone, the data size
            // must match the file's length exactly, not merely stay within it.
            EXPECT_EQ(U32(bytes, 40), bytes.size() - 44) << c.name << ": " << file;
        }
        if (c.whole)
        {
            // Stops the test if the file is missing, because files.at would throw.
            ASSERT_EQ(files.count(saved), 1u) << c.name;
            EXPECT_EQ(files.at(saved).size(), 44 + 2 * values.size()) << c.name;
        }
        else
        {
            EXPECT_EQ(files.count(saved), 0u) << c.name;
            EXPECT_EQ(files.size(), 0u) << c.name << ": nothing of the cut save stays";
        }
        // The next case's writer starts without this one's windows.
        if (Object::op_Implicit(LoadingWindow()))
            Object::Destroy(LoadingWindow()->get_gameObject());
        Frames(1);
        // Walks the map read earlier, not the folder, so removing files doesn't disturb the loop.
        // The folder must be empty again, as the cut cases expect no file at all in it.
        for (const auto& [file, bytes] : files)
            fs::remove(fs::path(folder) / file);
    }
}

TEST_F(TrackWriterTest, AnUntaggedSongsRowShowsItsFileNameAndTheTrackSavesUnderIt)
{
    Screen(0);
    Writer();
    Frames(3);
    ASSERT_NO_FATAL_FAILURE(Import({"plain.wav"}));
    Settle();
    ASSERT_EQ(RowTitles(), std::vector<std::string>{"plain"});
    Tap(Row(0)->selectButton->get_gameObject());
    Frames(2);
    ASSERT_NO_FATAL_FAILURE(Save());
    const std::string bytes = Bytes(Saved("plain.wav"));
    ExpectHeader(bytes, 1, 22050);
    // The header check above asks for one channel, so each frame takes two bytes.
    EXPECT_EQ(bytes.size(), 44u + 2u * kWavFrames);
    // The row's title gives a usable name, so the fallback for empty names must not come into
    // play.
    EXPECT_FALSE(fs::exists(Saved("track.wav")));
}
