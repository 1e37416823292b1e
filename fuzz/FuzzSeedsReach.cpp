// Seeds of the targets over readers that came to the fuzzer late:
//   metalshader  the Metal programs the shader baker keeps of every shipped
//                shader
//   propertylist an information list as the data builder writes it, and a
//                provisioning profile with every kind of value
//   mediatrack   track lists from the media plug-in's JSON writer, and
//                lists with fields in the other forms the reader takes
//   presets      preferences files written by the store with presets in
//                the presets' key layout, and a damaged one
// with dictionaries of their keys and keywords.

#include "fuzz/FuzzSeeds.h"

#include "App/Plugins/iOS/MediaPlayerManager.h"
#include "App/Scripts/PresetStore.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Platform/MediaLibrary/MediaLibrary.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Serialization/GpuProgramData.h"
#include "Tools/ShaderBaker/ShaderBaker.h"

#include <rapidjson/document.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace FuzzSeeds
{
namespace
{
// Makes the starting inputs and keyword dictionaries of four fuzz targets. ReachSeeds runs one
// builder per target, and each hands its finished texts to SaveText and its keywords to
// SaveDictionary. The shader and preset builders get their texts by running the engine's own code
// over files, the media builder mixes one list from the real writer with literal ones, and the
// property lists are literals throughout. Trouble is reported through Fail, after which the
// builder carries on with what it has. The builders pass nothing to each other, so their order
// does not matter.
std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads four bytes as a little-endian number, so 10 01 00 00 gives 272. There is no bounds check:
// the caller must know that at + 3 lies inside the vector. Each byte is widened before its shift,
// because a byte of 0x80 or more shifted by 24 would not fit a signed int.
std::uint32_t Word(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 | std::uint32_t(bytes[at + 2]) << 16 |
           std::uint32_t(bytes[at + 3]) << 24;
}

// Bakes each shader source, walks the table at the head of the baked blob and saves the code of
// each Metal vertex or fragment program once. A source that fails to bake is reported and passed
// over, so one bad shader does not cost the others their seeds.
void MetalShaderSeeds()
{
    std::vector<std::filesystem::path> files;
    // Looks at the folder itself, not at folders below it. This form of the iterator throws if the
    // folder cannot be opened.
    for (const auto& entry : std::filesystem::directory_iterator(ORVAN_SHADER_SOURCES))
        if (entry.path().extension() == ".shader")
            files.push_back(entry.path());
    // The iterator gives no fixed order. Since equal programs are saved only under the first file
    // that has them, sorting keeps the seeds' names the same from run to run.
    std::sort(files.begin(), files.end());
    std::set<std::string> seen;
    for (const std::filesystem::path& file : files)
    {
        BakedShader baked;
        std::string error;
        if (!BakeShaderSource(ReadText(file), baked, &error))
        {
            Fail("cannot bake " + file.string() + ": " + error);
            continue;
        }
        const std::vector<std::uint8_t>& blob = baked.blob;
        // A blob shorter than this cannot even hold the count read next.
        if (blob.size() < 4)
            continue;
        const std::uint32_t count = Word(blob, 0);
        // Entry i takes the bytes from 4 + 8 * i up to 12 + 8 * i, so the second test stops a
        // count larger than the table. A blob of 20 bytes has room for entries 0 and 1; at i = 2
        // the entry would end at 28 and the loop stops, whatever the count says.
        for (std::uint32_t i = 0; i < count && 12 + 8 * std::size_t(i) <= blob.size(); ++i)
        {
            const std::uint32_t offset = Word(blob, 4 + 8 * i), length = Word(blob, 8 + 8 * i);
            // The sum is made in size_t, as two 32-bit values could wrap: 0xFFFFFFF0 + 0x20 would
            // come out as 0x10 and pass.
            if (std::size_t(offset) + length > blob.size())
                continue;
            const std::unique_ptr<GpuProgramData> record =
                ReadGpuProgramData(blob.data() + offset, blob.data() + offset + length);
            // The record may be null, so that is tested before its type is read. Programs of other
            // kinds are skipped without a report.
            if (!record || (record->m_ProgramType != kGpuProgramTypeMetalVertex &&
                            record->m_ProgramType != kGpuProgramTypeMetalFragment))
                continue;
            const std::string code(record->m_Code.begin(), record->m_Code.end());
            // Equal code from another entry or another shader adds nothing new to the seeds, so
            // only the first is saved.
            if (!seen.insert(code).second)
                continue;
            // The number is the entry's place in the blob, not a running count, so skipped entries
            // leave gaps in the names.
            SaveText("metalshader", file.stem().string() + "-" + std::to_string(i), code);
        }
    }
    // Also catches a folder without shaders and a run in which every bake failed.
    if (seen.empty())
        Fail("no Metal program among the shaders");
    SaveDictionary("metalshader",
                   {"#include <metal_stdlib>", "using namespace metal;", "struct", "constant", "device", "thread",
                    "constexpr sampler", "vertex", "fragment", "kernel", "return", "discard_fragment()", "for (",
                    "if (", "else", "break;", "continue;", "[[attribute(0)]]", "[[position]]", "[[stage_in]]",
                    "[[buffer(0)]]", "[[texture(0)]]", "[[sampler(0)]]", "[[color(0)]]", "float", "float2", "float3",
                    "float4", "float4x4", "float3x3", "half", "half4", "int", "uint", "bool", "texture2d<float>",
                    "texturecube<float>", "depth2d<float>", "sampler", ".sample(", ".sample_compare(", "level(",
                    "bias(", "mix(", "clamp(", "saturate(", "dot(", "normalize(", "pow(", "max(", "min(", "abs(",
                    ".xyzw", ".rgba", "1e38", "0.0h"});
}

// These lists are written out by hand, not taken from the data builder, so a change in the form it
// writes has to be repeated here.
void PropertyListSeeds()
{
    // The information list's form as the data builder writes it.
    SaveText("propertylist", "info",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
             "  <key>CFBundleIdentifier</key>\n  <string>net.orvan.player</string>\n"
             "  <key>CFBundleShortVersionString</key>\n  <string>1.2 &amp; &lt;3&gt;</string>\n"
             "</dict>\n</plist>\n");
    // A profile: a signature around the list, every kind of value in it.
    SaveText("propertylist", "profile",
             "\x30\x82\x0b\x01<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD "
             "PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n<dict>\n"
             "<!-- a comment -->\n<key>AppIDName</key><string>Player</string>\n"
             "<key>CreationDate</key><date>2024-01-02T03:04:05Z</date>\n"
             "<key>DeveloperCertificates</key><array><data>AAECAw==</data></array>\n"
             "<key>Entitlements</key><dict><key>get-task-allow</key><true/><key>keychain</key><array/></dict>\n"
             "<key>ProvisionedDevices</key><array><string>00008030-001</string></array>\n"
             "<key>TimeToLive</key><integer>365</integer>\n<key>Version</key><real>1.5</real>\n"
             "<key>Empty</key><dict/>\n<key>ProvisionsAllDevices</key><false/>\n</dict>\n</plist>\x00\x01");
    // The shortest list, without XML declaration or document type, and with the flag true where
    // the profile above has it false.
    SaveText("propertylist", "all-devices",
             "<plist version=\"1.0\"><dict><key>ProvisionsAllDevices</key><true/></dict></plist>");
    // Tags stand here as opening, closing and empty forms, so that a mutation can unbalance a list
    // as well as extend it.
    SaveDictionary("propertylist",
                   {"<plist version=\"1.0\">", "</plist>", "<dict>", "</dict>", "<dict/>", "<array>", "</array>",
                    "<array/>", "<key>", "</key>", "<string>", "</string>", "<integer>", "</integer>", "<real>",
                    "</real>", "<date>", "</date>", "<data>", "</data>", "<true/>", "<false/>", "<!--", "-->",
                    "&amp;", "&lt;", "&gt;", "&quot;", "&apos;", "ProvisionsAllDevices", "ProvisionedDevices",
                    "Entitlements", "get-task-allow", "CFBundleIdentifier"});
}

// The first list goes through arrayRepresentation and jsonStringFromObject, so it follows the
// writer. The other two are literals, for forms that these items do not bring about.
void MediaTrackSeeds()
{
    // Only its allocator is used. The JSON values built below live in that memory, so the document
    // has to outlast them.
    rapidjson::Document document;
    MPMediaItemCollection collection;
    for (int i = 0; i < 3; ++i)
    {
        auto item = std::make_shared<MPMediaItem>();
        item->persistentID = std::uint64_t(i + 1);
        item->title = "Song " + std::to_string(i);
        // The middle item goes without artist, album, duration and address, to show how the writer
        // puts unset fields.
        if (i != 1)
        {
            // The quote marks inside the name make the writer escape them.
            item->artist = "Artist \"quoted\"";
            item->albumTitle = "Album";
            item->playbackDuration = 61.5 * (i + 1);
            item->assetURL = "ipod-library://item/item.mp3?id=" + std::to_string(i);
        }
        // The genre is unset in the last item only, so each of the three items lacks or has a
        // different set of fields.
        item->genre = i == 2 ? std::optional<std::string>() : std::optional<std::string>("Jazz");
        item->hasProtectedContent = i == 2;
        item->isExportable = i != 2;
        if (i == 2)
            item->unreadableReason = "protected";
        collection.items.push_back(item);
    }
    SaveText("mediatrack", "library",
             MediaPlayerManager::jsonStringFromObject(arrayRepresentation(collection, document.GetAllocator())));
    // Null, a number for a text, a text for a number, flags as upper-case or padded text and an
    // object for the album, followed by an object with no fields.
    SaveText("mediatrack", "other-forms",
             R"([{"artist":null,"title":7,"duration":"12.5","isReadable":"TRUE","isExportable":" false ",)"
             R"("hasProtectedContent":false,"album":{"a":[1]},"composer":"","unreadableReason":"gone"}, {}])");
    SaveText("mediatrack", "empty", "[]");
    // 1e39 is a valid JSON number above the largest float, which is about 3.4e38.
    SaveDictionary("mediatrack", {"\"artist\"", "\"title\"", "\"assetURL\"", "\"duration\"", "\"genre\"",
                                  "\"album\"", "\"composer\"", "\"hasProtectedContent\"", "\"isReadable\"",
                                  "\"isExportable\"", "\"unreadableReason\"", "true", "false", "null", "\"True\"",
                                  "\"NaN\"", "\"Infinity\"", "1e39", "item.mp3", "[", "]", "{", "}", ":", ","});
}

// Each preferences text is made by filling a real NSUserDefaults on a scratch file, synchronizing
// it and reading the file back.
void PresetSeeds()
{
    const std::string folder = s_Out + "/presets-made";
    // The result is not looked at, so a folder left by an earlier run is simply used again.
    mkdir(folder.c_str(), 0755);
    const std::string path = folder + "/UserDefaults.prefs";
    using AppScripts::PresetRecord;
    using AppScripts::PresetStore;
    // A record's keys under its prefix, as a preset's save writes them.
    auto record = [](NSUserDefaults& store, const std::string& prefix, int type, bool on,
                     const std::vector<float>& values) {
        store.setIntegerForKey(type, prefix + PresetRecord::kTypeKey);
        store.setIntegerForKey(on ? 1 : 0, prefix + PresetRecord::kEnabledKey);
        // One key per value, numbered from 0: a record with three values gets the value key with
        // 0, 1 and 2 at its end.
        for (std::size_t j = 0; j < values.size(); ++j)
            store.setFloatForKey(values[j], prefix + PresetRecord::kValueKey + std::to_string(j));
    };
    // Writes a preset's name and count and returns the prefix of its records, to which the caller
    // adds the record's number. The count is not compared with the records that follow, so a seed
    // can make the two disagree.
    auto preset = [&](NSUserDefaults& store, int slot, const char* name, int count) {
        const std::string slotText = PresetStore::kPresetKey + std::to_string(slot);
        store.setObjectForKey(name, slotText + PresetStore::kNameKey);
        store.setIntegerForKey(count, slotText + PresetStore::kCountKey);
        return slotText + PresetStore::kRecordKey;
    };
    auto save = [&](const char* name, auto fill) {
        // Without this, keys of the seed before could turn up in this one.
        std::remove(path.c_str());
        {
            // The store lives in a block of its own, so it is gone before the file is read. A
            // failed write is reported, but whatever the file then holds is still saved.
            NSUserDefaults store(path);
            fill(store);
            if (!store.synchronize())
                Fail("cannot write the preferences seed " + std::string(name));
        }
        const std::string text = ReadText(path);
        SaveText("presets", name, text);
        return text;
    };
    // Slots 0 and 3 leave a gap between the presets, and both counts match their records. The text
    // is kept because the damaged seed is cut from it.
    const std::string two = save("two-presets", [&](NSUserDefaults& store) {
        const std::string first = preset(store, 0, "Warm", 2);
        record(store, first + "0", 0, true, {0.6f});
        record(store, first + "1", 2, false, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f});
        const std::string second = preset(store, 3, "Room", 3);
        record(store, second + "0", 6, true, {0.25f, 0.75f});
        record(store, second + "1", 4, true, {0, 0.2f, 0.4f, 0.6f, 1});
        record(store, second + "2", 7, true, {0.5f});
        store.setIntegerForKey(1, "nextPreset");
        store.setBoolForKey(true, "tutorialDone");
    });
    // The count still fits a signed 32-bit integer, but only one record stands behind it.
    save("count-beyond-records", [&](NSUserDefaults& store) {
        const std::string records = preset(store, 1, "Big", 2000000000);
        record(store, records + "0", 5, true, {0.1f, 0.2f, 0.3f});
    });
    // The count of 3 is right here and the records are odd instead: an infinite value, and a last
    // record that has nothing but a text where its type number belongs.
    save("odd-records", [&](NSUserDefaults& store) {
        const std::string records = preset(store, 2, "Odd", 3);
        record(store, records + "0", 9, true, {0.1f});
        record(store, records + "1", 3, true, {std::numeric_limits<float>::infinity(), 0.5f, 0.5f});
        store.setObjectForKey("text", records + "2" + PresetRecord::kTypeKey);
    });
    // Cut inside a value: the store keeps what came before.
    SaveText("presets", "damaged", two.substr(0, two.size() * 2 / 3));
    // rmdir takes only an empty folder, so the file has to go first.
    std::remove(path.c_str());
    rmdir(folder.c_str());
    // The keys come from the classes' own constants and so follow any change to them.
    SaveDictionary("presets", {NSUserDefaults::kFileHeader, NSUserDefaults::kDamagedFileKey,
                               PresetStore::kPresetKey, PresetStore::kNameKey, PresetStore::kCountKey,
                               PresetStore::kRecordKey, PresetRecord::kTypeKey, PresetRecord::kEnabledKey,
                               PresetRecord::kValueKey, "@ ", "q ", "f ", "d ", "c ", " 1\n", "nan", "inf", "1e39"});
}
} // namespace

void ReachSeeds()
{
    MetalShaderSeeds();
    PropertyListSeeds();
    MediaTrackSeeds();
    PresetSeeds();
}
} // namespace FuzzSeeds
