/*
 * Answers script calls on textures by turning the script object into its native texture and
 * forwarding to it, with integers standing in for bools at the boundary and vectors and colours
 * passed by pointer. Texture reports its size on the GPU, while RenderTexture reports its stored
 * size. Pixel reads, pixel writes and Apply go through ReadableTexture, so a texture closed to
 * scripts meets the check before its pixels are touched. Loading an image does not make that check
 * here, and picks compression from the format the texture holds before the load.
 */
#include "Runtime/Mono/InternalCallBindings.h"

#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Mono/InternalCallConventions.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/ImageLoading.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Texture2D.h"

// Texture

std::int32_t Texture_Internal_GetWidth(ScriptingObjectPtr texture)
{
    return ResolveScriptingReceiver<Texture>(texture)->GetGPUWidth();
}

std::int32_t Texture_Internal_GetHeight(ScriptingObjectPtr texture)
{
    return ResolveScriptingReceiver<Texture>(texture)->GetGPUHeight();
}

namespace
{
// Whether the texel size follows the GPU size rather than the stored one:
// a 2D texture whose padded copy is on the device is sampled at the GPU
// size; every other texture keeps what it stored.
bool TexelSizeFollowsGPUSize(const Texture& texture)
{
    // For a texture that is not a Texture2D the cast gives null, and the test below must see that
    // before it asks about the padded copy.
    const Texture2D* texture2D = ObjectCast<Texture2D>(&texture);
    return texture2D != nullptr && texture2D->IsPaddedCopyUploaded();
}
} // namespace

void Texture_INTERNAL_get_texelSize(ScriptingObjectPtr self, Vector2f* result)
{
    const Texture& texture = *ResolveScriptingReceiver<Texture>(self);
    // With a padded copy the step between texels follows the padded size: at a GPU width of 128 it
    // is 1 / 128 = 0.0078125, even if the image itself is 100 wide. The two axes are worked out
    // separately.
    result->x = TexelSizeFollowsGPUSize(texture) ? 1.0f / float(texture.GetGPUWidth()) : texture.GetTexelSizeX();
    result->y = TexelSizeFollowsGPUSize(texture) ? 1.0f / float(texture.GetGPUHeight()) : texture.GetTexelSizeY();
}

// RenderTexture: its stored size, whatever the device holds.

std::int32_t RenderTexture_Internal_GetWidth(ScriptingObjectPtr texture)
{
    return ResolveScriptingReceiver<RenderTexture>(texture)->GetDataWidth();
}

std::int32_t RenderTexture_Internal_GetHeight(ScriptingObjectPtr texture)
{
    return ResolveScriptingReceiver<RenderTexture>(texture)->GetDataHeight();
}

// Texture2D

void Texture2D_Internal_Create(ScriptingObjectPtr self, std::int32_t width, std::int32_t height, std::int32_t format,
                               std::int32_t mipmap, std::int32_t linear, std::intptr_t nativeTexture)
{
    // The script object goes in unresolved, unlike in the calls that use an existing texture,
    // because creating the native texture is this call's work.
    Texture2D::CreateFromScript(self, width, height, static_cast<TextureFormat>(format), mipmap != 0, linear != 0,
                                reinterpret_cast<void*>(nativeTexture));
}

namespace
{
// The texture behind a pixel call, which scripts may use only while readable.
Texture2D& ReadableTexture(ScriptingObjectPtr self)
{
    Texture2D* texture = ResolveScriptingReceiver<Texture2D>(self);
    // Must come before the reference is handed out: the callers go straight on to the pixels and
    // make no check of their own.
    texture->CheckReadableForScripts();
    return *texture;
}

// The format the texture holds now: its pixels', else the stored one with
// an unset format read as ARGB32.
TextureFormat CurrentFormat(const Texture2D& texture)
{
    if (const SharedTextureData* pixels = texture.GetPixelData())
        return pixels->GetFormat();
    return ResolveTextureFormat(texture.GetTextureFormat());
}
} // namespace

void Texture2D_INTERNAL_CALL_SetPixel(ScriptingObjectPtr self, std::int32_t x, std::int32_t y, ColorRGBAf* color)
{
    ReadableTexture(self).SetPixel(0, x, y, *color);
}

void Texture2D_INTERNAL_CALL_GetPixelBilinear(ScriptingObjectPtr self, float u, float v, ColorRGBAf* result)
{
    *result = ReadableTexture(self).GetPixelBilinear(0, u, v);
}

void Texture2D_SetPixels(ScriptingObjectPtr self, std::int32_t x, std::int32_t y, std::int32_t width,
                         std::int32_t height, ScriptingArrayPtr colors, std::int32_t mipLevel)
{
    Texture2D& texture = ReadableTexture(self);
    // An empty array has no element 0 whose address could be taken, so a count of 0 goes on with a
    // null pointer.
    const std::int32_t count = GetScriptingArrayLength(colors);
    const auto* elements =
        count > 0 ? static_cast<const ColorRGBAf*>(ScriptingArrayElementAddress(colors, 0, sizeof(ColorRGBAf)))
                  : nullptr;
    texture.SetPixels(x, y, width, height, count, elements, mipLevel, 0);
}

// Needs a texture that is still readable on entry, even when this call is the one that gives
// readability up.
void Texture2D_Apply(ScriptingObjectPtr self, std::int32_t updateMipmaps, std::int32_t makeNoLongerReadable)
{
    ReadableTexture(self).Apply(updateMipmaps != 0, makeNoLongerReadable != 0);
}

ScriptingObjectPtr Texture2D_get_whiteTexture()
{
    return ScriptingWrapperOf(GetWhiteTexture());
}

std::int32_t Texture2D_LoadImage(ScriptingObjectPtr self, ScriptingArrayPtr data, std::int32_t markNonReadable)
{
    Texture2D* texture = ResolveScriptingReceiver<Texture2D>(self);
    // Read before the load, which fills this same texture. A texture held as DXT1, DXT3 or DXT5
    // asks for the new image to be compressed; other formats pass 0.
    const TextureFormat format = CurrentFormat(*texture);
    const int compress = format == TextureFormat::DXT1 || format == TextureFormat::DXT3 || format == TextureFormat::DXT5
                             ? kLoadImageCompress
                             : 0;
    const void* bytes = nullptr;
    std::uint32_t length = 0;
    // A null array and an empty one end up alike, as null bytes with length 0, and the loader's
    // answer decides the result.
    if (data != nullptr)
    {
        length = static_cast<std::uint32_t>(GetScriptingArrayLength(data));
        bytes = length != 0 ? ScriptingArrayElementAddress(data, 0, 1) : nullptr;
    }
    return LoadImageIntoTexture(*texture, bytes, length, compress, markNonReadable != 0) ? 1 : 0;
}
