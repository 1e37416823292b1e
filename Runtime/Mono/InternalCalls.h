#pragma once
// Internal calls: managed methods whose bodies are native engine functions.
// The native side registers each function under "Namespace.Class::Method";
// a script-side call site asks once with its full lookup string
// ("Namespace.Class::Method(Type,Type&)") and keeps the answer.

#include <atomic>

// Any native function; call sites cast it back to the declared signature.
using InternalCallFunction = void (*)();

// Stores function under name; a second registration of a name wins. Once
// the managed runtime runs, scripts read the registry without a lock, so a
// registration then is refused with an error.
void RegisterInternalCall(const char* name, InternalCallFunction function);
// The function registered under the whole lookup string, else under its
// part before the first "("; null when neither is registered.
InternalCallFunction ResolveInternalCall(const char* lookupString);

// How many times ResolveInternalCall has looked at the registry: call sites
// ask it only until they have an answer.
unsigned long GetInternalCallResolveCount();

// The script-side cache of one internal call. The slot is a relaxed atomic:
// two threads resolving at once store the same address.
class InternalCallSite
{
public:
    explicit constexpr InternalCallSite(const char* lookupString) : m_LookupString(lookupString) {}

    const char* GetLookupString() const { return m_LookupString; }

    // The resolved function; raises System.MissingMethodException with the
    // lookup string as message while nothing is registered under it.
    InternalCallFunction Get()
    {
        InternalCallFunction function = m_Slot.load(std::memory_order_relaxed);
        return function != nullptr ? function : Resolve();
    }

    template <class Result, class... Arguments>
    Result Call(Arguments... arguments)
    {
        return reinterpret_cast<Result (*)(Arguments...)>(Get())(arguments...);
    }

private:
    InternalCallFunction Resolve();

    const char* m_LookupString;
    std::atomic<InternalCallFunction> m_Slot{nullptr};
};

// The call sites of the engine's managed API, one per entry of the table in
// registration order.
int GetEngineInternalCallCount();
InternalCallSite& GetEngineInternalCallSite(int index);
// The sites themselves, for call sites that know their index while
// compiling (EngineInternalCallSites.h): one load instead of a call.
extern InternalCallSite g_EngineInternalCallSites[];
// The site whose lookup string starts with "Class::Method(", or null.
InternalCallSite* FindEngineInternalCallSite(const char* className, const char* methodName);

// Registers every native function that exists, in table order.
void RegisterEngineInternalCalls();
// Hands RegisterEngineInternalCalls to the managed runtime for its start.
void InstallEngineInternalCallRegistration();
