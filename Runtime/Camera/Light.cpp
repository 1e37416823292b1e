/*
 * Keeps a light's parameters in a reference-counted record and passes the results on to the halo
 * and flare managers. The colour and intensity setters, loading and transform changes go through
 * Precalc, which refreshes the derived values and the shader block before the halo and flare read
 * the record. The record's matrices must be up to date by then, since position and direction come
 * from them. A linked list of added lights feeds the camera's light step and the choice of a main
 * light.
 */
#include "Runtime/Camera/Light.h"

#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/LensFlareManager.h"
#include "Runtime/Camera/LightPropertyBinding.h"
#include "Runtime/Camera/LightShaderSetup.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/ReferenceRemapTransfer.h"
#include "Runtime/Serialization/SerializeMathTraits.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Serialization/TypeConversions.h"

#include <algorithm>
#include <type_traits>
#include <vector>

namespace
{
// Fields the inspector shows only in its advanced view.
constexpr TransferMetaFlags kAdvancedFieldMetaFlag = 0x800;

LightManager* s_LightManager = nullptr;

// The culling mask as stored. Masks of the first layout knew sixteen
// layers; "everything" there (bit 5 marks it) reaches the newer layers too.
struct LightCullingMask
{
    std::uint32_t m_Bits = 0;
};
} // namespace

template <>
struct SerializeTraits<LightCullingMask> : SerializeRecordTraits<LightCullingMask>
{
    static const char* GetTypeString() { return "BitField"; }
    template <class TransferFunction>
    static void Transfer(LightCullingMask& data, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(data.m_Bits, "m_Bits", 0x400001);
        // A first-layout mask of 0xFFFF has bit 5 (0x20) set and becomes 0xFFFFFFFF; 0x001F lacks
        // that bit and stays as it is.
        if (transfer.IsVersion(1) && (data.m_Bits & 0x20u) != 0)
            data.m_Bits |= 0xFFFF0000u;
    }
};

namespace
{
void OnLightTransformChanged(Object* receiver, int, MessageData&)
{
    // Checked: another class may hold the light's class id (a test's stand-in).
    if (auto* light = dynamic_cast<Light*>(receiver))
        light->OnTransformChanged();
}

void InitializeLightClass()
{
    RegisterMessageHandler(Light::kClassID, kOnTransformChanged, &OnLightTransformChanged, kMessageArgInt);
    // Data saved under m_IndirectIntensity still loads, into the name Transfer uses.
    RegisterFieldRename(Light::kClassName, "m_IndirectIntensity", "m_BounceIntensity");
    RegisterLightPropertyBinding();
}

void CleanupLightClass()
{
    UnregisterLightPropertyBinding();
}

// The weights add up to 1, so white gives 1.0 and pure green 0.59.
float Luminance(const ColorRGBAf& c)
{
    return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
}
} // namespace

Light::Light(MemoryLabel label) : Behaviour(label)
{
    m_SharedData = NewThreadSharedObject<SharedLightData>(kMemVertexData);
    m_SharedData->m_AllocationLabel = kMemVertexData;
}

Light::~Light()
{
    // Normally gone in CleanupBeforeDestroy; an object destroyed before it
    // was ever set up still owns its record.
    if (m_SharedData != nullptr)
        m_SharedData->ReleaseRecord();
}

template <class TransferFunction>
void Light::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(7);
    // Must come before data is bound below: unsharing may replace m_SharedData, and an earlier
    // reference would still point at the old record.
    if constexpr (TransferFunction::kIsReading)
        UnshareLightData();
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
    {
        // A remap pass that only visits references needs no private copy; one that writes new ids
        // back does.
        if (transfer.IsWritingBack())
            UnshareLightData();
    }
    SharedLightData& data = *m_SharedData;

    transfer.Transfer(data.m_Type, "m_Type", kAdvancedFieldMetaFlag);
    transfer.Transfer(data.m_Color, "m_Color", kAdvancedFieldMetaFlag);
    transfer.Transfer(data.m_Intensity, "m_Intensity");
    transfer.Transfer(data.m_Range, "m_Range", kAdvancedFieldMetaFlag);
    transfer.Transfer(data.m_SpotAngle, "m_SpotAngle", kAdvancedFieldMetaFlag);
    // Data this old has no cookie size, so it is derived from the spot angle, which must already
    // have been read: an angle of 30 gives 60.
    if (transfer.IsVersionOrOlder(2))
        data.m_CookieSize = 2.0f * data.m_SpotAngle;
    else
        transfer.Transfer(data.m_CookieSize, "m_CookieSize");
    transfer.Transfer(data.m_Shadows, "m_Shadows");
    // The record holds a bare instance id. The temporary PPtr lets the transfer treat it as an
    // object reference, and the resulting id is stored back.
    PPtr<Object> cookie(data.m_Cookie);
    transfer.TransferWithTypeString(cookie, "m_Cookie", "PPtr<Texture>");
    data.m_Cookie = cookie.GetInstanceID();
    transfer.Transfer(data.m_DrawHalo, "m_DrawHalo", kAdvancedFieldMetaFlag);
    transfer.Align();
    if (transfer.IsVersionOrOlder(6))
    {
        bool lightmapped = data.m_BakedIndex >= 0;
        transfer.Transfer(lightmapped, "m_ActuallyLightmapped");
        // Up to version 6 a flag was stored in place of the index. Both results are negative, so
        // IsLightVisibleForCamera does not reject the light as baked.
        data.m_BakedIndex = lightmapped ? -1 : -2;
    }
    else
        transfer.Transfer(data.m_BakedIndex, "m_BakedIndex", 0x800001);
    transfer.Align();
    transfer.TransferWithTypeString(m_Flare, "m_Flare", "PPtr<Flare>");
    transfer.Transfer(data.m_RenderMode, "m_RenderMode");
    LightCullingMask mask{data.m_CullingMask};
    transfer.Transfer(mask, "m_CullingMask");
    data.m_CullingMask = mask.m_Bits;
    transfer.Transfer(data.m_Lightmapping, "m_Lightmapping");
    transfer.Transfer(data.m_AreaSize, "m_AreaSize");
    transfer.Transfer(m_BounceIntensity, "m_BounceIntensity");

    if (transfer.IsVersionOrOlder(5))
    {
        // Older intensities were half as bright and in linear terms.
        const float doubled = data.m_Intensity * 2.0f;
        // An old intensity of 1 becomes 2, and is then converted only if the linear colour space
        // is active at load time.
        data.m_Intensity = GetActiveColorSpace() == kLinearColorSpace ? LinearToGammaSpace(doubled) : doubled;
    }
}

ORVAN_IMPLEMENT_SERIALIZE(Light)

template void Light::Transfer(StreamWriteTransfer&);
template void Light::Transfer(StreamReadTransfer&);
template void Light::Transfer(TypeTreeBuildTransfer&);
template void Light::Transfer(TypeTreeReadTransfer&);

void Light::UnshareLightData()
{
    // A count of 1 means this light is the sole holder, so it can write in place without an
    // allocation.
    if (m_SharedData->GetRefCount() == 1)
        return;
    const MemoryLabel label = GetMemoryLabel();
    SharedLightData* copy = NewThreadSharedObject<SharedLightData>(label);
    copy->CopyFrom(*m_SharedData);
    // Set after CopyFrom, so that the label names the allocator of the copy and not that of the
    // source record.
    copy->m_AllocationLabel = label;
    // Released only once the copy is complete: until then this reference keeps the old record
    // alive, even if the other holders let go. Those that remain go on reading the old values.
    m_SharedData->ReleaseRecord();
    m_SharedData = copy;
}

// Callers that change fields must call Precalc themselves. The reference should not be kept: once
// the record is shared again, writing through it would bypass the copy.
SharedLightData& Light::GetWritableSharedData()
{
    UnshareLightData();
    return *m_SharedData;
}

void Light::SetColor(const ColorRGBAf& color)
{
    UnshareLightData();
    m_SharedData->m_Color = color;
    Precalc();
}

void Light::SetIntensity(float intensity)
{
    UnshareLightData();
    m_SharedData->m_Intensity = std::clamp(intensity, 0.0f, 8.0f);
    Precalc();
}

void Light::Precalc()
{
    UnshareLightData();
    m_SharedData->Precompute();
    PrecalcLightShaderBlock(*m_SharedData, GetInstanceID());
    UpdateHalo();
    UpdateFlare();
}

bool Light::IsLitAndActive() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActive() && GetEnabled();
}

// Handle 0 means no halo. The first call on a qualifying light adds one, later calls update it,
// and a call after the light stops qualifying removes it.
void Light::UpdateHalo()
{
    HaloManager* halos = GetHaloManager();
    const SharedLightData& data = *m_SharedData;
    if (data.m_DrawHalo && IsLitAndActive() && halos != nullptr)
    {
        const RenderSettings* settings = GetRenderSettingsPointer();
        const float strength = settings != nullptr ? settings->m_HaloStrength : 0.5f;
        if (m_HaloHandle == 0)
            m_HaloHandle = halos->AddHalo();
        // AddHalo may give back 0; the handle then still means none, and the next update tries
        // again.
        if (m_HaloHandle == 0)
            return;
        const float scale = data.m_Intensity * LinearToGammaSpace(strength);
        const ColorRGBAf color(data.m_Color.r * scale, data.m_Color.g * scale, data.m_Color.b * scale,
                               data.m_Color.a * scale);
        // An area light uses its longer side. With strength 0.5, a range of 10 gives a halo size
        // of 5, and a 4 by 2 area gives 2.
        const float extent = data.m_Type == kLightArea ? std::max(data.m_AreaSize.x, data.m_AreaSize.y) : data.m_Range;
        halos->UpdateHalo(m_HaloHandle, data.m_LocalToWorld.GetPosition(), ConvertToColorRGBA32(color),
                          std::int32_t(1u << GetGameObject().GetLayer()), this, strength * extent);
        return;
    }
    if (m_HaloHandle != 0)
    {
        if (halos != nullptr)
            halos->RemoveHalo(m_HaloHandle);
        m_HaloHandle = 0;
    }
}

Object* Light::GetFlare() const
{
    return m_Flare.IsNull() ? nullptr : DereferenceInstanceID(m_Flare.GetInstanceID());
}

// Follows the same add, update and remove cycle as UpdateHalo, but here -1 means none. The flare
// reference must resolve to an object; being set is not enough.
void Light::UpdateFlare()
{
    const SharedLightData& data = *m_SharedData;
    if (GetFlare() != nullptr && IsLitAndActive())
    {
        const bool directional = data.m_Type == kLightDirectional;
        const Vector3f anchor = directional ? data.m_LocalToWorld.GetAxisZ() : data.m_LocalToWorld.GetPosition();
        LensFlareManager& flares = GetLensFlareManager();
        if (m_FlareHandle == -1)
            m_FlareHandle = flares.AddFlare();
        const RenderSettings* settings = GetRenderSettingsPointer();
        const ColorRGBAf& c = data.m_Color;
        const float i = data.m_Intensity;
        // The layer becomes a one-bit mask, so layer 3 gives 8. The 6 has bits 1 and 2 set, which
        // makes the occlusion ray ignore layers 1 and 2.
        flares.UpdateFlare(m_FlareHandle, m_Flare.GetInstanceID(), anchor, directional,
                           ColorRGBAf(c.r * i, c.g * i, c.b * i, c.a * i), 1u << GetGameObject().GetLayer(), 6u,
                           settings != nullptr ? settings->m_FlareStrength : 1.0f,
                           settings != nullptr ? settings->m_FlareFadeSpeed : 3.0f);
        return;
    }
    if (m_FlareHandle != -1)
    {
        GetLensFlareManager().RemoveFlare(m_FlareHandle);
        m_FlareHandle = -1;
    }
}

// Writes to the record directly, so callers unshare first. Without a game object or transform the
// previous matrices stay.
void Light::UpdateMatrices()
{
    if (const GameObject* gameObject = GetGameObjectPtr())
        if (const Transform* transform = gameObject->QueryTransform())
            m_SharedData->UpdateMatrices(*transform);
}

void Light::OnTransformChanged()
{
    // A move made while the light is outside the manager is not lost, because AddToManager reads
    // the transform again.
    if (!IsAddedToManager())
        return;
    UnshareLightData();
    UpdateMatrices();
    Precalc();
}

void Light::CheckConsistency()
{
    Super::CheckConsistency();
    UnshareLightData();
    m_SharedData->CheckConsistency(GetInstanceID());
}

void Light::Reset()
{
    Super::Reset();
    UnshareLightData();
    m_SharedData->Reset();
    m_BounceIntensity = 1.0f;
}

void Light::FinishLoad(AwakeFromLoadMode mode)
{
    Super::FinishLoad(mode);
    UnshareLightData();
    if ((int(mode) & 1) == 0 && IsLitAndActive())
        UpdateMatrices();
    // Runs in every mode, so an inactive or disabled light gives up its halo and flare here.
    Precalc();
}

void Light::AddToManager()
{
    UnshareLightData();
    UpdateMatrices();
    if (s_LightManager != nullptr)
        s_LightManager->AddLight(*this);
    UpdateHalo();
    UpdateFlare();
}

// Drops the handles directly: UpdateHalo and UpdateFlare would keep them for as long as
// IsLitAndActive holds.
void Light::RemoveFromManager()
{
    if (m_ListNode.IsLinked() && s_LightManager != nullptr)
        s_LightManager->RemoveLight(*this);
    if (m_HaloHandle != 0)
    {
        if (HaloManager* halos = GetHaloManager())
            halos->RemoveHalo(m_HaloHandle);
        m_HaloHandle = 0;
    }
    if (m_FlareHandle != -1)
    {
        GetLensFlareManager().RemoveFlare(m_FlareHandle);
        m_FlareHandle = -1;
    }
}

void Light::CleanupBeforeDestroy()
{
    Super::CleanupBeforeDestroy();
    if (m_ListNode.IsLinked() && s_LightManager != nullptr)
        s_LightManager->RemoveLight(*this);
    // Takes the node out of its list even when the manager is already gone and RemoveLight was not
    // called.
    m_ListNode.Unlink();
    if (m_SharedData != nullptr)
    {
        // Must precede ReleaseRecord, after which the record may no longer exist. The null pointer
        // then keeps the destructor from releasing it twice.
        m_SharedData->ReleaseCommandBuffers();
        m_SharedData->ReleaseRecord();
        m_SharedData = nullptr;
    }
}

void LightManager::AddLight(Light& light)
{
    // Unlinking first lets a light be added again: with A, B, C in the list, adding A gives B, C,
    // A.
    light.m_ListNode.Unlink();
    light.m_ListNode.InsertBefore(m_Head);
    m_LightsChanged = true;
}

void LightManager::RemoveLight(Light& light)
{
    light.m_ListNode.Unlink();
    m_LightsChanged = true;
}

// The cached array is refilled in place, so after a light is added or removed a kept reference is
// stale until the next call. That call writes mutable members and must not overlap other readers;
// CullLightsForCamera makes it before scheduling jobs.
const dynamic_array<Light*>& LightManager::GetLights() const
{
    if (m_LightsChanged)
    {
        m_Lights.clear();
        ForEach([this](Light& light) { m_Lights.push_back(&light); });
        m_LightsChanged = false;
    }
    return m_Lights;
}

void InitializeLightManager()
{
    if (s_LightManager == nullptr)
        s_LightManager = new LightManager();
}

void CleanupLightManager()
{
    delete s_LightManager;
    s_LightManager = nullptr;
}

LightManager* GetLightManager()
{
    return s_LightManager;
}

bool HasLightVolume(const SharedLightData& light)
{
    if (light.m_Type == kLightPoint)
        return light.m_Range >= 1e-8f;
    if (light.m_Type == kLightSpot)
        return light.m_Range >= 0.001f && light.m_SpotAngle >= 0.001f;
    return true;
}

bool IsLightVisibleForCamera(const SharedLightData& light, std::uint32_t layerMask)
{
    if (light.m_Type == kLightArea)
        return false;
    // A light with a baked index reaches the camera only when its lightmapping mode is 1.
    if (light.m_BakedIndex >= 0 && light.m_Lightmapping != 1)
        return false;
    if ((light.m_CullingMask & layerMask) == 0 || light.m_Intensity < 0.001f)
        return false;
    return HasLightVolume(light);
}

const Light* SelectMainLight(const Light* const* lights, int count)
{
    const Light* best = nullptr;
    // Starting below zero lets a black light of weight 0 be picked.
    float bestWeight = -1.0f;
    for (int i = 0; i < count; ++i)
    {
        const SharedLightData& data = lights[i]->GetSharedData();
        if (data.m_RenderMode == 2)
            continue;
        float weight = data.m_Intensity * Luminance(data.m_Color);
        // A white light of intensity 0.1 with shadows weighs 1.6 and beats an unshadowed white
        // light of intensity 1.
        if (data.m_Shadows.m_Type != 0)
            weight *= 16.0f;
        if (weight > bestWeight)
        {
            bestWeight = weight;
            best = lights[i];
        }
    }
    return best;
}

Light* FindMainLight(bool onlyVisible)
{
    if (s_LightManager == nullptr)
        return nullptr;
    std::vector<const Light*> directional;
    s_LightManager->ForEach([&](const Light& light) {
        const SharedLightData& data = light.GetSharedData();
        // With every layer bit set, the layer test fails only for a culling mask of 0.
        if (data.m_Type == kLightDirectional && (!onlyVisible || IsLightVisibleForCamera(data, 0xFFFFFFFFu)))
            directional.push_back(&light);
    });
    return const_cast<Light*>(SelectMainLight(directional.data(), int(directional.size())));
}

void RegisterLightClass()
{
    RegisterEngineClassCallbacks(Light::kClassID, &ObjectClass<Light>::RegisterRTTI, &InitializeLightClass, nullptr,
                                 &CleanupLightClass);
}
