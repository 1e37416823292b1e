#pragma once
// Access to fields of effect objects that the main thread and the audio mixer
// thread share without a lock. Parameters, switches, gains and meters are
// single values: the main thread stores, the mixer thread loads (or the
// reverse for meters), each with a relaxed atomic access, so a value is never
// torn and the order between two of them does not matter. Objects that must
// arrive whole (delay lines, histories, the chain's row snapshot) are built
// first and published with PublishField (release), read with AcquireField.

#include <atomic>

namespace AppScripts
{
    template <class T>
    inline T LoadField(const T& field)
    {
        return std::atomic_ref<T>(const_cast<T&>(field)).load(std::memory_order_relaxed);
    }

    template <class T, class V>
    inline void StoreField(T& field, V value)
    {
        std::atomic_ref<T>(field).store(T(value), std::memory_order_relaxed);
    }

    // Pairs with PublishField: everything written into the object before it
    // was published is visible.
    template <class T>
    inline T AcquireField(const T& field)
    {
        return std::atomic_ref<T>(const_cast<T&>(field)).load(std::memory_order_acquire);
    }

    template <class T, class V>
    inline void PublishField(T& field, V value)
    {
        std::atomic_ref<T>(field).store(T(value), std::memory_order_release);
    }
}
