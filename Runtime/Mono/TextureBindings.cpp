#include "Runtime/Mono/InternalCallBindings.h"

#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Mono/InternalCallConventions.h"
#include "Runtime/Textures/ImageLoading.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Texture2D.h"

void Texture2D_Internal_Create(ScriptingObjectPtr self, std::int32_t width, std::int32_t height, std::int32_t format,
                               std::int32_t mipmap, std::int32_t linear, std::intptr_t nativeTexture)
{
    Texture2D::CreateFromScript(self, width, height, static_cast<TextureFormat>(format), mipmap != 0, linear != 0,
                                reinterpret_cast<void*>(nativeTexture));
}

namespace
{
// The texture behind a pixel call, which scripts may use only while readable.
Texture2D& ReadableTexture(ScriptingObjectPtr self)
{
    Texture2D* texture = ResolveScriptingReceiver<Texture2D>(self);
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

std::int32_t Texture2D_LoadImage(ScriptingObjectPtr self, ScriptingArrayPtr data, std::int32_t markNonReadable)
{
    Texture2D* texture = ResolveScriptingReceiver<Texture2D>(self);
    const TextureFormat format = CurrentFormat(*texture);
    const int compress = format == TextureFormat::DXT1 || format == TextureFormat::DXT3 || format == TextureFormat::DXT5
                             ? kLoadImageCompress
                             : 0;
    const void* bytes = nullptr;
    std::uint32_t length = 0;
    if (data != nullptr)
    {
        length = static_cast<std::uint32_t>(GetScriptingArrayLength(data));
        bytes = length != 0 ? ScriptingArrayElementAddress(data, 0, 1) : nullptr;
    }
    return LoadImageIntoTexture(*texture, bytes, length, compress, markNonReadable != 0) ? 1 : 0;
}
