/*
 * Checks how NetworkStatePacker writes values against a reference state and reads them back. A
 * value that stays within its delta costs one clear bit and keeps the reference's value; a changed
 * one is sent after a set bit, and a bool takes a single bit in all. Both ends build a new state
 * as they go, which becomes the reference for the next message, so they must handle the same
 * values in the same order. DeltaPeer does this bookkeeping for the simpler tests, while the
 * transform tests hold their own buffers and compare batched packing with packing part by part.
 */
#include "Runtime/Networking/NetworkStatePacker.h"

#include "Platform/NetKit/BitStream.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using Direction = NetworkStatePacker::Direction;

namespace
{

// One peer's side of a delta-synchronised value: the reference each message
// is packed against, replaced by the state the packer built.
struct DeltaPeer
{
    // Empty until the first message, which is then packed without a reference. Missing bytes count
    // as zero, so a zero value is unchanged even the first time.
    std::vector<std::uint8_t> reference;

    // Runs fn on a packer set up for this peer, then makes the state it built the next reference.
    // Writer and reader must both go through every message, or their references drift apart and a
    // clear bit would mean different values on each side.
    template <typename Fn>
    void Pack(NetKit::BitStream& stream, Direction direction, Fn fn, bool* changed = nullptr, bool* readOK = nullptr)
    {
        // Built in a separate buffer because the packer still reads the old reference while it
        // writes the new state.
        std::vector<std::uint8_t> next;
        NetworkStatePacker packer(stream, &next, reference.empty() ? nullptr : reference.data(),
                                  static_cast<int>(reference.size()), direction);
        fn(packer);
        if (changed)
            *changed = packer.HasChanged();
        if (readOK)
            *readOK = packer.ReadOK();
        // Cut to the size the packer reports, so that no spare bytes become part of the next
        // reference.
        next.resize(static_cast<std::size_t>(packer.GetNewStateSize()));
        reference = std::move(next);
    }
};

} // namespace

TEST(NetworkStatePacker, UnchangedIntIsOneClearBit)
{
    DeltaPeer writer;
    int value = 42;
    NetKit::BitStream first;
    writer.Pack(first, Direction::Writing, [&](NetworkStatePacker& p) { p.Serialize(value); });
    // One changed bit and the 32 bits of the int.
    EXPECT_EQ(first.GetNumberOfBitsUsed(), 33u);

    NetKit::BitStream second;
    // Starts true, so the false checked below must have come from the packer.
    bool changed = true;
    writer.Pack(second, Direction::Writing, [&](NetworkStatePacker& p) { p.Serialize(value); }, &changed);
    EXPECT_EQ(second.GetNumberOfBitsUsed(), 1u);
    EXPECT_FALSE(changed);
    bool bit = true;
    ASSERT_TRUE(second.ReadBit(bit));
    EXPECT_FALSE(bit);
}

TEST(NetworkStatePacker, FloatDriftIsSentOnceBeyondTheDelta)
{
    DeltaPeer writer, reader;
    float sent = 0.0f;
    float received = 0.0f;
    std::vector<bool> changes;
    for (int message = 0; message < 4; ++message)
    {
        NetKit::BitStream stream;
        bool changed = false;
        writer.Pack(stream, Direction::Writing, [&](NetworkStatePacker& p) { p.Serialize(sent, 0.5f); }, &changed);
        // The first message only sets up the reference and is left out of the list.
        if (message > 0)
            changes.push_back(changed);
        reader.Pack(stream, Direction::Reading, [&](NetworkStatePacker& p) { p.Serialize(received, 0.5f); });
        // Holds for messages that send nothing as well: the writer stores the value the reader
        // still has, not its own newer one.
        EXPECT_EQ(writer.reference, reader.reference) << message;
        // The comparison is with the last value sent. If the reference followed each small step,
        // every difference would be about 0.2, below the delta of 0.5, and the drift would never
        // go out.
        sent += 0.2f;
    }
    // Messages with 0.2, 0.4 keep the reference 0; 0.6 goes out.
    EXPECT_EQ(changes, (std::vector<bool>{false, false, true}));
    // The reader has the value of the last message, since that is the one that carried the float.
    EXPECT_FLOAT_EQ(received, 0.6f);
}

TEST(NetworkStatePacker, BoolCostsOneBitAndChangesOnlyOnFlip)
{
    DeltaPeer writer;
    struct Step
    {
        bool value;
        bool changed;
    };
    // The first false is unchanged although there is no reference, because a missing one counts as
    // false. After that only the two flips report a change.
    const Step kSteps[] = {{false, false}, {false, false}, {true, true}, {true, false}, {false, true}};
    for (const Step& step : kSteps)
    {
        bool value = step.value;
        NetKit::BitStream stream;
        bool changed = false;
        writer.Pack(stream, Direction::Writing, [&](NetworkStatePacker& p) { p.Serialize(value); }, &changed);
        // One bit whether the bool flips or not, so no separate changed bit is spent on it.
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), 1u);
        EXPECT_EQ(changed, step.changed) << step.value;
    }
}

TEST(NetworkStatePacker, EarlyEndAndShortReferenceGiveReferenceOrZero)
{
    // The reference holds an int 7 only; the state also has a short and a
    // string, which a first message would not have either.
    DeltaPeer reader;
    // Just enough for the int. The short and the string begin past the end of the reference.
    reader.reference.resize(4);
    const int seven = 7;
    std::memcpy(reader.reference.data(), &seven, 4);

    NetKit::BitStream empty;
    int i = 0;
    // The short and the string start with other values, so the zero and the empty text below show
    // that they were overwritten and not merely left alone.
    short s = 5;
    std::string text = "x";
    bool ok = true;
    reader.Pack(empty, Direction::Reading, [&](NetworkStatePacker& p) {
        p.Serialize(i);
        p.Serialize(s);
        p.Serialize(text);
    }, nullptr, &ok);
    // With no bits to read, the int falls back to the 7 in the reference. The other two have
    // nothing to fall back to and become zero and empty.
    EXPECT_EQ(i, 7);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(text, "");
    EXPECT_FALSE(ok);
    // The int, the short and a string stored as a four-byte length of 0 with no characters. The
    // state keeps its full layout even though the read failed.
    EXPECT_EQ(reader.reference.size(), 4u + 2u + 4u);
}

TEST(NetworkStatePacker, FullValuesRoundTripWithoutReference)
{
    NetKit::BitStream stream;
    bool b = true;
    char c = 'q';
    short s = -3;
    int i = -70000;
    Vector3f v(1, 2, 3);
    NetworkViewID id = NetworkViewID::Scene(4, 1);
    // The length is passed explicitly because the text contains a zero byte, at which a plain C
    // string would end after one character.
    std::string text("n\0ul", 4);
    std::uint8_t block[3] = {9, 8, 7};
    {
        NetworkStatePacker w(stream, Direction::Writing);
        w.Serialize(b); w.Serialize(c); w.Serialize(s); w.Serialize(i); w.Serialize(v, 0.0f);
        w.Serialize(id); w.Serialize(text); w.Serialize(block, 3);
        EXPECT_TRUE(w.HasChanged());
    }
    bool b2 = false; char c2 = 0; short s2 = 0; int i2 = 0; Vector3f v2; NetworkViewID id2; std::string text2;
    std::uint8_t block2[3] = {};
    // Reads back in exactly the order of the writes. Nothing in the stream says which type comes
    // next.
    NetworkStatePacker r(stream, Direction::Reading);
    r.Serialize(b2); r.Serialize(c2); r.Serialize(s2); r.Serialize(i2); r.Serialize(v2, 0.0f);
    r.Serialize(id2); r.Serialize(text2); r.Serialize(block2, 3);
    EXPECT_TRUE(r.ReadOK());
    EXPECT_TRUE(b2); EXPECT_EQ(c2, 'q'); EXPECT_EQ(s2, -3); EXPECT_EQ(i2, -70000);
    EXPECT_EQ(v2.z, 3.0f); EXPECT_EQ(id2, id); EXPECT_EQ(text2, text);
    EXPECT_EQ(block2[2], 7);
    // Everything written has been consumed, so another int runs past the end and ReadOK turns
    // false, although all earlier reads succeeded.
    int more = 1;
    r.Serialize(more);
    EXPECT_FALSE(r.ReadOK());
}

TEST(NetworkStatePacker, NonFiniteFloatsFromPeersAreRefusedWithOneLog)
{
    NetKit::BitStream stream;
    // Written straight to the stream, the way a peer could send them, without going through a
    // writing packer.
    stream.WriteFloat(std::numeric_limits<float>::quiet_NaN());
    stream.WriteFloat(std::numeric_limits<float>::infinity());
    ScopedLogCapture capture;
    NetworkStatePacker reader(stream, Direction::Reading);
    float a = 1.0f, b = 2.0f;
    reader.Serialize(a, 0.0f);
    reader.Serialize(b, 0.0f);
    EXPECT_FALSE(reader.ReadOK());
    // The refused numbers are not stored: both variables keep the values they had before the call.
    EXPECT_EQ(a, 1.0f);
    EXPECT_EQ(b, 2.0f);
    // Two bad floats but one message, so a peer cannot fill the log by sending many of them.
    EXPECT_EQ(capture.GetMessages().size(), 1u);
}

TEST(NetworkStatePacker, AViewIDNoFormCarriesGoesOutUnassignedAndTheValuesAfterItSurvive)
{
    // Against a zero reference, an id past every compact form used to go out
    // as its changed bit alone, and the receiver read the int's bits as the id.
    const std::vector<std::uint8_t> zero(sizeof(NetworkViewID) + sizeof(int), 0);
    // Both ends start from the same zero reference, as if an earlier message had been exchanged,
    // so each value is preceded by a changed bit.
    DeltaPeer writer{zero};
    NetworkViewID id = NetworkViewID::Allocated(536870912);
    int value = 7;
    NetKit::BitStream stream;
    {
        ScopedLogCapture capture;
        writer.Pack(stream, Direction::Writing, [&](NetworkStatePacker& p) {
            p.Serialize(id);
            p.Serialize(value);
        });
        EXPECT_EQ(capture.GetMessages().size(), 1u);
        EXPECT_TRUE(capture.Contains("AllocatedID: 536870912"));
    }
    EXPECT_EQ(id, NetworkViewID::Allocated(536870912)) << "the caller's value is left alone";

    DeltaPeer reader{zero};
    // Neither starting value matches what is expected, so both must really have been produced by
    // the read.
    NetworkViewID idBack = NetworkViewID::Scene(9, 9);
    int valueBack = 0;
    bool readOK = false;
    reader.Pack(stream, Direction::Reading, [&](NetworkStatePacker& p) {
        p.Serialize(idBack);
        p.Serialize(valueBack);
    }, nullptr, &readOK);
    EXPECT_TRUE(readOK);
    EXPECT_EQ(idBack, NetworkViewID::GetUnassigned());
    // The int comes out right only if the reader stands on the correct bit after the id, so this
    // guards the length of what was written for it.
    EXPECT_EQ(valueBack, 7);
}

TEST(NetworkStatePacker, ReferenceStringWithLengthPastItsEnd)
{
    // A stated length beyond the reference: empty, position past it.
    DeltaPeer reader;
    // On a little-endian machine the first four bytes are the length 0x7FFFFFFF, the largest int,
    // with a single character behind it. Adding such a length to a position would overflow, so it
    // has to be compared with the bytes that remain.
    reader.reference = {0xFF, 0xFF, 0xFF, 0x7F, 'a'};
    NetKit::BitStream stream;
    // A clear changed bit sends the reader to its reference for the string.
    stream.WriteBit(false);
    std::string text = "old";
    reader.Pack(stream, Direction::Reading, [&](NetworkStatePacker& p) { p.Serialize(text); });
    EXPECT_EQ(text, "");
}

TEST(NetworkStatePacker, TransformsRoundTripComponentByComponent)
{
    // Each component has its own changed bit; the reader's reference ends
    // up byte for byte the writer's, and the buffer ends where the state does.
    std::vector<std::uint8_t> writerState, readerState;
    Vector3f position{1, 2, 3};
    Quaternionf rotation{0, 0, 0, 1};
    Vector3f readPosition;
    Quaternionf readRotation{0, 0, 0, 0};
    // Without a reference the floats 1, 2, 3 and w = 1 differ from zero and cost 33 bits each, and
    // the three zeros cost one bit each: 135. The second message is seven clear bits. The third
    // changes y and w, which gives 2 * 33 + 5 = 71.
    const std::size_t expectedBits[] = {4 * 33 + 3, 7, 2 * 33 + 5};
    for (int message = 0; message < 3; ++message)
    {
        if (message == 2)
        {
            position.y += 1.0f;
            rotation.w = 0.5f;
        }
        NetKit::BitStream stream;
        std::vector<std::uint8_t> next;
        {
            // The packer gets a braced scope of its own, and the buffer's size is checked only
            // after that scope has ended.
            NetworkStatePacker writer(stream, &next, writerState.empty() ? nullptr : writerState.data(),
                                      static_cast<int>(writerState.size()), Direction::Writing);
            writer.Serialize(position, 0.001f);
            writer.Serialize(rotation, 0.001f);
            EXPECT_EQ(writer.HasChanged(), message != 1) << message;
        }
        // Seven floats of four bytes. Unchanged components are stored too, so the state has this
        // size in every message.
        EXPECT_EQ(next.size(), 28u);
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), expectedBits[message]) << message;
        writerState = next;
        std::vector<std::uint8_t> readNext;
        {
            NetworkStatePacker reader(stream, &readNext, readerState.empty() ? nullptr : readerState.data(),
                                      static_cast<int>(readerState.size()), Direction::Reading);
            reader.Serialize(readPosition, 0.001f);
            reader.Serialize(readRotation, 0.001f);
            EXPECT_TRUE(reader.ReadOK());
        }
        readerState = readNext;
        EXPECT_EQ(readerState, writerState) << message;
        // Checked after every message, so the second one also shows that a value nobody resent
        // comes out of the reader's reference.
        EXPECT_EQ(readPosition.y, position.y);
        EXPECT_EQ(readRotation.w, rotation.w);
    }
}

TEST(NetworkStatePacker, TransformAtOnceWritesWhatItsThreePartsWrite)
{
    // A reference transform and moves of it: none, one float of each part,
    // every float, a NaN, a move inside only the rotation's larger delta;
    // against a whole reference, a short one and none, from an odd bit.
    const float base[10] = {1, 2, 3, 0, 0, 0.6f, 0.8f, 1, 1, 1};
    // Each pair is an index into the ten floats and the value that float is set to. Indices 0 to 2
    // are the position, 3 to 6 the rotation and 7 to 9 the scale.
    std::vector<std::vector<std::pair<int, float>>> moves = {
        {}, {{0, 5}}, {{4, 0.3f}}, {{9, 2}}, {{1, 1e-6f}, {6, 5e-5f}},
        {{0, 9}, {1, 9}, {2, 9}, {3, 9}, {4, 9}, {5, 9}, {6, 9}, {7, 9}, {8, 9}, {9, 9}},
        {{2, std::numeric_limits<float>::quiet_NaN()}}, {{3, 0.5f}, {8, -1}},
    };
    // 40 bytes hold the whole transform and 44 the int behind it as well. 24 end after six floats,
    // inside the rotation, and 0 means no reference.
    for (const int referenceBytes : {40, 44, 24, 0})
    {
        for (std::size_t m = 0; m < moves.size(); ++m)
        {
            std::vector<std::uint8_t> reference(static_cast<std::size_t>(referenceBytes), 0);
            // Copies no more than the reference can hold. In the 44-byte case the last four bytes
            // stay zero, so the int that follows counts as changed.
            if (!reference.empty())
                std::memcpy(reference.data(), base, std::min<std::size_t>(reference.size(), sizeof base));
            float values[10];
            std::memcpy(values, base, sizeof values);
            for (const auto& [index, value] : moves[m])
                values[index] = value;
            const auto pack = [&](bool atOnce, NetKit::BitStream& stream, std::vector<std::uint8_t>& next) {
                // These four bits make the packer start in the middle of a byte, where code that
                // handles whole bytes at once has to shift.
                stream.WriteBit(true);
                stream.WriteBits(5, 3);
                Vector3f position{values[0], values[1], values[2]};
                Quaternionf rotation{values[3], values[4], values[5], values[6]};
                Vector3f scale{values[7], values[8], values[9]};
                NetworkStatePacker packer(stream, &next, reference.empty() ? nullptr : reference.data(),
                                          static_cast<int>(reference.size()), Direction::Writing);
                if (atOnce)
                {
                    // The deltas must be those of the three separate calls below, or the two ways
                    // could rightly differ.
                    packer.SerializeTransform(position, 1e-5f, rotation, 1e-4f, scale, 1e-5f);
                }
                else
                {
                    packer.Serialize(position, 1e-5f);
                    packer.Serialize(rotation, 1e-4f);
                    packer.Serialize(scale, 1e-5f);
                }
                // An int behind the transform shows that both ways leave the stream and the state
                // at the same position.
                int tail = 7;
                packer.Serialize(tail);
                return packer.HasChanged();
            };
            NetKit::BitStream parts, whole;
            std::vector<std::uint8_t> partsState, wholeState;
            const bool partsChanged = pack(false, parts, partsState);
            const bool wholeChanged = pack(true, whole, wholeState);
            const std::string label = std::to_string(referenceBytes) + "/" + std::to_string(m);
            EXPECT_EQ(wholeChanged, partsChanged) << label;
            EXPECT_EQ(wholeState, partsState) << label;
            // Must hold before the next check, which compares the bytes of both streams using the
            // length of one.
            ASSERT_EQ(whole.GetNumberOfBitsUsed(), parts.GetNumberOfBitsUsed()) << label;
            EXPECT_EQ(std::memcmp(whole.GetData(), parts.GetData(), whole.GetNumberOfBytesUsed()), 0) << label;
        }
    }
}

TEST(NetworkStatePacker, ANewStateBufferHoldingBytesKeepsItsSizeAndIsWrittenFromTheStart)
{
    // The new state starts at the buffer's first byte whatever it held; the
    // buffer ends at the larger of its old size and the state's end.
    const float base[10] = {1, 2, 3, 0, 0, 0.6f, 0.8f, 1, 1, 1};
    std::vector<std::uint8_t> reference(sizeof base);
    std::memcpy(reference.data(), base, sizeof base);
    // An empty buffer, one shorter than the 44 bytes of state and one longer than that.
    for (const std::size_t held : {std::size_t{0}, std::size_t{12}, std::size_t{100}})
    {
        for (const bool atOnce : {false, true})
        {
            const std::string label = std::to_string(held) + (atOnce ? " at once" : " in parts");
            // The filler makes bytes the packer did not write easy to recognise.
            std::vector<std::uint8_t> next(held, 0xEE);
            NetKit::BitStream stream;
            Vector3f position{5, 2, 3};
            Quaternionf rotation{0, 0, 0.6f, 0.8f};
            Vector3f scale{1, 1, 1};
            int tail = 7;
            {
                NetworkStatePacker packer(stream, &next, reference.data(), static_cast<int>(reference.size()),
                                          Direction::Writing);
                if (atOnce)
                {
                    packer.SerializeTransform(position, 1e-5f, rotation, 1e-4f, scale, 1e-5f);
                }
                else
                {
                    packer.Serialize(position, 1e-5f);
                    packer.Serialize(rotation, 1e-4f);
                    packer.Serialize(scale, 1e-5f);
                }
                packer.Serialize(tail);
                // 40 bytes of transform and 4 of the int, whatever the buffer held. The size
                // reported is that of the state and not of the buffer.
                EXPECT_EQ(packer.GetNewStateSize(), 44) << label;
            }
            ASSERT_EQ(next.size(), std::max<std::size_t>(held, 44)) << label;
            float state[10];
            std::memcpy(state, next.data(), sizeof state);
            EXPECT_EQ(state[0], 5.0f) << label;
            // Compares the 36 bytes of the nine floats that did not move. They must be in the new
            // state although only a clear bit was sent for each.
            EXPECT_EQ(std::memcmp(state + 1, base + 1, sizeof state - 4), 0) << label;
            int storedTail = 0;
            std::memcpy(&storedTail, next.data() + 40, 4);
            EXPECT_EQ(storedTail, 7) << label;
            // Only the 100-byte case has bytes past 44. For the other two the range is empty and
            // the check passes.
            EXPECT_TRUE(std::all_of(next.begin() + 44, next.end(), [](std::uint8_t b) { return b == 0xEE; })) << label;
            // 33 bits for the x that moved, 9 clear bits for the other floats and 33 for the int,
            // which lies past the end of the reference: 75 in all.
            EXPECT_EQ(stream.GetNumberOfBitsUsed(), std::size_t{33 + 9 + 33}) << label;
        }
    }
}

TEST(NetworkStatePacker, ManyTransformsInOnePackerWriteWhatTheyWriteOneByOne)
{
    // Enough transforms to run past the bits kept back between transforms
    // several times, from an odd bit, with other values and a write through
    // the handed-out stream among them, packed in runs, one by one and as
    // three parts each: the bits and the state are the same. Against no
    // reference, a whole one and one that ends inside a run; a reader
    // taking the runs gets the writer's state.
    constexpr int kCount = 300;
    constexpr int kRun = 50;
    std::vector<float> base(static_cast<std::size_t>(kCount) * 10);
    for (std::size_t i = 0; i < base.size(); ++i)
        base[i] = static_cast<float>(i % 17) * 0.25f;
    // Each run is followed by an int and a bool.
    std::vector<std::uint8_t> reference(base.size() * 4 + 5 * (kCount / kRun));
    // The values index the arrays of streams, states and results below, and Parts must stay 0
    // because the other two are compared with entry 0.
    enum class Way
    {
        Parts,
        OneByOne,
        Runs,
    };
    // Message 0 has no reference and message 1 uses the whole state of message 0. Message 2 uses
    // the first 4321 bytes of message 1's state: a run with its int and bool takes 2005 bytes, so
    // the third begins at 4010 and the cut falls 311 bytes into it, 31 bytes into its eighth
    // transform.
    for (int message = 0; message < 3; ++message)
    {
        // The third reference ends inside the third run, inside a transform.
        const std::vector<std::uint8_t> against =
            message == 2 ? std::vector<std::uint8_t>(reference.begin(), reference.begin() + 4321) : reference;
        // Depends only on the index and the message, so all three ways pack the same values. For t
        // = 0 in message 0 the divisor is 2, and the floats with an even index move by 1.
        const auto transformAt = [&](int t) {
            float v[10];
            std::memcpy(v, base.data() + 10 * t, sizeof v);
            // A spread of moves: none, one float, several, every one.
            for (int i = 0; i < 10; ++i)
                if ((t * 7 + i * 3 + message) % (t % 5 + 2) == 0)
                    v[i] += 1.0f + static_cast<float>(t + message);
            return NetworkTransformState{{v[0], v[1], v[2]}, {v[3], v[4], v[5], v[6]}, {v[7], v[8], v[9]}};
        };
        const auto pack = [&](Way way, NetKit::BitStream& stream, std::vector<std::uint8_t>& next) {
            // Puts the packer's first bit off a byte boundary.
            stream.WriteBits(5, 3);
            NetworkStatePacker packer(stream, &next, message == 0 ? nullptr : against.data(),
                                      message == 0 ? 0 : static_cast<int>(against.size()), Direction::Writing);
            for (int first = 0; first < kCount; first += kRun)
            {
                std::vector<NetworkTransformState> run;
                for (int t = first; t < first + kRun; ++t)
                    run.push_back(transformAt(t));
                if (way == Way::Runs)
                    packer.SerializeTransforms(run, 1e-5f, 1e-4f, 1e-5f);
                // For Runs neither branch below applies, so transforms already written as a run
                // are not written again.
                for (NetworkTransformState& transform : run)
                {
                    if (way == Way::OneByOne)
                    {
                        packer.SerializeTransform(transform.position, 1e-5f, transform.rotation, 1e-4f,
                                                  transform.scale, 1e-5f);
                    }
                    else if (way == Way::Parts)
                    {
                        packer.Serialize(transform.position, 1e-5f);
                        packer.Serialize(transform.rotation, 1e-4f);
                        packer.Serialize(transform.scale, 1e-5f);
                    }
                }
                // Shows that a run stops at the right bit and byte. The one-byte bool also shifts
                // the next run in the state, so later runs do not begin at a multiple of four
                // bytes.
                int marker = first;
                packer.Serialize(marker);
                bool flag = first % 100 == 0;
                packer.Serialize(flag);
            }
            return packer.HasChanged();
        };
        NetKit::BitStream streams[3];
        std::vector<std::uint8_t> states[3];
        bool changed[3];
        for (const Way way : {Way::Parts, Way::OneByOne, Way::Runs})
        {
            const int w = static_cast<int>(way);
            changed[w] = pack(way, streams[w], states[w]);
        }
        const NetKit::BitStream& parts = streams[0];
        for (int w = 1; w < 3; ++w)
        {
            const std::string label = std::to_string(message) + "/" + std::to_string(w);
            EXPECT_EQ(changed[w], changed[0]) << label;
            EXPECT_EQ(states[w], states[0]) << label;
            ASSERT_EQ(streams[w].GetNumberOfBitsUsed(), parts.GetNumberOfBitsUsed()) << label;
            EXPECT_EQ(std::memcmp(streams[w].GetData(), parts.GetData(), parts.GetNumberOfBytesUsed()), 0) << label;
        }
        // 300 transforms of 40 bytes and six times 5 bytes make 12030, even in the message whose
        // reference was cut short.
        ASSERT_EQ(states[2].size(), reference.size());

        NetKit::BitStream received(streams[2].GetData(), streams[2].GetNumberOfBytesUsed());
        std::uint32_t lead = 0;
        // Takes off the three bits written ahead of the packer, so the reader starts where the
        // writer did.
        ASSERT_TRUE(received.ReadBits(lead, 3));
        std::vector<std::uint8_t> readState;
        std::vector<NetworkTransformState> read;
        {
            NetworkStatePacker reader(received, &readState, message == 0 ? nullptr : against.data(),
                                      message == 0 ? 0 : static_cast<int>(against.size()), Direction::Reading);
            for (int first = 0; first < kCount; first += kRun)
            {
                // Filled with nines, so a float the reader failed to set would stand out in the
                // comparison with the state.
                std::vector<NetworkTransformState> run(kRun, NetworkTransformState{{9, 9, 9}, {9, 9, 9, 9}, {9, 9, 9}});
                reader.SerializeTransforms(run, 1e-5f, 1e-4f, 1e-5f);
                read.insert(read.end(), run.begin(), run.end());
                int marker = -1;
                bool flag = false;
                reader.Serialize(marker);
                reader.Serialize(flag);
                EXPECT_EQ(marker, first) << message;
                EXPECT_EQ(flag, first % 100 == 0) << message;
            }
            EXPECT_TRUE(reader.ReadOK()) << message;
            // The new state is cut to its real size while the packer can still report it.
            readState.resize(static_cast<std::size_t>(reader.GetNewStateSize()));
        }
        EXPECT_EQ(readState, states[2]) << message;
        for (int t = 0; t < kCount; ++t)
        {
            // Each run before this one adds the 5 bytes of its int and bool: transform 50 is at 50
            // * 40 + 5 = 2005. The comparison needs a NetworkTransformState to be ten floats
            // without padding, in the order they have in the state.
            const std::size_t at = static_cast<std::size_t>(t) * 40 + static_cast<std::size_t>(t / kRun) * 5;
            ASSERT_EQ(std::memcmp(&read[static_cast<std::size_t>(t)], states[2].data() + at, 40), 0)
                << message << "/" << t;
        }
        // Set only after every way and the reader have used the old reference; the next message is
        // packed against this state.
        reference = states[2];
    }
}
