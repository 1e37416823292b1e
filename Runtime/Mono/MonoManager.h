#pragma once
// MonoManager: the scripting manager the player creates (class 116, global
// manager slot 5). It adds the list of managed assemblies to load; the
// engine's managed assembly comes first, since the engine's own exception
// class is looked up in image 0.
//
// FinishLoad, after the serialized data is read: load the assemblies
// (empty names skipped; an assembly that cannot be opened leaves a null
// image), subscribe the unhandled-exception catcher, run the class-lookup
// refresh functions, look up the common classes, rebuild the class-id
// tables and install the log stack-trace hook, which the destructor removes.
//
// Serialized form, version 2: "m_Scripts" (a set of script references) and
// "m_AssemblyNames" (a vector of strings). Main thread only.

#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <string>
#include <vector>

class MonoManager : public ScriptingManager
{
    ORVAN_OBJECT_CLASS(MonoManager, ScriptingManager, 116, "MonoManager", false)
    ORVAN_DECLARE_SERIALIZE(MonoManager)

public:
    void FinishLoad(AwakeFromLoadMode mode) override;

    void LoadScriptingAssemblies();
    void LoadCommonScriptingClasses();

    void SetAssemblyNames(std::vector<std::string> names) { m_AssemblyNames = std::move(names); }
    const std::vector<std::string>& GetAssemblyNames() const { return m_AssemblyNames; }

    // Parallel to the assembly names; null where loading failed.
    int GetScriptingImageCount() const { return int(m_Images.size()); }
    // Null outside the list.
    ScriptingImagePtr GetScriptingImage(int index) const;
    // -1 when the image is not in the list.
    int GetScriptingImageIndex(ScriptingImagePtr image) const;

protected:
    explicit MonoManager(MemoryLabel label);
    ~MonoManager() override;

private:
    std::vector<std::string> m_AssemblyNames;
    std::vector<ScriptingImagePtr> m_Images;
};

// Slot 5 when it holds a MonoManager; null otherwise.
MonoManager* GetMonoManagerPtr();
MonoManager& GetMonoManager();

// The image of an assembly by name among the loaded and registered ones:
// the name as given when it ends in ".dll" or ".exe", else the name with
// ".dll", then with ".exe". Null when none opens.
ScriptingImagePtr OpenScriptingAssembly(const char* name);

// Enters MonoManager into the class registration table (class id 116)
// unless a class is registered under that id already.
void RegisterMonoClasses();
