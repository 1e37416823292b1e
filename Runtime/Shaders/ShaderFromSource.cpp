/*
 * Parses Quillmark text and turns the records into a runtime shader from the outside in: shader,
 * subshaders, then passes with their state and programs. ShaderBuildContext travels down
 * unchanged, so UsePass, fallback and dependency lookups share one dependency list. Failure is
 * handled at the level it hits: a pass may be skipped or a subshader dropped, and after a good
 * parse the shader is refused only when no subshader is left.
 */
#include "Runtime/Shaders/ShaderFromSource.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/Parser/ParserShader.h"
#include "Runtime/Shaders/QuillmarkRuntime.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderAssetHooks.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/SubProgramLoading.h"

#include <string>
#include <vector>

namespace
{
// These numbers are positions in the seeded tag list of ShaderPropertyID.cpp (LIGHTMODE 0,
// SHADOWCASTER 1, Vertex 3) and must change together with it.
constexpr ShaderTagID kTagLightMode = 0;
constexpr ShaderTagID kTagShadowCaster = 1;
constexpr ShaderTagID kTagVertex = 3;

template <class Map>
void CopyTags(const Map& from, Quillmark::ShaderTagMap& to)
{
    for (const auto& [key, value] : from)
        to.insert({key, value});
}

ShaderTagID FindParsedTag(const ParserTagMap& tags, ShaderTagID tag)
{
    const auto it = tags.find(tag);
    // -1 can stand for a missing tag because real tag ids count up from 0.
    return it != tags.end() ? it->second : -1;
}

void FillDefaultProperties(const ParserShader& parsed, ShaderPropertySheet& sheet)
{
    for (const ParserProperty& property : parsed.properties)
    {
        const std::int32_t id = ShaderPropertyID::Lookup(property.name.c_str());
        // Vectors and floats carry the colour flag only when the property is marked gamma; kColor
        // properties get it below in any case.
        const std::uint32_t gamma = (property.flags & ParserProperty::kGamma) != 0 ? kShaderPropFlagColor : 0;
        const Vector4f value(property.defaultValue[0], property.defaultValue[1], property.defaultValue[2],
                             property.defaultValue[3]);
        switch (property.type)
        {
        case ParserProperty::kColor:
            sheet.SetVector(id, value, kShaderPropFlagColor);
            break;
        case ParserProperty::kVector:
            sheet.SetVector(id, value, gamma);
            break;
        case ParserProperty::kFloat:
        case ParserProperty::kRange:
            sheet.SetFloat(id, gamma, property.defaultValue[0]);
            break;
        case ParserProperty::kTexture:
        {
            ShaderTextureDeclaration declaration;
            declaration.requiredDimension = property.textureDimension;
            declaration.defaultTextureName = property.defaultTextureName.c_str();
            sheet.AddTexture(id, &declaration);
            break;
        }
        default:
            break;
        }
    }
}

// Appends the passes a UsePass names; false when it added none.
bool AddUsedPasses(const std::string& reference, Quillmark::SubShader& subShader, const ShaderBuildContext& context,
                   ShaderErrors& errors)
{
    // Shader names may hold slashes themselves, so the last one splits: "A/B/CAST" gives shader
    // "A/B" and pass "CAST". A reference without a slash, or whose only slash is its first
    // character, has no shader part and is reported.
    const std::size_t slash = reference.rfind('/');
    if (slash == std::string::npos || slash == 0)
    {
        errors.AddError(("UsePass: unable to separate shader/passname part in '" + reference + "'").c_str(), -1,
                        false, false);
        return false;
    }
    // The shader part may be of any length.
    const std::string shaderName = reference.substr(0, slash);
    const std::string passName = reference.substr(slash + 1);
    Shader* found = FindShaderRecordingDependency(shaderName.c_str(), context.dependencies, context.baked);
    Quillmark::RuntimeShader* runtime = GetShaderRuntime(found);
    if (runtime == nullptr || runtime->GetSubShaderCount() == 0)
        return false;
    // Only the first subshader of the used shader is searched. Every pass found under the name is
    // added as the same object, not a copy, so both subshaders refer to it.
    std::vector<Quillmark::Pass*> passes;
    runtime->GetSubShader(0).FindPassesByName(passName.c_str(), passes);
    for (Quillmark::Pass* pass : passes)
        subShader.AddPass(pass);
    return !passes.empty();
}
} // namespace

// Fills the pass state field by field and makes the device states last, once all fields are set.
void ConvertPassState(const Quillmark::ParserPass& parsed, Quillmark::Pass& pass)
{
    const ParserRenderState& from = parsed.state;
    Quillmark::PassState& to = pass.GetState();
    to.cullMode = from.cull;
    to.depthOffsetUnits = from.offsetUnits;
    to.depthOffsetFactor = from.offsetFactor;
    // A shadow caster's "Offset 1, 1" was the old default bias; the caster
    // pass biases by itself now.
    if (from.offsetUnits.IsLiteral(1.0f) && from.offsetFactor.IsLiteral(1.0f) && !parsed.tags.empty() &&
        FindParsedTag(parsed.tags, kTagLightMode) == kTagShadowCaster)
    {
        // Both offsets must be literally 1 and LightMode must be SHADOWCASTER; "Offset 1, 2" is
        // kept as written.
        to.depthOffsetUnits = 0.0f;
        to.depthOffsetFactor = 0.0f;
    }
    using PS = Quillmark::PassState;
    to.blend[PS::kSrcFactor] = from.srcBlend;
    to.blend[PS::kDstFactor] = from.dstBlend;
    to.blend[PS::kSrcFactorAlpha] = from.srcBlendAlpha;
    to.blend[PS::kDstFactorAlpha] = from.dstBlendAlpha;
    to.blend[PS::kColorMask] = from.colorMask;
    to.blend[PS::kAlphaToMask] = from.alphaToMask;
    to.blend[PS::kBlendOp] = from.blendOp;
    to.blend[PS::kBlendOpAlpha] = from.blendOpAlpha;
    to.depthFunc = from.depthTest;
    to.depthWrite = from.depthWrite;
    // User property ids are plain indices from 0 up, while built-in ids carry kind bits above the
    // low 30, so the range test below lets only user properties through; -1 fails it too.
    to.stencilRef = from.stencilRef;
    // A reference read from a user property makes the pass read that property.
    if (from.stencilRef.name >= 0 && from.stencilRef.name < 0x40000000)
        to.GetProgramPropertyIds().push_back(from.stencilRef.name);
    to.stencilReadMask = from.stencilReadMask;
    to.stencilWriteMask = from.stencilWriteMask;
    for (int group = 0; group < PS::kStencilGroupCount; ++group)
    {
        to.stencil[group].comparison = from.stencilComp[group];
        to.stencil[group].pass = from.stencilPass[group];
        to.stencil[group].fail = from.stencilFail[group];
        to.stencil[group].depthFail = from.stencilZFail[group];
    }
    to.CreateDeviceStates(0, nullptr, nullptr);
}

Quillmark::Pass* BuildRuntimePass(const Quillmark::ParserPass& parsed, const ShaderBuildContext& context)
{
    // Tested before anything is allocated, so there is nothing to free. "Deferred" is not among
    // the seeded tags, so its id depends on registration order and has to be looked up by name.
    if (!GetGraphicsCaps().hasDeferredShading &&
        FindParsedTag(parsed.tags, kTagLightMode) == GetShaderTagID("Deferred"))
        return nullptr;
    auto* pass = Quillmark::NewShaderRecord<Quillmark::Pass>(int(Quillmark::Pass::kNormal));
    ConvertPassState(parsed, *pass);
    CopyTags(parsed.tags, pass->m_Tags);
    if (parsed.state.lighting && pass->m_Tags.find(kTagLightMode) == pass->m_Tags.end())
        pass->m_Tags[kTagLightMode] = kTagVertex;
    pass->m_Name = parsed.name;
    Quillmark::PassState& state = pass->GetState();
    for (int stage = 0; stage < 6; ++stage)
    {
        if (parsed.programs[stage].empty())
            continue;
        // All stages are given one property id list, the same one that ConvertPassState may have
        // put the stencil reference in.
        Quillmark::Program* program = BuildProgram(parsed.programs[stage], stage, parsed.state.gpuProgramID,
                                                   &state.GetProgramPropertyIds(), context.shader);
        state.AddProgram(stage, program);
        program->Release(kMemShader);
    }
    // Has to wait until m_Tags is final, with the Vertex default in place.
    pass->ReadLightMode();
    return pass;
}

Quillmark::Pass* BuildRuntimeGrabPass(const Quillmark::ParserGrabPass& parsed)
{
    auto* pass = Quillmark::NewShaderRecord<Quillmark::Pass>(int(Quillmark::Pass::kGrab));
    pass->m_Name = parsed.name;
    CopyTags(parsed.tags, pass->m_Tags);
    if (!parsed.textureName.empty())
        pass->m_GrabTextureName = ShaderPropertyID::Lookup(parsed.textureName.c_str());
    return pass;
}

Quillmark::SubShader* BuildRuntimeSubShader(const ParserSubShader& parsed, const ShaderBuildContext& context,
                                            ShaderErrors& errors)
{
    auto* subShader = Quillmark::NewShaderRecord<Quillmark::SubShader>();
    for (const auto& base : parsed.passes)
    {
        switch (base->GetType())
        {
        case Quillmark::ParserBasePass::kPass:
            // A null pass is left out and the subshader goes on with the others, unlike a failed
            // UsePass, which ends it.
            if (Quillmark::Pass* pass =
                    BuildRuntimePass(static_cast<const Quillmark::ParserPass&>(*base), context))
                subShader->AddPass(pass);
            break;
        case Quillmark::ParserBasePass::kUsePass:
            if (!AddUsedPasses(static_cast<const Quillmark::ParserUsePass&>(*base).reference, *subShader, context,
                               errors))
            {
                Quillmark::DeleteShaderRecord(subShader);
                return nullptr;
            }
            break;
        case Quillmark::ParserBasePass::kGrabPass:
            subShader->AddPass(BuildRuntimeGrabPass(static_cast<const Quillmark::ParserGrabPass&>(*base)));
            break;
        default:
            break;
        }
    }
    CopyTags(parsed.tags, subShader->m_Tags);
    subShader->m_LOD = parsed.lod;
    return subShader;
}

Quillmark::RuntimeShader* BuildRuntimeShader(const ParserShader& parsed, const ShaderBuildContext& context,
                                             ShaderErrors& errors)
{
    // An unbaked build records its dependencies afresh, so the old ids go first. For a baked
    // shader the list is the input that lookups search, and clearing it would leave them nothing
    // to find.
    if (!context.baked && context.dependencies != nullptr)
        context.dependencies->clear();
    SetCurrentShaderName(parsed.name.c_str());
    auto* runtime = Quillmark::NewShaderRecord<Quillmark::RuntimeShader>();
    runtime->m_Name = parsed.name;
    // A self-reference is reported as a warning only, so the build continues without a fallback
    // name.
    if (!parsed.fallbackName.empty() && parsed.fallbackName == parsed.name)
        errors.AddError(("can't fallback to the same shader name '" + parsed.name + "'").c_str(), 0, true, false);
    else
        runtime->m_FallbackName = parsed.fallbackName;
    runtime->m_CustomEditorName = parsed.customEditor;
    runtime->m_Dependencies = parsed.dependencies;
    FillDefaultProperties(parsed, runtime->GetDefaultProperties());
    // Rejected subshaders leave no gap: three parsed ones with the second rejected give two, so
    // runtime indices need not match parsed ones.
    for (const auto& subShader : parsed.subShaders)
        if (Quillmark::SubShader* built = BuildRuntimeSubShader(*subShader, context, errors))
            runtime->AddSubShader(built);
    // Applied after the shader's own subshaders and before CreateShaderFromSource counts them, so
    // a shader that lost all its own can still be usable through its fallback.
    runtime->ApplyFallback(context.shader, context.dependencies, context.baked);
    runtime->ResolveDependencies(context.shader, context.dependencies, context.baked, errors);
    return runtime;
}

Quillmark::RuntimeShader* CreateShaderFromSource(const char* text, std::size_t length,
                                                 dynamic_array<std::int32_t>* dependencies, bool baked,
                                                 std::unique_ptr<ParserShader>& parsed, ShaderErrors& errors,
                                                 int rendererCode, Shader* shader)
{
    // Kept records stay, and a kept error still counts in the HasErrors test below, so it stops
    // the build even when this parse adds none.
    errors.RemoveNonKept();
    parsed = ParseShader(text, length, rendererCode, errors);
    // Warnings let the build go on. When errors stop it, any parsed records stay with the caller.
    if (parsed == nullptr || errors.HasErrors())
        return nullptr;
    const ShaderBuildContext context{dependencies, baked, shader};
    // An error added during the build, such as a malformed UsePass, does not fail the shader by
    // itself; it costs that subshader.
    Quillmark::RuntimeShader* runtime = BuildRuntimeShader(*parsed, context, errors);
    if (runtime->GetSubShaderCount() > 0)
        return runtime;
    // With the fallback switched off, the shader is refused without this report. Otherwise a
    // warning is added, and a null or non-persistent shader gets the second text.
    if (!parsed->fallbackOff)
    {
        errors.AddError(shader != nullptr && shader->IsPersistent()
                            ? "Shader is not supported on this GPU (none of subshaders/fallbacks are suitable)"
                            : "Shader is not supported. Are you creating a fixed function shader using "
                              "Material(string) constructor?",
                        -1, true, false);
    }
    Quillmark::DeleteShaderRecord(runtime);
    return nullptr;
}
