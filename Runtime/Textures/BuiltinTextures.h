#pragma once
// The small textures the engine makes in code the first time the render
// settings initialise: constant colours for shader defaults, a flat normal
// map, lookup textures for lights, halos, dithering and specular response,
// a random-rotation texture and one default texture per texture dimension.
// They are bound to the built-in texture properties of the device and live
// for the whole run; none is saved or shown.
//
// Main thread.

#include "Runtime/Camera/TextureProperty.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Textures/TextureFormat.h"

#include <cstdint>

class Texture;
class Texture2D;
class Cubemap;
class Texture3D;
class Texture2DArray;
struct Vector3f;

// Creates everything once; later calls return at once.
void InitializeBuiltinTextures();

Texture2D* GetWhiteTexture();
Texture2D* GetBlackTexture();
Texture2D* GetAttenuationTexture();
// What the attenuation texture holds: a light's falloff by the squared
// distance over the squared range, 1 / (1 + 25x) fading linearly to 0
// between 0.64 and 1, and 0 beyond.
float LightAttenuateNormalized(float x);
Texture2D* GetHaloTexture();
Cubemap* GetBlackCubeTexture();
TextureID GetBlackTextureID();
TextureID GetBlackCubeTextureID();

// 0 for a dimension outside 0..6 and until the built-in textures exist.
TextureID GetDefaultTextureIDForDimension(int dimension);
// The default texture slot of a dimension (0..6; others answer slot 0).
const TexturePropertyEntry& GetDefaultTextureForDimension(int dimension);

// Texel writers: the texture, the texel, its x and y, the size.
using BuiltinTexelFill = void (*)(Texture* texture, std::uint8_t* texel, int x, int y, int width, int height);
using BuiltinTexel16Fill = void (*)(Texture* texture, std::uint16_t* texel, int x, int y, int width, int height);
// The cube fill also gets the texel's direction.
using BuiltinCubeTexelFill = void (*)(Texture* texture, std::uint8_t* texel, int x, int y, int width, int height,
                                      const Vector3f& direction);

Texture2D* CreateBuiltinTexture2D(const char* name, int width, int height, TextureFormat format, BuiltinTexelFill fill,
                                  int colorSpace, bool mipMaps);
Texture2D* CreateBuiltinTexture2D16(const char* name, int width, int height, TextureFormat format,
                                    BuiltinTexel16Fill fill, int colorSpace, bool mipMaps);
Cubemap* CreateBuiltinCubemap(const char* name, int size, TextureFormat format, BuiltinCubeTexelFill fill,
                              int colorSpace);
Texture3D* CreateBuiltinTexture3D(const char* name, int width, int height, int depth, TextureFormat format,
                                  BuiltinTexelFill fill, int colorSpace);
Texture2DArray* CreateBuiltinTexture2DArray(const char* name, int width, int height, int depth, TextureFormat format,
                                            BuiltinTexelFill fill, int colorSpace);

// Back to the program-start state (tables, slots, generator, the flag);
// the textures themselves are left to the object system.
void ForgetBuiltinTextures();
