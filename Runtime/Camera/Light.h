#pragma once
// Light (class 108): the component that lights the scene. Almost every
// parameter lives in a reference-counted SharedLightData that culling jobs
// and render loops hold while the main thread goes on changing the light;
// a record held by anyone else is never written: the light swaps in a
// private copy first (UnshareLightData). The component keeps only its place
// in the light manager, its flare reference, its bounce intensity and its
// halo and flare handles.
//
// Every enabled light on an active game object sits in the LightManager
// list, in the order it was (last) added.
//
// Main thread.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/ListElement.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/RenderLoops/Culling/SharedLightData.h"

#include <cstdint>

class Light : public Behaviour
{
    ORVAN_OBJECT_CLASS(Light, Behaviour, 108, "Light", false)
    ORVAN_DECLARE_SERIALIZE(Light)

public:
    void CleanupBeforeDestroy() override;
    void FinishLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Replaces a record someone else also holds by a private copy.
    void UnshareLightData();
    const SharedLightData& GetSharedData() const { return *m_SharedData; }
    // The record for writing: unshared first.
    SharedLightData& GetWritableSharedData();

    const ColorRGBAf& GetColor() const { return m_SharedData->m_Color; }
    void SetColor(const ColorRGBAf& color);
    float GetIntensity() const { return m_SharedData->m_Intensity; }
    // Clamped to [0, 8].
    void SetIntensity(float intensity);
    int GetType() const { return m_SharedData->m_Type; }

    // Recomputes the derived values, then the halo and the flare.
    void Precalc();
    void UpdateHalo();
    void UpdateFlare();
    // The flare asset; null for none.
    Object* GetFlare() const;
    void OnTransformChanged();

    bool IsInLightManager() const { return m_ListNode.IsLinked(); }
    int GetHaloHandle() const { return m_HaloHandle; }
    int GetFlareHandle() const { return m_FlareHandle; }

    PPtr<Object> m_Flare;
    float m_BounceIntensity = 1.0f;

protected:
    explicit Light(MemoryLabel label);
    ~Light() override;

private:
    friend class LightManager;

    void UpdateMatrices();
    bool IsLitAndActive() const;

    ListElement<Light> m_ListNode{this};
    SharedLightData* m_SharedData = nullptr;
    int m_HaloHandle = 0;
    int m_FlareHandle = -1;
};

class LightManager
{
public:
    LightManager() { m_Head.MakeEmptyHead(); }
    LightManager(const LightManager&) = delete;
    LightManager& operator=(const LightManager&) = delete;

    // Moves the light to the end.
    void AddLight(Light& light);
    void RemoveLight(Light& light);

    // In list order.
    template <class Function>
    void ForEach(Function&& function) const
    {
        for (const ListElement<Light>* node = m_Head.next; node != &m_Head; node = node->next)
            function(*node->owner);
    }
    bool IsEmpty() const { return m_Head.IsEmptyHead(); }
    // The same lights in list order in one array, remade on the first call
    // after the list changed: a camera's light step reads it instead of
    // walking the list, which costs a dependent load (a cache miss in a
    // large scene) per light every frame.
    const dynamic_array<Light*>& GetLights() const;

private:
    ListElement<Light> m_Head;
    mutable dynamic_array<Light*> m_Lights{kMemRenderer};
    mutable bool m_LightsChanged = false;
};

void InitializeLightManager();
void CleanupLightManager();
// Null outside the render settings' class start-up and shutdown.
LightManager* GetLightManager();

// False for a point light of range below 1e-8 and a spot light of range or
// spot angle below 0.001; true otherwise.
bool HasLightVolume(const SharedLightData& light);
// Whether the light can reach a camera that draws layerMask.
bool IsLightVisibleForCamera(const SharedLightData& light, std::uint32_t layerMask);
// The brightest of the lights by intensity x luminance (x16 when casting
// shadows), never one rendered "not important"; the first of equals; null
// for none.
const Light* SelectMainLight(const Light* const* lights, int count);
// The main directional light of the manager; with onlyVisible only those
// that pass IsLightVisibleForCamera with every layer.
Light* FindMainLight(bool onlyVisible);

void RegisterLightClass();
