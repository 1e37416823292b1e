#include "Runtime/Serialization/SerializeUtility.h"

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Serialization/TypeTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Test classes use ids that no engine class of the class list takes.

// An engine class with serialized fields and references.
class SerializedThing : public Object
{
    ORVAN_OBJECT_CLASS(SerializedThing, Object, 316, "SerializedThing", false)
    ORVAN_DECLARE_SERIALIZE(SerializedThing)

public:
    void CheckConsistency() override { calls.push_back("CheckConsistency"); }
    void FinishLoad(AwakeFromLoadMode mode) override
    {
        calls.push_back("FinishLoad " + std::to_string(int(mode)));
    }

    int m_Value = 0;
    LabelledString m_Text;
    PPtr<Object> m_Strong;
    std::vector<PPtr<Object>> m_List;
    PPtr<Object> m_Weak;
    std::vector<std::string> calls;

protected:
    explicit SerializedThing(MemoryLabel label) : Object(label) {}
    ~SerializedThing() override = default;
};

template <class TransferFunction>
void SerializedThing::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Value, "m_Value");
    transfer.Transfer(m_Text, "m_Text");
    transfer.Transfer(m_Strong, "m_Strong", kStrongReferenceMetaFlag);
    transfer.Transfer(m_List, "m_List", kStrongReferenceMetaFlag);
    transfer.Transfer(m_Weak, "m_Weak");
}
ORVAN_IMPLEMENT_SERIALIZE(SerializedThing)

// Another class with the same fields.
class OtherThing : public SerializedThing
{
    ORVAN_OBJECT_CLASS(OtherThing, SerializedThing, 317, "OtherThing", false)

protected:
    explicit OtherThing(MemoryLabel label) : SerializedThing(label) {}
    ~OtherThing() override = default;
};

// A class whose layout depends on the instance, as script behaviours' do.
class LayoutThing : public Object
{
    ORVAN_OBJECT_CLASS(LayoutThing, Object, 318, "LayoutThing", false)
    ORVAN_DECLARE_SERIALIZE(LayoutThing)

public:
    bool HasInstanceLayout() const override { return true; }
    int m_FieldCount = 1;
    int m_Fields[2] = {};

protected:
    explicit LayoutThing(MemoryLabel label) : Object(label) {}
    ~LayoutThing() override = default;
};

template <class TransferFunction>
void LayoutThing::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Fields[0], "first");
    if (m_FieldCount > 1)
        transfer.Transfer(m_Fields[1], "second");
}
ORVAN_IMPLEMENT_SERIALIZE(LayoutThing)

class SerializeUtilityTest : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterClassCallbacks(SerializedThing::kClassID, &ObjectClass<SerializedThing>::RegisterRTTI, nullptr,
                               nullptr, nullptr);
        RegisterClassCallbacks(OtherThing::kClassID, &ObjectClass<OtherThing>::RegisterRTTI, nullptr, nullptr,
                               nullptr);
        RegisterClassCallbacks(LayoutThing::kClassID, &ObjectClass<LayoutThing>::RegisterRTTI, nullptr, nullptr,
                               nullptr);
        StartObjectModel();
    }
    void TearDown() override { StopObjectModel(); }
};
} // namespace

TEST_F(SerializeUtilityTest, ObjectStateGoesThroughABuffer)
{
    SerializedThing* source = ProduceObject<SerializedThing>();
    SerializedThing* target = ProduceObject<SerializedThing>();
    source->m_Value = 17;
    source->m_Text = "hello";
    source->m_Strong.SetInstanceID(target->GetInstanceID());
    source->m_List = {PPtr<Object>(5)};

    dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
    SerializeObjectToBuffer(*source, buffer, kNoTransferInstructionFlags);
    // 4 + (4 + 5 + 3 padding) + 12 + (4 + 12) + 12 bytes.
    EXPECT_EQ(buffer.size(), 56u);
    DeserializeObjectFromBuffer(*target, buffer, kNoTransferInstructionFlags);
    EXPECT_EQ(target->m_Value, 17);
    EXPECT_STREQ(target->m_Text.c_str(), "hello");
    EXPECT_EQ(target->m_Strong.GetInstanceID(), target->GetInstanceID());
    ASSERT_EQ(target->m_List.size(), 1u);
    EXPECT_EQ(target->m_List[0].GetInstanceID(), 5);

    // A buffer cut short reads the rest as zeros, with the cursor's message.
    ScopedLogCapture log;
    buffer.resize_uninitialized(6);
    DeserializeObjectFromBuffer(*target, buffer, kNoTransferInstructionFlags);
    EXPECT_EQ(target->m_Value, 17);
    EXPECT_TRUE(target->m_Text.empty());
    EXPECT_TRUE(log.Contains("[Position out of bounds!]"));
}

TEST_F(SerializeUtilityTest, CopyObjectStateCopiesSameClassesOnly)
{
    SerializedThing* source = ProduceObject<SerializedThing>();
    SerializedThing* same = ProduceObject<SerializedThing>();
    SerializedThing* other = ProduceObject<OtherThing>();
    source->m_Value = 3;
    source->m_Text = "copied";

    CopyObjectState(*source, *same);
    EXPECT_EQ(same->m_Value, 3);
    EXPECT_STREQ(same->m_Text.c_str(), "copied");
    EXPECT_EQ(same->calls, (std::vector<std::string>{"CheckConsistency", "FinishLoad 0"}));

    ScopedLogCapture log;
    CopyObjectState(*source, *other);
    EXPECT_EQ(log.GetMessages(), std::vector<std::string>{"Source and Destination Types do not match"});
    EXPECT_EQ(other->m_Value, 0);
    EXPECT_TRUE(other->calls.empty());
}

TEST_F(SerializeUtilityTest, InstanceLayoutsMustMatchToCopy)
{
    LayoutThing* source = ProduceObject<LayoutThing>();
    LayoutThing* matching = ProduceObject<LayoutThing>();
    LayoutThing* wider = ProduceObject<LayoutThing>();
    source->m_Fields[0] = 9;
    wider->m_FieldCount = 2;

    CopyObjectState(*source, *matching);
    EXPECT_EQ(matching->m_Fields[0], 9);
    ScopedLogCapture log;
    CopyObjectState(*source, *wider);
    EXPECT_TRUE(log.Contains("Source and Destination Types do not match"));
    EXPECT_EQ(wider->m_Fields[0], 0);
}

TEST_F(SerializeUtilityTest, TypeTreeOfAnObjectHasItsClassAndOffsets)
{
    SerializedThing* thing = ProduceObject<SerializedThing>();
    TypeTree tree;
    tree.AddChildNode(tree.Root()); // a used tree is reset first
    BuildTypeTreeForObject(*thing, tree, kNoTransferInstructionFlags);
    EXPECT_STREQ(tree.Root().Type(), "SerializedThing");
    EXPECT_STREQ(tree.Root().Name(), "Base");
    const TypeTreeIterator value = tree.Root().Children();
    EXPECT_STREQ(value.Name(), "m_Value");
    EXPECT_EQ(value.GetByteOffset(), int(reinterpret_cast<char*>(&thing->m_Value) - reinterpret_cast<char*>(thing)));
    EXPECT_EQ(FindNodeByPath(tree.Root(), "m_Strong.m_PathID").GetNode().m_ByteSize, 8);
}

TEST_F(SerializeUtilityTest, CollectorFollowsStrongReferencesOnce)
{
    SerializedThing* a = ProduceObject<SerializedThing>();
    SerializedThing* b = ProduceObject<SerializedThing>();
    SerializedThing* c = ProduceObject<SerializedThing>();
    SerializedThing* d = ProduceObject<SerializedThing>();
    SerializedThing* weakOnly = ProduceObject<SerializedThing>();
    a->m_Strong = PPtr<Object>(b);
    a->m_Weak = PPtr<Object>(weakOnly);
    b->m_Strong = PPtr<Object>(a); // a cycle
    b->m_List = {PPtr<Object>(b), PPtr<Object>(d), PPtr<Object>(12345)}; // itself, d and a dangling id
    d->m_Weak = PPtr<Object>(c);

    InstanceIDSet ids;
    CollectReferencedObjects(*a, ids);
    EXPECT_EQ(ids, (InstanceIDSet{a->GetInstanceID(), b->GetInstanceID(), d->GetInstanceID()}));
}

TEST_F(SerializeUtilityTest, RemapWithWriteBackRepointsReferences)
{
    SerializedThing* original = ProduceObject<SerializedThing>();
    SerializedThing* other = ProduceObject<SerializedThing>();
    SerializedThing* clone = ProduceObject<SerializedThing>();
    clone->m_Strong = PPtr<Object>(other);
    clone->m_List = {PPtr<Object>(original), PPtr<Object>(other)};
    const RemapFunctorTempRemapTable::Entry table[] = {{original->GetInstanceID(), clone->GetInstanceID()}};
    RemapFunctorTempRemapTable functor(table, 1);
    ReferenceRemapTransfer transfer(kNoTransferInstructionFlags, ReferenceRemapTransfer::WriteBack::On, &functor);
    clone->TransferRemap(transfer);
    EXPECT_EQ(clone->m_Strong.GetInstanceID(), other->GetInstanceID());
    EXPECT_EQ(clone->m_List[0].GetInstanceID(), clone->GetInstanceID());
    EXPECT_EQ(clone->m_List[1].GetInstanceID(), other->GetInstanceID());
}
