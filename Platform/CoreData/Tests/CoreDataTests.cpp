/*
 * Tests the predicate and model checks on their own, then contexts and coordinator together on a
 * real database file. The fixture gives each test a new temporary folder and a coordinator for a
 * Song entity, with helpers that bind contexts to it and fetch songs. Saved results are read back
 * through another context, whose objects come from the store and not from the writer's memory.
 */
#include "Platform/CoreData/NSManagedObjectContext.h"
#include "Platform/CoreData/NSPersistentStoreCoordinator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace
{
    class CoreDataTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            std::string pattern = (std::filesystem::temp_directory_path() / "orvan-coredata-XXXXXX").string();
            // mkdtemp replaces the six X characters in place, so it needs the string's writable
            // buffer, and pattern then holds the folder's real name.
            ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
            m_Folder = pattern;
            m_Coordinator = Open();
        }
        void TearDown() override
        {
            // The contexts are locals of the test body and have already given up their shares, so
            // this closes the database before its folder is removed.
            m_Coordinator.reset();
            std::filesystem::remove_all(m_Folder);
        }
        std::shared_ptr<NSPersistentStoreCoordinator> Open()
        {
            NSManagedObjectModel model;
            EXPECT_TRUE(model.addEntity({"Song",
                                         {{"title", NSAttributeType::String, true},
                                          {"plays", NSAttributeType::Integer64, false},
                                          {"rating", NSAttributeType::Double, false}}}));
            auto coordinator = std::make_shared<NSPersistentStoreCoordinator>(std::move(model));
            NSError error;
            // EXPECT and not ASSERT, because a fatal assertion returns without a value and does
            // not compile in a function that returns one.
            EXPECT_TRUE(coordinator->addPersistentStoreWithType(NSBinaryStoreType, (m_Folder / "s.db").string(), &error))
                << error.description();
            return coordinator;
        }
        std::unique_ptr<NSManagedObjectContext> Context()
        {
            auto context = std::make_unique<NSManagedObjectContext>();
            context->setPersistentStoreCoordinator(m_Coordinator);
            return context;
        }
        std::vector<NSManagedObject*> Fetch(NSManagedObjectContext& context, std::optional<NSPredicate> predicate = {},
                                            bool values = true)
        {
            NSFetchRequest request{"Song", std::move(predicate), values};
            // A failed fetch looks like an empty one here. Tests that need a row use at(0), which
            // throws on an empty list, or check the size first.
            return context.executeFetchRequest(request, nullptr).value_or(std::vector<NSManagedObject*>{});
        }

        std::filesystem::path m_Folder;
        std::shared_ptr<NSPersistentStoreCoordinator> m_Coordinator;
    };
}

TEST(CoreDataModel, PredicatesAndNamesTakeOnlyTheirOneForm)
{
    EXPECT_TRUE(NSPredicate::predicateWithFormat("(ssid == %@)", std::string("x")));
    EXPECT_TRUE(NSPredicate::predicateWithFormat("(status == %i)", std::int64_t(1)));
    // The refused forms differ in one point each: an argument of the wrong kind, text after the
    // closing bracket, a space in the key, and an operator other than ==.
    EXPECT_FALSE(NSPredicate::predicateWithFormat("(status == %i)", std::string("1")));
    EXPECT_FALSE(NSPredicate::predicateWithFormat("(ssid == %@) OR 1", std::string("x")));
    EXPECT_FALSE(NSPredicate::predicateWithFormat("(ss id == %@)", std::string("x")));
    EXPECT_FALSE(NSPredicate::predicateWithFormat("(ssid LIKE %@)", std::string("x")));
    NSManagedObjectModel model;
    EXPECT_FALSE(model.addEntity({"Bad\"Name", {}}));
    EXPECT_FALSE(model.addEntity({"E", {{"Z_PK", NSAttributeType::String, false}}}));
    EXPECT_FALSE(model.addEntity({"E", {{"a", NSAttributeType::String, false}, {"a", NSAttributeType::Double, false}}}));
    // The refused attempts above added nothing, so the name E is still free; from here on it is
    // taken, even for an entity without attributes.
    EXPECT_TRUE(model.addEntity({"E", {{"a", NSAttributeType::String, false}}}));
    EXPECT_FALSE(model.addEntity({"E", {}}));
}

TEST_F(CoreDataTest, ChangesStayInTheContextUntilSaved)
{
    auto writer = Context();
    NSManagedObject* song = writer->insertNewObjectForEntityForName("Song");
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(writer->insertNewObjectForEntityForName("Album"), nullptr);
    EXPECT_TRUE(song->setValueForKey(std::string("Intro"), "title"));
    EXPECT_TRUE(song->setValueForKey(std::int64_t(3), "rating"));  // a whole number for a floating one
    EXPECT_FALSE(song->setValueForKey(std::string("many"), "plays"));
    EXPECT_FALSE(song->setValueForKey(std::int64_t(1), "missing"));
    auto reader = Context();
    // The insert exists only in the writer until it saves, so a second context on the same
    // coordinator finds no row.
    EXPECT_TRUE(Fetch(*reader).empty());
    ASSERT_TRUE(writer->save(nullptr));
    EXPECT_FALSE(writer->hasChanges());

    // Fetched twice in one context, a row is one object.
    const std::vector<NSManagedObject*> first = Fetch(*reader);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(Fetch(*reader).at(0), first[0]);
    EXPECT_EQ(first[0]->doubleForKey("rating"), 3.0);
    // The text offered for plays was refused, so the attribute was never set and reads back as no
    // value, not as 0.
    EXPECT_FALSE(first[0]->integerForKey("plays"));
}

TEST_F(CoreDataTest, FaultsFillOnFirstReadAndUpdatesWriteOnlyWhatChanged)
{
    {
        // This context ends with the block, so the ones below can know the song only from the
        // store.
        auto context = Context();
        NSManagedObject* song = context->insertNewObjectForEntityForName("Song");
        song->setValueForKey(std::string("Intro"), "title");
        song->setValueForKey(std::int64_t(1), "plays");
        ASSERT_TRUE(context->save(nullptr));
    }
    auto a = Context();
    auto b = Context();
    // Asking for no values yields a fault, an object that knows its row only; the first read of
    // title below fills it.
    NSManagedObject* inA = Fetch(*a, NSPredicate::predicateWithFormat("(title == %@)", std::string("Intro")), false).at(0);
    EXPECT_TRUE(inA->isFault());
    EXPECT_EQ(inA->stringForKey("title"), "Intro");
    EXPECT_FALSE(inA->isFault());
    NSManagedObject* inB = Fetch(*b).at(0);
    // Two contexts change different attributes of one row: neither undoes
    // the other's.
    inA->setValueForKey(std::int64_t(2), "plays");
    inB->setValueForKey(4.5, "rating");
    ASSERT_TRUE(a->save(nullptr));
    // inB was loaded with plays = 1, before a saved 2. Had b written each attribute, its save
    // would have put the 1 back; the 2 read below shows that only rating was written.
    ASSERT_TRUE(b->save(nullptr));
    auto check = Context();
    NSManagedObject* song = Fetch(*check).at(0);
    EXPECT_EQ(song->integerForKey("plays"), 2);
    EXPECT_EQ(song->doubleForKey("rating"), 4.5);
}

TEST_F(CoreDataTest, DeletesAndUnsavedInserts)
{
    auto context = Context();
    for (const char* title : {"a", "b"})
        context->insertNewObjectForEntityForName("Song")->setValueForKey(std::string(title), "title");
    ASSERT_TRUE(context->save(nullptr));
    NSManagedObject* unsaved = context->insertNewObjectForEntityForName("Song");
    context->deleteObject(unsaved);
    // The fetch matches saved rows, so it finds "a" from the first save. The next save therefore
    // has just this delete to write, as the unsaved song was dropped.
    context->deleteObject(Fetch(*context, NSPredicate::predicateWithFormat("(title == %@)", std::string("a"))).at(0));
    ASSERT_TRUE(context->save(nullptr));
    auto check = Context();
    const std::vector<NSManagedObject*> left = Fetch(*check);
    // Two songs saved, one deleted and the dropped insert never written leave one.
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]->stringForKey("title"), "b");
}

TEST_F(CoreDataTest, AStoreOfAnotherShapeIsRefused)
{
    // Closes the fixture's connection; the file stays, with its Song table of title, plays and
    // rating.
    m_Coordinator.reset();
    NSManagedObjectModel other;
    // Same table name, other column: creating the table is skipped because it exists, and the
    // probe for composer then fails the add.
    ASSERT_TRUE(other.addEntity({"Song", {{"composer", NSAttributeType::String, false}}}));
    NSPersistentStoreCoordinator coordinator(std::move(other));
    NSError error;
    EXPECT_FALSE(coordinator.addPersistentStoreWithType(NSBinaryStoreType, (m_Folder / "s.db").string(), &error));
    EXPECT_EQ(error.code, NSPersistentStoreOpenError);
    EXPECT_FALSE(coordinator.hasStore());
    // This context was never given a coordinator, so its save has to fail.
    NSManagedObjectContext context;
    EXPECT_FALSE(context.save(&error));
    // The failed add left no store behind, so this second call gets as far as the type check and
    // not the "already added" error. The type is checked before the file is opened, so t.db is
    // never created.
    EXPECT_FALSE(coordinator.addPersistentStoreWithType("XML", (m_Folder / "t.db").string(), &error));
    EXPECT_EQ(error.code, NSPersistentStoreInvalidTypeError);
}
