#pragma once
// BuiltinResourceManager: finds the assets that ship in the engine's own
// resource file ("Library/orvan default resources") by name and class:
// error and clear shaders, the default font with its material and texture,
// the primitive meshes, the default skin. Before InitializeBuiltinResources
// only "Soft.psd" can be found; every other name answers null silently.
//
// One instance, made by the init/cleanup table under the resource label and
// destroyed by its cleanup. Initialisation and release on the main thread;
// lookups from any thread (an object's reset may run on the loading thread):
// the table is guarded by its own lock, never held while an object loads.

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Serialization/SerializedFileFormat.h"

#include <string>
#include <vector>

class Object;

class BuiltinResourceManager
{
public:
    struct Resource
    {
        const char* name; // static text
        int classID;
        LocalIdentifierInFileType localID;
        int instanceID; // 0 until asked for
    };

    BuiltinResourceManager();

    // Every entry of the resource table, their instance ids from the
    // persistent manager; then any name may be looked up.
    void InitializeResources();
    // The object of the class (or derived from it) named name, loaded from
    // the resource file on demand; null when lookups are not yet allowed
    // (silently) or when it is missing or of another class (logged: "The
    // resource <name> could not be loaded from the resource file!").
    Object* GetResource(int classID, const char* name);
    // Destroys every loaded entry's object, then forgets the entries.
    void ReleaseAll();

    bool IsInitialized() const { return m_Initialized; }
    const std::string& GetResourceFile() const { return m_ResourceFile; }
    // A copy: the table may change under another thread's lookup.
    std::vector<Resource> GetResources() const EXCLUDES(m_Lock);

private:
    void SortResources() REQUIRES(m_Lock);
    // The entry's instance id, asked of the persistent manager the first
    // time; 0 when the name and class are not in the table.
    int FindInstanceID(int classID, const char* name) EXCLUDES(m_Lock);

    std::string m_ResourceFile = "Library/orvan default resources";
    mutable Mutex m_Lock;
    bool m_AllowAll GUARDED_BY(m_Lock) = false;
    bool m_Initialized = false;
    std::vector<Resource> m_Resources GUARDED_BY(m_Lock); // by name (strcmp), then class id
};

// The one manager; it must exist.
BuiltinResourceManager& GetBuiltinResourceManager();
// Null before it is made and after it is destroyed.
BuiltinResourceManager* GetBuiltinResourceManagerPointer();
// Made and destroyed by the init/cleanup table; a second make keeps the
// first manager.
void CreateBuiltinResourceManager();
void DestroyBuiltinResourceManager();

// Fills the manager's entries and allows every name (engine graphics
// initialisation).
void InitializeBuiltinResources();
