#pragma once
// What the object model asks of the persistent manager: loading objects of
// serialized files on demand, the objects the loading thread has read but
// the main thread has not integrated yet, and detaching objects from their
// files when they are destroyed.
//
// The persistent manager installs itself when it is created and removes
// itself when it is destroyed. With no source installed, positive ids that
// are not in the id map resolve to nothing and destruction detaches nothing.
//
// Threads: installed on the main thread; the operations are called from the
// threads that the object model's callers run on and lock on their own
// (before the object mutex, never after it).

#include "Runtime/Objects/Forward.h"

enum class UnpersistMode : int
{
    // Forget the object's file mapping.
    Detach = 0,
    // Also record the object's local id as destroyed, so that it is not
    // loaded again.
    MarkDestroyed = 1,
};

class IPersistentObjectSource
{
public:
    // The object of a positive id: loaded, or read now when possible.
    virtual Object* LoadObjectOnDemand(int instanceID) = 0;
    // An object read by the loading thread and not yet integrated, or null.
    virtual Object* FindLoadedObjectInActivationQueue(int instanceID) = 0;
    // The object if it exists or is queued, else produced without its data.
    virtual Object* PreallocateObjectThreaded(int instanceID) = 0;
    virtual bool IsObjectAvailable(int instanceID) = 0;
    virtual void MakeObjectUnpersistent(int instanceID, UnpersistMode mode) = 0;

protected:
    ~IPersistentObjectSource() = default;
};

// Null removes the source.
void SetPersistentObjectSource(IPersistentObjectSource* source);
IPersistentObjectSource* GetPersistentObjectSource();
