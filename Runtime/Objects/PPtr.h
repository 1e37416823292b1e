#pragma once
// PPtr<T>: a persistent object reference in memory, held as an instance id
// (0 is the null reference). Dereferencing finds the object in the id map
// or has the persistent manager load it, and gives null when the object is
// gone or is not of class T (or a class derived from it).
//
// Dereferencing reads the id map without the lock: main thread only.

#include "Runtime/Objects/Object.h"

template <class T>
class PPtr
{
public:
    PPtr() = default;
    explicit PPtr(int instanceID) : m_InstanceID(instanceID) {}
    PPtr(const T* object) : m_InstanceID(object != nullptr ? object->GetInstanceID() : 0) {} // NOLINT: implicit by design

    int GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int instanceID) { m_InstanceID = instanceID; }
    bool IsNull() const { return m_InstanceID == 0; }

    T* Dereference() const { return ObjectCast<T>(DereferenceInstanceID(m_InstanceID)); }
    operator T*() const { return Dereference(); } // NOLINT: implicit by design
    T* operator->() const { return Dereference(); }
    T& operator*() const { return *Dereference(); }

    bool operator==(const PPtr& other) const { return m_InstanceID == other.m_InstanceID; }
    bool operator!=(const PPtr& other) const { return m_InstanceID != other.m_InstanceID; }

private:
    int m_InstanceID = 0;
};

// The typed dereference by class id: the object when it is loaded or
// loadable and derives from the class, else null.
inline Object* DereferenceInstanceIDOfClass(int instanceID, int classID)
{
    Object* object = DereferenceInstanceID(instanceID);
    return object != nullptr && object->IsDerivedFrom(classID) ? object : nullptr;
}
