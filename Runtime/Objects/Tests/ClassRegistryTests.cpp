/*
 * Checks the class registry against the system's own class descriptions, against base-chain walks
 * and against hand-picked id pairs. Most tests run on the fixture's started object model and only
 * query it: one helper collects every registered id, another answers derivation the slow way as a
 * reference. The last test uses no fixture, because it creates, fills, initializes and destroys a
 * registry itself, in that order. Its file-level counters show which of two competing
 * registrations had its callbacks run.
 */
#include "Runtime/Objects/ClassRegistry.h"

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
dynamic_array<int> RegisteredClassIDs()
{
    dynamic_array<int> ids(kMemTempAlloc);
    CollectDerivedClassIDs(Object::kClassID, ids, ClassFilter::All);
    return ids;
}

// The derivation answer by walking the base chain: what the type-index
// table must reproduce in constant time.
bool DerivesByWalkingBases(int derived, int base)
{
    // An id without RTTI ends the loop at once, so an unregistered class does not derive even from
    // itself. A registered class matches itself on the first step.
    for (const RTTI* rtti = FindRTTIByClassID(derived); rtti != nullptr; rtti = rtti->base)
    {
        if (rtti->classID == base)
            return true;
    }
    return false;
}

using ClassRegistryTest = ObjectModelTest;
} // namespace

TEST_F(ClassRegistryTest, RegistersEveryClassOfTheSystemWithItsNameBaseAndKind)
{
    std::size_t count = 0;
    const SystemClassDescription* descriptions = GetSystemClassDescriptions(count);
    // Adding or removing a system class means changing this number. Collecting from Object counts
    // Object too, which is why the next check needs no correction by one.
    EXPECT_EQ(count, 85u);
    EXPECT_EQ(RegisteredClassIDs().size(), count);
    for (std::size_t i = 0; i < count; ++i)
    {
        const SystemClassDescription& description = descriptions[i];
        const RTTI* rtti = FindRTTIByClassID(description.classID);
        ASSERT_NE(rtti, nullptr) << description.className;
        EXPECT_STREQ(rtti->className, description.className);
        EXPECT_EQ(ClassNameToID(description.className), description.classID) << description.className;
        // A root is described with a negative base id, while the registry reports 0 for it, hence
        // the mapping.
        EXPECT_EQ(GetBaseClassID(description.classID), description.baseClassID < 0 ? 0 : description.baseClassID)
            << description.className;
        EXPECT_EQ(rtti->isAbstract, description.isAbstract) << description.className;
        if (description.isAbstract)
        {
            EXPECT_EQ(Produce(description.classID, 0, kMemBaseObject, ObjectCreationMode::Default), nullptr)
                << description.className;
        }
    }
}

TEST_F(ClassRegistryTest, DerivationTestAgreesWithTheBaseChainsOverTheWholeRegistry)
{
    const dynamic_array<int> ids = RegisteredClassIDs();
    for (int derived : ids)
    {
        for (int base : ids)
        {
            // With 85 classes this compares 85 * 85 = 7225 pairs, including each class with
            // itself.
            EXPECT_EQ(IsClassDerivedFrom(derived, base), DerivesByWalkingBases(derived, base))
                << ClassIDToName(derived) << " from " << ClassIDToName(base);
        }
    }
}

TEST_F(ClassRegistryTest, DerivationCases)
{
    struct Case
    {
        int derived;
        int base;
        bool expected;
    };
    // Rows read derived, base, expected. The pair 4, 4 holds because a registered class counts as
    // derived from itself; 7, 7 fails because nothing is registered there.
    const Case cases[] = {
        // Transform derives from Component, not the other way round.
        {4, 2, true},
        {2, 4, false},
        {4, 4, true},
        {224, 4, true},
        {224, 18, true},
        {224, 0, true},
        // Managers derive from Object directly, not from EditorExtension.
        {5, 6, true},
        {5, 9, true},
        {5, 18, false},
        {104, 3, true},
        {104, 6, false},
        // Class 7 is not registered: derived from nothing, base of nothing.
        {7, 0, false},
        {0, 7, false},
        {7, 7, false},
        // Ids outside the table.
        {-1, 0, false},
        {0, -1, false},
        {400, 0, false},
        {2047, 2047, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsClassDerivedFrom(c.derived, c.base), c.expected) << c.derived << " from " << c.base;
}

TEST_F(ClassRegistryTest, LookupsOfUnknownNamesAndIdsGiveNothing)
{
    // Names are matched with case. A miss gives -1, since 0 is the valid id of Object.
    EXPECT_EQ(ClassNameToID("transform"), -1);
    EXPECT_EQ(ClassNameToID("Transform"), 4);
    EXPECT_EQ(ClassNameToID(nullptr), -1);
    EXPECT_STREQ(ClassIDToName(7), "");
    EXPECT_STREQ(ClassIDToName(224), "RectTransform");
    EXPECT_EQ(FindRTTIByClassID(7), nullptr);
    // Here -1 means unregistered, which keeps it apart from the 0 reported for a root class.
    EXPECT_EQ(GetBaseClassID(7), -1);
    EXPECT_STREQ(GetObjectClassName(nullptr), "");
    EXPECT_STREQ(GetObjectClassName(ProduceObjectOfClass(StandInRectTransform::kClassID)), "RectTransform");
}

TEST_F(ClassRegistryTest, CollectsDerivedClassesInIdOrderWithOrWithoutAbstractOnes)
{
    dynamic_array<int> all(kMemTempAlloc);
    CollectDerivedClassIDs(53, all, ClassFilter::All);
    // The starting class is part of its own result, in front of what derives from it.
    EXPECT_EQ(std::vector<int>(all.begin(), all.end()), (std::vector<int>{53, 61}));

    dynamic_array<int> concrete(kMemTempAlloc);
    // The filter applies to the starting class as well: 27 is absent from the expected ids,
    // although 53 was in its own list above.
    CollectDerivedClassIDs(27, concrete, ClassFilter::OnlyConcrete);
    EXPECT_EQ(std::vector<int>(concrete.begin(), concrete.end()), (std::vector<int>{28, 84, 89, 117, 186, 187}));
}

namespace
{
// Slot 0 counts the replaced initializer, slot 1 the surviving initializer and slot 2 the
// surviving cleanup.
int g_InitializeCalls[3] = {};
void InitializeFirst()
{
    ++g_InitializeCalls[0];
}
void InitializeSecond()
{
    ++g_InitializeCalls[1];
}
void CleanupSecond()
{
    ++g_InitializeCalls[2];
}
} // namespace

TEST(ClassRegistration, ASecondRegistrationForOneIdLogsOnceAndReplacesTheFirst)
{
    // The counters outlive a test run, so a repeated run in one process needs them zeroed.
    std::fill(std::begin(g_InitializeCalls), std::end(g_InitializeCalls), 0);
    ScopedLogCapture log;
    CreateObjectRegistry();
    RegisterClassCallbacks(18, &ObjectClass<EditorExtension>::RegisterRTTI, &InitializeFirst, nullptr, nullptr);
    RegisterClassCallbacks(18, &ObjectClass<EditorExtension>::RegisterRTTI, &InitializeSecond, nullptr,
                           &CleanupSecond);
    // The messages are taken before the registry is initialized, so only what the two
    // registrations logged is counted.
    const std::vector<std::string> messages = log.GetMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "ClassID: 18 is already registered. ClassID's have to be unique");

    InitializeClassRegistry();
    EXPECT_STREQ(ClassIDToName(18), "EditorExtension");
    EXPECT_STREQ(ClassIDToName(0), "Object") << "the base is registered first";
    EXPECT_TRUE(IsClassDerivedFrom(18, 0));
    CallClassInitializers();
    EXPECT_EQ(g_InitializeCalls[0], 0);
    EXPECT_EQ(g_InitializeCalls[1], 1);
    CallClassCleanups();
    EXPECT_EQ(g_InitializeCalls[2], 1);
    DestroyObjectRegistry();
    EXPECT_FALSE(IsClassDerivedFrom(18, 0)) << "the type-index table is gone with the registry";
}
