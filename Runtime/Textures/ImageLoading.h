#pragma once
// PNG and JPEG bytes into 2D textures: the script operation that loads an
// image into an existing texture, and new textures made from downloaded
// bytes (built on any thread, registered and uploaded by a main-thread job).
//
// Bytes starting with 0xFF are tried as JPEG (RGB24), then bytes starting
// with 0x89 as PNG (ARGB32); anything else, and anything undecodable, makes
// the texture the 8x8 RGB24 error image and reports false. With compress
// non-zero on a device that takes DXT, the texture becomes DXT5.

#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Objects/Forward.h"

#include <cstdint>

class Texture2D;
enum class TextureFormat : std::int32_t;

// The compress value asking for DXT5 (the script binding passes it when the
// texture is DXT1, DXT3 or DXT5 now).
constexpr int kLoadImageCompress = 2;

// Decodes into the texture's CPU pixels without uploading; true when the
// bytes decoded (false for the error image, and when even the 8x8
// re-initialisation is refused). markNonReadable applies only on success.
bool LoadImageData(Texture2D& texture, const void* bytes, std::uint32_t length, int compress, bool markNonReadable);
// LoadImageData, then the upload (mips rebuilt unless the texture is DXT);
// the error image is uploaded too. Main thread.
bool LoadImageIntoTexture(Texture2D& texture, const void* bytes, std::uint32_t length, int compress,
                          bool markNonReadable);
// Size, format and mip maps for an image: re-initialises the texture unless
// its CPU pixels already have that size and format. False when refused.
bool PrepareTextureForImage(Texture2D& texture, int width, int height, TextureFormat format);

// A new texture without instance id holding the image (or the error
// image); null only when no texture could be made. Any thread.
Texture2D* CreateTextureFromImageData(const void* bytes, std::uint32_t length, bool markNonReadable);
// The main-thread step for a texture of CreateTextureFromImageData: its
// instance id, its upload and the end of its load.
void FinishTextureFromImageData(Texture2D& texture);
// CreateTextureFromImageData, then one main-thread job that gives the
// texture its instance id, uploads it and finishes its load. texture is
// null (and the fence empty) when no texture could be made.
JobFence ScheduleTextureFromImageData(const void* bytes, std::uint32_t length, bool markNonReadable,
                                      Texture2D*& texture);

// A run-time texture with an instance id, reset and finished with mode.
Texture2D* CreateTexture2DObject(AwakeFromLoadMode mode, MemoryLabel label);
