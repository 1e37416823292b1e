#pragma once
// Light probe proxy volumes: a box over a large object (or a group) whose
// probe lighting is sampled on a grid of up to 32 cells per axis instead of at
// one point, kept in two double-buffered 3D float textures
// "LPPV_SHCoefficients" (three texels per cell: red, green, blue) that
// shaders read per pixel. The manager refreshes every volume before cameras
// render and rebuilds the per-frame render data the culling snapshot copies.
//
// The volume component is not part of this system: LightProbeProxyVolume is
// its record, linked to the game object it sits on; the owner adds and
// removes it with the manager. Main thread; the coefficient jobs write only
// their own cells of the current texture and are waited for.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Vector3f.h"

#include <cmath>
#include <cstdint>

class GameObject;
class LightProbes;
class Texture3D;

constexpr int kMaxProxyVolumeResolution = 32;
constexpr int kProxyVolumeCellsPerJob = 64;

struct LightProbeProxyVolume
{
    // 0 automatic local, 1 automatic world, 2 custom (local).
    std::int32_t boundingBoxMode = 0;
    // 0 automatic (from the probe density), else custom.
    std::int32_t resolutionMode = 0;
    // 0 automatic (when dirty), 1 every frame, else only when dirty.
    std::int32_t refreshMode = 0;
    std::int32_t customResolution[3] = {4, 4, 4};
    float probeDensity = 0.5f;
    // All +infinity: not yet set.
    Vector3f customSize{INFINITY, INFINITY, INFINITY};
    Vector3f customCenter{0.0f, 0.0f, 0.0f};
    bool boxIsGridExtent = false;
    AABB box;
    AABB worldBounds;
    std::int32_t resolution[3] = {1, 1, 1};
    std::int16_t index = -1;
    bool dirty = true;
    // Instance ids of the two coefficient textures.
    std::int32_t textures[2] = {0, 0};
    std::uint8_t currentTexture = 0;

    GameObject* gameObject = nullptr;
};

// One per volume per frame, read by the render loops.
struct VolumeRenderData
{
    std::int32_t textureID = 0;
    float texelWidth = 0.0f;
    AABB gridBox;
    Matrix4x4f worldToVolume;
    bool localSpace = false;
};

class LightProbeProxyVolumeManager
{
public:
    void AddVolume(LightProbeProxyVolume& volume);
    void RemoveVolume(LightProbeProxyVolume& volume);
    const dynamic_array<LightProbeProxyVolume*>& GetVolumes() const { return m_Volumes; }
    const dynamic_array<VolumeRenderData>& GetRenderData() const { return m_RenderData; }
    bool IsSupported() const { return m_Supported; }

    // Empties the render data and decides whether volumes compute this frame.
    void ResetProbeVolumeRecords();
    VolumeRenderData& AppendRenderData();

private:
    dynamic_array<LightProbeProxyVolume*> m_Volumes{kMemDefault};
    dynamic_array<VolumeRenderData> m_RenderData{kMemRenderer};
    bool m_Supported = false;
};

void InitializeLightProbeProxyVolumeManager();
void CleanupLightProbeProxyVolumeManager();
LightProbeProxyVolumeManager* GetLightProbeProxyVolumeManager();

void MarkAutomaticVolumesDirty();
void UpdateAllLightProbeProxyVolumes(LightProbeProxyVolumeManager& manager);
void UpdateLightProbeProxyVolume(LightProbeProxyVolumeManager& manager, LightProbeProxyVolume& volume, int index);
bool IsLightProbeProxyVolumeSupported();

void UpdateVolumeBounds(LightProbeProxyVolume& volume);
void UpdateVolumeResolution(LightProbeProxyVolume& volume);
Texture3D* CreateVolumeTexture(const LightProbeProxyVolume& volume, const char* name);
AABB GetVolumeGridBox(const LightProbeProxyVolume& volume);
Matrix4x4f GetVolumeToWorldMatrix(const LightProbeProxyVolume& volume);
Matrix4x4f GetWorldToVolumeMatrix(const LightProbeProxyVolume& volume);
// Fills the current texture's texels from the probes, in jobs of 64 cells.
void ComputeVolumeCoefficients(LightProbeProxyVolume& volume, const LightProbes& probes);
void UploadVolumeTexture(LightProbeProxyVolume& volume);
void FillVolumeRenderData(const LightProbeProxyVolume& volume, VolumeRenderData& entry);

// The coefficient texels of one cell: red, green and blue as four floats
// each, in the order the device's format wants.
void WriteVolumeCellTexels(const float coefficients[27], bool nativeOrder, float* red, float* green, float* blue);

// Float to unsigned: NaN and negatives give 0, anything past the range the
// largest value.
std::uint32_t SaturatingToUnsigned(double value);
