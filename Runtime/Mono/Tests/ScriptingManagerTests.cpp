/*
 * Tests the manager that ties native code to the loaded script assemblies: its stored form, the
 * image and class tables it builds on load, the caches and callbacks it serves, and its behaviour
 * when the engine assembly is absent. Several tests create extra managers beside the fixture's
 * own, to compare a written object with one read back. Loading has an order that the tests pin
 * down: refresh callbacks run before the common classes are set. Callbacks and the core class
 * table are process-wide, so tests that register callbacks also remove them.
 */
#include "Runtime/Mono/MonoManager.h"

#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Scripting/CoreScriptingClasses.h"
#include "Runtime/Mono/SceneNotifications.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingLookups.h"
#include "Runtime/Mono/ScriptingMethodCache.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Serialization/Tests/PersistentTestSupport.h"
#include "Runtime/Serialization/ReferenceRemapTransfer.h"
#include "Runtime/Serialization/Tests/TransferTestSupport.h"

#include <utility>

namespace
{
    // Whether the common classes were looked up when the refresh ran.
    int s_RefreshCalls = 0;
    bool s_CommonClassesSetAtRefresh = true;
    void RecordRefresh()
    {
        ++s_RefreshCalls;
        MonoManager* manager = GetMonoManagerPtr();
        // A missing manager counts as set, which makes the test fail instead of reading through a
        // null pointer.
        s_CommonClassesSetAtRefresh = manager == nullptr || manager->GetCommonScriptingClasses().int32 != nullptr;
    }

    // Each value of N is a function of its own with its own address, which gives the callback list
    // as many different entries as a test asks for.
    template <int N>
    void NumberedRefresh()
    {
    }

    // Expands the index sequence into one function pointer per index, so a sequence of 3 gives the
    // refreshes numbered 0, 1 and 2.
    template <std::size_t... I>
    std::vector<ScriptingLookupCallback> MakeRefreshes(std::index_sequence<I...>)
    {
        return {&NumberedRefresh<int(I)>...};
    }

    // The caller owns the manager. It is not installed as the global one unless the test does so.
    MonoManager* ProduceMonoManager()
    {
        return static_cast<MonoManager*>(ProduceObjectOfClass(MonoManager::kClassID));
    }
}

using ScriptingManagerTest = MonoManagerTest;

namespace
{
    // The stored form written out by hand: two script references as
    // (instance id, 0) pairs, then two assembly names, each 4-byte aligned.
    Bytes HandWrittenForm(bool bigEndian)
    {
        Bytes bytes;
        auto put = [&](std::uint64_t value, int size) {
            for (int i = 0; i < size; ++i)
            {
                // Picks the byte for position i. For a 4-byte value the first byte uses shift 24
                // in big-endian order and shift 0 in little-endian order.
                const int shift = 8 * (bigEndian ? size - 1 - i : i);
                bytes.push_back(std::uint8_t(value >> shift));
            }
        };
        auto putString = [&](const std::string& text) {
            put(text.size(), 4);
            bytes.insert(bytes.end(), text.begin(), text.end());
            // Pads by the total size, which equals padding the string because everything before it
            // ends on a 4-byte boundary. "Engine.dll" ends at byte 46 and is filled up to 48; "ab"
            // ends at 54 and is filled up to 56.
            while (bytes.size() % 4 != 0)
                bytes.push_back(0);
        };
        put(2, 4);                      // m_Scripts count
        // The cast goes through 32 bits first, so -4 is written as its four-byte two's complement
        // pattern.
        put(std::uint32_t(-4), 4);      // file id: the instance id
        put(0, 8);                      // path id
        put(10, 4);
        put(0, 8);
        put(2, 4);                      // m_AssemblyNames count
        putString("Engine.dll");
        putString("ab");
        return bytes;
    }
}

TEST_F(ScriptingManagerTest, StoredFormReadsBackInEveryReadKind)
{
    MonoManager* stored = ProduceMonoManager();
    // Added out of order and with 10 twice. The scripts form an ordered set, so the stored form
    // holds two references, -4 before 10.
    stored->AddScript(10);
    stored->AddScript(-4);
    stored->AddScript(10);
    stored->SetAssemblyNames({"Engine.dll", "ab"});
    EXPECT_EQ(WriteToBytes(*stored), HandWrittenForm(false));

    TypeTree tree;
    BuildTree(*stored, tree);
    TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Type(), "MonoManager");
    EXPECT_EQ(root.GetNode().m_Version, 2);
    // The layout is walked by hand because the names, type strings and version are part of the
    // stored format: data read through a type tree is matched against them.
    TypeTreeIterator scripts = root.Children();
    ASSERT_FALSE(scripts.IsNull());
    EXPECT_STREQ(scripts.Name(), "m_Scripts");
    EXPECT_STREQ(scripts.Type(), "set");
    EXPECT_STREQ(scripts.Children().Name(), "Array");
    EXPECT_STREQ(scripts.Children().Children().Next().Type(), "PPtr<MonoScript>");
    EXPECT_STREQ(scripts.Next().Name(), "m_AssemblyNames");
    EXPECT_STREQ(scripts.Next().Type(), "vector");

    enum class Kind
    {
        Stream,
        Swapped,
        TypeTree,
    };
    // The same content is read in the native byte order, with bytes swapped, and by matching
    // against a type tree. All three must end in the same state.
    for (Kind kind : {Kind::Stream, Kind::Swapped, Kind::TypeTree})
    {
        MonoManager* loaded = ProduceMonoManager();
        // A script already present before the read. It must be gone afterwards, so reading
        // replaces the set instead of adding to it.
        loaded->AddScript(99);
        ReadResult result{};
        switch (kind)
        {
        case Kind::Stream:
            result = ReadFromBytes<StreamReadTransfer>(HandWrittenForm(false), *loaded);
            break;
        case Kind::Swapped:
            result = ReadFromBytes<StreamReadSwapTransfer>(HandWrittenForm(true), *loaded);
            break;
        case Kind::TypeTree:
            // Takes the stored manager rather than the handwritten bytes, whose layout was already
            // compared with its output above.
            result = SafeRead(*stored, *loaded);
            break;
        }
        EXPECT_FALSE(result.outOfBounds) << int(kind);
        EXPECT_EQ(std::vector<int>(loaded->GetScripts().begin(), loaded->GetScripts().end()),
                  (std::vector<int>{-4, 10}))
            << int(kind);
        EXPECT_EQ(loaded->GetAssemblyNames(), stored->GetAssemblyNames()) << int(kind);
        DestroyObjectHighLevel(loaded);
    }

    // The remap pass replaces references in place; the set stays ordered.
    const RemapFunctorTempRemapTable::Entry kRemap[] = {{-4, 20}, {10, 30}};
    RemapFunctorTempRemapTable functor(kRemap, 2);
    ReferenceRemapTransfer remap(kNoTransferInstructionFlags, ReferenceRemapTransfer::WriteBack::On, &functor);
    remap.Transfer(*stored, "Base");
    EXPECT_EQ(std::vector<int>(stored->GetScripts().begin(), stored->GetScripts().end()), (std::vector<int>{20, 30}));
    DestroyObjectHighLevel(stored);
}

TEST_F(ScriptingManagerTest, WrittenManagerLoadsAndBuildsItsTables)
{
    MonoManager* written = ProduceMonoManager();
    // An empty name in the middle and a name without its extension: the first must keep its place
    // in the table, the second must still find the .dll image.
    written->SetAssemblyNames({"OrvanEngine.dll", "", "Assembly-CSharp"});
    SerializedFileWriter writer;
    writer.AddObject(*written, 1);
    int result = -1;
    SerializedFilePtr file = OpenBytes(writer.Build(), &result);
    ASSERT_EQ(result, 0);

    MonoManager* loaded = ProduceMonoManager();
    bool safeRead = false;
    file->ReadObject(1, 0, true, nullptr, &safeRead, *loaded);
    EXPECT_EQ(loaded->GetAssemblyNames(), written->GetAssemblyNames());

    // Installing the manager already registers the catcher once, and finishing the load registers
    // it again, hence 1 here and 2 further down.
    SetGlobalManager(ManagerContext::kMonoManager, loaded);
    EXPECT_EQ(MonoTests::GetSupportState().registerUECatcherCalls, 1);
    s_RefreshCalls = 0;
    RegisterScriptingClassLookups(&RecordRefresh, nullptr);
    ScopedLogCapture capture;
    loaded->FinishLoad(AwakeFromLoadMode(0));
    // Taken out right after the load, so that the recorder does not run in later tests or use up
    // one of the limited places.
    GetScriptingClassRefreshCallbacks().Unregister(&RecordRefresh);

    EXPECT_EQ(s_RefreshCalls, 1);
    // The callback ran while the common classes were still unset, so a refresh callback must look
    // up what it needs itself and not read it from the manager.
    EXPECT_FALSE(s_CommonClassesSetAtRefresh);
    EXPECT_EQ(MonoTests::GetSupportState().registerUECatcherCalls, 2);
    ASSERT_EQ(loaded->GetScriptingImageCount(), 3);
    EXPECT_EQ(loaded->GetScriptingImage(0), FindScriptingImage("OrvanEngine.dll"));
    // The empty name keeps its slot with a null image, so image indices stay equal to positions in
    // the name list. A null image is still not found at 1: the reverse lookup gives -1.
    EXPECT_EQ(loaded->GetScriptingImage(1), nullptr);
    EXPECT_EQ(loaded->GetScriptingImage(2), FindScriptingImage("Assembly-CSharp.dll"));
    EXPECT_EQ(loaded->GetScriptingImageIndex(FindScriptingImage("Assembly-CSharp.dll")), 2);
    EXPECT_EQ(loaded->GetScriptingImageIndex(nullptr), -1);

    // A native class without a managed class of its own maps to its
    // nearest base's; the reverse gives the base's id only.
    const int kTransform = 4;
    const int kComponent = 2;
    EXPECT_EQ(loaded->ClassIDToScriptingClass(kComponent), MonoTests::GetEngineComponentClass());
    // Both ids lead to the component class, but the reverse lookup returns 2 and never 4, so a
    // round trip through the managed class loses the more exact id.
    EXPECT_EQ(loaded->ClassIDToScriptingClass(kTransform), MonoTests::GetEngineComponentClass());
    EXPECT_EQ(loaded->ClassIDToScriptingClass(0), MonoTests::GetEngineObjectClass());
    EXPECT_EQ(loaded->ScriptingClassToClassID(MonoTests::GetEngineComponentClass()), kComponent);
    EXPECT_EQ(loaded->ScriptingClassToClassID(MonoTests::GetEngineObjectClass()), 0);

    const CommonScriptingClasses& common = loaded->GetCommonScriptingClasses();
    EXPECT_EQ(common.int32, GetScriptingCorlibClasses().m_Int32);
    EXPECT_EQ(common.engineImage, FindScriptingImage("OrvanEngine.dll"));
    EXPECT_EQ(common.floatSingleArray, ScriptingArrayClassOf(GetScriptingCorlibClasses().m_Single, 1));
    struct Case
    {
        ScriptingClassPtr klass;
        int classID;
    };
    // These managed classes have no native class behind them but are given ids from 100000 up.
    // String has no such id and gives -1, like an unknown class.
    const Case kPseudo[] = {
        {GetScriptingCorlibClasses().m_Int32, 100000},
        {GetScriptingCorlibClasses().m_Boolean, 100001},
        {GetScriptingCorlibClasses().m_Single, 100002},
        {MonoTests::GetCollisionClass(), 100004},
        {GetScriptingCorlibClasses().m_String, -1},
    };
    for (const Case& c : kPseudo)
        EXPECT_EQ(loaded->ScriptingClassToClassID(c.klass), c.classID) << c.classID;

    DestroyObjectHighLevel(written);
}

TEST_F(ScriptingManagerTest, EmptyAssemblyNameLeavesItsImage)
{
    m_Manager->SetAssemblyNames({"OrvanEngine.dll", ""});
    m_Manager->LoadScriptingAssemblies();
    // The slot still holds the image from the earlier load, as an empty name means that nothing is
    // opened for it. A name that cannot be found does clear the slot, as the next load shows with
    // Missing.dll.
    EXPECT_EQ(m_Manager->GetScriptingImage(1), FindScriptingImage("Assembly-CSharp.dll"));
    m_Manager->SetAssemblyNames({"OrvanEngine", "Missing.dll"});
    m_Manager->LoadScriptingAssemblies();
    EXPECT_EQ(m_Manager->GetScriptingImage(0), FindScriptingImage("OrvanEngine.dll"));
    EXPECT_EQ(m_Manager->GetScriptingImage(1), nullptr);
    EXPECT_EQ(OpenScriptingAssembly("Assembly-CSharp"), FindScriptingImage("Assembly-CSharp.dll"));
    EXPECT_EQ(OpenScriptingAssembly(""), nullptr);
}

TEST_F(ScriptingManagerTest, AtMost64LookupRegistrations)
{
    CallbackArray<>& refreshes = GetScriptingClassRefreshCallbacks();
    // One callback more than the list can hold, so the limit is reached even if the list starts
    // out empty.
    const std::vector<ScriptingLookupCallback> callbacks =
        MakeRefreshes(std::make_index_sequence<CallbackArrayBase::kMaxCallback + 1>());
    ScopedLogCapture capture;
    std::vector<ScriptingLookupCallback> registered;
    for (ScriptingLookupCallback callback : callbacks)
    {
        // Other code may have registered callbacks before, so the free places are not assumed.
        // With 5 already taken, 59 are accepted here and the 60th is the one refused. The loop
        // stops there, which keeps the log at one entry.
        if (refreshes.GetNumRegistered() == CallbackArrayBase::kMaxCallback)
        {
            RegisterScriptingClassLookups(callback, nullptr);
            break;
        }
        RegisterScriptingClassLookups(callback, nullptr);
        registered.push_back(callback);
    }
    EXPECT_EQ(refreshes.GetNumRegistered(), CallbackArrayBase::kMaxCallback);
    std::vector<ScopedLogCapture::Entry> entries = capture.GetEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "Callback registration failed. Increase kMaxCallback.");
    // Removes just the callbacks that were accepted, which leaves those registered by others in
    // place.
    for (ScriptingLookupCallback callback : registered)
        refreshes.Unregister(callback);
}

TEST_F(ScriptingManagerTest, MethodCachesAreSharedWhileHeld)
{
    ScriptingClassPtr player = MonoTests::GetPlayerClass();
    auto* cache = new ScriptingMethodCache(player);
    // Creating a record does not make it findable. The first Retain does, and the count of 2
    // stands for the holder and the manager's map.
    EXPECT_EQ(m_Manager->FindScriptCache(player), nullptr);
    cache->Retain();
    EXPECT_EQ(m_Manager->FindScriptCache(player), cache);
    EXPECT_EQ(cache->GetReferenceCount(), 2);

    // A second record of the class does not replace the first.
    auto* other = new ScriptingMethodCache(player);
    // The map keeps the record it already has, so the caller still owns the refused one and has to
    // release it.
    m_Manager->RegisterScriptCache(other);
    EXPECT_EQ(m_Manager->FindScriptCache(player), cache);
    other->Release();

    // The holder lets go: only the map's reference is left, so it goes too.
    cache->Release();
    // The lookup is what notices that nobody but the map holds the record, and it answers null
    // instead of handing it out. The pointer must not be used after this.
    EXPECT_EQ(m_Manager->FindScriptCache(player), nullptr);

    // A record still held by the map alone ends with the manager.
    auto* kept = new ScriptingMethodCache(player);
    m_Manager->RegisterScriptCache(kept);
    // Found this time, although the test never called Retain on it. It is not released here,
    // because the manager takes care of it at its end.
    EXPECT_EQ(m_Manager->FindScriptCache(player), kept);
}

TEST_F(ScriptingManagerTest, CoreTableIsRebuiltWithEachLoad)
{
    ScopedLogCapture capture;
    // Loads a second time with the capture already open, so the messages counted below come from
    // this one load.
    m_Manager->FinishLoad(AwakeFromLoadMode(0));
    const CoreScriptingClasses& table = GetCoreScriptingClasses();
    EXPECT_EQ(table.m_Object, MonoTests::GetEngineObjectClass());
    EXPECT_NE(table.m_StackTraceUtilityExtractStackTrace, nullptr);
    // Null, yet without a message further down: an optional class may be missing, so code using
    // the entry has to check it first.
    EXPECT_EQ(table.m_Quaternion, nullptr);

    // Counts messages that contain the text, each at most once, so the surrounding wording does
    // not matter.
    auto count = [&](const char* text) {
        int found = 0;
        for (const std::string& message : capture.GetMessages())
            found += message.find(text) != std::string::npos ? 1 : 0;
        return found;
    };
    // Required entries are reported once per load, optional ones never.
    EXPECT_EQ(count("Unable to find type [OrvanEngine.dll]OrvanEngine.HostData"), 1);
    EXPECT_EQ(count("Unable to find method FireOnPreCull in [OrvanEngine.dll]OrvanEngine.Camera"), 1);
    EXPECT_EQ(count("OrvanEngine.Quaternion"), 0);
    EXPECT_EQ(count("JNIHelper"), 0);
}

TEST_F(ScriptingManagerTest, SceneNotificationsReachTheManagedSceneManager)
{
    NotifyScriptsSceneLoaded(3, 1);
    NotifyScriptsActiveSceneChanged(0, 3);
    NotifyScriptsSceneUnloaded(3);
    // Handles and mode arrive in the order they were passed, and the notifications reach the
    // managed side in the order they were sent.
    EXPECT_EQ(MonoTests::GetSupportState().sceneCalls,
              (std::vector<std::string>{"loaded(3,1)", "active(0,3)", "unloaded(3)"}));
}

TEST_F(ScriptingManagerTest, WithoutTheEngineAssemblyTheSupportStepsDoNothing)
{
    {
        // Takes up whatever the load without the engine assembly reports, and ends before the
        // second capture opens, so that only the two entries caused below are counted.
        ScopedLogCapture quiet;
        m_Manager->SetAssemblyNames({"Assembly-CSharp.dll"});
        m_Manager->FinishLoad(AwakeFromLoadMode(0));
    }
    // The table is rebuilt by the load, so the method found earlier is replaced by null and not
    // left over from the fixture's setup.
    EXPECT_EQ(GetCoreScriptingClasses().m_StackTraceUtilityExtractStringFromExceptionInternal, nullptr);
    ScopedLogCapture capture;
    ScriptingInvocation invocation(ScriptingFindMethod(MonoTests::GetPlayerClass(), "Throw", 0));
    invocation.m_InstanceIDForExceptionLog = 8;
    invocation.InvokeDefault();
    ReportLogEntry("plain error", 0, "Player.cs", 1, kLogModeError, 0);
    std::vector<ScopedLogCapture::Entry> entries = capture.GetEntries();
    // One entry for the exception and one for the plain error. With no extraction method there is
    // no call that could fail, so no extra error precedes the exception; its text is simply empty.
    // The instance id is still kept, and the plain error gets no trace.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message, "");
    EXPECT_EQ(entries[0].type, LogType::Exception);
    EXPECT_EQ(entries[0].instanceID, 8);
    EXPECT_EQ(entries[1].strippedStackTrace, "");
}
