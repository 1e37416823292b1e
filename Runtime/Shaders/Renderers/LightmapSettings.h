#pragma once
// LightmapSettings (class id 157, a level manager in global slot 25): the
// per-scene manager of baked lighting: the baked lightmap list, the scene's
// light-probe set, the global-illumination settings, the realtime GI scene
// mapping and the CPU share of the realtime GI runtime.
//
// The active scene's manager accumulates the lightmaps and GI data of every
// additively loaded scene (shifting the new renderers' lightmap indices)
// and gives a scene's share back when it is unloaded (renumbering the other
// renderers); when the active scene changes, the merged state moves to the
// new active scene's manager.
//
// What the render loops read on the render thread lives in a reference
// counted SharedLightmapSettingsData: the main thread never changes a
// record somebody else holds, it replaces it by a private copy first.
//
// Thread contract: main thread, except that render loops read and release
// shared records they acquired.

#include "Runtime/Core/Containers/ThreadSharedObject.h"
#include "Runtime/GfxDevice/GISettings.h"
#include "Runtime/Math/Vector4f.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Shaders/Renderers/EnlightenSceneMapping.h"

#include <cstdint>

class AwakeFromLoadQueue;
struct Vector3f;

class SharedLightmapSettingsData : public ThreadSharedObject
{
public:
    struct TexturePair
    {
        std::uint32_t lightmap = 0;
        std::uint32_t indirectLightmap = 0;
    };
    struct TextureTriple
    {
        std::uint32_t ids[3] = {};
    };

    SharedLightmapSettingsData() = default;
    // Copies everything but the count, which starts at 1.
    SharedLightmapSettingsData(const SharedLightmapSettingsData& source)
        : ThreadSharedObject(),
          lightingSetupMode(source.lightingSetupMode),
          m_LightmapsMode(source.m_LightmapsMode),
          lightmapTextureIDs(source.lightmapTextureIDs),
          realtimeTextureIDs(source.realtimeTextureIDs)
    {
    }

    std::int32_t lightingSetupMode = 1;
    std::int32_t m_LightmapsMode = 1;
    dynamic_array<TexturePair> lightmapTextureIDs{kMemDefault};
    dynamic_array<TextureTriple> realtimeTextureIDs{kMemDefault};
};

class LightmapSettings : public LevelGameManager
{
    ORVAN_OBJECT_CLASS(LightmapSettings, LevelGameManager, 157, "LightmapSettings", false)
    ORVAN_DECLARE_SERIALIZE(LightmapSettings)

public:
    static constexpr int kMaxLightmaps = 65533;

    void FinishLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override {}
    void Reset() override;

    // Shared record.
    SharedLightmapSettingsData& GetSharedData();
    // The caller releases the count with Release(kMemDefault).
    SharedLightmapSettingsData* AcquireSharedData();
    void UnshareSharedData();
    void RebuildLightmapTextureIDs();
    void SetRealtimeLightmapTextureIDs(const SharedLightmapSettingsData::TextureTriple* triples, int count);

    // Lightmap list.
    void AppendLightmaps(std::int32_t sceneHandle, const dynamic_array<LightmapData>& lightmaps);
    std::uint64_t RemoveSceneLightmaps(std::int32_t sceneHandle);
    dynamic_array<LightmapData>& GetLightmaps() { return m_Lightmaps; }
    const dynamic_array<LightmapData>& GetLightmaps() const { return m_Lightmaps; }
    const dynamic_array<SceneRange>& GetLightmapRanges() const { return m_LightmapRanges; }
    int GetLightmapsMode() const { return GetSharedDataConst().m_LightmapsMode; }
    void SetLightmapsMode(int mode);

    EnlightenSceneMapping& GetEnlightenSceneMapping() { return m_EnlightenSceneMapping; }
    const GISettings& GetGISettings() const { return m_GISettings; }
    GISettings& GetGISettings() { return m_GISettings; }
    std::int32_t GetRuntimeCPUUsage() const { return m_RuntimeCPUUsage; }
    void SetRuntimeCPUUsage(std::int32_t percent) { m_RuntimeCPUUsage = percent; }

    // Light probes.
    std::int32_t GetLightProbesInstanceID() const { return m_LightProbes; }
    void SetLightProbesInstanceID(std::int32_t id) { m_LightProbes = id; }
    Object* GetLightProbes() const;
    bool HasLightProbes() const;
    bool HasLightProbeTetrahedra() const;

    // Scene callbacks.
    static void OnSceneLoaded(int sceneHandle, AwakeFromLoadQueue& loadedObjects, int loadMode);
    static void OnSceneUnloaded(int sceneHandle);
    static void OnActiveSceneChanged(int previousSceneHandle, int newSceneHandle);
    static void RegisterSceneCallbacks(void* userData);
    static void UnregisterSceneCallbacks(void* userData);

    // The steps of the callbacks, for a loaded scene's own manager and for
    // the active one.
    void AdoptLoadedScene(std::int32_t sceneHandle);
    static void MergeAdditiveScene(std::int32_t sceneHandle, AwakeFromLoadQueue& loadedObjects);

protected:
    explicit LightmapSettings(MemoryLabel label);
    ~LightmapSettings() override;

private:
    const SharedLightmapSettingsData& GetSharedDataConst() const;
    void CopyMergedStateFrom(const LightmapSettings& source);

    SharedLightmapSettingsData* m_SharedData = nullptr;
    std::int32_t m_LightProbes = 0;
    dynamic_array<LightmapData> m_Lightmaps;
    dynamic_array<SceneRange> m_LightmapRanges;
    GISettings m_GISettings;
    EnlightenSceneMapping m_EnlightenSceneMapping;
    std::int32_t m_RuntimeCPUUsage = 25;
};

// The manager in global slot 25; the first form expects it to exist.
LightmapSettings& GetLightmapSettings();
LightmapSettings* GetLightmapSettingsOrNull();
// The first LightmapSettings among the loaded objects, or null.
LightmapSettings* FindLoadedLightmapSettings(AwakeFromLoadQueue& loadedObjects);

// The texture's id, or the built-in black texture's for null.
class Texture;
std::uint32_t GetTextureIDOrBlack(const Texture* texture);

Vector4f GetLightmapDecodeValues(const LightmapSettings& settings);
Vector4f GetRealtimeLightmapDecodeValues(const LightmapSettings& settings);

// Barycentric weights of point p in the triangle (p0, p1, p2) for the
// light-probe interpolation outside the tetrahedra; (1, 0, 0) for a
// degenerate triangle.
void ComputeTriangleBarycentric(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2, const Vector3f& p,
                                float weights[3]);

// The light-probe data's counts, answered by the module that owns light
// probes (without it every object counts as empty).
using LightProbeCountsFunction = bool (*)(Object& lightProbes, int& positionCount, int& tetrahedronCount);
void SetLightProbeCountsFunction(LightProbeCountsFunction function);

void RegisterLightmapSettingsClass();
