/*
 * Covers three ways of reaching script methods: a record of resolved methods built for one owner,
 * the same kind of record shared through the manager, and a lazily filled table keyed by class and
 * method name. The first tests compare slots, kinds and logged errors with fixed tables; the later
 * ones watch when entries appear, are reused and vanish. Whoever builds or acquires a record
 * releases it once and must not touch the pointer afterwards.
 */
#include "Runtime/Mono/ScriptingMethodCache.h"

#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Mono/LazyMethodCache.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Objects/MessageHandler.h"

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace
{
    class ScriptingMethodCacheTest : public MonoManagerTest
    {
    protected:
        static ScriptingClassPtr Script(const char* name) { return MonoTests::FindTestClass("Scripts", name); }

        // Message slots follow the fixed ones in the same numbering: the message with index 0 sits
        // at kScriptingMethodSlotCount, index 3 at kScriptingMethodSlotCount + 3. The total
        // expected from GetMethodCount rests on this layout.
        static int MessageSlot(const char* name)
        {
            return kScriptingMethodSlotCount + GetMessageHandlerTable().MessageNameToIndex(name);
        }

        // The name and declaring class of the method in a slot ("" when
        // empty).
        static std::string Resolved(const ScriptingMethodCache& cache, int slot)
        {
            ScriptingMethodPtr method = cache.GetMethod(slot).m_Method;
            if (method == nullptr)
                return "";
            return std::string(ScriptingClassGetName(ScriptingMethodGetClass(method))) + "." +
                   ScriptingMethodGetName(method);
        }

        // Static because RecordRPC is passed as a plain function pointer and has no fixture to
        // write to. The names outlive a test, so they are cleared before recording.
        static std::vector<std::string> s_RPCNames;
        static void RecordRPC(const char* name) { s_RPCNames.push_back(name); }
    };
    std::vector<std::string> ScriptingMethodCacheTest::s_RPCNames;

    void ReleaseBuilt(ScriptingMethodCache* cache)
    {
        cache->Release();
    }
}

TEST_F(ScriptingMethodCacheTest, MessageMethodsAreResolvedAndChecked)
{
    ScopedLogCapture capture;
    s_RPCNames.clear();
    // The callback is in place for the CacheScript build alone, so the recorded list holds no
    // names from the other two classes.
    SetRPCRegistrationCallback(&RecordRPC);
    ScriptingMethodCache* cache = ScriptingMethodCache::Build(Script("CacheScript"), nullptr);
    SetRPCRegistrationCallback(nullptr);
    ScriptingMethodCache* coroutine = ScriptingMethodCache::Build(Script("CoroutineScript"), nullptr);
    ScriptingMethodCache* statics = ScriptingMethodCache::Build(Script("StaticScript"), nullptr);

    struct Case
    {
        const ScriptingMethodCache* cache;
        int slot;
        const char* resolved;
    };
    // Start has two slots: CacheScript's fills both, CoroutineScript's only the coroutine one.
    // Awake reads CacheBase.Awake since an inherited method is reported under its declaring class.
    // An empty name means an empty slot, the outcome for each method named in the errors below.
    const Case kCases[] = {
        {cache, kScriptingMethodStart, "CacheScript.Start"},
        {cache, kScriptingMethodCoroutineStart, "CacheScript.Start"},
        {cache, kScriptingMethodUpdate, ""},
        {cache, kScriptingMethodOnEnable, ""},
        {cache, kScriptingMethodOnDestroy, "CacheScript.OnDestroy"},
        {cache, kScriptingMethodAwake, "CacheBase.Awake"},
        {cache, kScriptingMethodOnAudioFilterRead, ""},
        {cache, kScriptingMethodOnRenderImage, "CacheScript.OnRenderImage"},
        {cache, kScriptingMethodOnNetworkInstantiate, ""},
        {cache, MessageSlot("OnTriggerEnter"), "CacheScript.OnTriggerEnter"},
        {cache, MessageSlot("OnJointBreak"), "CacheScript.OnJointBreak"},
        {cache, MessageSlot("OnApplicationPause"), ""},
        {cache, MessageSlot("OnBecameVisible"), ""},
        {cache, MessageSlot("OnTransformParentChanged"), ""},
        {coroutine, kScriptingMethodStart, ""},
        {coroutine, kScriptingMethodCoroutineStart, "CoroutineScript.Start"},
        {coroutine, kScriptingMethodOnAudioFilterRead, "CoroutineScript.OnAudioFilterRead"},
        {statics, kScriptingMethodUpdate, ""},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(Resolved(*c.cache, c.slot), c.resolved) << "slot " << c.slot;

    EXPECT_EQ(cache->GetScriptKind(), kScriptKindMonoBehaviour);
    EXPECT_EQ(cache->GetMethodCount(), kScriptingMethodSlotCount + GetMessageHandlerTable().GetMessageCount());
    EXPECT_EQ(s_RPCNames, std::vector<std::string>{"Ping"});

    std::vector<std::string> messages = capture.GetMessages();
    std::vector<std::string> expected = {
        "Script error (CacheScript): Update() can not take parameters.",
        "Script error (CacheScript): OnEnable() can not be a coroutine.",
        "Script error(CacheScript): OnNetworkInstantiate.\nThe function parameters have to be of type: "
        "NetworkMessageInfo.\nThe function will be ignored.",
        "Script error (CacheScript): OnAudioFilterRead.\nThe function must have exactly 2 parameters.\nThe "
        "function will be ignored.",
        "Script error: OnApplicationPause\nThis message parameter has to be of type: \nThe message will be ignored.",
        "Script error: OnBecameVisible\nThe message may not have any parameters.\nThe message will be ignored.",
        "Script error: OnTransformParentChanged\nThe message must have 0 or 1 parameters.\nThe message will be "
        "ignored.",
    };
    // Sorting both sides ignores the order in which methods are resolved but still counts
    // messages: one logged twice makes the lists differ. No error mentions StaticScript, so its
    // Update must be left unresolved silently.
    std::sort(messages.begin(), messages.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(messages, expected);
    for (const ScopedLogCapture::Entry& entry : capture.GetEntries())
        EXPECT_EQ(entry.mode, 0x804u);

    ReleaseBuilt(cache);
    ReleaseBuilt(coroutine);
    ReleaseBuilt(statics);
}

TEST_F(ScriptingMethodCacheTest, KindsOfClassesThatCannotBeHosted)
{
    struct Case
    {
        ScriptingClassPtr klass;
        int kind;
    };
    const Case kCases[] = {
        {Script("AbstractScript"), kScriptKindAbstract},
        {MonoTests::GetPlayerClass(), kScriptKindNotDerived},
        {nullptr, kScriptKindNoClass},
        {Script("Settings"), kScriptKindScriptableObject},
    };
    for (const Case& c : kCases)
    {
        // Build gives back a record even for a null class and stores the reason as its kind, so
        // the caller tests the kind instead of the pointer and still has to release it.
        ScriptingMethodCache* cache = ScriptingMethodCache::Build(c.klass, nullptr);
        EXPECT_EQ(cache->GetScriptKind(), c.kind);
        if (!IsValidScriptKind(c.kind))
        {
            EXPECT_EQ(cache->GetMethodCount(), 0);
        }
        ReleaseBuilt(cache);
    }

    ScriptingMethodCache* state = ScriptingMethodCache::Build(Script("StateScript"), nullptr);
    EXPECT_TRUE(state->IsStateMachineBehaviour());
    EXPECT_TRUE(state->IsSharedBetweenAnimators());
    ReleaseBuilt(state);

    // An empty name is printed as 'Unknown', the missing-class text leaves the name out, and a
    // usable kind gives an empty string.
    EXPECT_EQ(ScriptKindErrorMessage(kScriptKindAbstract, "Mover"),
              "The class named 'Mover' is abstract. The script class can't be abstract!");
    EXPECT_EQ(ScriptKindErrorMessage(kScriptKindNotDerived, ""),
              "The class named 'Unknown' is not derived from MonoBehaviour or ScriptableObject!");
    EXPECT_EQ(ScriptKindErrorMessage(kScriptKindNoClass, "Mover"), "The referenced script on this Behaviour is missing!");
    EXPECT_EQ(ScriptKindErrorMessage(kScriptKindMonoBehaviour, "Mover"), "");
}

TEST_F(ScriptingMethodCacheTest, SharedCacheLivesAsLongAsItsHolders)
{
    ScriptingClassPtr klass = Script("CoroutineScript");
    ScriptingMethodCache* cache = AcquireScriptingMethodCache(klass, nullptr);
    EXPECT_EQ(m_Manager->FindScriptCache(klass), cache);
    ScriptingMethodCache* shared = AcquireScriptingMethodCache(klass, nullptr);
    EXPECT_EQ(shared, cache);
    // Two acquires give a count of 3, so the count is not the number of callers. After their two
    // releases the manager finds nothing, so the callers' releases alone end the entry.
    EXPECT_EQ(cache->GetReferenceCount(), 3);

    shared->Release();
    EXPECT_EQ(m_Manager->FindScriptCache(klass), cache);
    cache->Release();
    EXPECT_EQ(m_Manager->FindScriptCache(klass), nullptr);
}

TEST_F(ScriptingMethodCacheTest, NamesWithCollidingHashesResolveToTheirOwnMethods)
{
    // The rest proves something only if these two names really share a hash, so the test stops
    // here should the hash function change.
    ASSERT_EQ(HashScriptingMethodName("Probe84828"), HashScriptingMethodName("Probe310006"));
    ScriptingClassPtr klass = Script("Colliding");
    ClearLazyMethodCache();
    // The first round fills the table and the second has to find the same entries. A lookup that
    // compared hashes alone would return the wrong method for one of the names.
    for (int round = 0; round < 2; ++round)
    {
        ScriptingMethod first = GetMethodCachedByName(klass, "Probe84828");
        ScriptingMethod second = GetMethodCachedByName(klass, "Probe310006");
        ASSERT_FALSE(first.IsEmpty());
        ASSERT_FALSE(second.IsEmpty());
        EXPECT_STREQ(ScriptingMethodGetName(first.m_Method), "Probe84828");
        EXPECT_STREQ(ScriptingMethodGetName(second.m_Method), "Probe310006");
    }
    // A name without a method is remembered too: two probes plus this miss make the 3 entries, and
    // the second round added none.
    EXPECT_TRUE(GetMethodCachedByName(klass, "Missing").IsEmpty());
    EXPECT_EQ(GetLazyMethodCacheEntryCount(), 3u);
    EXPECT_EQ(GetLazyMethodCacheBucketCount(), 32u);

    // A reload of the assemblies empties it.
    GetScriptingClassRefreshCallbacks().Invoke();
    EXPECT_EQ(GetLazyMethodCacheEntryCount(), 0u);
}

TEST_F(ScriptingMethodCacheTest, LazyCacheGrowsBeforeHalfFull)
{
    ClearLazyMethodCache();
    // 16 entries fit 32 buckets; the 17th doubles the table.
    const char* const kNames[] = {"Start", "Update", "Awake", "OnDestroy", "OnEnable", "Ping",
                                  "OnTriggerEnter", "OnJointBreak", "OnRenderImage"};
    // Nine names for each of two classes make 18 entries, misses included. That passes the limit
    // of 16 for 32 buckets but not the 32 that 64 buckets allow, so the table doubles once.
    ScriptingClassPtr owners[] = {Script("CacheScript"), Script("CoroutineScript")};
    std::size_t entries = 0;
    for (ScriptingClassPtr owner : owners)
    {
        for (const char* name : kNames)
        {
            GetMethodCachedByName(owner, name);
            ++entries;
        }
    }
    EXPECT_EQ(GetLazyMethodCacheEntryCount(), entries);
    EXPECT_EQ(GetLazyMethodCacheBucketCount(), 64u);
}

// A behaviour set up on the loading thread takes and drops the class's
// record while the main thread does the same: the record one side finds
// must not be freed by the other's last release before it is retained.
TEST_F(ScriptingMethodCacheTest, RecordsTakenAndDroppedOnTwoThreadsStayWhole)
{
    ScriptingClassPtr klass = Script("CoroutineScript");
    constexpr int kRounds = 2000;
    auto churn = [klass] {
        for (int i = 0; i < kRounds; ++i)
        {
            ScriptingMethodCache* cache = AcquireScriptingMethodCache(klass, nullptr);
            EXPECT_EQ(cache->GetClass(), klass);
            cache->Release();
        }
    };
    std::thread loading(churn);
    churn();
    loading.join();
    // After the join each acquire has been matched by a release, so an entry still found here
    // would mean that a reference was left over on one of the threads.
    EXPECT_EQ(m_Manager->FindScriptCache(klass), nullptr);
}
