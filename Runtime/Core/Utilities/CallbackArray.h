#pragma once
// A fixed array of up to kMaxCallback callbacks, run in registration order.
//
// Each entry is either a plain function taking the array's arguments, or a
// function taking a user-data pointer (or an integer) first and then the
// array's arguments.
// Registering into a full array logs "Callback registration failed. Increase
// kMaxCallback." and leaves the array unchanged; unregistering a function that
// is not there does nothing.
//
// Thread contract: changed on the main thread only (start-up, shutdown,
// manager creation); invoked without a lock by the thread that raises the
// event, so an array must not change while another thread invokes it.
//
// The storage is constant-initialised, so arrays with static storage work
// from the first static initialiser on.

#include <cstdint>

class CallbackArrayBase
{
public:
    static constexpr int kMaxCallback = 64;

    // Type-erased function pointer; each entry is cast back to its real type
    // by the typed array that registered it.
    using GenericFunction = void (*)();

    struct Entry
    {
        GenericFunction function;
        void* userData;
        bool hasUserData;
        // The user data is an integer kept in userData's bits.
        bool integerUserData;
    };

    constexpr CallbackArrayBase() = default;
    CallbackArrayBase(const CallbackArrayBase&) = delete;
    CallbackArrayBase& operator=(const CallbackArrayBase&) = delete;

    int GetNumRegistered() const { return m_Count; }
    bool IsEmpty() const { return m_Count == 0; }
    const Entry& GetEntry(int index) const { return m_Entries[index]; }

    // Drops every entry.
    void Clear();

protected:
    void RegisterEntry(GenericFunction function, void* userData, bool hasUserData, bool integerUserData = false);
    void UnregisterEntry(GenericFunction function);
    void UnregisterEntry(GenericFunction function, void* userData, bool matchUserData);
    bool ContainsEntry(GenericFunction function) const;

    Entry m_Entries[kMaxCallback] = {};
    int m_Count = 0;
};

template <typename... Args>
class CallbackArray : public CallbackArrayBase
{
public:
    using FunctionType = void (*)(Args...);
    using FunctionTypeWithUserData = void (*)(void* userData, Args...);
    using FunctionTypeWithIntegerUserData = void (*)(std::intptr_t userData, Args...);

    constexpr CallbackArray() = default;

    // Exactly one of function and functionWithUserData is given; the user data
    // is stored either way but passed only to functionWithUserData.
    void Register(FunctionType function, FunctionTypeWithUserData functionWithUserData = nullptr,
                  void* userData = nullptr)
    {
        if (function)
            RegisterEntry(reinterpret_cast<GenericFunction>(function), userData, false);
        else
            RegisterEntry(reinterpret_cast<GenericFunction>(functionWithUserData), userData, true);
    }

    void Register(FunctionTypeWithUserData functionWithUserData, void* userData)
    {
        Register(nullptr, functionWithUserData, userData);
    }

    // The same with an integer for user data.
    void Register(FunctionType function, FunctionTypeWithIntegerUserData functionWithUserData, std::intptr_t userData)
    {
        if (function)
            RegisterEntry(reinterpret_cast<GenericFunction>(function), reinterpret_cast<void*>(userData), false);
        else
            RegisterEntry(reinterpret_cast<GenericFunction>(functionWithUserData), reinterpret_cast<void*>(userData),
                          true, true);
    }
    void Register(FunctionTypeWithIntegerUserData functionWithUserData, std::intptr_t userData)
    {
        Register(nullptr, functionWithUserData, userData);
    }
    void Unregister(FunctionTypeWithIntegerUserData function)
    {
        UnregisterEntry(reinterpret_cast<GenericFunction>(function));
    }

    // Removes the first entry with this function; the user data is not compared.
    void Unregister(FunctionType function) { UnregisterEntry(reinterpret_cast<GenericFunction>(function)); }
    void Unregister(FunctionTypeWithUserData function)
    {
        UnregisterEntry(reinterpret_cast<GenericFunction>(function));
    }
    // Removes the first entry with this function and this user data: for owners that each
    // registered the same function for themselves.
    void Unregister(FunctionTypeWithUserData function, void* userData)
    {
        UnregisterEntry(reinterpret_cast<GenericFunction>(function), userData, true);
    }

    bool IsRegistered(FunctionType function) const
    {
        return ContainsEntry(reinterpret_cast<GenericFunction>(function));
    }
    bool IsRegistered(FunctionTypeWithUserData function) const
    {
        return ContainsEntry(reinterpret_cast<GenericFunction>(function));
    }

    // Calls entries 0 .. count-1 in order. The count is read again after each
    // call, so a callback that unregisters a later entry keeps it from running.
    void Invoke(Args... args) const
    {
        for (int i = 0; i < m_Count; ++i)
        {
            const Entry& entry = m_Entries[i];
            if (entry.integerUserData)
                reinterpret_cast<FunctionTypeWithIntegerUserData>(entry.function)(
                    reinterpret_cast<std::intptr_t>(entry.userData), args...);
            else if (entry.hasUserData)
                reinterpret_cast<FunctionTypeWithUserData>(entry.function)(entry.userData, args...);
            else
                reinterpret_cast<FunctionType>(entry.function)(args...);
        }
    }
};
