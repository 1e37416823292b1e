#pragma once
// Turning Quillmark source into a runtime shader: parse, then convert the
// parsed records into subshaders, passes with their device render state and
// programs, the default property sheet, the fallback and the dependencies.
// Fixed-function commands are parsed but have no runtime form; of them only
// LIGHTING ON matters (it makes an untagged pass a "Vertex" pass).
//
// Thread contract: the main (loading) thread, one shader at a time.

#include "Runtime/Core/Containers/dynamic_array.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class Shader;
class ShaderErrors;
struct ParserShader;
struct ParserSubShader;
namespace Quillmark
{
class ParserPass;
class ParserGrabPass;
class Pass;
class PassState;
class RuntimeShader;
class SubShader;
} // namespace Quillmark

// What a build looks shaders up in and records them into: the asset's
// dependency list, searched alone when the shader is baked.
struct ShaderBuildContext
{
    dynamic_array<std::int32_t>* dependencies = nullptr;
    bool baked = false;
    Shader* shader = nullptr;
};

// An owned runtime shader (DeleteShaderRecord), or null. parsed receives the
// parsed records (null when the grammar failed); errors the reports.
Quillmark::RuntimeShader* CreateShaderFromSource(const char* text, std::size_t length,
                                                 dynamic_array<std::int32_t>* dependencies, bool baked,
                                                 std::unique_ptr<ParserShader>& parsed, ShaderErrors& errors,
                                                 int rendererCode, Shader* shader);

Quillmark::RuntimeShader* BuildRuntimeShader(const ParserShader& parsed, const ShaderBuildContext& context,
                                             ShaderErrors& errors);
// Null when a UsePass of it found nothing: the subshader is dropped.
Quillmark::SubShader* BuildRuntimeSubShader(const ParserSubShader& parsed, const ShaderBuildContext& context,
                                            ShaderErrors& errors);
// Null for a Deferred pass on a device without deferred shading.
Quillmark::Pass* BuildRuntimePass(const Quillmark::ParserPass& parsed, const ShaderBuildContext& context);
Quillmark::Pass* BuildRuntimeGrabPass(const Quillmark::ParserGrabPass& parsed);
void ConvertPassState(const Quillmark::ParserPass& parsed, Quillmark::Pass& pass);
