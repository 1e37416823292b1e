/*
 * Forwards the shader runtime's questions to a static table of function pointers, so that the
 * runtime need not know the Shader class. Each forwarder tests its own pointer, so a partly filled
 * table works: a missing entry gives null, false, 0 or a placeholder name. The table is read
 * without a lock and must be set before other threads ask.
 */
#include "Runtime/Shaders/ShaderAssetHooks.h"

namespace
{
ShaderAssetHooks s_Hooks;
} // namespace

void SetShaderAssetHooks(const ShaderAssetHooks& hooks)
{
    // The whole table is copied, so the caller's record may be a temporary; a second call replaces
    // every entry.
    s_Hooks = hooks;
}

Shader* FindShaderRecordingDependency(const char* name, dynamic_array<std::int32_t>* searchList, bool searchListOnly)
{
    return s_Hooks.findShaderRecordingDependency != nullptr
               ? s_Hooks.findShaderRecordingDependency(name, searchList, searchListOnly)
               : nullptr;
}

Quillmark::RuntimeShader* GetShaderRuntime(Shader* shader)
{
    return shader != nullptr && s_Hooks.getRuntimeShader != nullptr ? s_Hooks.getRuntimeShader(shader) : nullptr;
}

Shader* GetErrorShader()
{
    return s_Hooks.getErrorShader != nullptr ? s_Hooks.getErrorShader() : nullptr;
}

void QueueShaderRecompute(Shader* shader)
{
    if (s_Hooks.queueRecompute != nullptr)
        s_Hooks.queueRecompute(shader);
}

void QueueShaderResetToDefault(Shader* shader)
{
    if (s_Hooks.queueResetToDefault != nullptr)
        s_Hooks.queueResetToDefault(shader);
}

bool GetSubProgramBlobEntry(Shader* shader, int index, const std::uint8_t*& begin, const std::uint8_t*& end)
{
    // begin and end stay untouched when the hook is not reached, so test the result before reading
    // them.
    return shader != nullptr && s_Hooks.getSubProgramBlobEntry != nullptr &&
           s_Hooks.getSubProgramBlobEntry(shader, index, begin, end);
}

const char* GetShaderAssetName(Shader* shader)
{
    if (shader == nullptr || s_Hooks.getShaderName == nullptr)
        return "<unknown shader>";
    return s_Hooks.getShaderName(shader);
}

int GetShaderInstanceID(Shader* shader)
{
    return shader != nullptr && s_Hooks.getInstanceID != nullptr ? s_Hooks.getInstanceID(shader) : 0;
}
