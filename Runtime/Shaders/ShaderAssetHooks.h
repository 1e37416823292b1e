#pragma once
// What the shader runtime asks of the shader asset: looking a shader up by
// name (recording it as a dependency), its runtime shader, the error shader,
// and the queues of the asset's next frame step. The shader asset installs
// these at start-up; until then lookups find nothing, the error shader is
// none and queueing does nothing.
//
// Thread contract: installed on the main thread before any shader loads.

#include "Runtime/Core/Containers/dynamic_array.h"

#include <cstdint>

class Shader;
namespace Quillmark
{
class RuntimeShader;
}

struct ShaderAssetHooks
{
    Shader* (*findShaderRecordingDependency)(const char* name, dynamic_array<std::int32_t>* searchList,
                                             bool searchListOnly) = nullptr;
    Quillmark::RuntimeShader* (*getRuntimeShader)(Shader* shader) = nullptr;
    Shader* (*getErrorShader)() = nullptr;
    void (*queueRecompute)(Shader* shader) = nullptr;
    void (*queueResetToDefault)(Shader* shader) = nullptr;
    // The byte range of entry index of the shader's decompressed sub-program
    // blob; false when there is no blob or no such entry.
    bool (*getSubProgramBlobEntry)(Shader* shader, int index, const std::uint8_t*& begin,
                                   const std::uint8_t*& end) = nullptr;
    const char* (*getShaderName)(Shader* shader) = nullptr;
    int (*getInstanceID)(Shader* shader) = nullptr;
};

void SetShaderAssetHooks(const ShaderAssetHooks& hooks);

// The shader of name, or null.
Shader* FindShaderRecordingDependency(const char* name, dynamic_array<std::int32_t>* searchList, bool searchListOnly);
// Null for a null shader or one without a runtime shader.
Quillmark::RuntimeShader* GetShaderRuntime(Shader* shader);
Shader* GetErrorShader();
void QueueShaderRecompute(Shader* shader);
void QueueShaderResetToDefault(Shader* shader);
bool GetSubProgramBlobEntry(Shader* shader, int index, const std::uint8_t*& begin, const std::uint8_t*& end);
// "<unknown shader>" without a shader.
const char* GetShaderAssetName(Shader* shader);
int GetShaderInstanceID(Shader* shader);
