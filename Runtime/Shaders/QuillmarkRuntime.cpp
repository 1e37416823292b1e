/*
 * Turns parsed shader records into something the device can draw with, by filtering passes and
 * then picking subshaders. Passes turn their tags into light modes, subshaders drop passes by
 * those modes and the device's support, and the runtime shader ranks what is left by LOD and
 * render path. The order of calls matters: fallback copies are appended first, so that
 * ResolveDependencies checks them too, and ChooseSubShader comes last because it relies on the
 * light modes read during that check. Passes are shared between a shader and those falling back to
 * it through reference counts. The current shader name and the global LOD limit are process-wide,
 * and messages from all levels read that name.
 */
#include "Runtime/Shaders/QuillmarkRuntime.h"

#include "Runtime/Core/Containers/LabelledContainers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/StringUtility.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Serialization/ShaderKeywordMap.h"
#include "Runtime/Shaders/ShaderAssetHooks.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace
{
// Tag ids fixed at start-up.
constexpr ShaderTagID kTagLightMode = 0;
constexpr ShaderTagID kTagShadowCaster = 1;
// Ids 3 to 5 must stay contiguous: RemoveUnsupportedPasses tests for the vertex-lit modes with a
// range check on the tag value.
constexpr ShaderTagID kTagVertex = 3;
constexpr ShaderTagID kTagVertexLMRGBM = 5;
constexpr ShaderTagID kTagTrue = 6;
constexpr ShaderTagID kTagQueue = 7;
constexpr ShaderTagID kTagRequireOptions = 8;
constexpr ShaderTagID kTagForceNoShadowCasting = 9;
constexpr ShaderTagID kTagIgnoreProjector = 10;
constexpr ShaderTagID kTagShadowSupport = 11;
constexpr ShaderTagID kTagPassFlags = 12;

// Indexed by the LightMode enum, so the order here must match it; ReadLightMode stores the index
// of the matching name as the mode.
constexpr const char* kLightModeNames[Quillmark::kLightModeCount] = {
    "ALWAYS",       "VERTEX",          "VERTEXLM", "VERTEXLMRGBM", "FORWARDBASE", "FORWARDADD",    "PREPASSBASE",
    "PREPASSFINAL", "SHADOWCASTER", "SHADOWCOLLECTOR", "DEFERRED", "META",         "MOTIONVECTORS",
};
// Parallel to kLightModeNames. Modes that share a number stand or fall together: FORWARDBASE and
// FORWARDADD are both path 2, and -1 marks modes outside any path, such as SHADOWCASTER.
constexpr int kLightModePaths[Quillmark::kLightModeCount] = {-1, 0, 1, 1, 2, 2, 3, 3, -1, -1, 4, -1, 5};

int s_GlobalMaximumLOD = INT_MAX;
// While this is set, InitGlobalMaximumLOD does nothing, so constructing further shaders keeps a
// limit that was set in between.
bool s_GlobalMaximumLODSet = false;
using ShaderName = LabelledStdString<kMemShader>;
// Allocated by the first SetCurrentShaderName and freed by ResetShaderRuntimeState; null reads as
// an empty name.
ShaderName* s_CurrentShaderName = nullptr;

void LogShaderError(const std::string& message)
{
    ReportLogEntry(message.c_str(), 0, "", 0, kLogModeError, 0);
}

ShaderTagID FindTag(const Quillmark::ShaderTagMap& tags, ShaderTagID tag)
{
    const auto found = tags.find(tag);
    return found != tags.end() ? found->second : -1;
}

// Upper-casing lets callers search for an upper-case word whatever the case in the shader source.
std::string UpperTagValue(ShaderTagID value)
{
    return ToUpper(GetShaderTagName(value));
}

} // namespace

namespace Quillmark
{
int GetLightModeRenderPath(int lightMode)
{
    return lightMode >= 0 && lightMode < kLightModeCount ? kLightModePaths[lightMode] : -1;
}

// Pass.

Pass::Pass(int kind) : m_Kind(kind)
{
}

// A pass starts with one reference, owned by its creator. The object may be gone when this
// returns, so callers must drop their pointer.
void Pass::Release()
{
    if (--m_RefCount == 0)
        DeleteShaderRecord(this);
}

ShaderTagID Pass::GetTag(ShaderTagID tag) const
{
    return FindTag(m_Tags, tag);
}

// Derives the light mode and flags from the tags alone, so repeating it on a pass shared by
// several subshaders gives the same answer. Until it has run, GetLightMode reports Always.
void Pass::ReadLightMode()
{
    m_LightMode = kLightModeAlways;
    const ShaderTagID lightMode = GetTag(kTagLightMode);
    if (lightMode != -1)
    {
        const std::string value = GetShaderTagName(lightMode);
        int code = -1;
        // The loop stops at the first match; "ForwardBase", for example, matches index 4, which is
        // kLightModeForwardBase.
        for (int i = 0; i < kLightModeCount && code < 0; ++i)
            if (StrICmp(value.c_str(), kLightModeNames[i]) == 0)
                code = i;
        // An unknown mode is logged but not fatal: the pass carries on as an Always pass.
        if (code < 0)
        {
            LogShaderError("Invalid lightMode: " + value);
            code = kLightModeAlways;
        }
        m_LightMode = code;
    }
    m_PassFlags = 0;
    const ShaderTagID options = GetTag(kTagRequireOptions);
    // A substring search, so the word is found even when the tag value lists several options.
    if (options != -1 && UpperTagValue(options).find("SOFTVEGETATION") != std::string::npos)
        m_PassFlags |= kPassFlagSoftVegetation;
    const ShaderTagID flags = GetTag(kTagPassFlags);
    if (flags != -1 && UpperTagValue(flags).find("ONLYDIRECTIONAL") != std::string::npos)
        m_PassFlags |= kPassFlagOnlyDirectional;
}

// An unresolved reference can never be drawn, and a grab pass needs only render-to-texture
// support. Other passes need both a vertex (1) and a fragment (2) program before their render
// state is asked.
bool Pass::IsSupported() const
{
    if (m_Kind == kReference)
        return false;
    if (m_Kind == kGrab)
    {
        const GraphicsCaps& caps = GetGraphicsCaps();
        return caps.hasRenderToTexture && caps.maxMRTs > 0;
    }
    if (m_State.GetProgram(1) == nullptr)
    {
        ConsolePrint("WARNING: Shader ");
        ConsolePrint("Unsupported: '%s' - Pass '%s' has no vertex shader\n", GetCurrentShaderName(), m_Name.c_str());
        return false;
    }
    if (m_State.GetProgram(2) == nullptr)
    {
        ConsolePrint("WARNING: Shader ");
        ConsolePrint("Unsupported: '%s' - Pass '%s' has no fragment shader\n", GetCurrentShaderName(),
                     m_Name.c_str());
        return false;
    }
    return m_State.IsStateSupported();
}

// SubShader.

SubShader::~SubShader()
{
    // Gives back one reference per pass; passes shared with a copy of this subshader live on.
    for (Pass* pass : m_Passes)
        pass->Release();
}

// The copy has its own pass list, so removing passes from it leaves the source intact. The
// render-path mask, queue and lighting flags are not copied and stay at their defaults until
// ComputeInfo runs on the copy.
SubShader* SubShader::CreateCopy(const SubShader& source)
{
    SubShader* copy = NewShaderRecord<SubShader>();
    for (Pass* pass : source.m_Passes)
    {
        pass->AddRef();
        copy->m_Passes.push_back(pass);
    }
    copy->m_Tags = source.m_Tags;
    copy->m_LOD = source.m_LOD;
    copy->m_CastsShadows = source.m_CastsShadows;
    copy->m_ShadowCasterPass = source.m_ShadowCasterPass;
    return copy;
}

void SubShader::AddPass(Pass* pass)
{
    m_Passes.push_back(pass);
}

ShaderTagID SubShader::GetTag(ShaderTagID tag) const
{
    return FindTag(m_Tags, tag);
}

// Each pass appended carries a new reference that the caller must release. The match is exact,
// including case, and several passes may share a name.
void SubShader::FindPassesByName(const char* name, std::vector<Pass*>& output) const
{
    for (Pass* pass : m_Passes)
    {
        if (pass->m_Name == name)
        {
            pass->AddRef();
            output.push_back(pass);
        }
    }
}

// Reads the tag rather than the stored light mode, so it also works before ReadLightMode. The
// result is a position in the pass list and goes stale once passes are erased.
int SubShader::FindShadowCasterPass() const
{
    for (int i = 0; i < int(m_Passes.size()); ++i)
    {
        const ShaderTagID lightMode = m_Passes[i]->GetTag(kTagLightMode);
        if (lightMode != -1 && StrICmp(GetShaderTagName(lightMode).c_str(), "SHADOWCASTER") == 0)
            return i;
    }
    return -1;
}

// Works in two sweeps: the first drops unsupported passes and notes their modes and paths, the
// second drops supported passes that depended on them. A false result may leave the list half
// processed, so the caller has to discard the subshader.
bool SubShader::RemoveUnsupportedPasses()
{
    std::uint32_t removedModes = 0;
    std::uint32_t removedPaths = 0;
    bool removed = false;
    for (std::size_t i = 0; i < m_Passes.size();)
    {
        Pass* pass = m_Passes[i];
        pass->ReadLightMode();
        if (pass->IsSupported())
        {
            ++i;
            continue;
        }
        const ShaderTagID lightMode = pass->GetTag(kTagLightMode);
        // Losing a pass with no LightMode tag, or a vertex-lit one, makes the whole subshader
        // unusable instead of just shrinking it.
        if (lightMode == -1 || (lightMode >= kTagVertex && lightMode <= kTagVertexLMRGBM))
            return false;
        removedModes |= 1u << pass->GetLightMode();
        const int path = GetLightModeRenderPath(pass->GetLightMode());
        if (path >= 0)
            removedPaths |= 1u << path;
        pass->Release();
        // Erasing moves the next pass into slot i, so i is not advanced here.
        m_Passes.erase(m_Passes.begin() + std::ptrdiff_t(i));
        removed = true;
    }
    if (removed)
    {
        // A half-working path would draw wrongly, so it goes entirely. If FORWARDADD (mode 5, path
        // 2) was removed, a supported FORWARDBASE goes too through path bit 2. A removed
        // SHADOWCASTER has no path and takes only other SHADOWCASTER passes with it.
        for (std::size_t i = 0; i < m_Passes.size();)
        {
            Pass* pass = m_Passes[i];
            const int path = GetLightModeRenderPath(pass->GetLightMode());
            if ((removedModes & (1u << pass->GetLightMode())) != 0 || (path >= 0 && (removedPaths & (1u << path)) != 0))
            {
                pass->Release();
                m_Passes.erase(m_Passes.begin() + std::ptrdiff_t(i));
            }
            else
            {
                ++i;
            }
        }
        // Erasing passes shifts the positions, so the stored index must be looked up again.
        if (m_ShadowCasterPass != -1)
            m_ShadowCasterPass = FindShadowCasterPass();
    }
    if (!m_Passes.empty())
        return true;
    ConsolePrint("WARNING: Shader ");
    ConsolePrint("Unsupported: '%s' - All passes removed\n", GetCurrentShaderName());
    return false;
}

// Recomputes the summary that ChooseSubShader reads, and needs light modes already filled in by
// ReadLightMode. m_CastsShadows is the exception: it is only ever cleared here, never set back to
// true.
void SubShader::ComputeInfo()
{
    m_RenderPathMask = 0;
    m_HasForwardAddPass = false;
    m_ForwardBaseOnlyDirectional = false;
    m_ForwardAddSupportsShadows = false;
    m_HasLitPass = false;
    bool hasAlwaysPass = false;
    for (Pass* pass : m_Passes)
    {
        const int lightMode = pass->GetLightMode();
        const int path = GetLightModeRenderPath(lightMode);
        if (path >= 0)
        {
            m_RenderPathMask |= 1u << path;
            // 13 is 1 + 4 + 8, the bits of render paths 0, 2 and 3.
            if ((m_RenderPathMask & 13u) != 0)
                m_HasLitPass = true;
        }
        if (lightMode == kLightModeAlways)
            hasAlwaysPass = true;
        if (lightMode == kLightModeForwardBase && (pass->GetPassFlags() & kPassFlagOnlyDirectional) != 0)
            m_ForwardBaseOnlyDirectional = true;
        if (lightMode == kLightModeForwardAdd)
        {
            m_HasForwardAddPass = true;
            // The mere presence of the tag counts, whatever its value.
            if (pass->GetState().HasShadowVariants() || pass->GetTag(kTagShadowSupport) != -1)
                m_ForwardAddSupportsShadows = true;
        }
    }
    // A subshader with Always passes and no path of its own is offered to paths 0 and 2 (1 + 4 =
    // 5). m_HasLitPass stays false, since it was settled in the loop above.
    if (m_RenderPathMask == 0 && hasAlwaysPass)
        m_RenderPathMask = 5;
    m_ShadowCasterPass = FindShadowCasterPass();
    if (GetTag(kTagForceNoShadowCasting) == kTagTrue)
        m_CastsShadows = false;
    // -1 means the subshader has no queue of its own, and GetQueue(index) then answers with the
    // shader's queue.
    m_Queue = -1;
    const ShaderTagID queue = GetTag(kTagQueue);
    if (queue != -1)
    {
        const std::string value = GetShaderTagName(queue);
        if (!ParseShaderQueue(value.c_str(), m_Queue))
        {
            m_Queue = -1;
            LogShaderError("Undefined Queue: '" + value + "'");
        }
    }
}

// RuntimeShader.

RuntimeShader::RuntimeShader() : m_StatePropertyIds(kMemDynamicArray)
{
    InitGlobalMaximumLOD();
    m_DefaultProperties = NewThreadSharedObject<ShaderPropertySheet>(kMemShader, kMemShader);
}

RuntimeShader::~RuntimeShader()
{
    m_DefaultProperties->Release(kMemShader);
    for (SubShader* subShader : m_RemovedSubShaders)
        DeleteShaderRecord(subShader);
    for (SubShader* subShader : m_SubShaders)
        DeleteShaderRecord(subShader);
}

// Copies go after the shader's own subshaders, and since ChooseSubShader takes the first that
// fits, the fallback is used only where the shader's own do not serve. A missing fallback is
// reported and leaves the list as it was.
void RuntimeShader::ApplyFallback(Shader*, dynamic_array<std::int32_t>* searchList, bool searchListOnly)
{
    if (m_FallbackName.empty())
        return;
    Shader* fallback = FindShaderRecordingDependency(m_FallbackName.c_str(), searchList, searchListOnly);
    if (fallback == nullptr)
    {
        ConsolePrint("Shader '%s': fallback shader '%s' not found\n", GetCurrentShaderName(), m_FallbackName.c_str());
        return;
    }
    RuntimeShader* runtime = GetShaderRuntime(fallback);
    if (runtime == nullptr)
    {
        ConsolePrint("Shader '%s': failed to set fallback shader '%s'\n", GetCurrentShaderName(),
                     m_FallbackName.c_str());
        return;
    }
    for (const SubShader* subShader : runtime->m_SubShaders)
        m_SubShaders.push_back(SubShader::CreateCopy(*subShader));
}

void RuntimeShader::ResolveDependencies(Shader*, dynamic_array<std::int32_t>* searchList, bool searchListOnly,
                                        ShaderErrors&)
{
    // A missing dependency only produces a message; the shader is still built.
    for (const auto& [dependency, shaderName] : m_Dependencies)
    {
        if (FindShaderRecordingDependency(shaderName.c_str(), searchList, searchListOnly) == nullptr)
            ConsolePrint("Shader '%s': dependency '%s' shader '%s' not found\n", GetCurrentShaderName(),
                         dependency.c_str(), shaderName.c_str());
    }
    RemoveUnsupportedSubShaders();
    // Runs after the removal so that only surviving passes contribute property ids.
    for (SubShader* subShader : m_SubShaders)
        for (int i = 0; i < subShader->GetPassCount(); ++i)
            subShader->GetPass(i)->GetState().CollectStateProperties(*m_DefaultProperties, m_StatePropertyIds);
}

void RuntimeShader::RemoveUnsupportedSubShaders()
{
    // Walking backwards keeps the positions still to be visited valid when an entry is erased.
    for (int i = int(m_SubShaders.size()) - 1; i >= 0; --i)
    {
        if (m_SubShaders[std::size_t(i)]->RemoveUnsupportedPasses())
            continue;
        m_RemovedSubShaders.push_back(m_SubShaders[std::size_t(i)]);
        m_SubShaders.erase(m_SubShaders.begin() + i);
    }
    for (SubShader* subShader : m_RemovedSubShaders)
        DeleteShaderRecord(subShader);
    // The destructor also deletes this list's entries, so it must be emptied once they are freed.
    m_RemovedSubShaders.clear();
}

// Picks one active subshader for general questions and one per render path. List order is the
// priority: the first subshader with passes and an LOD within the limit wins. With LODs 600 and
// 300 and a limit of 400, the second becomes active.
void RuntimeShader::ChooseSubShader()
{
    m_HasLitPass = false;
    for (SubShader* subShader : m_SubShaders)
    {
        subShader->ComputeInfo();
        m_HasLitPass = m_HasLitPass || subShader->m_HasLitPass;
    }
    // The shader's own limit replaces the global one, even when it is higher.
    const int maximumLOD = m_MaximumLOD != -1 ? m_MaximumLOD : GetGlobalMaximumLOD();
    m_ActiveSubShader = -1;
    for (int path = 0; path < kRenderPathCount; ++path)
    {
        m_PathSubShader[path] = -1;
        for (int i = 0; i < int(m_SubShaders.size()); ++i)
        {
            const SubShader& subShader = *m_SubShaders[std::size_t(i)];
            if (subShader.GetPassCount() == 0 || subShader.m_LOD > maximumLOD)
                continue;
            // Set before the path test, so the active subshader is the first eligible one even if
            // it serves no render path.
            if (m_ActiveSubShader == -1)
                m_ActiveSubShader = i;
            if ((subShader.m_RenderPathMask & (1u << path)) != 0)
            {
                m_PathSubShader[path] = i;
                break;
            }
        }
    }
    // A later render path is served only when no earlier path is served by
    // an earlier subshader.
    for (int path = 2; path < kRenderPathCount; ++path)
    {
        if (m_PathSubShader[path] == -1)
            continue;
        for (int earlier = 0; earlier < path; ++earlier)
        {
            // If path 2 is served by subshader 0 and path 4 only by subshader 1, path 4 is
            // cleared, so a less preferred subshader does not win just by offering a later path.
            // Paths 0 and 1 are never cleared.
            if (m_PathSubShader[earlier] != -1 && m_PathSubShader[earlier] < m_PathSubShader[path])
            {
                m_PathSubShader[path] = -1;
                break;
            }
        }
    }
    // When nothing is within the LOD limit the first subshader is used anyway. With an empty list
    // index 0 refers to nothing, hence the early return below.
    if (m_ActiveSubShader == -1)
        m_ActiveSubShader = 0;

    // 2000 is the Geometry queue; it stands when the active subshader has no queue tag or one that
    // cannot be parsed.
    m_Queue = 2000;
    m_IgnoreProjector = false;
    m_DisableBatching = 0;
    if (m_SubShaders.empty())
        return;
    const SubShader& active = *m_SubShaders[std::size_t(m_ActiveSubShader)];
    const ShaderTagID queue = active.GetTag(kTagQueue);
    if (queue != -1)
    {
        const std::string value = GetShaderTagName(queue);
        int parsed = 0;
        if (ParseShaderQueue(value.c_str(), parsed))
            m_Queue = parsed;
        else
            LogShaderError("Undefined Queue: '" + value + "'");
    }
    m_IgnoreProjector = active.GetTag(kTagIgnoreProjector) == kTagTrue;
    static const ShaderTagID s_DisableBatching = GetShaderTagID("DisableBatching");
    static const ShaderTagID s_LodFading = GetShaderTagID("LodFading");
    // The result is 0 for no restriction, 1 for "True" and 2 for "LodFading"; any other value
    // counts as 0.
    const ShaderTagID batching = active.GetTag(s_DisableBatching);
    if (batching == kTagTrue)
        m_DisableBatching = 1;
    else if (batching == s_LodFading)
        m_DisableBatching = 2;
}

// Without activeOnly, the first subshader in list order that has the tag answers, which may be one
// that is not active.
ShaderTagID RuntimeShader::GetTag(ShaderTagID tag, bool activeOnly) const
{
    if (activeOnly)
        return m_SubShaders.empty() ? -1 : GetActiveSubShader().GetTag(tag);
    for (const SubShader* subShader : m_SubShaders)
    {
        const ShaderTagID value = subShader->GetTag(tag);
        if (value != -1)
            return value;
    }
    return -1;
}

int RuntimeShader::GetQueue(int subShaderIndex) const
{
    const int own = m_SubShaders[std::size_t(subShaderIndex)]->m_Queue;
    return own != -1 ? own : m_Queue;
}

// Covers every subshader, not just the active one. Passes shared with a fallback shader keep their
// states in the shared pass.
void RuntimeShader::CreateDeviceStatesForKey(std::int32_t key, const ShaderPropertySheet* local,
                                             const ShaderPropertySheet* global)
{
    for (SubShader* subShader : m_SubShaders)
        for (int i = 0; i < subShader->GetPassCount(); ++i)
            subShader->GetPass(i)->GetState().CreateDeviceStates(key, local, global);
}
} // namespace Quillmark

// Matches a queue name as a prefix, then reads an offset: "Transparent+100" gives 3000 + 100 =
// 3100 and "Geometry-10" gives 1990. Text after the digits is ignored. On failure, including null
// or empty text, value is left untouched.
bool ParseShaderQueue(const char* text, int& value)
{
    struct QueueName
    {
        const char* name;
        int value;
    };
    static constexpr QueueName kQueues[] = {
        {"BACKGROUND", 1000}, {"GEOMETRY", 2000}, {"ALPHATEST", 2450}, {"TRANSPARENT", 3000}, {"OVERLAY", 4000},
    };
    const std::string upper = ToUpper(text != nullptr ? text : "");
    for (const QueueName& queue : kQueues)
    {
        const std::size_t length = std::strlen(queue.name);
        if (upper.compare(0, length, queue.name) != 0)
            continue;
        if (upper.size() == length)
        {
            value = queue.value;
            return true;
        }
        const char* rest = upper.c_str() + length;
        char* end = nullptr;
        errno = 0;
        const long offset = std::strtol(rest, &end, 10);
        // No digits after the name, as in "GeometryLast", means no match; the search goes on and
        // ends in false.
        if (end != rest)
        {
            value = int(std::clamp<long>(long(queue.value) + offset, INT_MIN, INT_MAX));
            return true;
        }
    }
    return false;
}

void InitShaderRuntime(void*)
{
    InitShaderTags();
    ShaderKeywordMap::Initialize();
}

// Undoes InitShaderRuntime in reverse order, then frees the current shader name.
void CleanupShaderRuntime(void*)
{
    ShaderKeywordMap::Cleanup();
    CleanupShaderTags();
    ResetShaderRuntimeState();
}

void InitGlobalMaximumLOD()
{
    if (s_GlobalMaximumLODSet)
        return;
    s_GlobalMaximumLODSet = true;
    s_GlobalMaximumLOD = INT_MAX;
}

// Clearing the flag leaves the old limit readable until the next InitGlobalMaximumLOD, which puts
// back INT_MAX.
void ResetShaderRuntimeState()
{
    s_GlobalMaximumLODSet = false;
    Quillmark::DeleteShaderRecord(s_CurrentShaderName);
    s_CurrentShaderName = nullptr;
}

int GetGlobalMaximumLOD()
{
    return s_GlobalMaximumLOD;
}

// Existing choices do not change by themselves: a shader picks up the new limit at its next
// ChooseSubShader, and only if its own m_MaximumLOD is -1.
void SetGlobalMaximumLOD(int lod)
{
    s_GlobalMaximumLOD = lod;
}

// Never null. The pointer belongs to the stored string, so it may dangle after the next
// SetCurrentShaderName or ResetShaderRuntimeState.
const char* GetCurrentShaderName()
{
    return s_CurrentShaderName != nullptr ? s_CurrentShaderName->c_str() : "";
}

void SetCurrentShaderName(const char* name)
{
    if (s_CurrentShaderName == nullptr)
        s_CurrentShaderName = Quillmark::NewShaderRecord<ShaderName>();
    *s_CurrentShaderName = name != nullptr ? name : "";
}
