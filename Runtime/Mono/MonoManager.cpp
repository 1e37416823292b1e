/*
 * Brings up managed scripting for the player: opens the listed assemblies, looks up the common
 * classes and installs the hooks between engine and runtime. FinishLoad runs these steps in a
 * fixed order once the assembly names have been read, and the destructor takes the hooks and the
 * method cache down again. The images stay parallel to the names, so an index means the same
 * assembly in both lists. Other code reaches the manager through its global slot, and
 * OpenScriptingAssembly resolves names to images.
 */
#include "Runtime/Mono/MonoManager.h"

#include "Runtime/Mono/MonoBehaviour.h"

#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Logging/Assert.h"
#include "Runtime/Core/Scripting/CoreScriptingClasses.h"
#include "Runtime/Mono/LazyMethodCache.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptBehaviourSupport.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingObjectHelpers.h"
#include "Runtime/Mono/ScriptingLookups.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <algorithm>
#include <cstring>

namespace
{
    constexpr const char kCorlib[] = "mscorlib.dll";

    bool EndsWith(const std::string& text, const char* suffix)
    {
        // The length test comes first because the subtraction is unsigned: for the text "a" and a
        // suffix of four characters it would wrap round to a huge position.
        const std::size_t length = std::strlen(suffix);
        return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
    }

    ScriptingImagePtr OpenExactly(const std::string& name)
    {
        // An image that is already known is reused; only an unknown name goes on to the loader.
        if (ScriptingImagePtr image = FindScriptingImage(name.c_str()))
            return image;
        return LoadScriptingAssembly(name.c_str());
    }
}

MonoManager::MonoManager(MemoryLabel label) : ScriptingManager(label) {}

MonoManager::~MonoManager()
{
    // Takes down what FinishLoad set up; the lazy method cache, created first there, goes last.
    UninstallScriptingLogStackTraceHook();
    RemoveScriptingBridgeSupport();
    RemoveScriptingObjectBinding();
    DestroyLazyMethodCache();
}

ScriptingImagePtr MonoManager::GetScriptingImage(int index) const
{
    // Negative values must be ruled out before the cast, which would turn them into large unsigned
    // ones.
    if (index < 0 || std::size_t(index) >= m_Images.size())
        return nullptr;
    return m_Images[std::size_t(index)];
}

int MonoManager::GetScriptingImageIndex(ScriptingImagePtr image) const
{
    auto it = std::find(m_Images.begin(), m_Images.end(), image);
    // Failed assemblies leave null entries, so a search for null can succeed. With the images A
    // and null, asking for null still gives -1, not 1.
    return it != m_Images.end() && image != nullptr ? int(it - m_Images.begin()) : -1;
}

void MonoManager::FinishLoad(AwakeFromLoadMode mode)
{
    (void)mode;
    // Start-up loads the manager before it fills its slot, and every lookup
    // by name below goes through the slot's manager.
    if (GetGlobalManager(ManagerContext::kMonoManager) == nullptr)
        SetGlobalManager(ManagerContext::kMonoManager, this);
    // The order matters: the common classes are looked up in the assemblies loaded just before
    // them, and the class-id tables are rebuilt only after those lookups.
    CreateLazyMethodCache();
    LoadScriptingAssemblies();
    LoadCommonScriptingClasses();
    RebuildClassIDToScriptingClass();
    InstallScriptingLogStackTraceHook();
    InstallScriptingObjectBinding();
    InstallScriptingBridgeSupport();
}

void MonoManager::LoadScriptingAssemblies()
{
    // Sized up front so that skipped names keep their place: "A.dll", "" and "B.dll" fill images 0
    // and 2 and leave 1 null.
    m_Images.resize(m_AssemblyNames.size(), nullptr);
    for (std::size_t i = 0; i < m_AssemblyNames.size(); ++i)
    {
        if (m_AssemblyNames[i].empty())
            continue;
        GetScriptingDomain();
        m_Images[i] = OpenScriptingAssembly(m_AssemblyNames[i].c_str());
    }
    RegisterUECatcher();
}

void MonoManager::LoadCommonScriptingClasses()
{
    // The refresh callbacks run before anything below, since the engine image is taken from the
    // core class table right afterwards.
    GetScriptingClassRefreshCallbacks().Invoke();

    CommonScriptingClasses& c = m_CommonClasses;
    // Starts from an empty record, so a repeated call keeps no class from an earlier load.
    c = CommonScriptingClasses();
    c.engineImage = ScriptingClassGetImage(GetCoreScriptingClasses().m_Object);
    c.iEnumerator = FindScriptingClassOrLog(kCorlib, "System.Collections", "IEnumerator");
    c.systemObject = FindScriptingClassOrLog(kCorlib, "System", "Object");
    c.string = FindScriptingClassOrLog(kCorlib, "System", "String");
    c.int32 = FindScriptingClassOrLog(kCorlib, "System", "Int32");
    c.floatSingle = FindScriptingClassOrLog(kCorlib, "System", "Single");
    c.floatDouble = FindScriptingClassOrLog(kCorlib, "System", "Double");
    c.byteClass = FindScriptingClassOrLog(kCorlib, "System", "Byte");
    c.charClass = FindScriptingClassOrLog(kCorlib, "System", "Char");
    c.intPtr = FindScriptingClassOrLog(kCorlib, "System", "IntPtr");
    c.uInt16 = FindScriptingClassOrLog(kCorlib, "System", "UInt16");
    c.uInt32 = FindScriptingClassOrLog(kCorlib, "System", "UInt32");
    c.int16 = FindScriptingClassOrLog(kCorlib, "System", "Int16");
    c.int64 = FindScriptingClassOrLog(kCorlib, "System", "Int64");
    c.boolean = FindScriptingClassOrLog(kCorlib, "System", "Boolean");
    c.multicastDelegate = FindScriptingClassOrLog(kCorlib, "System", "MulticastDelegate");
    c.hashtable = FindScriptingClassOrLog(kCorlib, "System.Collections", "Hashtable");
    c.arrayList = FindScriptingClassOrLog(kCorlib, "System.Collections", "ArrayList");
    c.iList = FindScriptingClassOrLog(kCorlib, "System.Collections", "IList");
    c.iDictionary = FindScriptingClassOrLog(kCorlib, "System.Collections", "IDictionary");
    c.dateTime = FindScriptingClassOrLog(kCorlib, "System", "DateTime");
    // These are the methods of the interfaces themselves, not of a class that implements them.
    c.iEnumeratorMoveNext = FindScriptingMethodOrLog(kCorlib, "System.Collections", "IEnumerator", "MoveNext");
    c.iEnumeratorCurrent = FindScriptingMethodOrLog(kCorlib, "System.Collections", "IEnumerator", "get_Current");
    c.iDisposableDispose = FindScriptingMethodOrLog(kCorlib, "System", "IDisposable", "Dispose");
    c.enumClass = FindScriptingClassOrLog(kCorlib, "System", "Enum");
    // Built from the Single class found above, so it must stay after that lookup.
    c.floatSingleArray = ScriptingArrayClassOf(c.floatSingle, 1);
}

template <class TransferFunction>
void MonoManager::Transfer(TransferFunction& transfer)
{
    // The base part goes first and the names follow; this order is part of the stored layout.
    transfer.SetVersion(2);
    Super::Transfer(transfer);
    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
}

ORVAN_IMPLEMENT_SERIALIZE(MonoManager)
// Also reachable directly, for tests of the stored form.
template void MonoManager::Transfer(StreamWriteTransfer&);
template void MonoManager::Transfer(StreamReadTransfer&);
template void MonoManager::Transfer(ReferenceRemapTransfer&);
template void MonoManager::Transfer(TypeTreeBuildTransfer&);
template void MonoManager::Transfer(StreamReadSwapTransfer&);
template void MonoManager::Transfer(TypeTreeReadTransfer&);

MonoManager* GetMonoManagerPtr()
{
    GameManager* manager = GetGlobalManager(ManagerContext::kMonoManager);
    // The class id must match exactly, which makes the static_cast valid. A manager of another
    // class in the slot counts as none.
    if (manager == nullptr || manager->GetClassID() != MonoManager::kClassID)
        return nullptr;
    return static_cast<MonoManager*>(manager);
}

MonoManager& GetMonoManager()
{
    MonoManager* manager = GetMonoManagerPtr();
    // Callers must be sure that a manager is loaded; where that is not certain, GetMonoManagerPtr
    // gives a null to test.
    ASSERT(manager != nullptr, "MonoManager: no scripting manager is loaded");
    return *manager;
}

ScriptingImagePtr OpenScriptingAssembly(const char* name)
{
    if (name == nullptr || name[0] == 0)
        return nullptr;
    std::string text(name);
    // The suffix test is case-sensitive: "Game.dll" is tried only as it stands, while "Game.DLL"
    // is tried as "Game.DLL.dll" and then "Game.DLL.exe". A dot elsewhere does not count, so
    // "Game.Core" becomes "Game.Core.dll" first.
    if (EndsWith(text, ".dll") || EndsWith(text, ".exe"))
        return OpenExactly(text);
    if (ScriptingImagePtr image = OpenExactly(text + ".dll"))
        return image;
    return OpenExactly(text + ".exe");
}

void RegisterMonoClasses()
{
    RegisterScriptAssetClasses();
    RegisterMonoBehaviourClass();
    RegisterEngineClassCallbacks(MonoManager::kClassID, &ObjectClass<MonoManager>::RegisterRTTI, nullptr, nullptr,
                                 nullptr);
}
