/*
 * Turns the scene's ambient settings into six square faces of linear RGBA floats, and into a hash
 * that tells whether that environment changed. Both entry points choose their source through
 * LoadedSkybox: a loaded skybox material first, then the three trilight colours, then one flat sky
 * colour. A skybox is rendered face by face into a temporary target, read back and passed to
 * ConvertFace, while the plain colours need no device. Hash and capture have to agree on their
 * inputs: a setting that alters the faces but not the hash would go unnoticed by a caller
 * comparing hashes.
 */
#include "Runtime/GI/Enlighten/GIEnvironment.h"

#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Core/Utilities/SpookyHash.h"
#include "Runtime/GI/Enlighten/FastAlbedoUpdates.h"
#include "Runtime/GI/Enlighten/GILights.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/RenderLoops/Skybox.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/QuillmarkRuntime.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TextureFormat.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Goes last into the hash of each ambient mode; another value would change all environment hashes
// except the zero one.
constexpr std::uint32_t kEnvironmentTag = 0x0C02C18A;

// A running seed pair: each step hashes with the pair and keeps the result.
struct HashChain
{
    // The pair is both the seed of the next step and the result of the last, so the order of Add
    // calls is part of the hash.
    std::uint64_t h1 = 0, h2 = 0;
    HashChain() = default;
    explicit HashChain(const Hash128& seed)
    {
        std::memcpy(&h1, seed.bytes, 8);
        std::memcpy(&h2, seed.bytes + 8, 8);
    }
    HashChain& Add(const void* bytes, std::size_t size)
    {
        SpookyHash::Hash128(bytes, size, &h1, &h2);
        return *this;
    }
    // Hashes the value's raw bytes, so it suits plain types without padding or pointers.
    template <class T>
    HashChain& Add(const T& value)
    {
        return Add(&value, sizeof(T));
    }
    Hash128 Result() const
    {
        Hash128 hash;
        std::memcpy(hash.bytes, &h1, 8);
        std::memcpy(hash.bytes + 8, &h2, 8);
        return hash;
    }
};

// A fixed 32-bit value rather than a bool, because its bytes go into the hash.
std::int32_t LinearSpaceFlag()
{
    return GetActiveColorSpace() == kLinearColorSpace ? 1 : 0;
}

// Null means "use the colours": it covers the other ambient modes as well as skybox mode with no
// material, which then ends in the flat sky colour.
Material* LoadedSkybox(const RenderSettings& settings)
{
    return settings.m_AmbientMode == RenderSettings::kAmbientSkybox ? settings.m_SkyboxMaterial.Dereference() : nullptr;
}

// The sun's local -z axis in world space. With no sun, or no transform on it, the same axis is
// used unrotated, so hash and capture still have a fixed direction.
Vector3f SunDirection(const RenderSettings& settings)
{
    const Vector3f forward(0.0f, 0.0f, -1.0f);
    if (Light* sun = settings.GetSunLight())
        if (const Transform* transform = sun->GetGameObject().QueryComponent<Transform>())
            return transform->TransformDirection(forward);
    return forward;
}

// The face's texels from an image: 8-bit A, R, G, B or 32-bit float A, R, G, B.
void ConvertFace(const ImageReference& image, int face, float intensity, int resolution, float* buffer)
{
    // Faces lie one after another, four floats a texel: at resolution 64, face 2 starts at float 2
    // * 64 * 64 * 4 = 32768.
    float* out = buffer + std::size_t(face) * std::size_t(resolution) * std::size_t(resolution) * 4;
    const bool linear = GetActiveColorSpace() == kLinearColorSpace;
    for (int y = 0; y < resolution; ++y)
        for (int x = 0; x < resolution; ++x)
        {
            float* texel = out + (std::size_t(y) * std::size_t(resolution) + std::size_t(x)) * 4;
            if (image.GetFormat() == TextureFormat::ARGB32)
            {
                const std::uint8_t* p = image.GetRowPtr(y) + std::size_t(x) * 4;
                // Alpha is byte 0, hence the 1 + c. The intensity scales the gamma value before
                // conversion, so an intensity of 2 more than doubles the linear light.
                for (int c = 0; c < 3; ++c)
                    texel[c] = ConvertGammaToLinear(intensity * float(p[1 + c]) / 255.0f);
            }
            else if (image.GetFormat() == TextureFormat::ARGBFloat)
            {
                const auto* p = reinterpret_cast<const float*>(image.GetRowPtr(y)) + std::size_t(x) * 4;
                for (int c = 0; c < 3; ++c)
                    texel[c] = linear ? ConvertGammaToLinear(intensity * ConvertLinearToGamma(p[1 + c]))
                                      : ConvertGammaToLinear(intensity * p[1 + c]);
            }
            else
                return;
            // The image's own alpha is dropped.
            texel[3] = 1.0f;
        }
}

// Each face's view axes (right, up, back) and its pass of a six-pass sky.
struct FaceBasis
{
    float right[3], up[3], back[3];
    int sixPass;
};
// Faces run +x, -x, +y, -y, +z, -z; the view looks against back, so back (-1, 0, 0) looks along
// +x. The trilight colours in CaptureGIEnvironment rely on the same order. A six-pass sky numbers
// its sides differently: the +z face, index 4, is its pass 0.
constexpr FaceBasis kFaces[6] = {
    {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}, 2}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}, 3},
    {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}, 4},   {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}, 5},
    {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}, 0},  {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}, 1},
};

bool CaptureSkybox(Material& skybox, const RenderSettings& settings, int resolution, float* buffer)
{
    GfxDevice* device = GetGfxDevice();
    RenderBufferManager* buffers = GetRenderBufferManager();
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (device == nullptr || buffers == nullptr || !caps.hasRenderToTexture)
        return false;
    // A frame is opened only if none is running, and each exit below closes only a frame opened
    // here; ending the caller's frame would break its rendering.
    const bool beganFrame = !device->GetState().insideFrame;
    if (beganFrame)
        device->BeginFrame();
    if (!device->IsValidState())
    {
        if (beganFrame)
            device->EndFrame();
        return false;
    }
    constexpr int kHalfFloatRT = 2;
    // Half-float targets keep sky values above 1; the 8-bit fallback clips them.
    const bool floats = caps.supportsRenderTextureFormat[kHalfFloatRT];
    RenderTexture* target = buffers->GetTempBuffer(resolution, resolution, 1, floats ? kHalfFloatRT : 0, 0, 0, 0, 1);
    if (target == nullptr)
    {
        if (beganFrame)
            device->EndFrame();
        return false;
    }
    // State the capture changes is recorded here, after the last early return, and put back once
    // the faces are done.
    const RectInt viewport = device->GetViewport();
    const bool sRGBWrite = device->GetSRGBWrite();
    const Matrix4x4f view = device->GetViewMatrix(), world = device->GetWorldMatrix(), projection = device->GetProjectionMatrix();
    float lightPosition[4] = {}, lightColor[4] = {};
    GetGIBuiltinVector("_WorldSpaceLightPos0", lightPosition);
    GetGIBuiltinVector("_LightColor0", lightColor);

    RenderTexture::SetActive(target);
    device->SetUserFrontFaceFlip(true);
    Matrix4x4f perspective;
    // A square 90-degree view covers exactly one cube face, so the six views meet without gaps or
    // overlap.
    perspective.SetPerspective(90.0f, 1.0f, 0.1f, 10.0f);
    device->SetProjectionMatrix(perspective);
    device->SetWorldMatrix(Matrix4x4f::identity);
    const Vector3f sun = SunDirection(settings);
    const float sunPosition[4] = {sun.x, sun.y, sun.z, 0.0f};
    const float black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // The w of 0 marks a direction rather than a position. The light's colour is black during the
    // capture, so the sky can depend on where the sun stands but not on its colour, which is why
    // the environment hash takes in only the direction.
    SetGIBuiltinVector("_WorldSpaceLightPos0", sunPosition);
    SetGIBuiltinVector("_LightColor0", black);

    const Quillmark::RuntimeShader* runtime =
        skybox.GetShader() != nullptr ? skybox.GetShader()->GetRuntimeShader() : nullptr;
    // Six passes in the active subshader mean one pass per side; any other sky is drawn as a
    // sphere around the viewer.
    const bool sixPasses = runtime != nullptr && runtime->GetSubShaderCount() > 0 && runtime->GetActiveSubShader().GetPassCount() == 6;
    // Readback gives full 32-bit floats even from the half-float target: at resolution 64 a row
    // takes 1024 bytes, or 256 in the 8-bit case.
    const std::size_t texelBytes = floats ? 16 : 4;
    std::vector<std::uint8_t> pixels(std::size_t(resolution) * std::size_t(resolution) * texelBytes);
    ImageReference image(resolution, resolution, int(std::size_t(resolution) * texelBytes),
                         floats ? TextureFormat::ARGBFloat : TextureFormat::ARGB32, pixels.data());
    for (int face = 0; face < 6; ++face)
    {
        const FaceBasis& basis = kFaces[face];
        Matrix4x4f faceView = Matrix4x4f::identity;
        for (int i = 0; i < 3; ++i)
        {
            // The axes form the rows of a pure rotation; with no translation the viewer stays at
            // the origin, at the centre of the sky.
            faceView.Get(0, i) = basis.right[i];
            faceView.Get(1, i) = basis.up[i];
            faceView.Get(2, i) = basis.back[i];
        }
        device->SetViewMatrix(faceView);
        device->Clear(kGfxClearAll, black, 1.0f, 0);
        if (sixPasses)
            DrawSixSidedSkyboxFace(skybox, basis.sixPass);
        else
            DrawSkySphere(skybox);
        // One target serves all six faces, so a face has to be read back before the next clear
        // wipes it.
        if (device->ReadbackImage(image, 0, 0, resolution, resolution, 0, 0))
            ConvertFace(image, face, settings.m_AmbientIntensity, resolution, buffer);
    }

    device->SetUserFrontFaceFlip(false);
    SetGIBuiltinVector("_WorldSpaceLightPos0", lightPosition);
    SetGIBuiltinVector("_LightColor0", lightColor);
    device->SetViewMatrix(view);
    device->SetWorldMatrix(world);
    device->SetProjectionMatrix(projection);
    device->SetSRGBWrite(sRGBWrite);
    RenderTexture::SetActive(nullptr);
    // Set after the target is switched back, so that it applies to the target the caller continues
    // with.
    device->SetViewport(viewport);
    buffers->ReleaseTempBuffer(target);
    if (beganFrame)
        device->EndFrame();
    return true;
}
}  // namespace

// Covers saved textures, floats, colours, lightmap flags and keywords. No material gives the zero
// hash.
Hash128 ComputeMaterialHash(const Material* material)
{
    if (material == nullptr)
        return Hash128();
    const OrvanPropertySheet& saved = material->GetSavedProperties();
    std::vector<Hash128> values;
    // The property's name goes in, not its id, so the hash does not depend on how ids were
    // numbered.
    const auto named = [](std::int32_t id) {
        HashChain chain;
        const char* name = ShaderPropertyID::GetName(id);
        if (name != nullptr)
            chain.Add(name, std::strlen(name));
        return chain;
    };
    for (const auto& [id, texture] : saved.m_TexEnvs)
    {
        // The entry's first 16 bytes are hashed as two 8-byte steps. One 16-byte step would give a
        // different hash, so the split has to stay.
        std::uint8_t bytes[16];
        std::memcpy(bytes, &texture, 16);
        HashChain chain = named(id);
        values.push_back(chain.Add(bytes, 8).Add(bytes + 8, 8).Result());
    }
    for (const auto& [id, value] : saved.m_Floats)
        values.push_back(named(id).Add(value).Result());
    for (const auto& [id, colour] : saved.m_Colors)
        values.push_back(named(id).Add(&colour, 16).Result());
    // Each property was hashed on its own; sorting the results makes the total independent of the
    // order the property containers are walked in.
    std::sort(values.begin(), values.end());
    HashChain chain;
    if (!values.empty())
        chain.Add(values.data(), values.size() * sizeof(Hash128));
    chain.Add(material->GetLightmapFlags());
    const std::string& keywords = material->GetShaderKeywordString();
    chain.Add(keywords.data(), keywords.size());
    return chain.Result();
}

Hash128 ComputeEnvironmentHash()
{
    const RenderSettings* settings = GetRenderSettingsPointer();
    // Written as a negated comparison so that a NaN intensity also counts as no environment, which
    // is the zero hash.
    if (settings == nullptr || !(settings->m_AmbientIntensity > 0.0f))
        return Hash128();
    const float intensity = settings->m_AmbientIntensity;
    const std::int32_t linear = LinearSpaceFlag();
    if (Material* skybox = LoadedSkybox(*settings))
    {
        // The material's hash is the seed, so a changed sky property changes all that follows.
        HashChain chain(ComputeMaterialHash(skybox));
        const Hash128 sun = HashQuantizedDirection(SunDirection(*settings));
        chain.Add(sun.bytes, 16).Add(linear).Add(intensity).Add(kEnvironmentTag);
        return chain.Result();
    }
    HashChain chain;
    if (settings->m_AmbientMode == RenderSettings::kAmbientTrilight)
    {
        const ColorRGBAf sky = settings->GetAmbientSkyColorLinear();
        const ColorRGBAf equator = settings->GetAmbientEquatorColorLinear();
        const ColorRGBAf ground = settings->GetAmbientGroundColorLinear();
        chain.Add(&sky, 16).Add(&equator, 16).Add(&ground, 16).Add(linear);
    }
    else
    {
        const ColorRGBAf sky = settings->GetAmbientSkyColorLinear();
        // A black sky adds neither its colour nor the colour-space flag, so black skies of equal
        // intensity hash alike in both colour spaces.
        if (sky.r != 0.0f || sky.g != 0.0f || sky.b != 0.0f)
            chain.Add(&sky, 16).Add(linear);
    }
    chain.Add(intensity).Add(kEnvironmentTag);
    return chain.Result();
}

// The buffer needs 6 * resolution * resolution * 4 floats, 98,304 at resolution 64. False means
// there is no usable environment in it.
bool CaptureGIEnvironment(int resolution, float* buffer)
{
    const RenderSettings* settings = GetRenderSettingsPointer();
    if (settings == nullptr || buffer == nullptr || resolution <= 0)
        return false;
    if (Material* skybox = LoadedSkybox(*settings))
        return CaptureSkybox(*skybox, *settings, resolution, buffer);
    const std::size_t faceTexels = std::size_t(resolution) * std::size_t(resolution);
    if (settings->m_AmbientMode == RenderSettings::kAmbientTrilight)
    {
        const ColorRGBAf sky = settings->GetAmbientSkyColor();
        const ColorRGBAf equator = settings->GetAmbientEquatorColor();
        const ColorRGBAf ground = settings->GetAmbientGroundColor();
        // Follows the face order of kFaces: index 2 looks up and gets the sky colour, index 3
        // looks down and gets the ground, the four sides get the equator.
        const ColorRGBAf faces[6] = {equator, equator, sky, ground, equator, equator};
        std::vector<std::uint8_t> pixels(faceTexels * 4);
        ImageReference image(resolution, resolution, resolution * 4, TextureFormat::ARGB32, pixels.data());
        for (int face = 0; face < 6; ++face)
        {
            // Clamps, then rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128, and a colour
            // above 1 ends at 255.
            const auto byte = [](float value) { return std::uint8_t(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f); };
            const std::uint8_t argb[4] = {byte(faces[face].a), byte(faces[face].r), byte(faces[face].g), byte(faces[face].b)};
            for (std::size_t i = 0; i < faceTexels; ++i)
                std::memcpy(pixels.data() + i * 4, argb, 4);
            // These are gamma colours, so the 8-bit path of ConvertFace makes them linear; the
            // intensity passed is 1, which leaves them unscaled.
            ConvertFace(image, face, 1.0f, resolution, buffer);
        }
        return true;
    }
    // Already linear, so the colour is written directly. All faces are equal, and alpha is the
    // colour's own instead of ConvertFace's 1.
    const ColorRGBAf sky = settings->GetAmbientSkyColorLinear();
    for (std::size_t i = 0; i < faceTexels * 6; ++i)
    {
        float* texel = buffer + i * 4;
        texel[0] = sky.r, texel[1] = sky.g, texel[2] = sky.b, texel[3] = sky.a;
    }
    return true;
}
