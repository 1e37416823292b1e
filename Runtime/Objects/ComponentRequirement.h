#pragma once
// The component requirement cache: which classes a component needs on its
// game object, which classes it cannot share a game object with, and which
// classes a game object may hold more than once.
//
// Built from the class registry on the first query (each rule naming a class
// applies to that class and to every registered class derived from it) and
// kept for the life of the process; ShutdownComponentRequirements frees it
// (the init/cleanup table runs it at shutdown). Lists hold class ids sorted
// ascending without duplicates and are searched by bisection.
//
// Threads: main thread. Bad input: an unknown class id has empty lists.

#include <cstddef>

// A read-only view of one sorted class-id list; valid until the cache is
// freed.
struct ClassIDList
{
    const int* data = nullptr;
    std::size_t size = 0;

    const int* begin() const { return data; }
    const int* end() const { return data + size; }
    bool empty() const { return size == 0; }
    // Bisection.
    bool Contains(int classID) const;
};

// Classes that must be present beside a component of the class.
ClassIDList GetRequiredComponents(int classID);
// Classes of which no (derived) component may be present beside it.
ClassIDList GetConflictingComponents(int classID);
bool IsMultipleComponentsAllowed(int classID);

inline bool DoesComponentRequire(int classID, int requiredClassID)
{
    return GetRequiredComponents(classID).Contains(requiredClassID);
}
inline bool DoesComponentConflict(int classID, int otherClassID)
{
    return GetConflictingComponents(classID).Contains(otherClassID);
}

// Frees the tables; the next query builds them again.
void ShutdownComponentRequirements();
