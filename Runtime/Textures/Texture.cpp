/*
 * Implements what the texture classes share: the device id, the sampling settings and a
 * process-wide map from uploaded ids to textures. A setter stores its value and calls the virtual
 * ApplySettings, which sends the settings to the device through ApplySettingsForID. Texture2D
 * enters its ids in the map once it has uploaded, and CleanupBeforeDestroy takes the main id out
 * again before freeing it. The free functions near the end walk the live textures; the two that
 * reload them then let the Substance system and the sprites catch up. The map exists only between
 * class start-up and shutdown, and lookups outside that span find nothing.
 */
#include "Runtime/Textures/Texture.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Substance/ProceduralTexture.h"
#include "Runtime/Substance/SubstanceSystem.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture3D.h"

#include <bit>
#include <map>

namespace
{
// Created with the class's start-up, freed at its shutdown; main thread.
std::map<TextureID, Texture*>* s_TexturesByID = nullptr;
SpriteRefreshFunction s_SpriteRefresh = nullptr;

void CreateTextureIDMap()
{
    // A second call keeps the existing map and its entries.
    if (s_TexturesByID == nullptr)
        s_TexturesByID = new std::map<TextureID, Texture*>();
}

void DestroyTextureIDMap()
{
    delete s_TexturesByID;
    // The null pointer is what the register, unregister and find functions test, so a texture
    // cleaned up after shutdown passes through them harmlessly.
    s_TexturesByID = nullptr;
}

bool IsPowerOfTwo(int value)
{
    return value > 0 && std::has_single_bit(static_cast<unsigned>(value));
}

// Live textures as instance ids: a texture destroyed while the walk runs
// (a reload that fails may destroy objects) is skipped, never touched.
template <class Function>
void ForEachTexture(bool skipProcedural, Function function)
{
    // The ids are collected before the first call, so the function may create or destroy objects
    // without disturbing the loop.
    dynamic_array<int> ids(kMemTempAlloc);
    FindInstanceIDsOfClassID(Texture::kClassID, ids, ObjectOrder::ByInstanceID);
    for (int id : ids)
    {
        Texture* texture = static_cast<Texture*>(FindObjectInIDMap(id));
        if (texture == nullptr || (skipProcedural && texture->IsDerivedFrom(ProceduralTexture::kClassID)))
            continue;
        function(*texture);
    }
}

void AfterTextureReload(bool unload, bool reload)
{
    // The reload walks skip procedural textures, so their reload is passed on here with the same
    // two flags.
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->ReloadAllTextures(unload, reload);
    // Sprites come last because their texture coordinates depend on the GPU sizes that the reloads
    // may have changed.
    if (s_SpriteRefresh != nullptr)
        s_SpriteRefresh();
}
} // namespace

Texture::Texture(MemoryLabel label) : NamedObject(label)
{
    // Without a device the id stays 0, which CleanupBeforeDestroy takes as nothing to unregister
    // or free.
    if (GfxDevice* device = GetGfxDevice())
        m_TextureID = device->CreateTextureID();
}

template <class TransferFunction>
void Texture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

ORVAN_IMPLEMENT_SERIALIZE(Texture)

// The texture classes' routines run this one first.
template void Texture::Transfer(StreamWriteTransfer&);
template void Texture::Transfer(StreamReadTransfer&);
template void Texture::Transfer(ReferenceRemapTransfer&);
template void Texture::Transfer(TypeTreeBuildTransfer&);
template void Texture::Transfer(StreamReadSwapTransfer&);
template void Texture::Transfer(TypeTreeReadTransfer&);

void Texture::CleanupBeforeDestroy()
{
    Super::CleanupBeforeDestroy();
    if (m_TextureID == 0)
        return;
    // The map entry goes before the id is handed back, so FindTextureByID cannot return this
    // texture for an id that is no longer its own.
    UnregisterTextureID(m_TextureID, this);
    if (GfxDevice* device = GetGfxDevice())
        device->FreeTextureID(m_TextureID);
    // With the id at 0, a second call stops at the check above and cannot free the id twice.
    m_TextureID = 0;
}

void Texture::CheckConsistency()
{
    Super::CheckConsistency();
    m_TextureSettings.CheckConsistency();
}

void Texture::Reset()
{
    Super::Reset();
    m_LightmapFormat = 0;
    m_ColorSpace = 0;
}

int Texture::GetActiveTextureColorSpace() const
{
    return GetActiveColorSpace() == kLinearColorSpace ? m_ColorSpace : 0;
}

void Texture::ApplySettingsForID(TextureID id, bool hasMipMap, bool isNonPowerOfTwo) const
{
    m_TextureSettings.Apply(id, GetDimension(), hasMipMap, GetActiveTextureColorSpace(), GetShadowSamplingMode(),
                            isNonPowerOfTwo);
}

void Texture::ApplySettings()
{
    // One odd side is enough: 256x100 counts as non-power-of-two although 256 alone would not. The
    // GPU size is tested, not the data size, because the settings describe the device's texture.
    const bool nonPowerOfTwo = !IsPowerOfTwo(GetGPUWidth()) || !IsPowerOfTwo(GetGPUHeight());
    ApplySettingsForID(m_TextureID, HasMipMap(), nonPowerOfTwo);
}

void Texture::SetFilterMode(int mode)
{
    if (m_TextureSettings.m_FilterMode == mode)
        return;
    m_TextureSettings.m_FilterMode = mode;
    ApplySettings();
}

void Texture::SetAnisoLevel(int level)
{
    if (m_TextureSettings.m_Aniso == level)
        return;
    m_TextureSettings.m_Aniso = level;
    ApplySettings();
}

void Texture::SetWrapMode(int mode)
{
    if (m_TextureSettings.m_WrapMode == mode)
        return;
    m_TextureSettings.m_WrapMode = mode;
    ApplySettings();
}

void Texture::SetUsageMode(int mode)
{
    if (m_LightmapFormat == mode)
        return;
    m_LightmapFormat = mode;
    ApplySettings();
}

void Texture::SetStoredColorSpace(int colorSpace)
{
    if (m_ColorSpace == colorSpace)
        return;
    m_ColorSpace = colorSpace;
    ApplySettings();
}

bool Texture::IsReloadableFromDisk() const
{
    PersistentManager* manager = GetPersistentManagerPtr();
    return IsPersistent() && manager != nullptr && manager->IsObjectAvailable(GetInstanceID());
}

bool Texture::ReloadFromDiskIfNeeded(const SharedTextureData* pixelData, bool isReadable)
{
    if (pixelData != nullptr || isReadable)
        return false;
    // Reading the object back from its file would overwrite filter, wrap and other settings
    // changed since it was loaded, so they are kept aside and restored afterwards.
    const GLTextureSettings saved = m_TextureSettings;
    PersistentManager* manager = GetPersistentManagerPtr();
    if (IsPersistent() && manager != nullptr)
        manager->ReloadFromDisk(*this);
    m_TextureSettings = saved;
    ApplySettings();
    // True says that the pixels were gone and the texture not readable, not that a file was found.
    // UploadToGfxDevice in Texture2D skips its own upload on this answer.
    return true;
}

void Texture::RegisterTextureID(TextureID id, Texture* texture)
{
    if (s_TexturesByID != nullptr)
        s_TexturesByID->emplace(id, texture);
}

void Texture::UnregisterTextureID(TextureID id, const Texture* texture)
{
    if (s_TexturesByID == nullptr)
        return;
    auto found = s_TexturesByID->find(id);
    // An id registered first by another texture stays that texture's.
    if (found != s_TexturesByID->end() && found->second == texture)
        s_TexturesByID->erase(found);
}

Texture* Texture::FindTextureByID(TextureID id)
{
    if (s_TexturesByID == nullptr)
        return nullptr;
    auto found = s_TexturesByID->find(id);
    return found != s_TexturesByID->end() ? found->second : nullptr;
}

void ApplySettingsToAllTextures()
{
    ForEachTexture(false, [](Texture& texture) { texture.ApplySettings(); });
}

void ReloadTexturesForMasterTextureLimit()
{
    // Each texture is unloaded and uploaded again before the next is touched. Force is false, so a
    // Texture2D whose pixels were discarded would keep its device texture; IsUploadable has
    // already left it out.
    ForEachTexture(true, [](Texture& texture) {
        if (!texture.IsUploadable())
            return;
        texture.UnloadFromGfxDevice(false);
        texture.UploadToGfxDevice();
    });
    AfterTextureReload(true, true);
}

void ReloadAllTextures(bool unload, bool reload, bool force)
{
    // The two flags are independent, so a caller can unload everything first and upload in a later
    // call. IsUploadable is not asked here: the upload routine itself must cope with a texture
    // that has no pixels.
    ForEachTexture(true, [&](Texture& texture) {
        if (unload)
            texture.UnloadFromGfxDevice(force);
        if (reload)
            texture.UploadToGfxDevice();
    });
    AfterTextureReload(unload, reload);
}

void SetSpriteRenderDataRefresh(SpriteRefreshFunction refresh)
{
    s_SpriteRefresh = refresh;
}

namespace
{
void InitializeTextureClass()
{
    CreateTextureIDMap();
    // The hooks are read, changed in one member and written back, so the other hooks in the set
    // keep their values.
    GfxDeviceTextureHooks hooks = GetGfxDeviceTextureHooks();
    hooks.reloadAllTextures = [] { ReloadAllTextures(true, true, false); };
    SetGfxDeviceTextureHooks(hooks);
}

void CleanupTextureClass()
{
    GfxDeviceTextureHooks hooks = GetGfxDeviceTextureHooks();
    // The hook is cleared before the map is deleted, so the device can no longer start a reload
    // once the class is shutting down.
    hooks.reloadAllTextures = nullptr;
    SetGfxDeviceTextureHooks(hooks);
    DestroyTextureIDMap();
}
} // namespace

void RegisterTexturesClasses()
{
    RegisterEngineClassCallbacks(Texture::kClassID, &ObjectClass<Texture>::RegisterRTTI, &InitializeTextureClass,
                                 nullptr, &CleanupTextureClass);
    RegisterTexture2DClass();
    RegisterCubemapClass();
    RegisterTexture2DArrayClass();
    RegisterTexture3DClass();
    RegisterRenderTextureClass();
    RegisterSpriteClass();
}
