#pragma once
// Shader (class id 48): the serialized asset that carries a shader's
// Quillmark source (its TextAsset text), the LZ4-compressed blob of binary
// sub-program records, the shaders it depends on and the baked flag. On load
// it builds its runtime shader and keeps it; a shader that does not build
// takes the process-wide error shader's runtime and stays usable.
//
// Shaders whose programs prove unusable at draw time are queued and reset
// or recomputed once per frame (ProcessPendingShaderResets).
//
// Thread contract: main thread (building, the queues, the default runtime).

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Shaders/ShaderPropertyID.h"

#include <cstdint>
#include <string>

namespace Quillmark
{
class Pass;
class RuntimeShader;
} // namespace Quillmark

class Shader : public TextAsset
{
    ORVAN_OBJECT_CLASS(Shader, TextAsset, 48, "Shader", false)
    ORVAN_DECLARE_SERIALIZE(Shader)

public:
    void CleanupBeforeDestroy() override;
    void FinishLoad(AwakeFromLoadMode mode) override;
    const char* GetName() const override { return m_ParsedName.c_str(); }
    // A new source is built at the next EnsureParsed.
    bool StoreScriptText(const char* text, std::size_t length) override;
    using TextAsset::StoreScriptText;
    // The source changes: the shader rebuilds at once.
    bool SetScriptText(const char* text, std::size_t length) override;
    const std::string& GetDefinedName() const override { return m_ParsedName; }

    // A background load borrowed the default runtime: build again on the
    // next EnsureParsed.
    void OnLoadedInBackground();
    // True when the result is not the error shader's runtime.
    bool SetScriptAndRebuild(const std::string& text);
    void EnsureParsed();
    void ParseAndBuild();
    void UpdateShadowCasterPass();

    const std::string& GetParsedName() const { return m_ParsedName; }
    bool IsSupported() const;
    int GetActiveSubShaderIndex() const;
    // -1 when no subshader's tag has the value.
    int GetSubShaderWithTagValue(ShaderTagID tag, ShaderTagID value) const;
    // Null when the subshader casts no shadows.
    Quillmark::Pass* GetShadowCasterPassToUse(int subShaderIndex, int& passIndex) const;
    bool IsBatchingDisabled(float lodFade) const;
    bool GetSubProgramBlobEntry(int index, const std::uint8_t*& begin, const std::uint8_t*& end) const;
    static int GetGlobalMaximumLOD();

    Quillmark::RuntimeShader* GetRuntimeShader() const { return m_Runtime; }
    Quillmark::Pass* GetShadowCasterPass() const { return m_ShadowCasterPass; }
    dynamic_array<std::int32_t>& GetDependencies() { return m_Dependencies; }
    bool IsBaked() const { return m_ShaderIsBaked; }
    bool NeedsRebuild() const { return m_NeedsRebuild; }
    // The baker's result: the LZ4 block of the sub-program blob and the
    // blob's size. The blob itself is decompressed from it.
    void SetCompressedSubProgramBlob(const std::uint8_t* data, std::size_t size, std::uint32_t decompressedSize);
    void SetBaked(bool baked) { m_ShaderIsBaked = baked; }
    const dynamic_array<std::uint8_t>& GetCompressedSubProgramBlob() const { return m_CompressedBlob; }
    std::uint32_t GetDecompressedSize() const { return m_DecompressedSize; }
    std::size_t GetSubProgramBlobSize() const { return m_SubProgramBlob.size(); }
    const std::uint8_t* GetSubProgramBlobBegin() const { return m_SubProgramBlob.data(); }

    // Null is queued as id 0.
    static void QueueResetToDefault(Shader* shader);
    static void QueueRecompute(Shader* shader);
    static void ProcessPendingShaderResets();
    static void UnloadDefaultShader();
    static void CleanupShaderSystem();
    static Quillmark::RuntimeShader* GetDefaultRuntimeShader();

protected:
    // Made on the loading thread (mode LoadingThread), the shader leaves the
    // sub-shader choice to its load.
    explicit Shader(MemoryLabel label, ObjectCreationMode mode = ObjectCreationMode::Default);
    ~Shader() override;

private:
    void ForgetShadowCasterPass();
    void DecompressBlob();
    void DestroyRuntime();

    Quillmark::RuntimeShader* m_Runtime = nullptr;
    Quillmark::Pass* m_ShadowCasterPass = nullptr;
    int m_ShadowCasterPassIndex = 0;
    std::string m_ParsedName;
    dynamic_array<std::uint8_t> m_SubProgramBlob;
    dynamic_array<std::uint8_t> m_CompressedBlob;
    std::uint32_t m_DecompressedSize = 0;
    dynamic_array<std::int32_t> m_Dependencies;
    bool m_ShaderIsBaked = false;
    bool m_NeedsRebuild = false;
};

// The built-in error shader ("Internal-ErrorShader.shader"), loaded on first
// use; its runtime becomes the default runtime of every failed shader.
Shader* GetErrorShaderAsset();
// The built-in "Internal-Clear.shader", loaded on first use.
Shader* GetClearShader();
// Where built-in shaders are found: the built-in resource file unless a
// finder is given (tools and tests). Null restores the resource file.
using BuiltinShaderFinder = Shader* (*)(const char* name);
void SetBuiltinShaderFinder(BuiltinShaderFinder finder);
// Installs the shader asset's answers to the shader runtime's questions.
void InstallShaderAssetHooks();
// Enters Shader (48) into the class registration table.
void RegisterShaderClass();
