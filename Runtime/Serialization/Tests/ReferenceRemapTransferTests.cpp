/*
 * Runs the reference remapping over a small object tree and checks which ids reach the functor, in
 * which order and with which meta flags. A recording functor answers each id with id + 1000, so a
 * run that writes back can be told from one that just visits. The last test checks the
 * table-driven functor by itself.
 */
#include "Runtime/Serialization/ReferenceRemapTransfer.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Records every reference with its accumulated meta flags and answers
// id + 1000.
class RecordingFunctor final : public GenerateIDFunctor
{
public:
    int MapInstanceID(int instanceID, std::uint32_t metaFlags) override
    {
        calls.emplace_back(instanceID, metaFlags);
        return instanceID + 1000;
    }
    std::vector<std::pair<int, std::uint32_t>> calls;
};

// A nested struct whose field adds a flag of its own, to show that flags add up on the way down.
struct Inner
{
    static const char* GetTypeString() { return "Inner"; }
    PPtr<Object> reference{3};
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(reference, "reference", 0x1);
    }
};

struct Outer
{
    static const char* GetTypeString() { return "Outer"; }
    PPtr<Object> plain{1};
    Inner strong;
    std::vector<PPtr<Object>> list = {PPtr<Object>(4), PPtr<Object>(5)};
    // The key 7 is a plain int and is not reported; the value with id 6 is.
    std::map<int, PPtr<Object>> map = {{7, PPtr<Object>(6)}};
    std::vector<int> numbers = {1, 2};
    std::string text = "not a reference";

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(plain, "plain");
        // The flag is given to the struct, yet it has to arrive at the reference inside, joined
        // with 0x1.
        transfer.Transfer(strong, "strong", kStrongReferenceMetaFlag);
        transfer.Transfer(list, "list", kStrongReferenceMetaFlag);
        transfer.Transfer(map, "map");
        transfer.Transfer(numbers, "numbers");
        transfer.Transfer(text, "text");
    }
};
} // namespace

TEST(ReferenceRemapTransfer, VisitsEveryReferenceWithItsAccumulatedFlags)
{
    for (bool writeBack : {false, true})
    {
        RecordingFunctor functor;
        ReferenceRemapTransfer transfer(kNoTransferInstructionFlags,
                                        writeBack ? ReferenceRemapTransfer::WriteBack::On
                                                  : ReferenceRemapTransfer::WriteBack::Off,
                                        &functor);
        Outer outer;
        transfer.Transfer(outer, "Base");
        const std::vector<std::pair<int, std::uint32_t>> expected = {
            {1, 0}, {3, kStrongReferenceMetaFlag | 0x1}, {4, kStrongReferenceMetaFlag}, {5, kStrongReferenceMetaFlag},
            {6, 0}};
        EXPECT_EQ(functor.calls, expected);
        // Flags added for a nested field must be taken off again on the way out, or they would
        // leak into the fields after it.
        EXPECT_EQ(transfer.GetCurrentMetaFlags(), 0u);
        const int offset = writeBack ? 1000 : 0;
        EXPECT_EQ(outer.plain.GetInstanceID(), 1 + offset);
        EXPECT_EQ(outer.strong.reference.GetInstanceID(), 3 + offset);
        EXPECT_EQ(outer.list[1].GetInstanceID(), 5 + offset);
        EXPECT_EQ(outer.map[7].GetInstanceID(), 6 + offset);
    }
}

TEST(ReferenceRemapTransfer, TempRemapTableMapsOnlyItsSourceIds)
{
    // Entries are in ascending order of source id, negative ids first. The cases below cover both
    // ends, a gap and ids outside the range; an id without an entry maps to itself, so 3 stays 3.
    const RemapFunctorTempRemapTable::Entry table[] = {{-8, 80}, {2, 20}, {4, 40}, {9, 90}};
    RemapFunctorTempRemapTable functor(table, 4);
    const struct
    {
        int in, out;
    } kCases[] = {{-8, 80}, {2, 20}, {4, 40}, {9, 90}, {3, 3}, {0, 0}, {10, 10}, {-9, -9}};
    for (const auto& c : kCases)
        EXPECT_EQ(functor.MapInstanceID(c.in, 0), c.out) << c.in;
    // An empty table with a null pointer is valid input and leaves ids unchanged.
    RemapFunctorTempRemapTable empty(nullptr, 0);
    EXPECT_EQ(empty.MapInstanceID(5, 0), 5);
}
