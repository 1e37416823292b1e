#include "Runtime/Core/Utilities/InitCleanup.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{
// What the entries of one test share: the table they live in and a trace of
// the calls in the order they happened.
struct Trace
{
    InitCleanupTable* table;
    std::vector<std::string> calls;
};

struct Tagged
{
    Trace* trace;
    std::string name;
};

void RecordInit(void* userData)
{
    Tagged* tagged = static_cast<Tagged*>(userData);
    tagged->trace->calls.push_back("init " + tagged->name);
}

void RecordCleanup(void* userData)
{
    Tagged* tagged = static_cast<Tagged*>(userData);
    tagged->trace->calls.push_back("cleanup " + tagged->name);
}

// Registers the entry "late" (order -5) while the walk is running.
Tagged* g_Late = nullptr;
void InitRegisteringLate(void* userData)
{
    RecordInit(userData);
    Tagged* tagged = static_cast<Tagged*>(userData);
    tagged->trace->table->Register(&RecordInit, &RecordCleanup, -5, g_Late);
}

std::vector<std::string> NamesOf(const InitCleanupTable& table)
{
    std::vector<std::string> names;
    for (int i = 0; i < table.GetCount(); ++i)
        names.push_back(static_cast<Tagged*>(table.GetEntry(i).userData)->name);
    return names;
}
}

TEST(InitCleanup, InitsRunByOrderAndCleanupsInReverseTableOrder)
{
    auto table = std::make_unique<InitCleanupTable>();
    Trace trace{table.get(), {}};
    Tagged a{&trace, "a"}, b{&trace, "b"}, c{&trace, "c"}, noInit{&trace, "noInit"}, late{&trace, "late"};
    g_Late = &late;

    table->Register(&RecordInit, &RecordCleanup, 2, &a);
    table->Register(&InitRegisteringLate, &RecordCleanup, 1, &b);
    table->Register(nullptr, &RecordCleanup, 3, &noInit);
    table->Register(&RecordInit, nullptr, 0, &c);

    table->RunInitCallbacks();
    // "late" has the smallest order but was appended during the walk: it runs
    // when the walk reaches the end of the table, unsorted.
    EXPECT_EQ(trace.calls, (std::vector<std::string>{"init c", "init b", "init a", "init late"}));
    EXPECT_EQ(NamesOf(*table), (std::vector<std::string>{"c", "b", "a", "noInit", "late"}));
    for (int i = 0; i < table->GetCount(); ++i)
        EXPECT_TRUE(table->GetEntry(i).initDone) << i;

    trace.calls.clear();
    table->RunCleanupCallbacks();
    // Exactly the reverse of the table, including the entry without an init;
    // "c" has no cleanup.
    EXPECT_EQ(trace.calls, (std::vector<std::string>{"cleanup late", "cleanup noInit", "cleanup a", "cleanup b"}));
}

TEST(InitCleanup, SecondRunSortsAgainAndRunsOnlyNewInits)
{
    auto table = std::make_unique<InitCleanupTable>();
    Trace trace{table.get(), {}};
    Tagged first{&trace, "first"}, second{&trace, "second"}, early{&trace, "early"};

    table->Register(&RecordInit, &RecordCleanup, 1, &first);
    table->Register(&RecordInit, &RecordCleanup, 1, &second);
    table->RunInitCallbacks();

    trace.calls.clear();
    table->Register(&RecordInit, &RecordCleanup, 0, &early);
    table->RunInitCallbacks();
    EXPECT_EQ(trace.calls, (std::vector<std::string>{"init early"}));
    EXPECT_EQ(NamesOf(*table).front(), "early");

    // An init never runs twice.
    table->RunInitCallbacks();
    EXPECT_EQ(trace.calls.size(), 1u);
}

TEST(InitCleanupDeathTest, FourHundredAndFirstRegistrationExitsWithMinusOne)
{
    auto fill = [](InitCleanupTable& table) {
        for (int i = 0; i < kMaxInitCleanupEntries; ++i)
            table.Register(nullptr, nullptr, i, nullptr);
    };

    auto table = std::make_unique<InitCleanupTable>();
    fill(*table);
    EXPECT_EQ(table->GetCount(), 400);

    EXPECT_EXIT(
        {
            auto full = std::make_unique<InitCleanupTable>();
            fill(*full);
            full->Register(nullptr, nullptr, 0, nullptr);
            std::_Exit(0);  // not reached when the table stops the process
        },
        testing::ExitedWithCode(255), "");
}

namespace
{
int g_Constructed = 0;
int g_Destroyed = 0;

struct alignas(64) Tracked
{
    Tracked() { ++g_Constructed; }
    ~Tracked() { ++g_Destroyed; }
    std::uint8_t bytes[64] = {};
};
}

TEST(StaticObjectHolder, BuiltByInitEntryAndDestroyedByCleanup)
{
    g_Constructed = g_Destroyed = 0;
    auto table = std::make_unique<InitCleanupTable>();
    static StaticObjectHolder<Tracked> s_Holder(kMemUtility, 64);

    EXPECT_EQ(s_Holder.SetUp("Area", "0123456789012345678901234567890123456789", StaticObjectMode::BuildOnInit, 1,
                             *table),
              0);
    EXPECT_STREQ(s_Holder.GetAreaName(), "Area");
    EXPECT_STREQ(s_Holder.GetObjectName(), "0123456789012345678901234567890");  // cut at 31
    EXPECT_EQ(s_Holder.Get(), nullptr);
    ASSERT_EQ(table->GetCount(), 1);
    EXPECT_EQ(table->GetEntry(0).order, 1);

    table->RunInitCallbacks();
    ASSERT_NE(s_Holder.Get(), nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(s_Holder.Get()) % 64, 0u);
    EXPECT_EQ(g_Constructed, 1);

    table->RunCleanupCallbacks();
    EXPECT_EQ(s_Holder.Get(), nullptr);
    EXPECT_EQ(g_Destroyed, 1);

    // A second cleanup finds nothing to destroy.
    table->RunCleanupCallbacks();
    EXPECT_EQ(g_Destroyed, 1);
}

TEST(StaticObjectHolder, BuildNowBuildsAtSetUpAndInitLeavesItAlone)
{
    g_Constructed = g_Destroyed = 0;
    auto table = std::make_unique<InitCleanupTable>();
    static StaticObjectHolder<Tracked> s_Holder(kMemUtility);

    s_Holder.SetUp("", "Now", StaticObjectMode::BuildNow, 0, *table);
    Tracked* built = s_Holder.Get();
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(table->GetEntry(0).init, nullptr);

    table->RunInitCallbacks();
    EXPECT_EQ(s_Holder.Get(), built);
    EXPECT_EQ(g_Constructed, 1);

    table->RunCleanupCallbacks();
    EXPECT_EQ(s_Holder.Get(), nullptr);
    EXPECT_EQ(g_Destroyed, 1);
}

TEST(StaticObjectHolder, BuildOnFirstGetWaitsForItsFirstUse)
{
    g_Constructed = g_Destroyed = 0;
    auto table = std::make_unique<InitCleanupTable>();
    static StaticObjectHolder<Tracked> s_Holder(kMemUtility);

    s_Holder.SetUp("", "", StaticObjectMode::BuildOnFirstGet, 0, *table);
    table->RunInitCallbacks();
    EXPECT_EQ(s_Holder.Get(), nullptr);

    Tracked* built = s_Holder.GetOrBuild();
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(s_Holder.GetOrBuild(), built);
    EXPECT_EQ(g_Constructed, 1);

    table->RunCleanupCallbacks();
    EXPECT_EQ(s_Holder.Get(), nullptr);
    EXPECT_EQ(g_Destroyed, 1);
}
