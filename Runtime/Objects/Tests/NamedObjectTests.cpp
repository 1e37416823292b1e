#include "Runtime/Objects/NamedObject.h"

#include "Runtime/Objects/SharedString.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"

#include <cstring>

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
    mesh->SetName(copy);
    EXPECT_EQ(mesh->GetName(), stored);

    mesh->SetName("Cube");
    EXPECT_STREQ(mesh->GetName(), "Cube");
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
        EXPECT_EQ(name.GetRefCount(), 3);
        assigned = assigned; // self-assignment keeps the text
        EXPECT_STREQ(assigned.c_str(), "Player");
        EXPECT_EQ(name.GetRefCount(), 3);
    }
    EXPECT_EQ(name.GetRefCount(), 1);

    // Common strings are pointed at, not copied.
    static const char kCommon[] = "Base\0m_Name\0";
    SharedString::SetCommonStrings(kCommon, sizeof(kCommon));
    SharedString common;
    common.Assign("m_Name", kMemString);
    EXPECT_EQ(common.c_str(), kCommon + 5);
    EXPECT_TRUE(common.IsBuiltin());
    EXPECT_EQ(common.GetRefCount(), 0);
    name.Assign("", kMemString);
    EXPECT_TRUE(name.IsBuiltin());
    common.Assign("", kMemString);
    SharedString::SetCommonStrings(nullptr, 0);
}
