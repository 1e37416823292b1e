/*
 * Exercises the table that converts a stored value into the type its member has today. ReadAsType
 * turns a type name into a C++ type, ReadAs reads one hand-made field into such a member, and the
 * bits that come back are compared with a row of expected values. The conversion table is shared
 * global state, so the fixture empties and refills it before a test and empties it afterwards.
 * Renames are global too, and the last test fills and clears them itself.
 */
#include "Runtime/Serialization/TypeConversions.h"

#include "Runtime/Serialization/Tests/ByteBuilder.h"
#include "Runtime/Serialization/Tests/TransferTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// One member of type T named "v"; the stored tree says what the data holds.
template <class T>
struct One
{
    static const char* GetTypeString() { return "One"; }
    T v;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(v, "v");
    }
};

// The member's bytes after reading a stored field of storedType and width
// from bytes; the member starts as 0xAB bytes so that "kept" is visible.
template <class T>
std::uint64_t ReadAs(const char* storedType, int width, const Bytes& bytes, TransferInstructionFlags flags)
{
    // The tree is a root with one child, so the stored record is as wide as the field and both
    // nodes get the same byte size. The child is named "v" because One asks for its member under
    // that name.
    TypeTree tree;
    tree.SetType(tree.Root(), "One");
    tree.SetName(tree.Root(), "Base");
    const TypeTreeIterator v = tree.AddChildNode(tree.Root());
    tree.SetType(v, storedType);
    tree.SetName(v, "v");
    tree.GetNode(v).m_ByteSize = width;
    tree.GetNode(tree.Root()).m_ByteSize = width;
    One<T> target;
    std::memset(&target.v, 0xAB, sizeof(T));
    SafeReadBytes(tree, bytes, target, flags);
    // Clearing all eight bytes first makes narrow members comparable: a four-byte member fills the
    // low half on a little-endian machine and the rest stays 0, so an int left alone comes back as
    // 0xABABABAB.
    std::uint64_t bits = 0;
    std::memcpy(&bits, &target.v, sizeof(T));
    return bits;
}

// The member type is a template argument, so the name from the test row has to be mapped by hand.
// A name without a branch fails the test and yields 0, and the remaining rows still run.
std::uint64_t ReadAsType(const std::string& expected, const char* storedType, int width, const Bytes& bytes,
                         TransferInstructionFlags flags)
{
    if (expected == "UInt64")
        return ReadAs<std::uint64_t>(storedType, width, bytes, flags);
    if (expected == "SInt64")
        return ReadAs<std::int64_t>(storedType, width, bytes, flags);
    if (expected == "int")
        return ReadAs<std::int32_t>(storedType, width, bytes, flags);
    if (expected == "unsigned int")
        return ReadAs<std::uint32_t>(storedType, width, bytes, flags);
    if (expected == "UInt16")
        return ReadAs<std::uint16_t>(storedType, width, bytes, flags);
    if (expected == "SInt16")
        return ReadAs<std::int16_t>(storedType, width, bytes, flags);
    if (expected == "UInt8")
        return ReadAs<std::uint8_t>(storedType, width, bytes, flags);
    if (expected == "SInt8")
        return ReadAs<std::int8_t>(storedType, width, bytes, flags);
    if (expected == "bool")
        return ReadAs<bool>(storedType, width, bytes, flags);
    if (expected == "float")
        return ReadAs<float>(storedType, width, bytes, flags);
    if (expected == "double")
        return ReadAs<double>(storedType, width, bytes, flags);
    ADD_FAILURE() << expected;
    return 0;
}

// Widened to 64 bits with zeros above, the form ReadAs returns for a float member: 1.5f gives
// 0x3FC00000.
std::uint64_t FloatBits(float f)
{
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}
std::uint64_t DoubleBits(double d)
{
    std::uint64_t bits;
    std::memcpy(&bits, &d, 8);
    return bits;
}

// SInt64 is expected but not stored: an int can be read into a 64-bit signed member, while stored
// SInt64 data has no conversion. The 8 stored names times 9 expected ones make 72 pairs, equal
// names included.
const char* const kIntegerStored[] = {"UInt64", "int", "unsigned int", "UInt16", "SInt16", "UInt8", "SInt8", "bool"};
const char* const kIntegerExpected[] = {"UInt64", "SInt64", "int", "unsigned int", "UInt16",
                                        "SInt16", "UInt8", "SInt8", "bool"};

class TypeConversionsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ClearConversions();
        RegisterBuiltinConversions();
    }
    void TearDown() override { ClearConversions(); }
};
} // namespace

TEST_F(TypeConversionsTest, BuiltinTableHoldsExactlyTheListedPairs)
{
    // 72 integer pairs plus the three floating-point ones below. Together with the lookups, the
    // exact count leaves no room for an unlisted pair, so a new conversion has to raise this
    // number.
    EXPECT_EQ(GetConversionCount(), 75u);
    EXPECT_NE(FindConversion("float", "double"), nullptr);
    EXPECT_NE(FindConversion("double", "float"), nullptr);
    EXPECT_NE(FindConversion("int", "float"), nullptr);
    for (const char* stored : kIntegerStored)
    {
        for (const char* expected : kIntegerExpected)
            EXPECT_NE(FindConversion(stored, expected), nullptr) << stored << " -> " << expected;
    }
    // Not in the table: 64-bit signed sources, sized 32-bit names, float to
    // integers.
    const char* const kAbsent[][2] = {{"SInt64", "int"}, {"SInt32", "int"}, {"int", "SInt32"},
                                      {"UInt32", "unsigned int"}, {"float", "int"}, {"double", "int"}};
    // Lookup goes by exact name and direction: "SInt32" does not stand in for "int", and "int" to
    // "SInt64" exists while "SInt64" to "int" does not.
    for (const auto& pair : kAbsent)
        EXPECT_EQ(FindConversion(pair[0], pair[1]), nullptr) << pair[0] << " -> " << pair[1];
}

TEST_F(TypeConversionsTest, StoredValuesConvertIntoTheMembersType)
{
    // Rows worth tracing: swapped SInt16 bytes FF FE become 0xFFFE, which is -2 and widens to
    // 0xFFFFFFFE. A UInt64 with just its top byte set reads as true, so the whole value is tested
    // and not its low byte. A bool byte of 2 counts as 2 when read into an int, but becomes 1 in a
    // bool member.
    const struct
    {
        const char* stored;
        int width;
        Bytes bytes; // little-endian unless swapped
        bool swapped;
        const char* expected;
        std::uint64_t bits; // the member's bytes afterwards
    } kCases[] = {
        // Floating point.
        {"int", 4, {3, 0, 0, 0}, false, "float", FloatBits(3.0f)},
        {"int", 4, {0xFD, 0xFF, 0xFF, 0xFF}, false, "float", FloatBits(-3.0f)},
        {"float", 4, {0, 0, 0xC0, 0x3F}, false, "double", DoubleBits(1.5)},
        {"double", 8, {0, 0, 0, 0, 0, 0, 0xF8, 0x3F}, false, "float", FloatBits(1.5f)},
        // Sign extension of signed sources, zero extension of unsigned ones.
        {"SInt8", 1, {0xFF}, false, "unsigned int", 0xFFFFFFFFu},
        {"SInt8", 1, {0xFF}, false, "UInt64", 0xFFFFFFFFFFFFFFFFull},
        {"SInt16", 2, {0xFE, 0xFF}, false, "SInt64", 0xFFFFFFFFFFFFFFFEull},
        {"int", 4, {0xFB, 0xFF, 0xFF, 0xFF}, false, "UInt64", 0xFFFFFFFFFFFFFFFBull},
        {"unsigned int", 4, {0xFF, 0xFF, 0xFF, 0xFF}, false, "SInt64", 0xFFFFFFFFull},
        {"UInt8", 1, {200}, false, "SInt16", 200},
        {"UInt16", 2, {0xFF, 0xFF}, false, "int", 0xFFFF},
        // Narrowing keeps the low bits.
        {"UInt64", 8, {1, 0, 0, 0, 1, 0, 0, 0}, false, "int", 1},
        {"UInt16", 2, {0xFF, 0xFF}, false, "SInt16", 0xFFFF},
        {"UInt8", 1, {200}, false, "SInt8", 200},
        {"int", 4, {0x34, 0x12, 0, 0}, false, "UInt8", 0x34},
        // Booleans: non-zero is 1.
        {"SInt8", 1, {0xFF}, false, "bool", 1},
        {"UInt64", 8, {0, 0, 0, 0, 0, 0, 0, 1}, false, "bool", 1},
        {"int", 4, {0, 0, 0, 0}, false, "bool", 0},
        {"bool", 1, {2}, false, "int", 2},
        {"bool", 1, {2}, false, "SInt64", 2},
        // Big-endian data is reversed in the stored width first.
        {"SInt16", 2, {0xFF, 0xFE}, true, "int", 0xFFFFFFFEu},
        {"int", 4, {0, 0, 0, 7}, true, "float", FloatBits(7.0f)},
        {"UInt64", 8, {0, 0, 0, 1, 0, 0, 0, 2}, true, "unsigned int", 2},
        // Equal names read the stored bytes as they are, but for a bool byte
        // of 2, which would be a bool neither true nor false.
        {"bool", 1, {2}, false, "bool", 1},
        {"int", 4, {9, 0, 0, 0}, false, "int", 9},
        // No conversion: the member keeps its value.
        {"SInt64", 8, {1, 0, 0, 0, 0, 0, 0, 0}, false, "int", 0xABABABABu},
        {"float", 4, {0, 0, 0x80, 0x3F}, false, "int", 0xABABABABu},
    };
    for (const auto& c : kCases)
    {
        const std::uint64_t bits =
            ReadAsType(c.expected, c.stored, c.width, c.bytes, c.swapped ? kSwapEndianess : kNoTransferInstructionFlags);
        EXPECT_EQ(bits, c.bits) << c.stored << " -> " << c.expected << (c.swapped ? " swapped" : "");
    }
}

TEST_F(TypeConversionsTest, RenamesAreKeptPerClassAndField)
{
    RegisterFieldRename("PhysicsManager", "m_BounceTreshold", "m_BounceThreshold");
    RegisterFieldRename("Camera", "is ortho graphic", "orthographic");
    RegisterFieldRename("Camera", "m_Ortho", "orthographic");
    // The lookup takes the class and today's field name and gives the set of old names, so the two
    // Camera registrations gather in one set.
    const FieldRenameSet* camera = FindFieldRenames("Camera", "orthographic");
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->size(), 2u);
    EXPECT_EQ(camera->count("is ortho graphic"), 1u);
    EXPECT_EQ(FindFieldRenames("Light", "orthographic"), nullptr);
    EXPECT_EQ(FindFieldRenames("PhysicsManager", "m_BounceThreshold")->count("m_BounceTreshold"), 1u);
    // The fixture clears conversions but not renames, so they have to be removed here or later
    // tests would see them.
    ClearFieldRenames();
    EXPECT_EQ(FindFieldRenames("Camera", "orthographic"), nullptr);
}
