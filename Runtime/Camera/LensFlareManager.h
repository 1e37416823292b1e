#pragma once
// LensFlareManager: screen-facing sprites drawn along the line from a
// light's projected position through the centre of the view. Lights
// register their flares here; every camera with an enabled FlareLayer keeps
// one brightness per flare, which fades in while the flare is on screen and
// not hidden behind physics geometry (IRaycast; without it nothing hides)
// and fades out at half that rate otherwise. After a camera's scene the
// manager draws that camera's flares: geometry jobs write their quads into
// one dynamic vertex buffer chunk, drawn with the graphics settings' lens
// flare shader, one draw per run of flares sharing a texture, bound as
// "_FlareTexture".
//
// A flare draws the elements of a flare asset. No flare asset class exists
// in this system: assets are reached through a lookup that nothing installs
// outside tests, so no flare resolves and none draws.
//
// A runtime static, made on first use and destroyed at shutdown. Main
// thread; the visibility and geometry jobs read copies and write only their
// brightness values and the vertex chunk. Unknown handles are ignored.

#include "Runtime/Core/Containers/LabelledContainers.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Vector3f.h"

#include <cstdint>

class Camera;
class Matrix4x4f;
struct GeometryJobData;
struct ShaderPassContext;
struct StaticVertexFormat;

struct FlareElement
{
    std::uint32_t imageIndex = 0;
    // Along the flare line: 0 at the light, 1 at the view centre.
    float position = 0.0f;
    float size = 0.0f;
    ColorRGBAf color;
    std::uint8_t useLightColor = 0;
    std::uint8_t rotate = 0;
    std::uint8_t zoom = 0;
    std::uint8_t fade = 0;
};

// What the renderer reads of a flare asset.
struct FlareAssetData
{
    const FlareElement* elements = nullptr;
    int elementCount = 0;
    std::int32_t texture = 0;  // instance id
    // 0: one large and four small; 1: one large, two medium, eight small;
    // 2-5: grids of (layout - 1) x (layout - 1) images.
    std::int32_t textureLayout = 0;
    bool useFog = false;
};

// The asset of an instance id; false when there is none.
using FlareAssetLookup = bool (*)(std::int32_t instanceID, FlareAssetData& out);
void SetFlareAssetLookup(FlareAssetLookup lookup);

struct LensFlareEntry
{
    ColorRGBAf color;  // the light's colour x intensity
    // A world position, or for a directional flare the light's direction.
    Vector3f position;
    std::int32_t flare;  // asset instance id
    std::uint32_t layerMask;
    // The occlusion ray ignores these layers.
    std::uint32_t ignoreLayers;
    float brightness;
    float fadeSpeed;  // brightness per second
    std::uint8_t directional;
    std::uint8_t inUse;
};
static_assert(sizeof(LensFlareEntry) == 52);

// One flare quad's vertex.
struct FlareVertex
{
    Vector3f position;
    ColorRGBA32 color;
    float uv[2];
};
static_assert(sizeof(FlareVertex) == 24);

// A geometry job record holds at most this many elements.
constexpr int kFlareElementsPerJob = 64;

class LensFlareManager
{
public:
    LensFlareManager();
    ~LensFlareManager();
    LensFlareManager(const LensFlareManager&) = delete;
    LensFlareManager& operator=(const LensFlareManager&) = delete;

    // Reuses the first slot not in use, else appends one; the new flare
    // starts at brightness 0 in every camera.
    int AddFlare();
    void UpdateFlare(int handle, std::int32_t flare, const Vector3f& positionOrDirection, bool directional,
                     const ColorRGBAf& color, std::uint32_t layerMask, std::uint32_t ignoreLayers, float brightness,
                     float fadeSpeed);
    // The slot and the cameras' values stay until reused.
    void RemoveFlare(int handle);

    // The FlareLayer of a camera appears or goes.
    void AddCamera(const Camera& camera);
    void RemoveCamera(const Camera& camera);
    // Null when the camera has no FlareLayer.
    const dynamic_array<float>* GetCameraBrightness(const Camera& camera) const;

    // Fades the current camera's flares, then draws them.
    void RenderFlares(ShaderPassContext& shaderState, const Matrix4x4f& worldToCamera);

    const dynamic_array<LensFlareEntry>& GetFlares() const { return m_Flares; }

private:
    void UpdateBrightness(Camera& camera, dynamic_array<float>& brightness);

    LabelledMap<std::int32_t, dynamic_array<float>, kMemRenderer> m_CameraBrightness;
    dynamic_array<LensFlareEntry> m_Flares;
};

LensFlareManager& GetLensFlareManager();
void CleanupLensFlareManager();

// The job that writes one record's quads (public for tests).
void FlareGeometryJob(GeometryJobData* record);

// The flare vertex format (position, colour, first texture coordinates);
// registered with the static vertex formats at start-up.
StaticVertexFormat& GetFlareVertexFormat();
void RegisterFlareVertexFormat();
