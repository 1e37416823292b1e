#include "Runtime/Objects/NamedObject.h"

#include "Runtime/Objects/SharedString.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Serialization/CommonStringTable.h"
#include "Runtime/Serialization/GenerateIDFunctor.h"
#include "Runtime/Serialization/Tests/TransferTestSupport.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <algorithm>
#include <cstring>
#include <string>

using NamedObjectTest = ObjectModelTest;

TEST_F(NamedObjectTest, SettingTheCurrentNameChangesNothing)
{
    NamedObject* mesh = ProduceObject<StandInMesh>(kMemGeometry);
    EXPECT_STREQ(mesh->GetName(), "");
    mesh->SetName("Quad");
    const char* stored = mesh->GetName();
    EXPECT_STREQ(stored, "Quad");

    // The same text again keeps the very same storage.
    char copy[] = "Quad";
    // The argument is an array with its own address, so equal pointers below mean that the old
    // storage was kept, not that the caller's text was adopted.
    mesh->SetName(copy);
    EXPECT_EQ(mesh->GetName(), stored);

    mesh->SetName("Cube");
    EXPECT_STREQ(mesh->GetName(), "Cube");
    // Null is accepted and stands for the empty name.
    mesh->SetName(nullptr);
    EXPECT_STREQ(mesh->GetName(), "");
}

TEST(SharedString, CopiesShareOneCountedBlockAndBuiltinTextsAreNotCounted)
{
    SharedString empty;
    EXPECT_TRUE(empty.IsBuiltin());
    EXPECT_STREQ(empty.c_str(), "");

    SharedString name;
    name.Assign("Player", kMemString);
    EXPECT_FALSE(name.IsBuiltin());
    EXPECT_EQ(name.GetRefCount(), 1);
    {
        SharedString copy(name);
        SharedString assigned;
        assigned = name;
        EXPECT_EQ(copy.c_str(), name.c_str());
        // The three holders are name, copy and assigned. The two inner ones end with the block,
        // which brings the count back to 1.
        EXPECT_EQ(name.GetRefCount(), 3);
        assigned = assigned; // self-assignment keeps the text
        EXPECT_STREQ(assigned.c_str(), "Player");
        EXPECT_EQ(name.GetRefCount(), 3);
    }
    EXPECT_EQ(name.GetRefCount(), 1);

    // Common strings are pointed at, not copied.
    static const char kCommon[] = "Base\0m_Name\0";
    // This replaces the common strings for the whole process, so the test has to restore them at
    // its end. The block is static because strings point straight into it.
    SharedString::SetCommonStrings(kCommon, sizeof(kCommon));
    SharedString common;
    common.Assign("m_Name", kMemString);
    // "Base" and its terminator take 5 bytes, so "m_Name" starts at offset 5.
    EXPECT_EQ(common.c_str(), kCommon + 5);
    EXPECT_TRUE(common.IsBuiltin());
    EXPECT_EQ(common.GetRefCount(), 0);
    name.Assign("", kMemString);
    EXPECT_TRUE(name.IsBuiltin());
    // Emptied while the test's block is still installed, so that no string points into it once the
    // block is switched back.
    common.Assign("", kMemString);
    // Back to the engine's block, as the object model's start-up sets it.
    SharedString::SetCommonStrings(kCommonStringBuffer, kCommonStringBufferSize);
}

TEST_F(NamedObjectTest, NamesEqualToACommonStringShareTheTypeTreeBlock)
{
    NamedObject* mesh = ProduceObject<StandInMesh>();
    mesh->SetName("Transform");
    EXPECT_TRUE(IsCommonString(mesh->GetName()));
    EXPECT_EQ(mesh->GetName(), FindCommonString("Transform"));
    // One more letter than the common string: the whole text has to match, not just its beginning.
    mesh->SetName("Transforms");
    EXPECT_FALSE(IsCommonString(mesh->GetName()));
}

namespace
{
// Returns the bytes that the object's streamed write produces. The write has to be finished before
// the buffer is copied, because bytes may sit in the cached writer until then.
Bytes WriteName(Object& object)
{
    dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
    MemoryCacheWriter cache(buffer);
    StreamWriteTransfer transfer;
    transfer.GetCachedWriter().BeginWrite(&cache);
    object.TransferStreamedWrite(transfer);
    (void)transfer.GetCachedWriter().FinishWrite();
    return Bytes(buffer.begin(), buffer.end());
}

template <class Transfer>
void ReadName(const Bytes& bytes, Object& object)
{
    dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
    buffer.assign(bytes.begin(), bytes.end());
    MemoryCacheReader cache(buffer);
    Transfer transfer;
    transfer.GetCachedReader().BeginRead(&cache, 0, buffer.size());
    if constexpr (std::is_same_v<Transfer, StreamReadSwapTransfer>)
        object.TransferStreamedSwapRead(transfer);
    else
        object.TransferStreamedRead(transfer);
    // The end position must equal the size, which shows that the read consumed everything,
    // including the alignment bytes after the text.
    EXPECT_EQ(transfer.GetCachedReader().EndRead(), bytes.size());
}

// Reads by the layout in the tree, which may differ from the object's own. BeginReading comes
// first because it supplies the reader that is then attached to the bytes. The end position is not
// checked here.
void SafeReadName(const TypeTree& tree, const Bytes& bytes, Object& object)
{
    dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
    buffer.assign(bytes.begin(), bytes.end());
    MemoryCacheReader cache(buffer);
    TypeTreeReadTransfer transfer;
    CachedReader& reader = transfer.BeginReading(tree.Root(), 0, std::int64_t(bytes.size()),
                                                 kNoTransferInstructionFlags, kMemSerialization);
    reader.BeginRead(&cache, 0, bytes.size());
    object.TransferSafeRead(transfer);
    (void)reader.EndRead();
}

// Data of a layout without a name.
struct Nameless
{
    // The same type name as the real object's, so that only the missing field sets this layout
    // apart.
    static const char* GetTypeString() { return "NamedObject"; }
    int m_Other = 5;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Other, "m_Other");
    }
};

class CountingFunctor final : public GenerateIDFunctor
{
public:
    int MapInstanceID(int instanceID, std::uint32_t) override
    {
        // Counts each visited reference and returns the id unchanged, so a remap with write-back
        // would alter nothing.
        ++calls;
        return instanceID;
    }
    int calls = 0;
};
} // namespace

TEST_F(NamedObjectTest, TheNameIsOneAlignedStringInEveryTransfer)
{
    NamedObject* source = ProduceObject<StandInMesh>();
    source->SetName("Quad mesh");
    const Bytes bytes = WriteName(*source);
    // Length, the nine characters, alignment to 4.
    const Bytes expected = {9, 0, 0, 0, 'Q', 'u', 'a', 'd', ' ', 'm', 'e', 's', 'h', 0, 0, 0};
    // 4 length bytes and 9 characters make 13, which three zeros round up to 16.
    EXPECT_EQ(bytes, expected);

    Bytes bigEndian = bytes;
    // Only the length has a byte order: 9, 0, 0, 0 becomes 0, 0, 0, 9, and the characters stay as
    // they are.
    std::reverse(bigEndian.begin(), bigEndian.begin() + 4);
    for (bool swapped : {false, true})
    {
        SCOPED_TRACE(swapped ? "big-endian" : "native");
        NamedObject* loaded = ProduceObject<StandInMesh>();
        if (swapped)
            ReadName<StreamReadSwapTransfer>(bigEndian, *loaded);
        else
            ReadName<StreamReadTransfer>(bytes, *loaded);
        EXPECT_STREQ(loaded->GetName(), "Quad mesh");
        // Sharing comes from copying a SharedString. A loaded name is built from bytes and gets
        // storage of its own, even when the text is equal.
        EXPECT_NE(loaded->GetName(), source->GetName());
    }

    TypeTree tree;
    TypeTreeBuildTransfer build(tree, kNoTransferInstructionFlags);
    source->TransferTypeTree(build);
    EXPECT_STREQ(tree.Root().Type(), "NamedObject");
    const TypeTreeIterator name = tree.Root().Children();
    ASSERT_FALSE(name.IsNull());
    EXPECT_STREQ(name.Name(), "m_Name");
    EXPECT_STREQ(name.Type(), "string");
    EXPECT_EQ(name.GetNode().m_MetaFlag & kHiddenMetaFlag, kHiddenMetaFlag);
    // The name is the only field at this level, so nothing follows it.
    EXPECT_TRUE(name.Next().IsNull());

    NamedObject* safe = ProduceObject<StandInMesh>();
    SafeReadName(tree, bytes, *safe);
    EXPECT_STREQ(safe->GetName(), "Quad mesh");

    // A name holds no references.
    CountingFunctor functor;
    ReferenceRemapTransfer remap(kNoTransferInstructionFlags, ReferenceRemapTransfer::WriteBack::On, &functor);
    source->TransferRemap(remap);
    EXPECT_EQ(functor.calls, 0);
    EXPECT_STREQ(source->GetName(), "Quad mesh");
}

TEST_F(NamedObjectTest, SafeReadOfDataWithoutANameKeepsTheName)
{
    Nameless stored;
    TypeTree tree;
    BuildTree(stored, tree);

    NamedObject* mesh = ProduceObject<StandInMesh>();
    // A name is set first so that an untouched name can be told from one reset to empty.
    mesh->SetName("Kept");
    SafeReadName(tree, WriteToBytes(stored), *mesh);
    EXPECT_STREQ(mesh->GetName(), "Kept");
}
