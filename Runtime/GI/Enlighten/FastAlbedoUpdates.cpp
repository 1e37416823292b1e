/*
 * Produces the albedo and emission a GI system feeds to the GI kit, by drawing its renderers with
 * their materials' meta passes into a temporary target and reading the picture back.
 * RenderSystemAlbedoAndEmission drives that path: it gathers the system's renderers from the scene
 * mapping, renders at twice the system's texture size, dilates, halves, stores the texels in the
 * system's RadiosityData and rebuilds the kit buffers from them. SetRendererEmissiveColor skips
 * the drawing and changes one instance's emission through the kit's material workspace. The draws
 * go through the global device and shader pass context, so RenderMetaPassToImage has to set up the
 * target and matrices before DrawRenderersMetaPass runs.
 */
#include "Runtime/GI/Enlighten/FastAlbedoUpdates.h"

#include "Platform/GIKit/GIKitData.h"
#include "Platform/GIKit/GIKitMemory.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Core/Containers/GIDataGrid.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/RadiosityData.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/QuillmarkRuntime.h"
#include "Runtime/Shaders/Renderers/LightmapSettings.h"
#include "Runtime/Shaders/Renderers/MeshDrawing.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TextureFormat.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace
{
constexpr int kMetaLightMode = 11;
// Bits of a material's lightmap flags. The black bit overrides the other two: flags of 5 (1 + 4)
// ask for realtime emission but count as none.
constexpr std::uint32_t kRealtimeEmissive = 1;
constexpr std::uint32_t kBakedEmissive = 2;
constexpr std::uint32_t kEmissiveIsBlack = 4;
// Both paths that build an emissive buffer pass this to the kit. Keep them on the one constant,
// since they rebuild the same buffer from the same stored texels.
constexpr float kEmissiveMaximum = 97.0f;

// The default meta material, made once; found again by its id, since the
// engine may destroy every object (tests, shutdown) under it.
std::int32_t s_DefaultMetaMaterial = 0;

// If the material cannot be made, the stored id goes back to 0 and the next call tries again, so
// callers have to handle null.
Material* DefaultMetaMaterial()
{
    if (auto* material = ObjectCast<Material>(DereferenceInstanceID(s_DefaultMetaMaterial)))
        return material;
    Shader* standard = nullptr;
    if (ScriptMapper* mapper = GetScriptMapper())
        standard = mapper->FindShader("Standard");
    Material* material = Material::CreateMaterial(standard, 61);
    s_DefaultMetaMaterial = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

// Points into the device's live state, so a write through it changes the value draws will use.
// Null means no device, an unknown name or a property that is not a built-in vector.
float* BuiltinVector(const char* name)
{
    GfxDevice* device = GetGfxDevice();
    // A property id carries its kind in the masked bits and an index in the rest. The negative
    // test comes before the unsigned cast, because an unknown id would otherwise turn into a large
    // value with its high bits set.
    const std::int32_t id = ShaderPropertyID::Lookup(name);
    if (device == nullptr || id < 0 || (std::uint32_t(id) & kBuiltinPropertyKindMask) != kBuiltinVectorPropertyBit)
        return nullptr;
    return device->GetState().builtins.vectors[std::uint32_t(id) & ~kBuiltinPropertyKindMask];
}

void SetBuiltinVector(const char* name, const Vector4f& value)
{
    const float values[4] = {value.x, value.y, value.z, value.w};
    SetGIBuiltinVector(name, values);
}

bool IsDrawingDevice(const GfxDevice* device)
{
    // A device can exist and still have the "none" renderer, so testing the pointer alone is not
    // enough to know that a picture can be drawn.
    return device != nullptr && device->GetRenderer() != kGfxRendererNone;
}
}  // namespace

void SetGIBuiltinVector(const char* name, const float value[4])
{
    // A name that does not resolve is ignored without a report; the caller cannot tell that
    // nothing was written.
    if (float* out = BuiltinVector(name))
        std::memcpy(out, value, 4 * sizeof(float));
}

void GetGIBuiltinVector(const char* name, float value[4])
{
    // The output is filled in either case, with zeros when the name does not resolve, so callers
    // may pass an uninitialised array.
    if (const float* in = BuiltinVector(name))
        std::memcpy(value, in, 4 * sizeof(float));
    else
        std::memset(value, 0, 4 * sizeof(float));
}

// Colours ----------------------------------------------------------------------------

// The engine's own conversions, under the names the GI runtime uses.
float ConvertGammaToLinear(float c)
{
    return GammaToLinearSpace(c);
}

float ConvertLinearToGamma(float c)
{
    return LinearToGammaSpace(c);
}

// Images -------------------------------------------------------------------------------

void ConvertARGB32ToRGBA32(std::uint8_t* pixels, std::size_t pixelCount)
{
    for (std::size_t i = 0; i < pixelCount; ++i)
    {
        std::uint8_t* p = pixels + i * 4;
        // Kept aside because the next line overwrites it. The bytes 255, 10, 20, 30 become 10, 20,
        // 30, 255.
        const std::uint8_t a = p[0];
        p[0] = p[1];
        p[1] = p[2];
        p[2] = p[3];
        p[3] = a;
    }
}

void GIDilationPass(const std::uint8_t* source, std::uint8_t* destination, int width, int height, int stride,
                    const std::uint32_t* ids)
{
    // Gives uncovered pixels (alpha 0) a colour from their covered neighbours. Source and
    // destination must be separate buffers, or pixels filled earlier in the pass would feed later
    // ones and the colour would spread further than one pixel.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // The stride counts pixels, not bytes, and the id map is read with the same index, so
            // it must have the same layout as the image.
            const std::size_t at = std::size_t(y) * std::size_t(stride) + std::size_t(x);
            const std::uint8_t* centre = source + at * 4;
            std::uint8_t* out = destination + at * 4;
            // Covered pixels pass through unchanged; the pass only ever adds coverage.
            if (centre[3] != 0)
            {
                std::memcpy(out, centre, 4);
                continue;
            }
            // The block around the pixel that stays inside the image: 3x3
            // inside, 2x3 or 3x2 on an edge, 2x2 in a corner.
            float sum[3] = {0.0f, 0.0f, 0.0f};
            float weights = 0.0f;
            float count = 0.0f;
            for (int sy = std::max(0, y - 1); sy <= std::min(height - 1, y + 1); ++sy)
                for (int sx = std::max(0, x - 1); sx <= std::min(width - 1, x + 1); ++sx)
                {
                    const std::size_t s = std::size_t(sy) * std::size_t(stride) + std::size_t(sx);
                    // Neighbours with another id are left out, which keeps colour from spreading
                    // between regions that merely touch in the texture.
                    if (ids != nullptr && ids[s] != ids[at])
                        continue;
                    const std::uint8_t* sample = source + s * 4;
                    // Alpha acts as the weight, so uncovered neighbours, and the centre itself,
                    // add nothing to the colour.
                    const float w = float(sample[3]) / 255.0f;
                    for (int c = 0; c < 3; ++c)
                        sum[c] += w * float(sample[c]) / 255.0f;
                    weights += w;
                    if (sample[3] > 0)
                        count += 1.0f;
                }
            // At least one covered neighbour means weights is above zero, so the division below is
            // sound. Without one, the destination pixel is not written and keeps what the buffer
            // held.
            if (count > 0.5f)
            {
                // Colour is the weighted mean, alpha the mean over covered neighbours only. Red
                // 200 at alpha 255 and red 50 at alpha 51 have weights 1 and 0.2, giving red near
                // 175 (210 / 1.2) and alpha near 153 (1.2 / 2 of 255); the casts truncate.
                for (int c = 0; c < 3; ++c)
                    out[c] = std::uint8_t(sum[c] * (1.0f / weights) * 255.0f);
                out[3] = std::uint8_t(weights * (1.0f / count) * 255.0f);
            }
        }
}

void DownsampleRGBA32Box2x2(std::uint8_t* pixels, int width, int height)
{
    // Works in place and leaves the result tightly packed at the new width. An odd last column or
    // row is dropped: 5x3 becomes 2x1.
    const int halfWidth = width / 2, halfHeight = height / 2;
    for (int y = 0; y < halfHeight; ++y)
        for (int x = 0; x < halfWidth; ++x)
        {
            const std::uint8_t* a = pixels + (std::size_t(2 * y) * std::size_t(width) + std::size_t(2 * x)) * 4;
            const std::uint8_t* b = a + std::size_t(width) * 4;
            std::uint8_t* out = pixels + (std::size_t(y) * std::size_t(halfWidth) + std::size_t(x)) * 4;
            // Outputs never overtake the inputs they are made from.
            std::uint8_t result[4];
            // A plain mean, rounded down: 10, 11, 11 and 13 sum to 45 and give 11. Colour is not
            // weighted by alpha here, so black uncovered pixels darken the result, which is why
            // dilation runs before this step.
            for (int c = 0; c < 4; ++c)
                result[c] = std::uint8_t((unsigned(a[c]) + a[4 + c] + b[c] + b[4 + c]) >> 2);
            std::memcpy(out, result, 4);
        }
}

void DilateAndDownsample(const std::uint8_t* image, int width, int height, int downsample, int passes,
                         std::uint8_t* destination, const std::uint32_t* ids)
{
    // An empty image leaves the destination untouched.
    if (width <= 0 || height <= 0)
        return;
    const std::size_t bytes = std::size_t(width) * std::size_t(height) * 4;
    // The work is done on copies, so the caller's image stays as it was. The second buffer starts
    // at zero because a dilation pass skips pixels it cannot fill.
    std::vector<std::uint8_t> first(image, image + bytes), second(bytes, 0);
    std::uint8_t* source = first.data();
    std::uint8_t* target = second.data();
    // Each pass grows coverage by one pixel. After the swap, source is again the newest picture,
    // which also holds when no passes are asked for.
    for (int pass = 0; pass < passes; ++pass)
    {
        GIDilationPass(source, target, width, height, width, ids);
        std::swap(source, target);
    }
    // The ids describe the full-size image, so dilation has to be finished before the first
    // halving. Halving stops early once a side is below 2: 8x2 with a downsample of 3 ends at 4x1,
    // not 1x0, and the destination must have room for the size actually reached.
    for (int i = 0; i < downsample && width >= 2 && height >= 2; ++i)
    {
        DownsampleRGBA32Box2x2(source, width, height);
        width /= 2;
        height /= 2;
    }
    std::memcpy(destination, source, std::size_t(width) * std::size_t(height) * 4);
}

// Materials and objects ----------------------------------------------------------------

bool HasRealtimeEmission(const Material& material)
{
    const std::uint32_t flags = material.GetLightmapFlags();
    return (flags & kRealtimeEmissive) != 0 && (flags & kEmissiveIsBlack) == 0;
}

bool HasBakedEmission(const Material& material)
{
    const std::uint32_t flags = material.GetLightmapFlags();
    return (flags & kBakedEmissive) != 0 && (flags & kEmissiveIsBlack) == 0;
}

namespace
{
const Quillmark::RuntimeShader* RuntimeOf(const Material& material)
{
    // A material without a shader falls back to the default runtime shader, but a shader that has
    // no runtime shader yields null, so callers still test the result.
    const Shader* shader = material.GetShader();
    return shader != nullptr ? shader->GetRuntimeShader() : Shader::GetDefaultRuntimeShader();
}
// Pass indices from GetMetaPassIndex count within the active subshader, so SetPass needs this
// index beside them.
int ActiveSubShaderIndex(const Material& material)
{
    const Quillmark::RuntimeShader* runtime = RuntimeOf(material);
    return runtime != nullptr ? runtime->GetActiveSubShaderIndex() : -1;
}
}  // namespace

int GetMetaPassIndex(const Material& material)
{
    const Quillmark::RuntimeShader* runtime = RuntimeOf(material);
    if (runtime == nullptr || runtime->GetSubShaderCount() == 0)
        return -1;
    const Quillmark::SubShader& subShader = runtime->GetActiveSubShader();
    // Searches from the end, so the last meta pass wins when a subshader has more than one.
    for (int pass = subShader.GetPassCount() - 1; pass >= 0; --pass)
        if (subShader.GetPass(pass)->GetLightMode() == kMetaLightMode)
            return pass;
    return -1;
}

Object* FindObjectByInstanceIDNoLoad(std::int32_t instanceID)
{
    return DereferenceInstanceID(instanceID);
}

MeshRenderer* FindMeshRendererByInstanceID(std::int32_t instanceID)
{
    Object* object = FindObjectByInstanceIDNoLoad(instanceID);
    // The class id must match exactly, which is what makes the unchecked static_cast valid; an
    // object of another class gives null.
    return object != nullptr && object->GetClassID() == MeshRenderer::kClassID ? static_cast<MeshRenderer*>(object) : nullptr;
}

Object* FindTerrainByInstanceID(std::int32_t instanceID)
{
    constexpr int kTerrainClassID = 218;
    Object* object = FindObjectByInstanceIDNoLoad(instanceID);
    return object != nullptr && object->GetClassID() == kTerrainClassID ? object : nullptr;
}

// The meta pass ------------------------------------------------------------------------

void DrawRenderersMetaPass(int metaFlags, const GIMetaRenderEntry* entries, std::size_t count, int mode)
{
    // Draws into whatever target and matrices are current. Mode 0 draws albedo for each usable
    // material, mode 1 only materials whose emission matches the flags.
    GfxDevice* device = GetGfxDevice();
    ShaderPassContext* context = GetGlobalShaderPassContext();
    if (device == nullptr || context == nullptr)
        return;
    Material* fallback = DefaultMetaMaterial();
    const int fallbackPass = fallback != nullptr ? GetMetaPassIndex(*fallback) : -1;

    // Looked up per call: the names registry may be started again.
    const std::int32_t boostID = ShaderPropertyID::Lookup("orvan_OneOverOutputBoost");
    const std::int32_t maxID = ShaderPropertyID::Lookup("orvan_MaxOutputValue");
    const std::int32_t linearID = ShaderPropertyID::Lookup("orvan_UseLinearSpace");
    const bool albedo = (metaFlags & kGIMetaAlbedo) != 0 || mode == 0;
    const bool emission = (metaFlags & (kGIMetaRealtimeEmission | kGIMetaBakedEmission)) != 0;
    // Picks the UV set the meta vertex stage unwraps with: x for baked UVs, y for dynamic ones.
    // RenderSystemAlbedoAndEmission does not pass the baked flag, so it takes the second.
    context->properties.SetVector(ShaderPropertyID::Lookup("orvan_MetaVertexControl"),
                                  (metaFlags & kGIMetaBakedUVs) != 0 ? Vector4f(1, 0, 0, 0) : Vector4f(0, 1, 0, 0), 0);
    context->properties.SetVector(ShaderPropertyID::Lookup("orvan_MetaFragmentControl"),
                                  Vector4f(albedo ? 1.0f : 0.0f, emission ? 1.0f : 0.0f, 0, 0), 0);
    float boost = 1.0f;
    if (LightmapSettings* settings = GetLightmapSettingsOrNull())
        boost = settings->GetGISettings().m_AlbedoBoost;
    // The shader gets the reciprocal: a boost of 2 is sent as 0.5. A boost of 0 is sent as 1 to
    // avoid dividing by zero.
    context->properties.SetFloat(boostID, 0, boost != 0.0f ? 1.0f / boost : 1.0f);
    context->properties.SetFloat(maxID, 0, 0.97f);
    context->properties.SetFloat(linearID, 0, GetActiveColorSpace() == kLinearColorSpace ? 1.0f : 0.0f);

    for (std::size_t e = 0; e < count; ++e)
    {
        const GIMetaRenderEntry& entry = entries[e];
        MeshRenderer* renderer = FindMeshRendererByInstanceID(entry.instanceID);
        Mesh* mesh = renderer != nullptr ? ObjectCast<Mesh>(DereferenceInstanceID(renderer->GetMeshInstanceID())) : nullptr;
        // No terrain module exists: terrains draw nothing here.
        if (mesh == nullptr || renderer->GetMaterialCount() == 0)
            continue;
        const Mesh* streams = ObjectCast<Mesh>(DereferenceInstanceID(renderer->GetAdditionalVertexStreams()));
        // Both built-ins get the same scale-offset, so the mesh lands in the same place whichever
        // UV set the vertex control chose.
        SetBuiltinVector("orvan_LightmapST", entry.lightmapST);
        SetBuiltinVector("orvan_DynamicLightmapST", entry.lightmapST);
        for (int slot = 0; slot < renderer->GetMaterialCount(); ++slot)
        {
            Material* material = ObjectCast<Material>(DereferenceInstanceID(renderer->GetMaterial(slot)));
            int pass = material != nullptr ? GetMetaPassIndex(*material) : -1;
            Material* drawn = material;
            // A missing material and one without a meta pass are treated alike: the default
            // material stands in, so the surface still takes part in GI.
            if (pass < 0)
            {
                drawn = fallback;
                pass = fallbackPass;
            }
            if (drawn == nullptr || pass < 0)
            {
                ConsolePrint("GI: material does not have Meta pass, and could not find default material. Object will not be affecting GI.\n");
                continue;
            }
            if (mode == 1)
            {
                // The test looks at the material actually drawn. Where the default stands in, its
                // emission flags decide, not those of the renderer's own material.
                const bool realtime = (metaFlags & kGIMetaRealtimeEmission) != 0 && HasRealtimeEmission(*drawn);
                const bool baked = (metaFlags & kGIMetaBakedEmission) != 0 && HasBakedEmission(*drawn);
                if (!realtime && !baked)
                    continue;
            }
            const ChannelAssignments* channels = drawn->SetPass(pass, *context, ActiveSubShaderIndex(*drawn));
            // The slot is both material index and submesh index, so material n colours submesh n.
            if (channels != nullptr)
                DrawMeshSubmesh(*channels, *mesh, slot, streams);
        }
    }
}

bool RenderMetaPassToImage(int mode, int width, int height, const GIMetaRenderEntry* entries, std::size_t count, int metaFlags,
                           std::uint8_t* pixels)
{
    // The pixel buffer must hold width * height * 4 bytes. Its contents count only when the call
    // returns true.
    GfxDevice* device = GetGfxDevice();
    RenderBufferManager* buffers = GetRenderBufferManager();
    if (device == nullptr || buffers == nullptr || width <= 0 || height <= 0)
        return false;
    RenderTexture* target = buffers->GetTempBuffer(width, height, 0, 0, 0, mode == 1 ? 1 : 0, 0, 1);
    if (target == nullptr)
        return false;
    // May be called inside or outside a frame; it closes only a frame it opened itself, so a
    // caller's frame stays open.
    const bool beganFrame = !device->GetState().insideFrame;
    if (beganFrame)
        device->BeginFrame();
    const bool sRGBWrite = device->GetSRGBWrite();
    device->SetSRGBWrite(target->GetSRGB());
    RenderTexture::SetActive(target);
    // Alpha 0 marks a texel as not drawn, and the dilation relies on that to find the gaps.
    const float clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    device->Clear(kGfxClearAll, clear, 1.0f, 0);

    const Matrix4x4f view = device->GetViewMatrix();
    const Matrix4x4f world = device->GetWorldMatrix();
    const Matrix4x4f projection = device->GetProjectionMatrix();
    const bool inverted = device->GetState().invertProjectionMatrix;
    Matrix4x4f ortho;
    // Maps the unit square onto the whole target. With view and world set to identity, a position
    // of (0.25, 0.5) lands a quarter of the way across and halfway up, so lightmap coordinates
    // serve directly as positions.
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 1.0f);
    device->SetProjectionMatrix(ortho);
    device->SetInvertProjectionMatrix(false);
    device->SetViewMatrix(Matrix4x4f::identity);
    device->SetWorldMatrix(Matrix4x4f::identity);

    DrawRenderersMetaPass(metaFlags, entries, count, mode);
    // A second, wireframe draw reaches texels too thin for the filled one.
    const bool wireframe = device->GetWireframe();
    device->SetWireframe(true);
    DrawRenderersMetaPass(metaFlags, entries, count, mode);
    device->SetWireframe(wireframe);

    // Wraps the caller's memory, so the readback writes straight into it in ARGB order; the
    // conversion further down brings it to RGBA.
    ImageReference image(width, height, width * 4, TextureFormat::ARGB32, pixels);
    // Must happen before the target goes back to the buffer manager. A failure is kept for the
    // return value so that the device state is still restored.
    const bool read = device->ReadbackImage(image, 0, 0, width, height, 0, 0);

    device->SetViewMatrix(view);
    device->SetWorldMatrix(world);
    device->SetProjectionMatrix(projection);
    device->SetInvertProjectionMatrix(inverted);
    buffers->ReleaseTempBuffer(target);
    if (beganFrame)
        device->EndFrame();
    ConvertARGB32ToRGBA32(pixels, std::size_t(width) * std::size_t(height));
    device->SetSRGBWrite(sRGBWrite);
    RenderTexture::SetActive(nullptr);
    return read;
}

namespace
{
bool RenderGI(int mode, int width, int height, const GIMetaRenderEntry* entries, std::size_t count, std::uint8_t* destination,
              int downsample, int dilationPasses, int metaFlags, bool postProcess, const std::uint32_t* ids, std::size_t idCount)
{
    const std::size_t pixels = std::size_t(width) * std::size_t(height);
    std::vector<std::uint8_t> image(pixels * 4, 0);
    if (!RenderMetaPassToImage(mode, width, height, entries, count, metaFlags, image.data()))
        return false;
    // A map of another size than the picture restricts nothing: no id
    // beyond it is read.
    const std::uint32_t* usable = ids != nullptr && idCount == pixels ? ids : nullptr;
    // The choice sets the size the destination needs: full size without post-processing, the
    // halved size with it. Either way it is written only after the render has succeeded.
    if (postProcess)
        DilateAndDownsample(image.data(), width, height, downsample, dilationPasses, destination, usable);
    else
        std::memcpy(destination, image.data(), image.size());
    return true;
}
}  // namespace

bool RenderGIAlbedo(int width, int height, const GIMetaRenderEntry* entries, std::size_t count, std::uint8_t* destination,
                    int downsample, int dilationPasses, int metaFlags, bool postProcess, const std::uint32_t* ids,
                    std::size_t idCount)
{
    if (!IsDrawingDevice(GetGfxDevice()))
    {
        ReportLogEntry("Error: Global Illumination requires a graphics device to render albedo.", 0, __FILE__, __LINE__, 1, 0);
        return false;
    }
    return RenderGI(0, width, height, entries, count, destination, downsample, dilationPasses, metaFlags, postProcess, ids, idCount);
}

bool RenderGIEmission(int width, int height, const GIMetaRenderEntry* entries, std::size_t count, std::uint8_t* destination,
                      int downsample, int dilationPasses, int metaFlags, bool postProcess, const std::uint32_t* ids,
                      std::size_t idCount)
{
    // RenderSystemAlbedoAndEmission gets here only after RenderGIAlbedo has passed its test for a
    // drawing device.
    return RenderGI(1, width, height, entries, count, destination, downsample, dilationPasses, metaFlags, postProcess, ids, idCount);
}

// Systems --------------------------------------------------------------------------------

bool RenderSystemAlbedoAndEmission(const Hash128& systemGuid, bool withEmission, bool withBakedEmission)
{
    // Rewrites texels and kit buffers in place, so it may run only while the kit is not busy. A
    // false return means the kit's buffers were not both rebuilt.
    EnlightenRuntimeManager* manager = GetEnlightenRuntimeManager();
    LightmapSettings* settings = GetLightmapSettingsOrNull();
    if (manager == nullptr || settings == nullptr)
        return false;
    RadiosityData* data = manager->GetDataStore().FindRadiosityData(manager->GetDataHashForGuid(systemGuid));
    if (data == nullptr)
        return false;
    std::uint8_t* albedoTexels = data->GetAlbedoTextureData();
    std::uint8_t* emissiveTexels = data->GetEmissiveTextureData();
    GIKit::AlbedoBuffer* albedo = data->GetAlbedoBuffer();
    GIKit::EmissiveBuffer* emissive = data->GetEmissiveBuffer();
    GIKit::DynamicMaterialWorkspace* workspace = data->GetDynamicMaterialWorkspace();
    int width = 0, height = 0;
    if (albedoTexels == nullptr || emissiveTexels == nullptr || albedo == nullptr || emissive == nullptr || workspace == nullptr ||
        data->materialData == nullptr || !data->GetTextureSize(width, height) || width <= 0 || height <= 0)
        return false;

    const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    const EnlightenSystemInformation* system = mapping.FindSystem(systemGuid);
    std::vector<GIMetaRenderEntry> entries;
    // A system's renderers are one contiguous run in the mapping's list. A system missing from the
    // mapping gives no entries, so the picture stays blank and the texels become zero.
    if (system != nullptr)
        for (std::uint32_t i = 0; i < system->rendererSize; ++i)
        {
            const std::size_t index = std::size_t(system->rendererIndex) + i;
            // Stops at the end of the list if the recorded run reaches past it.
            if (index >= mapping.m_Renderers.size())
                break;
            const EnlightenRendererInformation& info = mapping.m_Renderers[index];
            GIMetaRenderEntry entry;
            entry.instanceID = info.renderer.GetInstanceID();
            const auto* renderer = dynamic_cast<const BaseRenderer*>(FindObjectByInstanceIDNoLoad(entry.instanceID));
            entry.lightmapST = mapping.GetRendererScaleOffset(renderer, info);
            // A terrain chunk: its place in the group, and the lightmap
            // scale-offset through the terrain's own.
            Vector4f chunk;
            if (FindTerrainByInstanceID(entry.instanceID) != nullptr &&
                mapping.GetTerrainChunkScaleOffset(entry.instanceID, systemGuid, chunk))
            {
                entry.terrainScale[0] = chunk.x, entry.terrainScale[1] = chunk.y;
                entry.terrainOffset[0] = chunk.z, entry.terrainOffset[1] = chunk.w;
                const Vector4f own = renderer != nullptr ? renderer->GetData().lightmapSTDynamic : Vector4f(1, 1, 0, 0);
                const Vector4f st = entry.lightmapST;
                // Applies the terrain's own transform first, then the chunk's. With own scale 0.5
                // and offset 0.5 inside st scale 0.5 and offset 0.25, the scale is 0.25 and the
                // offset 0.25 + 0.5 * 0.5 = 0.5.
                entry.lightmapST = Vector4f(st.x * own.x, st.y * own.y, st.z + st.x * own.z, st.w + st.y * own.w);
            }
            entries.push_back(entry);
        }

    const std::uint32_t* ids = data->texelIds != nullptr ? data->texelIds->values : nullptr;
    // Negative sizes count as 0. The map takes effect only if it matches the doubled picture: a
    // 32x16 system needs 64 * 32 = 2048 ids, and any other count means dilation runs without it.
    const std::size_t idCount =
        data->texelIds != nullptr ? std::size_t(std::max(0, data->texelIds->width)) * std::size_t(std::max(0, data->texelIds->height)) : 0;
    const std::size_t bytes = std::size_t(width) * std::size_t(height) * 4;
    std::vector<std::uint8_t> result(bytes, 0);
    // One halving brings the doubled picture back to width x height, which is what result has room
    // for. Both doubled sides are at least 2, so that halving cannot be skipped.
    if (!RenderGIAlbedo(2 * width, 2 * height, entries.data(), entries.size(), result.data(), 1, 1, kGIMetaAlbedo, true, ids, idCount))
        return false;
    // Copied only after success, so a failed render leaves the previous albedo texels in place.
    std::memcpy(albedoTexels, result.data(), bytes);
    // Without emission the texels are cleared rather than left alone, or emission from an earlier
    // call would go into the buffer built below.
    if (withEmission)
    {
        const int flags = withBakedEmission ? kGIMetaRealtimeEmission | kGIMetaBakedEmission : kGIMetaRealtimeEmission;
        // If this fails, the albedo texels are already new, but neither kit buffer has been
        // rebuilt from them.
        if (!RenderGIEmission(2 * width, 2 * height, entries.data(), entries.size(), result.data(), 1, 1, flags, true, ids, idCount))
            return false;
        std::memcpy(emissiveTexels, result.data(), bytes);
    }
    else
        std::memset(emissiveTexels, 0, bytes);

    const GIKit::TextureDescription albedoTexture{albedoTexels, std::uint32_t(width), std::uint32_t(height), std::uint32_t(width) * 4};
    if (!GIKit::InitialiseAlbedoBufferFromTexture(*workspace, *data->materialData, albedoTexture, GIKit::kTextureModeRGBA8, *albedo))
        return false;
    const GIKit::TextureDescription emissiveTexture{emissiveTexels, std::uint32_t(width), std::uint32_t(height), std::uint32_t(width) * 4};
    return GIKit::InitialiseEmissiveBufferFromTexture(*workspace, *data->materialData, emissiveTexture, GIKit::kTextureModeRGBA8,
                                                      *emissive, kEmissiveMaximum);
}

bool SetRendererEmissiveColor(RadiosityData& data, const Hash128& rendererHash, const float* color)
{
    GIKit::DynamicMaterialWorkspace* workspace = data.GetDynamicMaterialWorkspace();
    std::uint8_t* emissiveTexels = data.GetEmissiveTextureData();
    GIKit::EmissiveBuffer* emissive = data.GetEmissiveBuffer();
    if (workspace == nullptr || emissiveTexels == nullptr || emissive == nullptr || data.materialData == nullptr || color == nullptr)
        return false;
    // All four components must be finite, though only the first three are used; a NaN would
    // otherwise go on into the kit's material data.
    for (int c = 0; c < 4; ++c)
        if (!std::isfinite(color[c]))
            return false;
    // The colour arrives in gamma space and is handed to the kit as linear.
    const GIKit::Float3 linear{ConvertGammaToLinear(color[0]), ConvertGammaToLinear(color[1]), ConvertGammaToLinear(color[2])};
    GIKit::Guid any;
    // An all-ones GUID fills the two further match arguments, so the instance GUID is what selects
    // the material.
    std::memset(any.words, 0xFF, sizeof(any.words));
    const GIKit::Guid instance = ToKitGuid(rendererHash);
    // Scratch memory shared by the two kit calls below and freed before the results are tested, so
    // a failure in either does not leak it.
    void* lookup = GIKit::Allocate(GIKit::CalcMaterialGuidsLookupWorkspaceSize(*data.materialData), 16);
    if (lookup == nullptr)
        return false;
    const bool dynamic = GIKit::InitialiseMaterialEmissiveAsDynamic(*workspace, *data.materialData, instance, any, any, lookup);
    // The order matters: the colour is set only once the instance's emission has been made
    // dynamic, and is skipped if that failed.
    const bool coloured =
        dynamic && GIKit::SetMaterialEmissiveColour(*workspace, *data.materialData, instance, any, any, linear, lookup);
    GIKit::Free(lookup);
    int width = 0, height = 0;
    if (!coloured || !data.GetTextureSize(width, height))
        return false;
    // The stored texels are passed unchanged; the new colour reaches the buffer through the
    // workspace, so no meta pass has to be drawn.
    const GIKit::TextureDescription texture{emissiveTexels, std::uint32_t(width), std::uint32_t(height), std::uint32_t(width) * 4};
    return GIKit::InitialiseEmissiveBufferFromTexture(*workspace, *data.materialData, texture, GIKit::kTextureModeRGBA8, *emissive,
                                                      kEmissiveMaximum);
}
