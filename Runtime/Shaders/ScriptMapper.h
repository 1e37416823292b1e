#pragma once
// ScriptMapper (class id 94, global manager slot 4): the names of every
// shader the build ships, and the lookups by name that scripts, built-in
// materials and the shader runtime (fallbacks, used passes) make. Names that
// earlier engine generations gave to shaders are still found through a
// fixed rename table.
//
// Serialized form after the manager part: "m_Shaders" (a NameToObjectMap of
// (PPtr<Shader>, name) pairs), left out of transfers carrying option bit
// 0x02000000 unless preloading is on, then "m_PreloadShaders".
//
// Thread contract: main thread.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"

#include <map>
#include <string>

class Shader;

// Orders references by instance id.
struct PPtrShaderLess
{
    bool operator()(const PPtr<Shader>& a, const PPtr<Shader>& b) const
    {
        return a.GetInstanceID() < b.GetInstanceID();
    }
};

class NameToObjectMap
{
public:
    static const char* GetTypeString() { return "NameToObjectMap"; }
    using ObjectToName = std::map<PPtr<Shader>, std::string, PPtrShaderLess>;
    using NameToObject = std::multimap<std::string, PPtr<Shader>>;

    // A reference already present keeps its first name.
    void Add(PPtr<Shader> shader, const std::string& name);
    void Clear();
    // The name index's choice among the shaders of that name, or null.
    Shader* Find(const std::string& name) const;
    const ObjectToName& GetObjectToName() const { return m_ObjectToName; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void RebuildNameIndex();

    ObjectToName m_ObjectToName;
    NameToObject m_NameToObject;
};

class ScriptMapper : public GlobalGameManager
{
    ORVAN_OBJECT_CLASS(ScriptMapper, GlobalGameManager, 94, "ScriptMapper", false)
    ORVAN_DECLARE_SERIALIZE(ScriptMapper)

public:
    static constexpr std::uint32_t kDontLoadShadersOption = 0x02000000u;

    // The exact name first, then the current name of an old one.
    Shader* FindShader(const std::string& name) const;
    void AddShader(Shader* shader, const std::string& name) { m_Shaders.Add(PPtr<Shader>(shader), name); }
    NameToObjectMap& GetShaders() { return m_Shaders; }
    bool GetPreloadShaders() const { return m_PreloadShaders; }
    void SetPreloadShaders(bool preload) { m_PreloadShaders = preload; }

protected:
    explicit ScriptMapper(MemoryLabel label);
    ~ScriptMapper() override = default;

private:
    NameToObjectMap m_Shaders;
    bool m_PreloadShaders = false;
};

// Null when the manager does not exist.
ScriptMapper* GetScriptMapper();
// The current name of an old shader name, or null.
const char* FindLegacyShaderName(const char* name);
// The shader runtime's lookup of fallbacks and used passes: the search
// list alone when searchListOnly (by parsed name or the old name's current
// name), else the script mapper, recording the found shader in the list.
Shader* FindShaderRecordingDependencyOfMapper(const char* name, dynamic_array<std::int32_t>* searchList,
                                              bool searchListOnly);
void RegisterScriptMapperClass();
