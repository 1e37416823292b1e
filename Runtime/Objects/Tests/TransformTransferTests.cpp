// The serialized form of Transform and RectTransform, run through Object's
// transfer slots: stream write and both stream reads, the type tree, the
// safe reader (with the renamed anchored position) and the reference remap.

#include "Runtime/Objects/Tests/TransformTestSupport.h"

#include "Runtime/Serialization/GenerateIDFunctor.h"
#include "Runtime/Serialization/SerializeMathTraits.h"
#include "Runtime/Serialization/Tests/TransferTestSupport.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Goes through Object's own slot, so a Transform and a RectTransform take the same path here and
// the flags decide which fields are written.
Bytes WriteObject(Object& object, TransferInstructionFlags flags = kNoTransferInstructionFlags)
{
    dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
    MemoryCacheWriter cache(buffer);
    StreamWriteTransfer transfer(flags);
    transfer.GetCachedWriter().BeginWrite(&cache);
    object.TransferStreamedWrite(transfer);
    (void)transfer.GetCachedWriter().FinishWrite();
    // Copies the data out, because the temporary buffer and the cache over it end with this call.
    return Bytes(buffer.begin(), buffer.end());
}

// Reads through the native or the byte-swapping slot; answers the bytes
// consumed.
template <class Transfer>
std::uint64_t ReadObject(const Bytes& bytes, Object& object, TransferInstructionFlags flags = kNoTransferInstructionFlags)
{
    dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
    buffer.assign(bytes.begin(), bytes.end());
    MemoryCacheReader cache(buffer);
    Transfer transfer(flags, kMemSerialization);
    // The readable range is the whole buffer, so a read past the last written byte shows up in the
    // bounds check below.
    transfer.GetCachedReader().BeginRead(&cache, 0, buffer.size());
    // The two slots take different transfer types, so the choice has to be made at compile time; a
    // plain if would need both calls to compile for each Transfer.
    if constexpr (std::is_same_v<Transfer, StreamReadSwapTransfer>)
        object.TransferStreamedSwapRead(transfer);
    else
        object.TransferStreamedRead(transfer);
    // Catches a read that wants more than was written. A read that takes less shows only in the
    // returned count, which the caller has to compare with the size.
    EXPECT_FALSE(transfer.GetCachedReader().IsOutOfBounds());
    return transfer.GetCachedReader().EndRead();
}

void BuildObjectTree(Object& object, TypeTree& tree)
{
    TypeTreeBuildTransfer transfer(tree, kNoTransferInstructionFlags);
    object.TransferTypeTree(transfer);
}

// The tree describes the bytes, not the object: fields are matched by name, so a caller may pass
// the tree and data of a different layout than the object's current one.
void SafeReadObject(const TypeTree& tree, const Bytes& bytes, Object& object)
{
    dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
    buffer.assign(bytes.begin(), bytes.end());
    MemoryCacheReader cache(buffer);
    TypeTreeReadTransfer transfer;
    // The transfer hands out its own reader, which must be started on the cache before the
    // object's slot runs.
    CachedReader& reader = transfer.BeginReading(tree.Root(), 0, std::int64_t(bytes.size()),
                                                 kNoTransferInstructionFlags, kMemSerialization);
    reader.BeginRead(&cache, 0, bytes.size());
    object.TransferSafeRead(transfer);
    EXPECT_FALSE(reader.IsOutOfBounds());
    (void)reader.EndRead();
}

// The data of a big-endian writer: each value of the given widths reversed
// on its own.
Bytes ToBigEndian(const Bytes& bytes, const std::vector<std::size_t>& widths)
{
    Bytes swapped = bytes;
    std::size_t offset = 0;
    for (std::size_t width : widths)
    {
        // With widths {4, 8}, bytes 0 to 3 are reversed first, then bytes 4 to 11; the order of
        // the values themselves does not change.
        std::reverse(swapped.begin() + std::ptrdiff_t(offset), swapped.begin() + std::ptrdiff_t(offset + width));
        offset += width;
    }
    // The widths have to add up to the whole data, otherwise a tail would stay in native order and
    // the swapped read would see wrong values.
    EXPECT_EQ(offset, bytes.size());
    return swapped;
}

// The widths of a Transform's data with the given number of children.
std::vector<std::size_t> TransformWidths(std::size_t childCount)
{
    // The component's game object reference, then ten floats.
    std::vector<std::size_t> widths = {4, 8};
    // Four floats of rotation, three of position and three of scale.
    widths.insert(widths.end(), 10, 4);
    widths.push_back(4);
    // The bound is inclusive to make room for the father: two children give three references, and
    // the widths then sum to 12 + 40 + 4 + 36 = 92 bytes.
    for (std::size_t i = 0; i <= childCount; ++i) // the children, then the father
    {
        widths.push_back(4);
        widths.push_back(8);
    }
    return widths;
}

struct Field
{
    std::string name;
    std::string type;
    std::uint32_t metaFlags; // without the alignment bits
    bool operator==(const Field&) const = default;
};

// Lets a failed comparison print the fields readably; the stream is set back to decimal so that
// later numbers are not printed in hex.
std::ostream& operator<<(std::ostream& out, const Field& field)
{
    return out << field.name << ":" << field.type << ":0x" << std::hex << field.metaFlags << std::dec;
}

// Cleared from each node before comparing, so the expected tables below leave these two bits out.
constexpr std::uint32_t kAlignmentFlags = 0x4000 | 0x8000;

// Lists the direct children only, in tree order. The vectors are compared element by element, so a
// changed field order fails a test just as a changed name does.
std::vector<Field> Fields(TypeTreeIterator parent)
{
    std::vector<Field> fields;
    for (TypeTreeIterator child = parent.Children(); !child.IsNull(); child = child.Next())
        fields.push_back(Field{child.Name(), child.Type(), child.GetNode().m_MetaFlag & ~kAlignmentFlags});
    return fields;
}

// Records the references it sees with their flags and maps ids by a table.
class MappingFunctor final : public GenerateIDFunctor
{
public:
    int MapInstanceID(int instanceID, std::uint32_t metaFlags) override
    {
        // Recorded before the lookup, so the list holds the ids as the object had them, even where
        // the table replaces them.
        seen.emplace_back(instanceID, metaFlags);
        for (const auto& [from, to] : map)
        {
            if (from == instanceID)
                return to;
        }
        // An id without an entry maps to itself, so a write-back leaves that reference as it was.
        return instanceID;
    }
    std::vector<std::pair<int, int>> map;
    std::vector<std::pair<int, std::uint32_t>> seen;
};

// Transform data of only a position.
struct PositionOnly
{
    // Carries the type name of the real class, so that the tree built from this struct describes a
    // stored Transform.
    static const char* GetTypeString() { return "Transform"; }
    Vector3f position{7, 8, 9};
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The safe reader finds the value by this name, so it must match the name Transform uses.
        transfer.Transfer(position, "m_LocalPosition");
    }
};

// RectTransform data of an older layout: the anchored position under its
// former name.
struct OlderRectTransform
{
    static const char* GetTypeString() { return "RectTransform"; }
    Vector2f position{12, 34};
    Vector2f pivot{0.25f, 0.75f};
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(position, "m_Position");
        // This name did not change, so the pivot checks an ordinary match next to the renamed
        // position.
        transfer.Transfer(pivot, "m_Pivot");
    }
};

using TransformTransferTest = TransformTest;

// One write feeds both byte orders, and each loaded object must end up with the same values and
// the same live children.
TEST_F(TransformTransferTest, LocalValuesAndLinksRoundTripThroughBothStreamReads)
{
    Transform* parent = NewTransform("parent");
    Transform* first = NewChild(parent, "first");
    Transform* second = NewChild(parent, "second");
    // Set through the hierarchy only: the write must sync the serialized
    // copies first.
    parent->SetLocalPosition(Vector3f(1, 2, 3));
    // A unit quaternion: 0.36 + 0.64 = 1.
    parent->SetLocalRotation(Quaternionf(0, 0, 0.6f, 0.8f));
    parent->SetLocalScale(Vector3f(2, 2, 4));
    // The serialized copy is still stale at this point. Without this check, the later ones could
    // pass even if the write did no syncing.
    ASSERT_EQ(parent->GetSerializedLocalPosition(), Vector3f::zero);

    const Bytes bytes = WriteObject(*parent);
    // The game object reference, ten floats, the child count, two
    // references, the father.
    ASSERT_EQ(bytes.size(), 12u + 40u + 4u + 2 * 12u + 12u);
    std::int32_t count;
    // The count follows the 12-byte game object reference and the 40 bytes of floats, hence offset
    // 52. It is copied out because the byte buffer promises no alignment for an int.
    std::memcpy(&count, bytes.data() + 52, 4);
    EXPECT_EQ(count, 2);
    std::int32_t firstID;
    // The first child's reference starts right after the count. With no flags set, its leading
    // four-byte part holds the instance id itself.
    std::memcpy(&firstID, bytes.data() + 56, 4);
    EXPECT_EQ(firstID, first->GetInstanceID());

    struct Case
    {
        const char* name;
        bool swapped;
    };
    // Each case gets a fresh object, so values left by the native read cannot hide a failure of
    // the swapped one.
    for (const Case& c : {Case{"native", false}, Case{"big-endian", true}})
    {
        SCOPED_TRACE(c.name);
        Transform* loaded = NewLoadedTransform("loaded");
        const std::uint64_t consumed =
            c.swapped ? ReadObject<StreamReadSwapTransfer>(ToBigEndian(bytes, TransformWidths(2)), *loaded)
                      : ReadObject<StreamReadTransfer>(bytes, *loaded);
        // Equal sizes show that no trailing field was left unread.
        EXPECT_EQ(consumed, bytes.size());
        EXPECT_EQ(loaded->GetSerializedLocalPosition(), Vector3f(1, 2, 3));
        EXPECT_TRUE(NearlyEqual(loaded->GetSerializedLocalRotation(), Quaternionf(0, 0, 0.6f, 0.8f)));
        EXPECT_EQ(loaded->GetSerializedLocalScale(), Vector3f(2, 2, 4));
        // Stops the test on a mismatch, because the next lines index both children.
        ASSERT_EQ(loaded->GetChildrenCount(), 2u);
        EXPECT_EQ(loaded->GetChild(0), first);
        EXPECT_EQ(loaded->GetChild(1), second);
        EXPECT_EQ(loaded->GetParent(), nullptr);
        // Detach the copied links before the copy is destroyed.
        loaded->GetChildrenInternal().clear();
        DestroyObjectHighLevel(loaded);
    }

    // A child's father comes back as the parent.
    Transform* loadedChild = NewLoadedTransform("loaded child");
    ReadObject<StreamReadTransfer>(WriteObject(*first), *loadedChild);
    // The id in the data resolves to the live parent, not to a new object.
    EXPECT_EQ(loadedChild->GetParent(), parent);
    EXPECT_EQ(loadedChild->GetChildrenCount(), 0u);
    // This father link came from the data rather than from parenting, so it is cleared by hand,
    // like the copied children above.
    loadedChild->SetParentInternal(nullptr);
}

TEST_F(TransformTransferTest, ObjectCopiesLeaveTheLinksOut)
{
    Transform* parent = NewTransform("parent");
    Transform* child = NewChild(parent, "child");
    child->SetLocalPosition(Vector3f(5, 6, 7));

    // The game object reference stays (cloning remaps it); the tree links
    // are left out.
    const Bytes bytes = WriteObject(*child, kPerformingObjectCopy);
    ASSERT_EQ(bytes.size(), 12u + 40u);

    Transform* copy = NewLoadedTransform("copy");
    // The read needs the same flag as the write: without it, the reader would look for a child
    // count at offset 52, where this data already ends.
    ReadObject<StreamReadTransfer>(bytes, *copy, kPerformingObjectCopy);
    EXPECT_EQ(copy->GetSerializedLocalPosition(), Vector3f(5, 6, 7));
    // The source does have a parent, so a null here shows that the link was really left out.
    EXPECT_EQ(copy->GetParent(), nullptr);
    EXPECT_EQ(copy->GetChildrenCount(), 0u);
}

TEST_F(TransformTransferTest, TypeTreesNameTheSerializedFields)
{
    Transform* transform = NewTransform("transform");
    TypeTree tree;
    BuildObjectTree(*transform, tree);
    EXPECT_STREQ(tree.Root().Name(), "Base");
    EXPECT_STREQ(tree.Root().Type(), "Transform");
    // The comparison is ordered, so this also pins rotation before position and scale.
    const std::vector<Field> transformFields = {
        {"m_GameObject", "PPtr<GameObject>", 0x10041}, {"m_LocalRotation", "Quaternionf", 0x800}, {"m_LocalPosition", "Vector3f", 0x800},
        {"m_LocalScale", "Vector3f", 0x800},       {"m_Children", "vector", 0x10041},
        {"m_Father", "PPtr<Transform>", 0x10001},
    };
    EXPECT_EQ(Fields(tree.Root()), transformFields);

    // The parts of a field carry its flags along.
    const TypeTreeIterator rotation = tree.Root().Children().Next();
    EXPECT_EQ(Fields(rotation), (std::vector<Field>{{"x", "float", 0x800}, {"y", "float", 0x800},
                                                    {"z", "float", 0x800}, {"w", "float", 0x800}}));
    // Rotation is the second field; the four steps go over position, scale and children to the
    // father.
    const TypeTreeIterator father = rotation.Next().Next().Next().Next();
    EXPECT_EQ(Fields(father), (std::vector<Field>{{"m_FileID", "int", 0x10001}, {"m_PathID", "SInt64", 0x10001}}));
    // Three steps from the rotation reach m_Children, whose first child is the array node.
    const TypeTreeIterator childArray = rotation.Next().Next().Next().Children();
    ASSERT_FALSE(childArray.IsNull());
    EXPECT_STREQ(childArray.Type(), "Array");
    // The last node under the array describes one element. It is there although this transform has
    // no children, since the tree describes the layout and not the contents.
    EXPECT_EQ(Fields(childArray).back(), (Field{"data", "PPtr<Transform>", 0x10041}));

    UI::RectTransform* rect = NewRectTransform("rect");
    TypeTree rectTree;
    BuildObjectTree(*rect, rectTree);
    EXPECT_STREQ(rectTree.Root().Type(), "RectTransform");
    // The derived type's tree starts with the same fields as Transform, and its own five follow
    // with no flags set.
    std::vector<Field> rectFields = transformFields;
    for (const char* name : {"m_AnchorMin", "m_AnchorMax", "m_AnchoredPosition", "m_SizeDelta", "m_Pivot"})
        rectFields.push_back(Field{name, "Vector2f", 0});
    EXPECT_EQ(Fields(rectTree.Root()), rectFields);
}

TEST_F(TransformTransferTest, SafeReadTakesFieldsByNameAndKeepsMissingOnes)
{
    Transform* parent = NewTransform("parent");
    Transform* child = NewChild(parent, "child");
    child->SetLocalScale(Vector3f(3, 3, 3));
    TypeTree tree;
    BuildObjectTree(*child, tree);
    const Bytes bytes = WriteObject(*child);

    Transform* loaded = NewLoadedTransform("loaded");
    // The tree comes from the same class as the loaded object, so each field has a match and the
    // father link is restored too.
    SafeReadObject(tree, bytes, *loaded);
    EXPECT_EQ(loaded->GetSerializedLocalScale(), Vector3f(3, 3, 3));
    EXPECT_EQ(loaded->GetParent(), parent);
    loaded->SetParentInternal(nullptr);

    // Data of only a position: everything else stays.
    PositionOnly stored;
    TypeTree storedTree;
    BuildTree(stored, storedTree);
    Transform* partial = NewLoadedTransform("partial");
    // The scale is set to an unusual value first, so that a reader which reset missing fields
    // would be caught below.
    partial->SetSerializedLocalValues(Vector3f::zero, Quaternionf::identity, Vector3f(4, 5, 6));
    SafeReadObject(storedTree, WriteToBytes(stored), *partial);
    EXPECT_EQ(partial->GetSerializedLocalPosition(), Vector3f(7, 8, 9));
    EXPECT_EQ(partial->GetSerializedLocalScale(), Vector3f(4, 5, 6));
    EXPECT_EQ(partial->GetParent(), nullptr);
}

TEST_F(TransformTransferTest, RemapVisitsChildrenAndFatherAndWritesBackOnlyWhenAsked)
{
    Transform* parent = NewTransform("parent");
    Transform* child = NewChild(parent, "child");
    Transform* other = NewTransform("other");
    Transform* otherParent = NewTransform("other parent");

    // Off has to run first: it leaves the links alone, so the second pass still starts from the
    // original hierarchy. After a write-back, the parent would already list the other child.
    for (ReferenceRemapTransfer::WriteBack writeBack :
         {ReferenceRemapTransfer::WriteBack::Off, ReferenceRemapTransfer::WriteBack::On})
    {
        const bool writes = writeBack == ReferenceRemapTransfer::WriteBack::On;
        SCOPED_TRACE(writes ? "write back" : "visit only");
        MappingFunctor functor;
        // Only the child's id has an entry; the other references pass through unchanged.
        functor.map = {{child->GetInstanceID(), other->GetInstanceID()}};
        ReferenceRemapTransfer transfer(kNoTransferInstructionFlags, writeBack, &functor);
        parent->TransferRemap(transfer);
        // Null references are visited too: the missing game object and the missing father both
        // appear with id 0, around the one child.
        EXPECT_EQ(functor.seen, (std::vector<std::pair<int, std::uint32_t>>{
                                    {0, 0x10041}, {child->GetInstanceID(), 0x10041}, {0, 0x10001}}));
        EXPECT_EQ(parent->GetChild(0), writes ? other : child);

        // The transfer keeps using this same functor, so the new table applies to the next remap
        // without building another transfer.
        functor.map = {{parent->GetInstanceID(), otherParent->GetInstanceID()}};
        functor.seen.clear();
        child->TransferRemap(transfer);
        // The father is visited last, so the final record is the one to look at.
        EXPECT_EQ(functor.seen.back(), (std::pair<int, std::uint32_t>{parent->GetInstanceID(), 0x10001}));
        EXPECT_EQ(child->GetParent(), writes ? otherParent : parent);
    }
    // Put the links back as the hierarchy has them.
    parent->GetChildrenInternal()[0] = child;
    child->SetParentInternal(parent);
}

TEST_F(TransformTransferTest, RectTransformAddsItsFiveValuesAfterTheTransform)
{
    UI::RectTransform* rect = NewRectTransform("rect");
    rect->SetAnchorMin(Vector2f(0.1f, 0.2f));
    rect->SetAnchorMax(Vector2f(0.9f, 0.8f));
    rect->SetAnchoredPosition(Vector2f(10, 20));
    rect->SetSizeDelta(Vector2f(30, 40));
    rect->SetPivot(Vector2f(0, 1));
    (void)rect->GetRect();

    const Bytes bytes = WriteObject(*rect);
    // No children here, so the count is followed directly by the father, and then by five pairs of
    // floats, 40 bytes.
    ASSERT_EQ(bytes.size(), 12u + 40u + 4u + 12u + 40u);
    // Object copies leave the tree links out but keep the five values.
    EXPECT_EQ(WriteObject(*rect, kPerformingObjectCopy).size(), 12u + 80u);

    std::vector<std::size_t> widths = TransformWidths(0);
    // The five two-float values that follow the Transform part.
    widths.insert(widths.end(), 10, 4);
    for (bool swapped : {false, true})
    {
        SCOPED_TRACE(swapped ? "big-endian" : "native");
        UI::RectTransform* loaded = NewRectTransform("loaded");
        (void)loaded->GetRect();
        // GetRect has just cleared the dirty state, so the dirty state found at the end must come
        // from the read.
        ASSERT_FALSE(loaded->IsRectDirty());
        if (swapped)
            ReadObject<StreamReadSwapTransfer>(ToBigEndian(bytes, widths), *loaded);
        else
            ReadObject<StreamReadTransfer>(bytes, *loaded);
        EXPECT_EQ(loaded->GetAnchorMin(), Vector2f(0.1f, 0.2f));
        EXPECT_EQ(loaded->GetAnchorMax(), Vector2f(0.9f, 0.8f));
        EXPECT_EQ(loaded->GetAnchoredPosition(), Vector2f(10, 20));
        EXPECT_EQ(loaded->GetSizeDelta(), Vector2f(30, 40));
        EXPECT_EQ(loaded->GetPivot(), Vector2f(0, 1));
        EXPECT_TRUE(loaded->IsRectDirty());
    }
}

TEST_F(TransformTransferTest, SafeReadAcceptsTheOlderAnchoredPositionName)
{
    // Holds neither anchors nor size delta, nor any of the Transform fields.
    OlderRectTransform stored;
    TypeTree storedTree;
    BuildTree(stored, storedTree);

    UI::RectTransform* rect = NewRectTransform("rect");
    SafeReadObject(storedTree, WriteToBytes(stored), *rect);
    EXPECT_EQ(rect->GetAnchoredPosition(), Vector2f(12, 34));
    EXPECT_EQ(rect->GetPivot(), Vector2f(0.25f, 0.75f));
    // The stored data has no size delta, so the rect keeps the one it had before the read.
    EXPECT_EQ(rect->GetSizeDelta(), Vector2f(100, 100));
}
} // namespace
