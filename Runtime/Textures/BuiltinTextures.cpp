/*
 * Builds small constant, lookup and default textures in memory and binds a table of them to the
 * graphics device. InitializeBuiltinTextures runs once: it creates each object, lets a fill
 * function write the texels through a pointer that walks the packed pixels, applies the result,
 * then stores the pointers and ids in s_Builtins. The getters just read that state, so before
 * initialisation they answer null or 0. Binding comes last because the device slots take texture
 * ids, which exist only once the textures do. ForgetBuiltinTextures resets the shared state so
 * that initialisation can run again.
 */
#include "Runtime/Textures/BuiltinTextures.h"

#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture3D.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr int kBuiltinHideFlags = 61;
// Sizes both default tables, which are indexed directly by dimension number 0 to 6.
constexpr int kDimensionCount = 7;
constexpr int kWrapClamp = 1;
constexpr int kFilterPoint = 0;
// Must equal the number of entries in the table of BindGlobalTextures; an entry left out there
// would be null and bind id 0.
constexpr int kBoundBuiltinTextureCount = 20;

// The pointers do not own the textures: resetting this struct drops them without destroying
// anything. A pointer also stays null when its object could not be produced or, for the 3D dither
// mask, when the device has no 3D textures.
struct BuiltinTextureState
{
    bool initialized = false;
    Texture2D* white = nullptr;
    Texture2D* black = nullptr;
    Texture2D* red = nullptr;
    Texture2D* grey = nullptr;
    Texture2D* normalMap = nullptr;
    Texture2D* randomRotation = nullptr;
    Texture2D* grayscaleRamp = nullptr;
    Texture2D* halo = nullptr;
    Texture2D* attenuation = nullptr;
    Texture2D* nhxRoughness = nullptr;
    Texture2D* ditherMask2D = nullptr;
    Texture3D* ditherMask3D = nullptr;
    Cubemap* blackCube = nullptr;
    // Indexed by dimension: 2 is 2D, 3 is 3D, 4 cube, 5 2D array, and 6 repeats the 2D id. Entries
    // 0 and 1 stay 0.
    TextureID defaultIDs[kDimensionCount] = {};
    TexturePropertyEntry defaultSlots[kDimensionCount];
    // State of the xorshift generator behind FillRandomRotation. The fixed seed gives the same
    // texture on each run; four zero words must not be used, as the generator would then yield
    // nothing but zeros.
    std::uint32_t random[4] = {0, 1, 1812433254u, 1900727103u};
};

// Set at program start; filled once by InitializeBuiltinTextures.
BuiltinTextureState s_Builtins;

// Runtime creation: an object of the engine with an instance id, reset and
// finished as a created object, hidden and never saved.
template <class T>
T* CreateBuiltinObject()
{
    T* object = static_cast<T*>(Produce(T::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
    if (object == nullptr)
        return nullptr;
    object->Reset();
    object->FinishLoad(AwakeFromLoadMode::Created);
    object->SetHideFlags(kBuiltinHideFlags);
    return object;
}

void SetWrapClamp(Texture& texture)
{
    texture.SetWrapMode(kWrapClamp);
}

// Maps -1..1 to 0..255, clamping first so that rounding errors in a sine or cosine cannot wrap the
// byte. -1 gives 0, 0 gives 127.5 and rounds to 128, 1 gives 255.
std::uint8_t UnitToByte(float value)
{
    return static_cast<std::uint8_t>(std::lround(std::clamp(value * 0.5f + 0.5f, 0.0f, 1.0f) * 255.0f));
}

// Fills ------------------------------------------------------------------------

template <std::uint8_t R, std::uint8_t G, std::uint8_t B, std::uint8_t A>
void FillConstant(Texture*, std::uint8_t* texel, int, int, int, int)
{
    texel[0] = R;
    texel[1] = G;
    texel[2] = B;
    texel[3] = A;
}

// Writes four bytes per texel, so it needs a 32-bit format; the direction is ignored because the
// colour is the same everywhere.
template <std::uint8_t V>
void FillConstantCube(Texture*, std::uint8_t* texel, int, int, int, int, const Vector3f&)
{
    std::memset(texel, V, 4);
}

// Stores a random 2D rotation matrix per texel as cos, -sin, sin, cos, each packed by UnitToByte.
// Angle 0 gives the bytes 255, 128, 128, 255. The result depends on how many texels were generated
// before, since each call advances the shared generator.
void FillRandomRotation(Texture*, std::uint8_t* texel, int, int, int, int)
{
    std::uint32_t* r = s_Builtins.random;
    // One xorshift step: the oldest word is mixed into t, the other three move down, and the new
    // word lands in r[3].
    const std::uint32_t t = r[0] ^ (r[0] << 11);
    r[0] = r[1];
    r[1] = r[2];
    r[2] = r[3];
    r[3] = r[3] ^ (r[3] >> 19) ^ t ^ (t >> 8);
    // The low 23 bits fit a float exactly; divided by 2^23 they give a value from 0 up to but not
    // including 1, which is then scaled to a full turn in radians.
    const float angle = static_cast<float>(r[3] & 0x7FFFFFu) * (1.0f / 8388608.0f) * 6.2831855f;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    texel[0] = UnitToByte(c);
    texel[1] = UnitToByte(-s);
    texel[2] = UnitToByte(s);
    texel[3] = texel[0];
}

// The column number is the grey value, so the texture has to be 256 wide: column 128 holds 128 in
// its four channels.
void FillGrayscaleRamp(Texture*, std::uint8_t* texel, int x, int, int, int)
{
    std::memset(texel, x, 4);
}

// A round spot that falls off linearly with the squared distance from the centre. The half size of
// 32 ties it to a 64x64 texture. Texel (31, 31) has d2 of about 0.0005 and gives 255; the corner
// (0, 0) has d2 of about 1.94 and gives 0.
void FillHalo(Texture*, std::uint8_t* texel, int x, int y, int, int)
{
    const float half = 32.0f;
    const float dx = (static_cast<float>(x) - half + 0.5f) / half;
    const float dy = (static_cast<float>(y) - half + 0.5f) / half;
    const float d2 = dx * dx + dy * dy;
    texel[0] = d2 > 1.0f ? 0 : static_cast<std::uint8_t>((1.0f - d2) * 255.0f + 0.5f);
}

// The divisor is the width of the attenuation texture, so both must change together. Column 512
// samples x = 0.5, where the falloff is 1 / 13.5, about 0.074: 19 in the 8-bit texture and 4854 in
// the 16-bit one.
float AttenuationValue(int x)
{
    return LightAttenuateNormalized(static_cast<float>(x) / 1024.0f);
}

void FillAttenuation8(Texture*, std::uint8_t* texel, int x, int, int, int)
{
    texel[0] = static_cast<std::uint8_t>(AttenuationValue(x) * 255.0f + 0.5f);
}

void FillAttenuation16(Texture*, std::uint16_t* texel, int x, int, int, int)
{
    *texel = static_cast<std::uint16_t>(AttenuationValue(x) * 65535.0f + 0.5f);
}

// Specular highlight by column and row: a normalised cosine power whose exponent n falls as the
// row rises, from about 3 million in row 0 to about 1.1 in row 63. The column is the fourth power
// of the cosine, which spends more columns on values near 1, where sharp highlights change
// fastest. The divisions by 255 and 63.5 tie the function to a 256x64 texture.
float NHxRoughnessValue(int x, int y)
{
    const float base = std::pow(static_cast<float>(x) / 255.0f, 0.25f);
    const float r = static_cast<float>(y) / (64.0f - 0.5f);
    // The scale and offset keep the argument between 0.03 and 0.998, so the logarithm is finite
    // and not 0, and the division by l below is valid.
    const float l = std::log2((1.0f - r) * 0.968f + 0.03f);
    const float n = (10.0f / l) * (10.0f / l) * 0.25f;
    float v = (n + 2.0f) / 6.2831855f * std::pow(base, n) / 445.72195f;
    v = std::clamp(v, 0.0f, 1.0f);
    // Encodes the clamped value with the sRGB curve, which gives dark values more of the stored
    // steps; exactly 1 is left as it is.
    if (v <= 0.0031308f)
        v = 12.92f * v;
    else if (v < 1.0f)
        v = 1.055f * std::pow(v, 0.4166667f) - 0.055f;
    // Fades the last column out over rows 0 to 3, where the lobe is so narrow that this column
    // would otherwise stay at full brightness beside black neighbours. Row 0 is multiplied by 0,
    // row 3 by about 0.94, and row 4 is untouched.
    if (x == 255 && r <= 0.05f)
        v *= r / 0.05f;
    return v;
}

void FillNHxRoughness8(Texture*, std::uint8_t* texel, int x, int y, int, int)
{
    texel[0] = static_cast<std::uint8_t>(NHxRoughnessValue(x, y) * 255.0f + 0.5f);
}

void FillNHxRoughness16(Texture*, std::uint16_t* texel, int x, int y, int, int)
{
    *texel = static_cast<std::uint16_t>(NHxRoughnessValue(x, y) * 65535.0f + 0.5f);
}

// 16 layers of 4x4: layer k at bytes 16k .. 16k+15.
std::uint8_t DitherMaskByte(int index)
{
    // The rank at which a texel lights up. The eight 9s form a checkerboard that stays dark
    // through layer 7 and is lit from layer 8 on.
    static const int kOrder[16] = {0, 9, 3, 9, 9, 4, 9, 7, 2, 9, 1, 9, 9, 6, 9, 5};
    const int layer = index / 16;
    const int texel = index % 16;
    // Layers 0 to 7 light as many texels as their number: layer 1 lights just texel 0. Layers 8 to
    // 15 are the inverse of layer 15 - k, so layer 8 lights the 9 texels that layer 7 leaves dark,
    // and layer 15 lights all 16.
    if (layer < 8)
        return kOrder[texel] < layer ? 255 : 0;
    return kOrder[texel] >= 15 - layer ? 255 : 0;
}

// The layers are stacked downwards, four rows apiece, which needs a width of 4: row 4, column 0 is
// index 16, the first texel of layer 1.
void FillDitherMask2D(Texture*, std::uint8_t* texel, int x, int y, int width, int)
{
    texel[0] = DitherMaskByte(y * width + x);
}

// A fill is not told its slice, so the index comes from the byte offset into the volume. This
// works only with one byte per texel and slices packed one after another: offset 16 starts slice
// 1.
void FillDitherMask3D(Texture* texture, std::uint8_t* texel, int, int, int, int)
{
    const std::uint8_t* start = static_cast<Texture3D*>(texture)->GetData();
    texel[0] = DitherMaskByte(static_cast<int>(texel - start));
}

// The texel's direction on a cube face (+X, -X, +Y, -Y, +Z, -Z).
Vector3f CubeTexelDirection(int face, int x, int y, int size)
{
    // Samples texel centres in the range -1..1: a face of size 1 gives u = v = 0, the face's own
    // axis, and size 2 gives -0.5 and 0.5. The vector is not normalised.
    const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(size) * 2.0f - 1.0f;
    const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(size) * 2.0f - 1.0f;
    switch (face)
    {
        case 0: return Vector3f(1.0f, -v, -u);
        case 1: return Vector3f(-1.0f, -v, u);
        case 2: return Vector3f(u, 1.0f, v);
        case 3: return Vector3f(u, -1.0f, -v);
        case 4: return Vector3f(u, -v, 1.0f);
        default: return Vector3f(-u, -v, -1.0f);
    }
}

// Mip 0 of an image, rows packed, for the generators to write.
std::uint8_t* WritableImage(Texture2D& texture, int imageIndex)
{
    // Comes before the record is fetched, so that the pointer handed out belongs to the record the
    // texture uses from here on.
    texture.UnshareTextureData();
    SharedTextureData* record = const_cast<SharedTextureData*>(texture.GetPixelData());
    return record != nullptr ? record->GetImageData(imageIndex) : nullptr;
}

// Shared body of the 8-bit and 16-bit 2D creators; step is the number of bytes from one texel to
// the next. The result is null only when no object could be produced: if InitTexture fails, the
// object is returned unnamed and unfilled.
template <class Fill, class Step>
Texture2D* CreateTexture2DWith(const char* name, int width, int height, TextureFormat format, int colorSpace,
                               bool mipMaps, Step step, Fill fill)
{
    Texture2D* texture = CreateBuiltinObject<Texture2D>();
    if (texture == nullptr)
        return nullptr;
    if (!texture->InitTexture(width, height, format, mipMaps ? kTextureCreateMipChain : 0, 1, -1, nullptr))
        return texture;
    texture->SetStoredColorSpaceNoApply(colorSpace);
    texture->SetName(name);
    texture->SetAnisoLevel(0);
    if (std::uint8_t* texel = WritableImage(*texture, 0))
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x, texel += step)
                fill(texture, texel, x, y, width, height);
    }
    // The fill wrote mip 0 alone, so a texture with a mip chain has its smaller levels derived
    // from it here.
    if (mipMaps)
        texture->ApplyUpdatingMipmaps();
    else
        texture->ApplyKeepingMipmaps();
    return texture;
}

// Serves both 3D textures and 2D arrays, whose slices are filled front to back through one running
// pointer. The fill gets x and y but no slice number.
template <class T>
T* CreateVolumeTexture(const char* name, int width, int height, int depth, TextureFormat format,
                       BuiltinTexelFill fill, int colorSpace)
{
    T* texture = CreateBuiltinObject<T>();
    if (texture == nullptr)
        return nullptr;
    if (!texture->InitTexture(width, height, depth, format, false))
        return texture;
    texture->SetStoredColorSpaceNoApply(colorSpace);
    texture->SetName(name);
    const int bytesPerPixel = GetBytesFromTextureFormat(format);
    std::uint8_t* texel = texture->GetData();
    for (int slice = 0; slice < depth; ++slice)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x, texel += bytesPerPixel)
                fill(texture, texel, x, y, width, height);
    texture->Apply(false);
    return texture;
}

// A missing texture becomes id 0, so callers need no null checks.
TextureID IDOf(const Texture* texture)
{
    return texture != nullptr ? texture->GetTextureID() : 0;
}

int DimensionOf(const Texture* texture)
{
    return texture != nullptr ? texture->GetDimension() : 0;
}

// The position in the table is the device's slot number, so the order must not change; repeated
// entries give several slots the same texture. Textures that were not created are entered with id
// 0 and dimension 0.
void BindGlobalTextures()
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    BuiltinTextureState& s = s_Builtins;
    const Texture* bound[kBoundBuiltinTextureCount] = {
        s.white, s.black, s.red, s.grey, s.grey, s.grayscaleRamp, s.grayscaleRamp, s.normalMap, s.blackCube,
        s.black, s.black, s.black, s.black, s.black, s.black, s.ditherMask3D, s.ditherMask2D, s.randomRotation,
        s.nhxRoughness, s.blackCube,
    };
    BuiltinTextureSlot* slots = device->GetState().builtins.textures;
    for (int i = 0; i < kBoundBuiltinTextureCount; ++i)
    {
        slots[i].texture = IDOf(bound[i]);
        slots[i].dimension = DimensionOf(bound[i]);
    }
}
} // namespace

Texture2D* CreateBuiltinTexture2D(const char* name, int width, int height, TextureFormat format, BuiltinTexelFill fill,
                                  int colorSpace, bool mipMaps)
{
    return CreateTexture2DWith(name, width, height, format, colorSpace, mipMaps, GetBytesFromTextureFormat(format),
                               fill);
}

Texture2D* CreateBuiltinTexture2D16(const char* name, int width, int height, TextureFormat format,
                                    BuiltinTexel16Fill fill, int colorSpace, bool mipMaps)
{
    // Adapts a 16-bit fill to the byte-based loop. The value goes through a local and memcpy, so
    // the texel address needs no 16-bit alignment.
    auto fill16 = [fill](Texture* texture, std::uint8_t* texel, int x, int y, int w, int h) {
        std::uint16_t value = 0;
        fill(texture, &value, x, y, w, h);
        std::memcpy(texel, &value, sizeof(value));
    };
    return CreateTexture2DWith(name, width, height, format, colorSpace, mipMaps,
                               GetBytesFromTextureFormat(format) & ~1, fill16);
}

// The size must be a power of two, or Cubemap::InitTexture refuses it and the cube comes back
// unnamed and unfilled. The fill runs on mip 0 of the six faces in turn, with the direction of
// each texel.
Cubemap* CreateBuiltinCubemap(const char* name, int size, TextureFormat format, BuiltinCubeTexelFill fill,
                              int colorSpace)
{
    Cubemap* cube = CreateBuiltinObject<Cubemap>();
    if (cube == nullptr)
        return nullptr;
    if (!cube->InitTexture(size, size, format, 0, 6, -1, nullptr))
        return cube;
    cube->SetStoredColorSpaceNoApply(colorSpace);
    cube->SetName(name);
    const int bytesPerPixel = GetBytesFromTextureFormat(format);
    for (int face = 0; face < 6; ++face)
    {
        std::uint8_t* texel = WritableImage(*cube, face);
        if (texel == nullptr)
            continue;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x, texel += bytesPerPixel)
                fill(cube, texel, x, y, size, size, CubeTexelDirection(face, x, y, size));
    }
    cube->ApplyKeepingMipmaps();
    SetWrapClamp(*cube);
    return cube;
}

Texture3D* CreateBuiltinTexture3D(const char* name, int width, int height, int depth, TextureFormat format,
                                  BuiltinTexelFill fill, int colorSpace)
{
    return CreateVolumeTexture<Texture3D>(name, width, height, depth, format, fill, colorSpace);
}

Texture2DArray* CreateBuiltinTexture2DArray(const char* name, int width, int height, int depth, TextureFormat format,
                                            BuiltinTexelFill fill, int colorSpace)
{
    return CreateVolumeTexture<Texture2DArray>(name, width, height, depth, format, fill, colorSpace);
}

// The flag is set before the work starts, so a repeated call returns even if some texture could
// not be made. The constant colours are created with colour space 1, the normal map and the
// computed tables with 0.
void InitializeBuiltinTextures()
{
    BuiltinTextureState& s = s_Builtins;
    if (s.initialized)
        return;
    s.initialized = true;
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Selects 16-bit storage for the attenuation and specular tables where the device has it;
    // otherwise they fall back to 8 bits in Alpha8.
    const bool hasR16 = caps.supportsTextureFormat[ToInt(TextureFormat::R16)];
    const TextureFormat rgba = TextureFormat::RGBA32;

    // Read as value * 2 - 1, 127 is about 0 and 255 is 1, so the normal points straight along z.
    s.normalMap = CreateBuiltinTexture2D("OrvanNormalMap", 4, 4, rgba, &FillConstant<127, 127, 255, 127>, 0, false);
    s.white = CreateBuiltinTexture2D("OrvanWhite", 4, 4, rgba, &FillConstant<255, 255, 255, 255>, 1, false);
    s.black = CreateBuiltinTexture2D("OrvanBlack", 4, 4, rgba, &FillConstant<0, 0, 0, 0>, 1, false);
    s.randomRotation = CreateBuiltinTexture2D("OrvanRandomRotation", 16, 16, rgba, &FillRandomRotation, 0, false);
    s.red = CreateBuiltinTexture2D("OrvanRed", 4, 4, rgba, &FillConstant<255, 0, 0, 0>, 1, true);
    s.grey = CreateBuiltinTexture2D("OrvanGrey", 4, 4, rgba, &FillConstant<127, 127, 127, 127>, 1, false);
    s.grayscaleRamp = CreateBuiltinTexture2D("OrvanGrayscaleRamp", 256, 2, rgba, &FillGrayscaleRamp, 0, false);
    s.halo = CreateBuiltinTexture2D("OrvanHalo", 64, 64, TextureFormat::Alpha8, &FillHalo, 0, false);
    s.attenuation = hasR16 ? CreateBuiltinTexture2D16("OrvanAttenuation", 1024, 1, TextureFormat::R16,
                                                      &FillAttenuation16, 0, false)
                           : CreateBuiltinTexture2D("OrvanAttenuation", 1024, 1, TextureFormat::Alpha8,
                                                    &FillAttenuation8, 0, false);
    s.blackCube = CreateBuiltinCubemap("OrvanBlackCube", 1, rgba, &FillConstantCube<0>, 1);
    // The four default textures stay in local variables: the state keeps their ids, not their
    // pointers.
    Texture2D* default2D =
        CreateBuiltinTexture2D("OrvanDefault2D", 16, 16, rgba, &FillConstant<128, 128, 128, 128>, 1, false);
    Texture3D* default3D = caps.has3DTexture ? CreateBuiltinTexture3D("OrvanDefault3D", 1, 1, 1, rgba,
                                                                      &FillConstant<128, 128, 128, 128>, 1)
                                             : nullptr;
    Texture2DArray* default2DArray =
        caps.has2DArrayTexture ? CreateBuiltinTexture2DArray("OrvanDefault2DArray", 1, 1, 1, rgba,
                                                             &FillConstant<128, 128, 128, 128>, 1)
                               : nullptr;
    Cubemap* defaultCube = CreateBuiltinCubemap("OrvanDefaultCube", 1, rgba, &FillConstantCube<128>, 1);
    // These are read as tables, so a coordinate past the edge has to give the edge texel and not
    // wrap round to the other end.
    for (Texture* texture : {static_cast<Texture*>(s.grayscaleRamp), static_cast<Texture*>(s.halo),
                             static_cast<Texture*>(s.attenuation)})
        if (texture != nullptr)
            SetWrapClamp(*texture);

    s.defaultIDs[2] = IDOf(default2D);
    s.defaultIDs[3] = IDOf(default3D);
    s.defaultIDs[4] = IDOf(defaultCube);
    s.defaultIDs[5] = IDOf(default2DArray);
    const std::int32_t slotName = ShaderPropertyID::Lookup("default TexEnvs");
    for (int i = 0; i < kDimensionCount; ++i)
        SetTextureProperty(s.defaultSlots[i], s.defaultIDs[i], i, slotName);
    // Set after the slots are filled: the id lookup answers the 2D default for dimension 6, while
    // slot 6 keeps id 0.
    s.defaultIDs[6] = s.defaultIDs[2];

    // 64 rows are the 16 layers of 4 rows that FillDitherMask2D expects.
    s.ditherMask2D = CreateBuiltinTexture2D("OrvanDitherMask2D", 4, 64, TextureFormat::Alpha8, &FillDitherMask2D, 0,
                                            false);
    if (s.ditherMask2D != nullptr)
    {
        // Point sampling returns the stored 0 or 255; blending neighbours would give values
        // between and blur the pattern.
        s.ditherMask2D->SetFilterMode(kFilterPoint);
        s.ditherMask2D->SetAnisoLevel(0);
    }
    if (caps.has3DTexture)
    {
        s.ditherMask3D = CreateBuiltinTexture3D("OrvanDitherMask3D", 4, 4, 16, TextureFormat::Alpha8,
                                                &FillDitherMask3D, 0);
        if (s.ditherMask3D != nullptr)
        {
            s.ditherMask3D->SetFilterMode(kFilterPoint);
            s.ditherMask3D->SetAnisoLevel(0);
        }
    }
    s.nhxRoughness = hasR16 ? CreateBuiltinTexture2D16("OrvanNHxRoughness", 256, 64, TextureFormat::R16,
                                                       &FillNHxRoughness16, 0, false)
                            : CreateBuiltinTexture2D("OrvanNHxRoughness", 256, 64, TextureFormat::Alpha8,
                                                     &FillNHxRoughness8, 0, false);
    if (s.nhxRoughness != nullptr)
        SetWrapClamp(*s.nhxRoughness);

    BindGlobalTextures();
}

Texture2D* GetWhiteTexture()
{
    return s_Builtins.white;
}

Texture2D* GetBlackTexture()
{
    return s_Builtins.black;
}

Texture2D* GetAttenuationTexture()
{
    return s_Builtins.attenuation;
}

Texture2D* GetHaloTexture()
{
    return s_Builtins.halo;
}

Cubemap* GetBlackCubeTexture()
{
    return s_Builtins.blackCube;
}

TextureID GetBlackTextureID()
{
    return IDOf(s_Builtins.black);
}

TextureID GetBlackCubeTextureID()
{
    return IDOf(s_Builtins.blackCube);
}

TextureID GetDefaultTextureIDForDimension(int dimension)
{
    if (dimension < 0 || dimension >= kDimensionCount)
        return 0;
    return s_Builtins.defaultIDs[dimension];
}

const TexturePropertyEntry& GetDefaultTextureForDimension(int dimension)
{
    // A reference has to refer to something, so a bad dimension is redirected to slot 0, which
    // holds id 0.
    if (dimension < 0 || dimension >= kDimensionCount)
        dimension = 0;
    return s_Builtins.defaultSlots[dimension];
}

// The next initialisation creates a new set, with the same random rotations because the seed is
// restored too. The device's slots are not touched and keep the ids bound earlier.
void ForgetBuiltinTextures()
{
    s_Builtins = BuiltinTextureState();
}

float LightAttenuateNormalized(float x)
{
    const float a = 1.0f / (1.0f + 25.0f * x);
    // This and the fade length below add up to 1, so the curve has no jump at either end: the
    // factor is 1 at the start and 0 at x = 1.
    constexpr float kFadeStart = 0.64000005f;
    if (x < kFadeStart)
        return a;
    if (x <= 1.0f)
        return a * (1.0f - (x - kFadeStart) / 0.35999995f);
    return 0.0f;
}
