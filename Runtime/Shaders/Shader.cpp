/*
 * Keeps a shader asset's runtime form in step with its script text and its packed sub-program
 * data. New text or a finished read sets a rebuild flag; EnsureParsed then parses and builds, and
 * afterwards looks up the shadow caster pass. A shader whose build fails borrows the default
 * runtime, which comes from the built-in error shader and is told apart by comparing pointers, so
 * code that releases a runtime has to check for it first. Requests to prune or drop runtimes are
 * queued as instance ids and carried out together by ProcessPendingShaderResets.
 */
#include "Runtime/Shaders/Shader.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/Files/AssetBundleCompatibility.h"
#include "Runtime/Files/Compression.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Player/BuiltinResourceManager.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Shaders/Parser/ParserShader.h"
#include "Runtime/Shaders/QuillmarkRuntime.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderAssetHooks.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderFromSource.h"

#include <cstring>
#include <type_traits>

namespace
{
// Shared by every shader without a runtime of its own, and null until GetErrorShaderAsset has
// built the error shader.
Quillmark::RuntimeShader* s_DefaultRuntime = nullptr;
// This pointer and the next are caches that own nothing; CleanupBeforeDestroy clears them when
// their shader goes away.
Shader* s_ErrorShader = nullptr;
Shader* s_ClearShader = nullptr;
BuiltinShaderFinder s_BuiltinFinder = nullptr;

// The queues hold ids, not pointers, so a shader destroyed while queued fails to resolve and is
// skipped.
dynamic_array<std::int32_t>& ResetList()
{
    static dynamic_array<std::int32_t> s_List(kMemShader);
    return s_List;
}

dynamic_array<std::int32_t>& RecomputeList()
{
    static dynamic_array<std::int32_t> s_List(kMemShader);
    return s_List;
}

constexpr ShaderTagID kTagLightMode = 0;
constexpr ShaderTagID kTagShadowCaster = 1;

// LZ4 makes at most 255 bytes of one input byte.
constexpr std::uint64_t kLz4MaximumRatio = 255;

Shader* FindBuiltinShader(const char* name)
{
    // An installed finder replaces the resource manager completely: a null from it is the final
    // answer.
    if (s_BuiltinFinder != nullptr)
        return s_BuiltinFinder(name);
    BuiltinResourceManager* manager = GetBuiltinResourceManagerPointer();
    if (manager == nullptr)
        return nullptr;
    return dynamic_cast<Shader*>(manager->GetResource(Shader::kClassID, name));
}

std::uint32_t ReadWord(const std::uint8_t* p)
{
    // Assembling the word from bytes, lowest first, works at any alignment and on any host byte
    // order. Bytes 12, 1, 0, 0 give 12 + 256 = 268.
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

Shader* ResolveShader(std::int32_t id)
{
    return PPtr<Shader>(id).Dereference();
}

int RendererCode()
{
    GfxDevice* device = GetGfxDevice();
    return device != nullptr ? device->GetRenderer() : kGfxRendererNone;
}

void InitShaderModule(void*)
{
    RegisterAssetBundleClassCompatibility(Shader::kClassID, 1, 1);
    InstallShaderAssetHooks();
}

void CleanupShaderModule(void*)
{
    // The lists are function statics that last until program exit, so their storage is given back
    // here.
    ResetList().clear();
    ResetList().shrink_to_fit();
    RecomputeList().clear();
    RecomputeList().shrink_to_fit();
}

// The variable exists for its initializer, which registers the two functions during static
// initialization.
[[maybe_unused]] const int s_ShaderModuleRegistered =
    RegisterInitCleanupStatic(0, &InitShaderModule, &CleanupShaderModule, 0, nullptr);
} // namespace

Shader::Shader(MemoryLabel label, ObjectCreationMode mode)
    : TextAsset(label), m_SubProgramBlob(kMemShader), m_CompressedBlob(kMemShader), m_Dependencies(kMemShader)
{
    // A new shader borrows the default runtime until its first build. The pass search is left out
    // for an object made on the loading thread; EnsureParsed does it after the build.
    if (s_DefaultRuntime == nullptr)
        InitGlobalMaximumLOD();
    m_Runtime = s_DefaultRuntime;
    if (mode != ObjectCreationMode::LoadingThread)
        UpdateShadowCasterPass();
}

// Releases no runtime: CleanupBeforeDestroy has to have run by now.
Shader::~Shader() = default;

void Shader::DestroyRuntime()
{
    // A borrowed default is let go without being deleted, because other shaders may still use it.
    // The cached shadow caster pass points into the runtime, so callers forget it as well.
    if (m_Runtime != s_DefaultRuntime)
        Quillmark::DeleteShaderRecord(m_Runtime);
    m_Runtime = nullptr;
}

void Shader::CleanupBeforeDestroy()
{
    // The main thread reads these: they are let go here, not in the
    // destructor, which may run on the batch deleter's thread.
    if (s_ErrorShader == this)
        s_ErrorShader = nullptr;
    if (s_ClearShader == this)
        s_ClearShader = nullptr;
    DestroyRuntime();
    ForgetShadowCasterPass();
    TextAsset::CleanupBeforeDestroy();
}

void Shader::FinishLoad(AwakeFromLoadMode mode)
{
    TextAsset::FinishLoad(mode);
    EnsureParsed();
}

void Shader::OnLoadedInBackground()
{
    // A shader that borrowed the default gives it up and is marked for a real build. One with its
    // own runtime keeps it, and a null runtime already makes EnsureParsed build.
    if (m_Runtime == nullptr || m_Runtime != s_DefaultRuntime)
        return;
    m_Runtime = nullptr;
    ForgetShadowCasterPass();
    m_NeedsRebuild = true;
}

bool Shader::StoreScriptText(const char* text, std::size_t length)
{
    TextAsset::StoreScriptText(text, length);
    // Storing only marks the shader; the old runtime stays in use until the next EnsureParsed.
    m_NeedsRebuild = true;
    return true;
}

bool Shader::SetScriptText(const char* text, std::size_t length)
{
    // Null text becomes an empty script whatever the length says. The copy is made before anything
    // is stored, so the text may point into the script being replaced.
    return SetScriptAndRebuild(std::string(text != nullptr ? text : "", text != nullptr ? length : 0));
}

bool Shader::SetScriptAndRebuild(const std::string& text)
{
    StoreScriptText(text);
    m_NeedsRebuild = true;
    ForgetShadowCasterPass();
    EnsureParsed();
    return IsSupported();
}

void Shader::EnsureParsed()
{
    // A null runtime forces a build even with the flag clear. If a build fails while no default
    // exists, the runtime stays null and the next call tries again.
    if (!m_NeedsRebuild && m_Runtime != nullptr)
        return;
    ParseAndBuild();
    UpdateShadowCasterPass();
}

void Shader::ParseAndBuild()
{
    const LabelledString& script = GetScript();
    // Cleared before the build, not after: if looking up a fallback leads back to this shader, it
    // then counts as built and the recursion stops.
    m_NeedsRebuild = false;
    DestroyRuntime();
    ShaderErrors errors;
    std::unique_ptr<ParserShader> parsed;
    m_Runtime = CreateShaderFromSource(script.c_str(), script.size(), &m_Dependencies, m_ShaderIsBaked, parsed,
                                       errors, RendererCode(), this);
    parsed.reset();
    // The build can fetch entries from the unpacked data through the asset hooks, so it is dropped
    // only now. GetSubProgramBlobEntry fails from here until DecompressBlob fills it again; the
    // packed copy stays for Transfer to write.
    m_SubProgramBlob.clear();
    m_SubProgramBlob.shrink_to_fit();
    ForgetShadowCasterPass();
    m_ParsedName = GetParsedShaderName();
    if (m_Runtime == nullptr)
    {
        ConsolePrint("WARNING: Shader ");
        ConsolePrint("Unsupported: '%s' - Setting to default shader.\n", m_ParsedName.c_str());
        m_Runtime = s_DefaultRuntime;
    }
}

void Shader::ForgetShadowCasterPass()
{
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
}

// Takes the first matching pass in sub-shader order. The index counts within that pass's own
// sub-shader: a match at pass 2 of sub-shader 1 stores 2, and which sub-shader it was is not kept.
void Shader::UpdateShadowCasterPass()
{
    ForgetShadowCasterPass();
    if (m_Runtime == nullptr)
        return;
    m_Runtime->ChooseSubShader();
    for (int s = 0; s < m_Runtime->GetSubShaderCount() && m_ShadowCasterPass == nullptr; ++s)
    {
        const Quillmark::SubShader& subShader = m_Runtime->GetSubShader(s);
        for (int p = 0; p < subShader.GetPassCount(); ++p)
        {
            // Tag values are case-insensitive ids.
            if (subShader.GetPass(p)->GetTag(kTagLightMode) == kTagShadowCaster)
            {
                m_ShadowCasterPass = subShader.GetPass(p);
                m_ShadowCasterPassIndex = p;
                break;
            }
        }
    }
}

bool Shader::IsSupported() const
{
    // Compares pointers only, so the error shader itself reports false once its runtime has become
    // the default.
    return m_Runtime != s_DefaultRuntime;
}

int Shader::GetActiveSubShaderIndex() const
{
    return m_Runtime != nullptr ? m_Runtime->GetActiveSubShaderIndex() : 0;
}

int Shader::GetSubShaderWithTagValue(ShaderTagID tag, ShaderTagID value) const
{
    if (m_Runtime == nullptr)
        return -1;
    for (int i = 0; i < m_Runtime->GetSubShaderCount(); ++i)
        if (m_Runtime->GetSubShader(i).GetTag(tag) == value)
            return i;
    return -1;
}

// A sub-shader's own shadow caster pass takes precedence over the shader-wide one, which may
// belong to another sub-shader or be null. Callers should test the returned pointer: the early
// exits leave passIndex unchanged.
Quillmark::Pass* Shader::GetShadowCasterPassToUse(int subShaderIndex, int& passIndex) const
{
    if (m_Runtime == nullptr || subShaderIndex < 0 || subShaderIndex >= m_Runtime->GetSubShaderCount())
        return nullptr;
    const Quillmark::SubShader& subShader = m_Runtime->GetSubShader(subShaderIndex);
    if (!subShader.m_CastsShadows)
        return nullptr;
    if (subShader.m_ShadowCasterPass >= 0)
    {
        passIndex = subShader.m_ShadowCasterPass;
        return subShader.GetPass(passIndex);
    }
    passIndex = m_ShadowCasterPassIndex;
    return m_ShadowCasterPass;
}

bool Shader::IsBatchingDisabled(float lodFade) const
{
    const int setting = m_Runtime != nullptr ? m_Runtime->GetDisableBatching() : 0;
    // Setting 1 rules batching out at any fade, setting 2 only while a fade is under way: with 2,
    // a fade of 0.5 disables it and 0.0 does not.
    return setting == 1 || (setting == 2 && lodFade != 0.0f);
}

// The blob starts with an entry count, followed by pairs of offset and length, with offsets
// counted from the blob's start. For index 2 the pair lies at bytes 20 and 24, so at least 12 + 16
// = 28 bytes are needed. The results point into the blob and last until it is cleared; on failure
// they are left unset.
bool Shader::GetSubProgramBlobEntry(int index, const std::uint8_t*& begin, const std::uint8_t*& end) const
{
    const std::size_t size = m_SubProgramBlob.size();
    if (size < 4 || index < 0)
        return false;
    const std::uint8_t* blob = m_SubProgramBlob.data();
    const std::uint64_t count = ReadWord(blob);
    if (std::uint64_t(index) >= count || 12 + 8 * std::uint64_t(index) > size)
        return false;
    // Testing the offset against the size first keeps the subtraction in the second test from
    // wrapping around.
    const std::uint64_t offset = ReadWord(blob + 4 + 8 * index);
    const std::uint64_t length = ReadWord(blob + 8 + 8 * index);
    // An entry reaching past the blob counts as missing.
    if (offset > size || length > size - offset)
        return false;
    begin = blob + offset;
    end = begin + length;
    return true;
}

int Shader::GetGlobalMaximumLOD()
{
    // The leading colons reach the free function; without them the method would call itself.
    return ::GetGlobalMaximumLOD();
}

void Shader::SetCompressedSubProgramBlob(const std::uint8_t* data, std::size_t size, std::uint32_t decompressedSize)
{
    m_CompressedBlob.assign(data, data + size);
    m_DecompressedSize = decompressedSize;
    DecompressBlob();
}

void Shader::DecompressBlob()
{
    m_SubProgramBlob.clear();
    m_SubProgramBlob.shrink_to_fit();
    // No packed bytes or a recorded size of zero means there is no data, which is not reported as
    // an error.
    if (m_CompressedBlob.empty() || m_DecompressedSize == 0)
        return;
    const std::uint64_t sourceSize = m_CompressedBlob.size();
    // Checked before allocating, so an impossible recorded size costs no memory: 100 packed bytes
    // can yield at most 25500.
    bool ok = m_DecompressedSize <= sourceSize * kLz4MaximumRatio;
    if (ok)
    {
        m_SubProgramBlob.resize_uninitialized(m_DecompressedSize);
        Lz4Decompressor decompressor;
        std::uint64_t consumed = sourceSize;
        std::uint64_t produced = m_DecompressedSize;
        // Output shorter than the recorded size counts as a failure too, since the entry table
        // could then point at bytes that were never written.
        ok = decompressor.Decompress(m_CompressedBlob.data(), &consumed, m_SubProgramBlob.data(), &produced) &&
             produced == m_DecompressedSize;
    }
    if (!ok)
    {
        m_SubProgramBlob.clear();
        m_SubProgramBlob.shrink_to_fit();
        const std::string message = "Shader '" + m_ParsedName + "': the sub-program data could not be decompressed.";
        ReportLogEntry(message.c_str(), 0, "", 0, kLogModeWarning, GetInstanceID());
    }
}

template <class TransferFunction>
void Shader::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    Super::Transfer(transfer);
    // The remapping pass is concerned with references, so the sizes, bytes and alignment are
    // skipped for it.
    constexpr bool kRemaps = std::is_same_v<TransferFunction, ReferenceRemapTransfer>;
    constexpr bool kReads = TransferFunction::kIsReading;
    if constexpr (!kRemaps)
    {
        transfer.Transfer(m_DecompressedSize, "decompressedSize");
        transfer.Transfer(m_CompressedBlob, "m_SubProgramBlob");
        transfer.Align();
    }
    // Dependencies are kept as bare ids but transferred as references, so that remapping can reach
    // them. They are copied out here and copied back when the transfer reads or writes back.
    dynamic_array<PPtr<Shader>> dependencies(kMemTempAlloc);
    dependencies.reserve(m_Dependencies.size());
    for (std::int32_t id : m_Dependencies)
        dependencies.push_back(PPtr<Shader>(id));
    transfer.Transfer(dependencies, "m_Dependencies");
    bool writeBack = kReads;
    if constexpr (kRemaps)
        writeBack = transfer.IsWritingBack();
    if (writeBack)
    {
        m_Dependencies.clear();
        for (const PPtr<Shader>& dependency : dependencies)
            m_Dependencies.push_back(dependency.GetInstanceID());
    }
    if constexpr (!kRemaps)
    {
        transfer.Transfer(m_ShaderIsBaked, "m_ShaderIsBaked");
        transfer.Align();
    }
    if constexpr (kReads && !kRemaps)
    {
        // Reading just unpacks the data and marks the shader; the build itself waits for
        // EnsureParsed, which FinishLoad calls.
        DecompressBlob();
        m_NeedsRebuild = true;
    }
}

ORVAN_IMPLEMENT_SERIALIZE(Shader)
template void Shader::Transfer(StreamWriteTransfer&);
template void Shader::Transfer(StreamReadTransfer&);
template void Shader::Transfer(ReferenceRemapTransfer&);
template void Shader::Transfer(TypeTreeBuildTransfer&);
template void Shader::Transfer(StreamReadSwapTransfer&);
template void Shader::Transfer(TypeTreeReadTransfer&);

void Shader::QueueResetToDefault(Shader* shader)
{
    // Queuing a shader twice does no harm: the second visit finds the default runtime in place and
    // moves on.
    ResetList().push_back(shader != nullptr ? shader->GetInstanceID() : 0);
}

void Shader::QueueRecompute(Shader* shader)
{
    RecomputeList().push_back(shader != nullptr ? shader->GetInstanceID() : 0);
}

void Shader::ProcessPendingShaderResets()
{
    dynamic_array<std::int32_t>& recompute = RecomputeList();
    dynamic_array<std::int32_t>& reset = ResetList();
    // This list goes first because a shader left without sub-shaders joins the reset list, which
    // is emptied in the same call.
    for (std::int32_t id : recompute)
    {
        Shader* shader = ResolveShader(id);
        if (shader == nullptr || shader->m_Runtime == nullptr || shader->m_Runtime == s_DefaultRuntime)
            continue;
        shader->m_Runtime->RemoveUnsupportedSubShaders();
        // The cached pass may have belonged to a sub-shader just removed, so it is searched for
        // again. A shader that had none is not searched.
        if (shader->m_ShadowCasterPass != nullptr)
            shader->UpdateShadowCasterPass();
        if (shader->m_Runtime->GetSubShaderCount() == 0)
            reset.push_back(id);
    }
    recompute.clear();
    for (std::int32_t id : reset)
    {
        Shader* shader = ResolveShader(id);
        if (shader == nullptr || shader->m_Runtime == s_DefaultRuntime)
            continue;
        shader->DestroyRuntime();
        shader->m_Runtime = s_DefaultRuntime;
        shader->ForgetShadowCasterPass();
    }
    reset.clear();
}

Quillmark::RuntimeShader* Shader::GetDefaultRuntimeShader()
{
    return s_DefaultRuntime;
}

void Shader::UnloadDefaultShader()
{
    Quillmark::RuntimeShader* runtime = s_DefaultRuntime;
    s_DefaultRuntime = nullptr;
    // The error shader owns up to the same record. Were its pointer kept, its own cleanup would no
    // longer recognise the record as the default and would delete it a second time.
    if (s_ErrorShader != nullptr && s_ErrorShader->m_Runtime == runtime)
    {
        s_ErrorShader->m_Runtime = nullptr;
        s_ErrorShader->ForgetShadowCasterPass();
    }
    Quillmark::DeleteShaderRecord(runtime);
}

void Shader::CleanupShaderSystem()
{
    UnloadDefaultShader();
    CleanupShaderRuntime(nullptr);
}

Shader* GetErrorShaderAsset()
{
    if (s_ErrorShader != nullptr)
        return s_ErrorShader;
    Shader* shader = FindBuiltinShader("Internal-ErrorShader.shader");
    if (shader == nullptr)
        return nullptr;
    // Stored before the build, so a request for the error shader made during that build gets this
    // pointer back and does not start over.
    s_ErrorShader = shader;
    shader->EnsureParsed();
    // From here on DestroyRuntime treats this runtime as shared and leaves it alone;
    // UnloadDefaultShader is what deletes it.
    if (s_DefaultRuntime == nullptr && shader->GetRuntimeShader() != nullptr)
        s_DefaultRuntime = shader->GetRuntimeShader();
    return shader;
}

Shader* GetClearShader()
{
    // A failed lookup leaves the pointer null, so the next call searches again. The shader is not
    // built here, unlike the error shader.
    if (s_ClearShader == nullptr)
        s_ClearShader = FindBuiltinShader("Internal-Clear.shader");
    return s_ClearShader;
}

void SetBuiltinShaderFinder(BuiltinShaderFinder finder)
{
    s_BuiltinFinder = finder;
}

void InstallShaderAssetHooks()
{
    // The shader runtime reaches shader assets through these functions. The lambdas use the shader
    // without a null test, so they need a live one, while the two queue functions accept null and
    // store id 0.
    ShaderAssetHooks hooks;
    hooks.findShaderRecordingDependency = &FindShaderRecordingDependencyOfMapper;
    hooks.getRuntimeShader = [](Shader* shader) { return shader->GetRuntimeShader(); };
    hooks.getErrorShader = &GetErrorShaderAsset;
    hooks.queueRecompute = &Shader::QueueRecompute;
    hooks.queueResetToDefault = &Shader::QueueResetToDefault;
    hooks.getSubProgramBlobEntry = [](Shader* shader, int index, const std::uint8_t*& begin,
                                      const std::uint8_t*& end) {
        return shader->GetSubProgramBlobEntry(index, begin, end);
    };
    hooks.getShaderName = [](Shader* shader) { return shader->GetName(); };
    hooks.getInstanceID = [](Shader* shader) { return shader->GetInstanceID(); };
    SetShaderAssetHooks(hooks);
}

void RegisterShaderClass()
{
    RegisterEngineClassCallbacks(Shader::kClassID, &ObjectClass<Shader>::RegisterRTTI, nullptr, nullptr, nullptr);
}
