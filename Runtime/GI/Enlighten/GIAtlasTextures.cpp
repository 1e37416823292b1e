// The runtime manager's GI atlas textures (the kit writes each system's
// output straight into their CPU pixels, at the system's offset) and the
// GI debug textures.

#include "Runtime/GI/Enlighten/GIAtlasTextures.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/Core/Utilities/SpookyHash.h"
#include "Runtime/Core/Utilities/StringUtility.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GIKitCommands.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/Enlighten/OrvanGPUTexture.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Shaders/Renderers/LightmapSettings.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace
{
const char* const kAtlasTextureName = "Orvan GI SystemTex RGBM";
const char* const kDirectionalityTextureName = "Orvan GI SystemTex Directionality";
constexpr int kBytesPerTexel = 4;

Texture2D* Resolve(std::int32_t instanceID)
{
    return instanceID != 0 ? ObjectCast<Texture2D>(DereferenceInstanceID(instanceID)) : nullptr;
}

std::uint8_t* PrivatePixels(Texture2D& texture)
{
    texture.UnshareTextureData();
    auto* pixels = const_cast<SharedTextureData*>(texture.GetPixelData());
    return pixels != nullptr ? pixels->GetData() : nullptr;
}

const EnlightenSceneMapping* ActiveMapping()
{
    LightmapSettings* settings = GetLightmapSettingsOrNull();
    return settings != nullptr ? &settings->GetEnlightenSceneMapping() : nullptr;
}

const EnlightenTerrainChunksInformation* TerrainGroupStartingAt(const EnlightenSceneMapping& mapping, int systemIndex)
{
    for (const EnlightenTerrainChunksInformation& chunks : mapping.m_TerrainChunks)
        if (chunks.firstSystemId == systemIndex && chunks.numChunksInX > 0 && chunks.numChunksInY > 0)
            return &chunks;
    return nullptr;
}

Hash128 HashWord(std::uint32_t word, std::uint64_t seed1, std::uint64_t seed2)
{
    SpookyHash::Hash128(&word, 4, &seed1, &seed2);
    Hash128 hash;
    std::memcpy(hash.bytes, &seed1, 8);
    std::memcpy(hash.bytes + 8, &seed2, 8);
    return hash;
}
}  // namespace

void GIAtlasTextures::ReleaseTextures(GIAtlasTextures& record)
{
    if (record.useCount.load() >= 1)
    {
        ReportLogEntry("Attempting to release atlas texture that is in use. Cannot release texture.", 0, __FILE__, __LINE__, 1, 0);
        return;
    }
    for (std::int32_t& id : record.texture)
    {
        if (Texture2D* texture = Resolve(id))
            DestroyObjectHighLevel(texture);
        id = 0;
    }
}

void* EnlightenRuntimeManager::AcquireAtlasOutput(const Hash128& guid, AtlasedSystem& system, int output)
{
    const EnlightenSceneMapping* mapping = ActiveMapping();
    const EnlightenSystemInformation* info = mapping != nullptr ? mapping->FindSystem(guid) : nullptr;
    const EnlightenSystemAtlasInformation* atlas = info != nullptr ? mapping->GetSystemAtlas(info) : nullptr;
    if (atlas == nullptr || atlas->atlasSize <= 0)
    {
        system.SetAtlasTextures(nullptr);
        return nullptr;
    }
    GIAtlasTextures* record = nullptr;
    auto found = m_AtlasTextures.find(atlas->atlasHash);
    if (found != m_AtlasTextures.end())
    {
        record = found->second;
        record->useCount.fetch_add(1);
    }
    else
    {
        void* memory = LabelledNew(sizeof(GIAtlasTextures), kMemGI, 16, __FILE__, __LINE__);
        record = new (memory) GIAtlasTextures();
        m_AtlasTextures[atlas->atlasHash] = record;
    }
    // Every call counts one use, so the system always holds two, which its
    // destruction gives back.
    system.SetAtlasTextures(record);

    const int size = atlas->atlasSize;
    const int slot = output == 1 ? 1 : 0;
    Texture2D* texture = Resolve(record->texture[slot]);
    if (texture == nullptr)
    {
        texture = CreateGITexture(size, size, kGITextureIrradiance, kAtlasTextureName);
        record->texture[slot] = texture != nullptr ? texture->GetInstanceID() : 0;
        record->dirty[slot] = true;
    }
    const int rowBytes = GetRowBytesFromWidthAndFormat(size, TextureFormat::RGBA32);
    if (output == 1)
    {
        Texture2D* directionality = Resolve(record->texture[2]);
        if (directionality == nullptr)
            directionality = CreateGITexture(size, size, kGITextureDirectionality, kDirectionalityTextureName);
        record->texture[2] = directionality != nullptr ? directionality->GetInstanceID() : 0;
        RadiosityData* data = m_DataStore.FindRadiosityData(GetDataHashForGuid(guid));
        if (data == nullptr)
            data = m_DataStore.FindRadiosityData(info->radiositySystemHash);
        std::uint8_t* pixels = directionality != nullptr ? PrivatePixels(*directionality) : nullptr;
        const GIKit::RGBXTexture* rgbx = data != nullptr ? data->rgbxTexture : nullptr;
        if (pixels != nullptr && rgbx != nullptr && rgbx->pixels != nullptr)
        {
            // Clipped to the atlas: the offsets and sizes come from files.
            for (int y = 0; y < int(rgbx->height); ++y)
            {
                const int ty = info->atlasOffsetY + y;
                if (ty < 0 || ty >= size)
                    continue;
                for (int x = 0; x < int(rgbx->width); ++x)
                {
                    const int tx = info->atlasOffsetX + x;
                    if (tx < 0 || tx >= size)
                        continue;
                    std::memcpy(pixels + std::size_t(ty) * rowBytes + std::size_t(tx) * kBytesPerTexel,
                                rgbx->pixels + (std::size_t(y) * rgbx->width + std::size_t(x)) * 4, 4);
                }
            }
        }
        record->dirty[2] = true;
    }
    if (texture == nullptr)
        return nullptr;
    std::uint8_t* pixels = PrivatePixels(*texture);
    if (pixels == nullptr || info->atlasOffsetX < 0 || info->atlasOffsetY < 0 || info->atlasOffsetX >= size ||
        info->atlasOffsetY >= size)
        return nullptr;
    return pixels + std::size_t(info->atlasOffsetY) * rowBytes + std::size_t(info->atlasOffsetX) * kBytesPerTexel;
}

bool EnlightenRuntimeManager::UploadAtlasTextures()
{
    bool any = false;
    for (auto& [hash, record] : m_AtlasTextures)
        for (int slot = 0; slot < 3; ++slot)
        {
            if (!record->dirty[slot])
                continue;
            any = true;
            record->dirty[slot] = false;
            if (Texture2D* texture = Resolve(record->texture[slot]))
                texture->Apply(false, false);
        }
    return any;
}

void EnlightenRuntimeManager::CollectUnusedAtlasTextures()
{
    std::vector<Hash128> unused;
    for (const auto& [hash, record] : m_AtlasTextures)
        if (record->useCount.load() == 0 && record->pinCount == 0)
            unused.push_back(hash);
    for (const Hash128& hash : unused)
    {
        GIAtlasTextures* record = m_AtlasTextures[hash];
        GIAtlasTextures::ReleaseTextures(*record);
        record->~GIAtlasTextures();
        LabelledFree(record, kMemGI);
        m_AtlasTextures.erase(hash);
    }
}

void EnlightenRuntimeManager::ReleaseAllAtlasTextures()
{
    // A record still in use stays (its systems give their uses back into
    // it); the next collection frees it once its count reaches 0.
    for (auto it = m_AtlasTextures.begin(); it != m_AtlasTextures.end();)
    {
        GIAtlasTextures* record = it->second;
        GIAtlasTextures::ReleaseTextures(*record);
        if (record->useCount.load() >= 1)
        {
            ++it;
            continue;
        }
        record->~GIAtlasTextures();
        LabelledFree(record, kMemGI);
        it = m_AtlasTextures.erase(it);
    }
}

Texture2D* EnlightenRuntimeManager::GetAtlasTextureOfSystem(const Hash128& dataHash, int slot) const
{
    if (slot < 0 || slot > 2)
        return nullptr;
    const GIRegisteredObject* element = m_RegisteredSystems.Find(dataHash);
    if (element == nullptr)
        return nullptr;
    auto found = m_SystemObjects.find(element->guid);
    if (found == m_SystemObjects.end() || found->second->GetAtlasTextures() == nullptr)
        return nullptr;
    return Resolve(found->second->GetAtlasTextures()->texture[slot]);
}

void EnlightenRuntimeManager::PublishDynamicGITextures()
{
    LightmapSettings* settings = GetLightmapSettingsOrNull();
    if (settings == nullptr)
        return;
    const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    std::vector<SharedLightmapSettingsData::TextureTriple> triples;
    triples.reserve(mapping.m_SystemAtlases.size());
    for (const EnlightenSystemAtlasInformation& atlas : mapping.m_SystemAtlases)
    {
        SharedLightmapSettingsData::TextureTriple triple;
        const Texture2D* textures[3] = {};
        if (atlas.firstSystemId >= 0 && std::size_t(atlas.firstSystemId) < mapping.m_Systems.size())
        {
            const EnlightenSystemInformation& system = mapping.m_Systems[std::size_t(atlas.firstSystemId)];
            for (int slot = 0; slot < 3; ++slot)
                textures[slot] = GetAtlasTextureOfSystem(system.radiositySystemHash, slot);
            if (textures[0] == nullptr)
                ReportLogEntry(Format("GI output for inputsystem: %s (%s) is missing.", BytesToHexString(system.inputSystemHash.bytes).c_str(),
                                      BytesToHexString(system.radiositySystemHash.bytes).c_str())
                                   .c_str(),
                               0, __FILE__, __LINE__, 512, 0);
        }
        for (int slot = 0; slot < 3; ++slot)
            triple.ids[slot] = GetTextureIDOrBlack(textures[slot]);
        triples.push_back(triple);
    }
    settings->SetRealtimeLightmapTextureIDs(triples.data(), int(triples.size()));
}

// Debug textures ---------------------------------------------------------------------

bool EnlightenRuntimeManager::FillDebugBuffer(const Hash128& guid, int type, int width, int height, std::uint8_t* pixels)
{
    RadiosityData* data = m_DataStore.FindRadiosityData(GetDataHashForGuid(guid));
    if (data == nullptr)
        return false;
    const std::size_t count = std::size_t(width) * std::size_t(height);
    if (type == kGITextureAlbedo || type == kGITextureEmission)
    {
        const std::uint8_t* source = type == kGITextureAlbedo ? data->GetAlbedoTextureData() : data->GetEmissiveTextureData();
        int sourceWidth = 0, sourceHeight = 0;
        if (source == nullptr || !data->GetTextureSize(sourceWidth, sourceHeight) || sourceWidth != width || sourceHeight != height)
            return false;
        std::memcpy(pixels, source, count * 4);
        return true;
    }
    if (type != kGITextureInputLighting || m_UpdateManager == nullptr || !m_RegisteredSystems.Contains(GetDataHashForGuid(guid)))
        return false;
    const std::vector<float> lighting = CopyInputLightingBuffer(*m_UpdateManager, ToKitGuid(guid));
    std::memset(pixels, 0, count * 4);
    const std::size_t clusters = std::min(lighting.size() / 4, count);
    for (std::size_t c = 0; c < clusters; ++c)
    {
        const ColorRGBA32 texel =
            ConvertToColorRGBA32(ColorRGBAf(lighting[c * 4], lighting[c * 4 + 1], lighting[c * 4 + 2], 1.0f));
        std::memcpy(pixels + c * 4, &texel, 4);
    }
    return true;
}

Texture2D* EnlightenRuntimeManager::CreateGIDebugTexture(const Hash128& guid, int type)
{
    const Hash128 dataHash = GetDataHashForGuid(guid);
    RadiosityData* data = m_DataStore.FindRadiosityData(dataHash);
    if (data == nullptr || data->systemCore == nullptr)
        return nullptr;
    const GIKit::RadSystemCore& core = *data->systemCore;
    int width = 0, height = 0;
    switch (type)
    {
        case kGITextureAlbedo:
        case kGITextureEmission:
            if ((type == kGITextureAlbedo ? data->GetAlbedoTextureData() : data->GetEmissiveTextureData()) == nullptr)
                return nullptr;
            GIKit::GetTextureSize(core, type, width, height);
            break;
        case 0:
        case kGITextureIrradiance:
        case kGITextureDirectionality:
            width = int(core.outputWidth);
            height = int(core.outputHeight);
            break;
        case kGITextureInputLighting:
        {
            const float clusters = float(core.clusterCount);
            width = std::max(1, int(std::sqrt(clusters)));
            height = int(clusters / float(width) + 1.0f);
            break;
        }
        default:
            return nullptr;
    }
    if (type == 0 || width <= 0 || height <= 0)
        return nullptr;

    const EnlightenSceneMapping* mapping = ActiveMapping();
    const int systemIndex = mapping != nullptr ? mapping->FindSystemIndex(guid) : -1;
    const EnlightenTerrainChunksInformation* terrain =
        systemIndex >= 0 ? TerrainGroupStartingAt(*mapping, systemIndex) : nullptr;
    std::vector<std::uint8_t> pixels;

    if (type == kGITextureIrradiance || type == kGITextureDirectionality)
    {
        if (systemIndex < 0)
            return nullptr;
        const EnlightenSystemInformation& system = mapping->m_Systems[std::size_t(systemIndex)];
        Texture2D* atlasTexture = GetAtlasTextureOfSystem(system.radiositySystemHash, type == kGITextureIrradiance ? 0 : 1);
        const SharedTextureData* atlasPixels = atlasTexture != nullptr ? atlasTexture->GetPixelData() : nullptr;
        if (atlasPixels == nullptr)
            return nullptr;
        if (terrain != nullptr)
        {
            width = terrain->numChunksInX * (width - 1) + 1;
            height = terrain->numChunksInY * (height - 1) + 1;
        }
        const int atlasWidth = atlasTexture->GetDataWidth();
        const int atlasHeight = atlasTexture->GetDataHeight();
        const int rowBytes = GetRowBytesFromWidthAndFormat(atlasWidth, TextureFormat::RGBA32);
        pixels.assign(std::size_t(width) * std::size_t(height) * 4, 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const int ax = system.atlasOffsetX + x, ay = system.atlasOffsetY + y;
                if (ax < 0 || ay < 0 || ax >= atlasWidth || ay >= atlasHeight)
                    continue;
                std::memcpy(pixels.data() + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4,
                            atlasPixels->GetData() + std::size_t(ay) * rowBytes + std::size_t(ax) * 4, 4);
            }
    }
    else if (terrain == nullptr)
    {
        pixels.assign(std::size_t(width) * std::size_t(height) * 4, 0);
        if (!FillDebugBuffer(guid, type, width, height, pixels.data()))
            return nullptr;
    }
    else
    {
        const int chunksX = terrain->numChunksInX, chunksY = terrain->numChunksInY;
        const int tileWidth = width, tileHeight = height;
        width = chunksX * tileWidth;
        height = chunksY * tileHeight;
        pixels.assign(std::size_t(width) * std::size_t(height) * 4, 0);
        std::vector<std::uint8_t> tile(std::size_t(tileWidth) * std::size_t(tileHeight) * 4);
        for (int chunk = 0; chunk < chunksX * chunksY; ++chunk)
        {
            const std::size_t index = std::size_t(systemIndex + chunk);
            if (index >= mapping->m_Systems.size() ||
                !FillDebugBuffer(mapping->m_Systems[index].inputSystemHash, type, tileWidth, tileHeight, tile.data()))
                return nullptr;
            const int column = chunk % chunksX, row = chunk / chunksX;
            for (int y = 0; y < tileHeight; ++y)
                std::memcpy(pixels.data() + (std::size_t(row * tileHeight + y) * std::size_t(width) + std::size_t(column * tileWidth)) * 4,
                            tile.data() + std::size_t(y) * std::size_t(tileWidth) * 4, std::size_t(tileWidth) * 4);
        }
    }

    Texture2D* texture = CreateGITexture(width, height, type, Format("Orvan GI textype:%d (%dx%d)", type, width, height).c_str());
    if (texture == nullptr)
        return nullptr;
    if (std::uint8_t* target = PrivatePixels(*texture))
        std::memcpy(target, pixels.data(), std::min<std::size_t>(pixels.size(), std::size_t(texture->GetPixelData()->GetDataSize())));
    texture->Apply(false, false);
    return texture;
}

Hash128 EnlightenRuntimeManager::GetGIDebugTextureHash(const Hash128& guid, int type) const
{
    std::uint64_t seed1 = 0, seed2 = 0;
    std::memcpy(&seed1, guid.bytes, 8);
    std::memcpy(&seed2, guid.bytes + 8, 8);
    const Hash128 typeHash = HashWord(std::uint32_t(type), seed1, seed2);
    std::memcpy(&seed1, typeHash.bytes, 8);
    std::memcpy(&seed2, typeHash.bytes + 8, 8);
    if (type == kGITextureAlbedo || type == kGITextureEmission)
        return HashWord(m_AlbedoGeneration, seed1, seed2);
    if (type == kGITextureIrradiance || type == kGITextureDirectionality || type == kGITextureInputLighting)
        return HashWord(m_OutputGeneration, seed1, seed2);
    return typeHash;
}
