#pragma once
// The GI kit's view of one output texture: it owns its updater, and its
// release releases the updater once before freeing itself through the kit.
// Also the engine textures GI atlases and GI views are made of.

#include "Platform/GIKit/GIKit.h"

class OrvanGPUTextureUpdater;
class Texture2D;

class OrvanGPUTexture : public GIKit::IGpuTexture
{
public:
    explicit OrvanGPUTexture(OrvanGPUTextureUpdater* updater) : m_Updater(updater) {}
    void Release() override;
    GIKit::IGpuTextureUpdater* GetUpdater() override;

private:
    OrvanGPUTextureUpdater* m_Updater;
};

// Null for a null updater (which it then does not own).
OrvanGPUTexture* CreateOrvanGPUTexture(OrvanGPUTextureUpdater* updater);

// GI texture types.
constexpr int kGITextureAlbedo = 1;
constexpr int kGITextureEmission = 2;
constexpr int kGITextureIrradiance = 3;
constexpr int kGITextureDirectionality = 4;
constexpr int kGITextureInputLighting = 7;

// A runtime RGBA32 texture, one image, no mipmaps, all bytes 0, applied:
// types 2 and 3 RGBM and linear, the others normal and sRGB; types 0, 1, 2
// and 7 point-filtered, the others keep the default filter.
Texture2D* CreateGITexture(int width, int height, int type, const char* name);
