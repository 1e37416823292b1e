/*
 * Maps the names of managed methods to native functions and hands those functions to call sites.
 * The table is expanded into names for compile-time checks and into the array of sites; the
 * bindings are expanded for the checks and again to register the functions. Registration has to
 * come before the scripting runtime is initialized, as RegisterInternalCall refuses it afterwards.
 * A site's first Get goes through Resolve and ResolveInternalCall to the registry, and later ones
 * use the address kept in its slot.
 */
#include "Runtime/Mono/InternalCalls.h"

#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Mono/InternalCallBindings.h"
#include "Runtime/Mono/SceneBindings.h"
#include "Runtime/Mono/ScriptingExceptions.h"

#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>

namespace
{
    std::map<std::string, InternalCallFunction, std::less<>>& GetRegistry()
    {
        // Built on first use, so it exists whenever the first registration comes. The transparent
        // std::less<> lets Lookup search with a string_view without building a std::string.
        static std::map<std::string, InternalCallFunction, std::less<>> registry;
        return registry;
    }

    std::atomic<unsigned long> s_ResolveCount{0};

    InternalCallFunction Lookup(std::string_view name)
    {
        const auto& registry = GetRegistry();
        const auto found = registry.find(name);
        return found != registry.end() ? found->second : nullptr;
    }

#define ORVAN_ICALL_PARAMS_UNKNOWN ""
    struct TableName
    {
        const char* className;
        const char* methodName;
    };
// The parameters are dropped, so overloads of one method look the same to the checks below.
#define ORVAN_ICALL(className, methodName, parameters) {className, methodName},
    constexpr TableName kTableNames[] = {
#include "Runtime/Mono/InternalCallTable.def"
    };
#undef ORVAN_ICALL
#undef ORVAN_ICALL_PARAMS_UNKNOWN

    constexpr bool SameText(const char* a, const char* b)
    {
        // Compares the characters; comparing the two pointers would only compare addresses.
        return std::string_view(a) == std::string_view(b);
    }

    constexpr bool IsInTable(const char* className, const char* methodName)
    {
        for (const TableName& entry : kTableNames)
            if (SameText(entry.className, className) && SameText(entry.methodName, methodName))
                return true;
        return false;
    }

    // Bindings are registered in table order, each name of the table once. The
    // search resumes after the previous binding's entry, so the whole check is
    // one pass over the table (a search from the top for every binding exceeds
    // some compilers' constant-evaluation budget).
    constexpr int NextTableIndex(int previous, const char* className, const char* methodName)
    {
        constexpr int count = int(sizeof(kTableNames) / sizeof(kTableNames[0]));
        // Starting after previous makes the indices rise strictly. If the last binding matched
        // entry 4, a binding whose only entry is 2, or 4 again, finds nothing and yields -1.
        for (int index = previous + 1; index < count; ++index)
            if (SameText(kTableNames[index].className, className) && SameText(kTableNames[index].methodName, methodName))
                return index;
        return -1;
    }

// Gives a name that is absent from the table its own error; the order check below fails as a whole
// and does not tell which binding caused it.
#define ORVAN_ICALL_BIND(className, methodName, signature, function)                                                  \
    static_assert(IsInTable(className, methodName), "internal call missing from the table");
#include "Runtime/Mono/InternalCallBindings.def"
#undef ORVAN_ICALL_BIND

    constexpr bool BindingsFollowTableOrder()
    {
        // Minus one makes the first search begin at entry 0.
        int previous = -1;
#define ORVAN_ICALL_BIND(className, methodName, signature, function)                                                  \
    previous = NextTableIndex(previous, className, methodName);                                                        \
    if (previous < 0)                                                                                                  \
        return false;
#include "Runtime/Mono/InternalCallBindings.def"
#undef ORVAN_ICALL_BIND
        return true;
    }
    static_assert(BindingsFollowTableOrder(), "internal call bindings out of table order");
}

void RegisterInternalCall(const char* name, InternalCallFunction function)
{
    if (IsScriptingRuntimeInitialized())
    {
        const std::string message = std::string("Internal call registered after the scripting runtime started: ") + name;
        ReportLogEntry(message.c_str(), 0, "", 0, kLogModeError, 0);
        return;
    }
    GetRegistry()[name] = function;
}

InternalCallFunction ResolveInternalCall(const char* lookupString)
{
    // Counts calls, not searches: a call that also tries the shortened name adds one. Relaxed
    // order is enough because no other data depends on the counter.
    s_ResolveCount.fetch_add(1, std::memory_order_relaxed);
    const std::string_view lookup(lookupString);
    // The whole string goes first, so a function registered with its parameter list wins over one
    // under the bare name, which lets a single overload have its own function.
    if (InternalCallFunction whole = Lookup(lookup))
        return whole;
    // For "N.C::M(T,T&)" the parenthesis is at index 6, and the second search is for "N.C::M".
    // Without a parenthesis the full name has already been tried.
    const std::size_t open = lookup.find('(');
    if (open == std::string_view::npos)
        return nullptr;
    return Lookup(lookup.substr(0, open));
}

unsigned long GetInternalCallResolveCount()
{
    return s_ResolveCount.load(std::memory_order_relaxed);
}

InternalCallFunction InternalCallSite::Resolve()
{
    InternalCallFunction function = ResolveInternalCall(m_LookupString);
    // Raised before the store, so after a failure the slot stays null and the next Get asks the
    // registry again.
    if (function == nullptr)
        RaiseManagedException("System", "MissingMethodException", "%s", m_LookupString);
    m_Slot.store(function, std::memory_order_relaxed);
    return function;
}

#define ORVAN_ICALL_PARAMS_UNKNOWN ""
// The adjacent literals merge into one static string, so the pointer a site keeps stays valid for
// the whole run.
#define ORVAN_ICALL(className, methodName, parameters) InternalCallSite(className "::" methodName "(" parameters ")"),
InternalCallSite g_EngineInternalCallSites[] = {
#include "Runtime/Mono/InternalCallTable.def"
};
#undef ORVAN_ICALL
#undef ORVAN_ICALL_PARAMS_UNKNOWN

namespace
{
    auto& s_EngineSites = g_EngineInternalCallSites;
}

int GetEngineInternalCallCount()
{
    return static_cast<int>(std::size(s_EngineSites));
}

InternalCallSite& GetEngineInternalCallSite(int index)
{
    // The index is not checked; it must be at least 0 and below GetEngineInternalCallCount().
    return s_EngineSites[index];
}

InternalCallSite* FindEngineInternalCallSite(const char* className, const char* methodName)
{
    // The closing "(" keeps "Get" from matching "GetAll(". Among overloads the first in table
    // order is returned.
    const std::string prefix = std::string(className) + "::" + methodName + "(";
    for (InternalCallSite& site : s_EngineSites)
        if (std::strncmp(site.GetLookupString(), prefix.c_str(), prefix.size()) == 0)
            return &site;
    return nullptr;
}

void RegisterEngineInternalCalls()
{
    // Fonts call back into scripts when their texture is rebuilt.
    InstallTextScriptingCallbacks();
// The inner cast makes the compiler check the function against the declared signature, or choose
// that overload. The outer cast alone would accept a function of another type, and the mismatch
// would only show when a site calls it.
#define ORVAN_ICALL_BIND(className, methodName, signature, function)                                                  \
    RegisterInternalCall(className "::" methodName,                                                                   \
                         reinterpret_cast<InternalCallFunction>(static_cast<std::add_pointer_t<signature>>(&function)));
#include "Runtime/Mono/InternalCallBindings.def"
#undef ORVAN_ICALL_BIND
}

void InstallEngineInternalCallRegistration()
{
    SetScriptingInternalCallRegistration(&RegisterEngineInternalCalls);
}
