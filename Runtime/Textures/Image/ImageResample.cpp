// The one file that compiles the resampling library; its temporary buffers
// come from the per-thread temporary label.

#include "Runtime/Textures/Image/Image.h"

#include "Runtime/Core/Memory/MemoryManager.h"

// Both macros must be defined before the library is included, or it falls back to its own malloc
// and free. A null allocation makes the library's resize return 0, which ResampleImage passes on
// as false.
#define STBIR_MALLOC(size, context) ((void)(context), LabelledAlloc((size), 16, kMemTempAlloc, kAllocReturnNullOnFailure, __FILE__, __LINE__))
#define STBIR_FREE(ptr, context) ((void)(context), LabelledFree((ptr), kMemTempAlloc))
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <stb/stb_image_resize.h>
#pragma GCC diagnostic pop

namespace
{
// Describes one pixel in memory order for stbir_resize; alphaChannel is the index of alpha within
// the pixel, or the library's "none" value.
struct ResampleLayout
{
    int channels;
    int alphaChannel;
    stbir_datatype type;
};

// False for formats the resampler has no layout for.
bool GetResampleLayout(TextureFormat format, ResampleLayout& layout)
{
    switch (format)
    {
        case TextureFormat::Alpha8: layout = {1, STBIR_ALPHA_CHANNEL_NONE, STBIR_TYPE_UINT8}; return true;
        case TextureFormat::RGB24:
        case TextureFormat::BGR24: layout = {3, STBIR_ALPHA_CHANNEL_NONE, STBIR_TYPE_UINT8}; return true;
        case TextureFormat::RGBA32:
        case TextureFormat::BGRA32: layout = {4, 3, STBIR_TYPE_UINT8}; return true;
        // Alpha comes first in memory here, hence index 0; RGBA and BGRA keep it last, at index 3.
        case TextureFormat::ARGB32: layout = {4, 0, STBIR_TYPE_UINT8}; return true;
        case TextureFormat::RGBFloat: layout = {3, STBIR_ALPHA_CHANNEL_NONE, STBIR_TYPE_FLOAT}; return true;
        case TextureFormat::ARGBFloat: layout = {4, 0, STBIR_TYPE_FLOAT}; return true;
        case TextureFormat::RGBAFloat: layout = {4, 3, STBIR_TYPE_FLOAT}; return true;
        default: return false;
    }
}
} // namespace

// Scales between two images of the same format, with no conversion; a failed check returns false
// before the destination is touched.
bool ImageReference::ResampleImage(ImageReference& destination, bool sRGB) const
{
    ResampleLayout layout;
    if (!IsValid() || !destination.IsValid() || !GetResampleLayout(m_Format, layout) ||
        destination.GetFormat() != m_Format)
        return false;
    // Each axis picks its own filter: 64x64 to 32x128 uses Mitchell across and the cubic B-spline
    // down. An unchanged size also takes the B-spline.
    const stbir_filter horizontal = destination.GetWidth() < m_Width ? STBIR_FILTER_MITCHELL : STBIR_FILTER_CUBICBSPLINE;
    const stbir_filter vertical = destination.GetHeight() < m_Height ? STBIR_FILTER_MITCHELL : STBIR_FILTER_CUBICBSPLINE;
    // The premultiplied flag keeps the library from weighting colours by alpha. With sRGB set,
    // colour is filtered in linear light and encoded again.
    return stbir_resize(m_Image, m_Width, m_Height, m_RowBytes, destination.GetImageData(), destination.GetWidth(),
                        destination.GetHeight(), destination.GetRowBytes(), layout.type, layout.channels,
                        layout.alphaChannel, STBIR_FLAG_ALPHA_PREMULTIPLIED, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP,
                        horizontal, vertical, sRGB ? STBIR_COLORSPACE_SRGB : STBIR_COLORSPACE_LINEAR, nullptr) != 0;
}
