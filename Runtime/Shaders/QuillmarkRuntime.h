#pragma once
// The Quillmark runtime shader: the device-ready form of a shader's source,
// made of subshaders and reference-counted passes, with the work done once
// the parsed tree has become records (fallback subshaders, dependency
// checks, removal of what the device cannot run) and the choice of the
// active subshader, per-render-path subshaders, queue, LOD and batching
// options. Also the process-wide runtime state: the global maximum LOD and
// the name of the shader being loaded (the first argument of every
// "Shader '%s'" message).
//
// Records are allocated under label Shader, 16-byte aligned.
//
// Thread contract: building, validation and the subshader choice run on the
// main (loading) thread, one shader at a time; pass reference counts change
// only there.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Shaders/QuillmarkPassState.h"
#include "Runtime/Shaders/ShaderPropertyID.h"

#include <map>
#include <new>
#include <string>
#include <utility>
#include <vector>

class Shader;
class ShaderErrors;
class ShaderPropertySheet;

namespace Quillmark
{
template <class T, class... Args>
T* NewShaderRecord(Args&&... args)
{
    void* memory = LabelledAlloc(sizeof(T), alignof(T) > 16 ? int(alignof(T)) : 16, kMemShader, kAllocateOptionNone,
                                 __FILE__, __LINE__);
    return new (memory) T(std::forward<Args>(args)...);
}

template <class T>
void DeleteShaderRecord(T* record)
{
    if (record == nullptr)
        return;
    record->~T();
    LabelledFree(record, kMemShader);
}

// Render paths.
constexpr int kRenderPathCount = 6;

// Light modes ("LightMode" tag values).
enum LightMode
{
    kLightModeAlways,
    kLightModeVertex,
    kLightModeVertexLM,
    kLightModeVertexLMRGBM,
    kLightModeForwardBase,
    kLightModeForwardAdd,
    kLightModePrePassBase,
    kLightModePrePassFinal,
    kLightModeShadowCaster,
    kLightModeShadowCollector,
    kLightModeDeferred,
    kLightModeMeta,
    kLightModeMotionVectors,
    kLightModeCount
};
// The render path a light mode belongs to, or -1.
int GetLightModeRenderPath(int lightMode);

constexpr std::uint32_t kPassFlagSoftVegetation = 1u << 0;
constexpr std::uint32_t kPassFlagOnlyDirectional = 1u << 1;

using ShaderTagMap = std::map<ShaderTagID, ShaderTagID>;

class Pass
{
public:
    enum Kind
    {
        kNormal = 0,
        kReference = 1,
        kGrab = 2,
    };

    explicit Pass(int kind);
    // Only through Release.
    ~Pass() = default;
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

    void AddRef() { ++m_RefCount; }
    // The last release destroys the pass.
    void Release();
    int GetRefCount() const { return m_RefCount; }

    void ReadLightMode();
    bool IsSupported() const;
    // The tag's value, or -1.
    ShaderTagID GetTag(ShaderTagID tag) const;
    // MurmurHash2A of the pass's address, the keywords and every stage
    // variant's parameter values; the material compares it to see changes.
    std::uint32_t ComputeParameterHash(const ShaderKeywordSet& keywords, const ShaderPropertySheet* local,
                                       const ShaderPassContext& context, Shader* shader);

    int GetKind() const { return m_Kind; }
    int GetLightMode() const { return m_LightMode; }
    std::uint32_t GetPassFlags() const { return m_PassFlags; }
    PassState& GetState() { return m_State; }
    const PassState& GetState() const { return m_State; }

    std::string m_Name;
    ShaderTagMap m_Tags;
    // -1 means "_GrabTexture".
    std::int32_t m_GrabTextureName = -1;

private:
    int m_RefCount = 1;
    int m_Kind;
    int m_LightMode = kLightModeAlways;
    std::uint32_t m_PassFlags = 0;
    PassState m_State;
};

class SubShader
{
public:
    SubShader() = default;
    ~SubShader();
    SubShader(const SubShader&) = delete;
    SubShader& operator=(const SubShader&) = delete;

    // A subshader sharing source's passes, with its tags, LOD, casts-shadows
    // flag and shadow-caster index.
    static SubShader* CreateCopy(const SubShader& source);

    // Takes over one reference.
    void AddPass(Pass* pass);
    // Answers whether the subshader is still usable.
    bool RemoveUnsupportedPasses();
    int FindShadowCasterPass() const;
    void ComputeInfo();
    // Appends (with a reference) every pass named name.
    void FindPassesByName(const char* name, std::vector<Pass*>& output) const;
    ShaderTagID GetTag(ShaderTagID tag) const;

    int GetPassCount() const { return int(m_Passes.size()); }
    Pass* GetPass(int index) const { return m_Passes[index]; }

    ShaderTagMap m_Tags;
    int m_LOD = 0;
    std::uint32_t m_RenderPathMask = 0;
    bool m_HasForwardAddPass = false;
    bool m_ForwardBaseOnlyDirectional = false;
    bool m_ForwardAddSupportsShadows = false;
    bool m_HasLitPass = false;
    bool m_CastsShadows = true;
    int m_ShadowCasterPass = -1;
    int m_Queue = -1;

private:
    std::vector<Pass*> m_Passes;
};

class RuntimeShader
{
public:
    RuntimeShader();
    ~RuntimeShader();
    RuntimeShader(const RuntimeShader&) = delete;
    RuntimeShader& operator=(const RuntimeShader&) = delete;

    // Takes ownership.
    void AddSubShader(SubShader* subShader) { m_SubShaders.push_back(subShader); }
    void ApplyFallback(Shader* shader, dynamic_array<std::int32_t>* searchList, bool searchListOnly);
    void ResolveDependencies(Shader* shader, dynamic_array<std::int32_t>* searchList, bool searchListOnly,
                             ShaderErrors& errors);
    void RemoveUnsupportedSubShaders();
    void ChooseSubShader();
    ShaderTagID GetTag(ShaderTagID tag, bool activeOnly) const;
    int GetQueue(int subShaderIndex) const;
    void CreateDeviceStatesForKey(std::int32_t key, const ShaderPropertySheet* local, const ShaderPropertySheet* global);

    int GetSubShaderCount() const { return int(m_SubShaders.size()); }
    SubShader& GetSubShader(int index) const { return *m_SubShaders[index]; }
    SubShader& GetActiveSubShader() const { return *m_SubShaders[m_ActiveSubShader]; }
    int GetActiveSubShaderIndex() const { return m_ActiveSubShader; }
    int GetSubShaderIndexForPath(int path) const { return m_PathSubShader[path]; }
    int GetQueue() const { return m_Queue; }
    bool IgnoresProjector() const { return m_IgnoreProjector; }
    int GetDisableBatching() const { return m_DisableBatching; }
    bool HasLitPass() const { return m_HasLitPass; }
    const dynamic_array<std::int32_t>& GetStatePropertyIds() const { return m_StatePropertyIds; }
    ShaderPropertySheet& GetDefaultProperties() { return *m_DefaultProperties; }

    // -1 follows the global maximum LOD.
    int m_MaximumLOD = -1;
    std::string m_Name;
    std::string m_FallbackName;
    std::string m_CustomEditorName;
    // (dependency name, shader name).
    std::vector<std::pair<std::string, std::string>> m_Dependencies;

private:
    std::vector<SubShader*> m_SubShaders;
    std::vector<SubShader*> m_RemovedSubShaders;
    int m_PathSubShader[kRenderPathCount] = {-1, -1, -1, -1, -1, -1};
    int m_ActiveSubShader = 0;
    int m_Queue = 2000;
    bool m_IgnoreProjector = false;
    int m_DisableBatching = 0;
    bool m_HasLitPass = false;
    dynamic_array<std::int32_t> m_StatePropertyIds;
    ShaderPropertySheet* m_DefaultProperties;
};
} // namespace Quillmark

// A queue name ("Geometry"), optionally followed by a signed decimal offset.
bool ParseShaderQueue(const char* text, int& value);

// Process-wide runtime state.
void InitShaderRuntime(void* userData);
void CleanupShaderRuntime(void* userData);
void InitGlobalMaximumLOD();
void ResetShaderRuntimeState();
int GetGlobalMaximumLOD();
void SetGlobalMaximumLOD(int lod);
const char* GetCurrentShaderName();
void SetCurrentShaderName(const char* name);
