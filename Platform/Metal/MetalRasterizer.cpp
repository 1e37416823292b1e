/*
 * Draws triangles on the CPU by running a pipeline's vertex and fragment functions and storing the
 * results in the pass's textures. MTLRasterize builds a Rasterizer for one draw; its Run prepares
 * the stages, finds the targets, links vertex outputs to fragment inputs and gathers indices, then
 * shades and assembles instance by instance. Triangles pass through Clip, Triangle and Fragment,
 * which tests stencil and depth per sample and runs the fragment function once per pixel. The
 * pixel reader at the top serves both sampling and blending, so both work on linear colour.
 */
#include "Platform/Metal/MetalRasterizerInternal.h"

#include "Platform/Metal/MetalShaderInternal.h"
#include "Runtime/Math/Half.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
using namespace MTLShader;

float ToLinear(float c)
{
    // Undoes the sRGB curve for one channel: a stored 0.5 becomes about 0.214. Near black the
    // curve is a straight line, hence the two branches.
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float ToSRGB(float c)
{
    // The clamp comes before the curve, so an overbright 3.0 is encoded as 1.0 and a negative
    // value as 0.
    c = std::clamp(c, 0.0f, 1.0f);
    return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

bool IsSRGB(MTLPixelFormat format)
{
    return format == MTLPixelFormat::RGBA8Unorm_sRGB || format == MTLPixelFormat::BGRA8Unorm_sRGB ||
           format == MTLPixelFormat::R8Unorm_sRGB;
}

// Tells the formats that hold fractions from 0 to 1. Write clamps shader colours for these before
// it blends; other formats keep values beyond that range.
bool IsUnorm(MTLPixelFormat format)
{
    using F = MTLPixelFormat;
    switch (format)
    {
        case F::A8Unorm:
        case F::R8Unorm:
        case F::R8Unorm_sRGB:
        case F::RG8Unorm:
        case F::RGBA8Unorm:
        case F::RGBA8Unorm_sRGB:
        case F::BGRA8Unorm:
        case F::BGRA8Unorm_sRGB:
        case F::R16Unorm:
        case F::B5G6R5Unorm:
        case F::ABGR4Unorm:
        case F::A1BGR5Unorm:
        case F::RGB10A2Unorm: return true;
        default: break;
    }
    return false;
}

float Half(const std::uint8_t* at)
{
    std::uint16_t h;
    // Copied rather than read through a cast pointer, because pixel and vertex bytes need not be
    // aligned for a 16-bit read.
    std::memcpy(&h, at, 2);
    return ConvertHalfToFloat(h);
}

void PutHalf(float v, std::uint8_t* at)
{
    const std::uint16_t h = ConvertFloatToHalf(v);
    std::memcpy(at, &h, 2);
}

float Float(const std::uint8_t* at)
{
    float v;
    std::memcpy(&v, at, 4);
    return v;
}

std::uint8_t Unorm8(float v)
{
    // Rounds to the nearest step instead of cutting off, so a byte read as v / 255 is written back
    // as the same byte. 0.5 gives 127.5 and is stored as 128.
    return std::uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}
} // namespace

// Decodes one pixel to red, green, blue and alpha. p must have a whole pixel of the format behind
// it, as nothing here checks a length. sRGB formats come out linear.
void MTLReadPixel(MTLPixelFormat format, const std::uint8_t* p, float c[4])
{
    using F = MTLPixelFormat;
    // Set first so that a channel the format lacks reads as 0, and a missing alpha as 1: an R8
    // pixel of 255 gives (1, 0, 0, 1).
    c[0] = c[1] = c[2] = 0.0f;
    c[3] = 1.0f;
    switch (format)
    {
        case F::A8Unorm: c[3] = p[0] / 255.0f; break;
        case F::R8Unorm:
        case F::R8Unorm_sRGB: c[0] = p[0] / 255.0f; break;
        case F::RG8Unorm:
            c[0] = p[0] / 255.0f;
            c[1] = p[1] / 255.0f;
            break;
        case F::RGBA8Unorm:
        case F::RGBA8Unorm_sRGB:
            for (int i = 0; i < 4; ++i)
                c[i] = p[i] / 255.0f;
            break;
        case F::BGRA8Unorm:
        case F::BGRA8Unorm_sRGB:
            // Blue is stored first, so bytes 0 and 2 trade places on the way out; MTLWritePixel
            // does the same trade.
            c[0] = p[2] / 255.0f;
            c[1] = p[1] / 255.0f;
            c[2] = p[0] / 255.0f;
            c[3] = p[3] / 255.0f;
            break;
        case F::R16Unorm:
        {
            std::uint16_t v;
            std::memcpy(&v, p, 2);
            c[0] = v / 65535.0f;
            break;
        }
        case F::R16Float: c[0] = Half(p); break;
        case F::RG16Float:
            c[0] = Half(p);
            c[1] = Half(p + 2);
            break;
        case F::RGBA16Float:
            for (int i = 0; i < 4; ++i)
                c[i] = Half(p + 2 * i);
            break;
        case F::R32Float:
        case F::Depth32Float: c[0] = Float(p); break;
        case F::RG32Float:
            c[0] = Float(p);
            c[1] = Float(p + 4);
            break;
        case F::RGBA32Float:
            for (int i = 0; i < 4; ++i)
                c[i] = Float(p + 4 * i);
            break;
        // Stencil comes back as a whole number from 0 to 255, not as a fraction.
        case F::Stencil8: c[0] = p[0]; break;
        case F::B5G6R5Unorm:
        {
            std::uint16_t v;
            std::memcpy(&v, p, 2);
            // Red sits in the top five bits, so 0xF800 gives red 31 / 31 = 1 with green and blue
            // 0.
            c[0] = ((v >> 11) & 31) / 31.0f;
            c[1] = ((v >> 5) & 63) / 63.0f;
            c[2] = (v & 31) / 31.0f;
            break;
        }
        case F::ABGR4Unorm:
        {
            std::uint16_t v;
            std::memcpy(&v, p, 2);
            // The lowest four bits are red and the highest alpha: 0xF00F gives red 1, alpha 1 and
            // nothing between.
            for (int i = 0; i < 4; ++i)
                c[i] = ((v >> (4 * i)) & 15) / 15.0f;
            break;
        }
        case F::A1BGR5Unorm:
        {
            std::uint16_t v;
            std::memcpy(&v, p, 2);
            // Alpha is the lowest bit and blue the five above it, so 0x003F reads as opaque, full
            // blue.
            c[3] = float(v & 1);
            c[2] = ((v >> 1) & 31) / 31.0f;
            c[1] = ((v >> 6) & 31) / 31.0f;
            c[0] = ((v >> 11) & 31) / 31.0f;
            break;
        }
        case F::RGB10A2Unorm:
        {
            std::uint32_t v;
            std::memcpy(&v, p, 4);
            c[0] = (v & 1023) / 1023.0f;
            c[1] = ((v >> 10) & 1023) / 1023.0f;
            c[2] = ((v >> 20) & 1023) / 1023.0f;
            // Two bits leave four alpha steps: 0, 1/3, 2/3 and 1. v is unsigned, so the shift
            // brings in zeros and needs no mask.
            c[3] = (v >> 30) / 3.0f;
            break;
        }
        // A format without a case here reads as four zeros, alpha included.
        default: c[3] = 0.0f; break;
    }
    // Done after the decoding switch, and for three channels: alpha is stored without the curve.
    if (IsSRGB(format))
        for (int i = 0; i < 3; ++i)
            c[i] = ToLinear(c[i]);
}

void MTLWritePixel(MTLPixelFormat format, const float in[4], std::uint8_t* p)
{
    using F = MTLPixelFormat;
    float c[4] = {in[0], in[1], in[2], in[3]};
    // The curve is applied before the value is cut to eight bits, so linear 0.5 is stored as 188
    // and not as 128. The work is done on a copy because the caller's colour is const.
    if (IsSRGB(format))
        for (int i = 0; i < 3; ++i)
            c[i] = ToSRGB(c[i]);
    switch (format)
    {
        case F::A8Unorm: p[0] = Unorm8(c[3]); break;
        case F::R8Unorm:
        case F::R8Unorm_sRGB: p[0] = Unorm8(c[0]); break;
        case F::RG8Unorm:
            p[0] = Unorm8(c[0]);
            p[1] = Unorm8(c[1]);
            break;
        case F::RGBA8Unorm:
        case F::RGBA8Unorm_sRGB:
            for (int i = 0; i < 4; ++i)
                p[i] = Unorm8(c[i]);
            break;
        case F::BGRA8Unorm:
        case F::BGRA8Unorm_sRGB:
            p[0] = Unorm8(c[2]);
            p[1] = Unorm8(c[1]);
            p[2] = Unorm8(c[0]);
            p[3] = Unorm8(c[3]);
            break;
        case F::R16Float: PutHalf(c[0], p); break;
        case F::RG16Float:
            PutHalf(c[0], p);
            PutHalf(c[1], p + 2);
            break;
        case F::RGBA16Float:
            for (int i = 0; i < 4; ++i)
                PutHalf(c[i], p + 2 * i);
            break;
        case F::R32Float:
        case F::Depth32Float: std::memcpy(p, &c[0], 4); break;
        case F::RG32Float: std::memcpy(p, c, 8); break;
        case F::RGBA32Float: std::memcpy(p, c, 16); break;
        // The value is already a whole stencil number, so it is clamped to a byte without being
        // scaled by 255.
        case F::Stencil8: p[0] = std::uint8_t(std::clamp(c[0], 0.0f, 255.0f)); break;
        default: break;
    }
}

namespace
{
// Window positions become integers in steps of 1/256 pixel. Edge tests are then exact, and two
// triangles that share an edge get the same answer about a sample on it.
constexpr int kSubpixelBits = 8;
constexpr std::int64_t kSubpixel = 1 << kSubpixelBits;
// Sample positions in sixteenths of a pixel, rows running down.
const std::uint8_t kSamples1[][2] = {{8, 8}};
const std::uint8_t kSamples2[][2] = {{12, 12}, {4, 4}};
const std::uint8_t kSamples4[][2] = {{6, 2}, {14, 6}, {2, 10}, {10, 14}};
const std::uint8_t kSamples8[][2] = {{9, 5}, {7, 11}, {13, 9}, {5, 3}, {3, 13}, {1, 7}, {11, 15}, {15, 1}};

// Gives one x, y pair per sample. Counts other than 2, 4 and 8 get the single centre position, 8
// sixteenths in both directions.
const std::uint8_t (*SamplePositions(std::uint32_t count))[2]
{
    switch (count)
    {
        case 2: return kSamples2;
        case 4: return kSamples4;
        case 8: return kSamples8;
        default: break;
    }
    return kSamples1;
}

// The order of the operands matters: a is the incoming value (the fragment's depth, or a
// reference) and b the one read from the texture or attachment. Less therefore passes when the new
// depth is nearer than the stored one.
bool Compare(MTLCompareFunction function, float a, float b)
{
    switch (function)
    {
        case MTLCompareFunction::Never: return false;
        case MTLCompareFunction::Less: return a < b;
        case MTLCompareFunction::Equal: return a == b;
        case MTLCompareFunction::LessEqual: return a <= b;
        case MTLCompareFunction::Greater: return a > b;
        case MTLCompareFunction::NotEqual: return a != b;
        case MTLCompareFunction::GreaterEqual: return a >= b;
        case MTLCompareFunction::Always: break;
    }
    return true;
}

std::uint8_t StencilOp(MTLStencilOperation op, std::uint8_t value, std::uint8_t reference)
{
    switch (op)
    {
        case MTLStencilOperation::Keep: return value;
        case MTLStencilOperation::Zero: return 0;
        case MTLStencilOperation::Replace: return reference;
        case MTLStencilOperation::IncrementClamp: return value == 255 ? 255 : std::uint8_t(value + 1);
        case MTLStencilOperation::DecrementClamp: return value == 0 ? 0 : std::uint8_t(value - 1);
        case MTLStencilOperation::Invert: return std::uint8_t(~value);
        // The cast back to eight bits does the wrapping: 255 + 1 becomes 0, and below, 0 - 1
        // becomes 255. The clamping forms above test for the end value instead.
        case MTLStencilOperation::IncrementWrap: return std::uint8_t(value + 1);
        case MTLStencilOperation::DecrementWrap: return std::uint8_t(value - 1);
    }
    return value;
}

// Gives the weight for one channel. For channel 3 the colour factors yield alpha, since
// src[channel] is then the alpha itself.
float Factor(MTLBlendFactor factor, const float* src, const float* dst, int channel)
{
    switch (factor)
    {
        case MTLBlendFactor::Zero: return 0.0f;
        case MTLBlendFactor::One: return 1.0f;
        case MTLBlendFactor::SourceColor: return src[channel];
        case MTLBlendFactor::OneMinusSourceColor: return 1.0f - src[channel];
        case MTLBlendFactor::SourceAlpha: return src[3];
        case MTLBlendFactor::OneMinusSourceAlpha: return 1.0f - src[3];
        case MTLBlendFactor::DestinationColor: return dst[channel];
        case MTLBlendFactor::OneMinusDestinationColor: return 1.0f - dst[channel];
        case MTLBlendFactor::DestinationAlpha: return dst[3];
        case MTLBlendFactor::OneMinusDestinationAlpha: return 1.0f - dst[3];
        // The colour weight is the smaller of the source's alpha and the room left in the
        // destination: source alpha 0.75 over destination alpha 0.5 gives 0.5.
        case MTLBlendFactor::SourceAlphaSaturated: return channel == 3 ? 1.0f : std::min(src[3], 1.0f - dst[3]);
    }
    return 1.0f;
}

float BlendOp(MTLBlendOperation op, float s, float sf, float d, float df)
{
    switch (op)
    {
        case MTLBlendOperation::Add: return s * sf + d * df;
        case MTLBlendOperation::Subtract: return s * sf - d * df;
        case MTLBlendOperation::ReverseSubtract: return d * df - s * sf;
        // Min and Max compare the plain colours; the factors play no part.
        case MTLBlendOperation::Min: return std::min(s, d);
        case MTLBlendOperation::Max: return std::max(s, d);
    }
    return s;
}

// Brings a texel index from outside the image into 0 to size - 1; size must be at least 1. zero is
// set but not cleared here, so the calls for x and y can share one flag.
int Wrap(int i, int size, MTLSamplerAddressMode mode, bool& zero)
{
    switch (mode)
    {
        // The remainder of a negative number is negative in C++, hence the added size: index -1 in
        // a row of 4 gives -1, then 3, the last texel.
        case MTLSamplerAddressMode::Repeat: return ((i % size) + size) % size;
        case MTLSamplerAddressMode::MirrorRepeat:
        {
            const int period = 2 * size;
            int m = ((i % period) + period) % period;
            // The second half of the period runs backwards. With size 4, index 4 gives 3 and index
            // 7 gives 0.
            return m < size ? m : period - 1 - m;
        }
        case MTLSamplerAddressMode::MirrorClampToEdge:
            // Mirrors once about the edge, so -1 becomes 0 and -3 becomes 2. An index farther out
            // than one image is held at the last texel below.
            if (i < 0)
                i = -1 - i;
            return std::min(i, size - 1);
        case MTLSamplerAddressMode::ClampToZero:
            // The flag tells Texel to answer zeros; the index returned is still within the row.
            if (i < 0 || i >= size)
                zero = true;
            return std::clamp(i, 0, size - 1);
        case MTLSamplerAddressMode::ClampToEdge: break;
    }
    return std::clamp(i, 0, size - 1);
}

// What a stage's samples reach: its bound textures and samplers and the
// module's constant samplers.
class StageResources : public Resources
{
public:
    StageResources(const MTLDrawCall::StageBindings& bindings, const Module& module)
        : m_Bindings(bindings), m_Module(module)
    {
    }

    // Tells whether a level of detail could change what Sample returns. With one level or no mip
    // filter, level 0 is read whatever the value, so working it out would be wasted effort.
    bool NeedsLod(int texture, int sampler) const override
    {
        const MTLTexture* t = Texture(texture);
        // FIXME: cubes sample their top level unless a level is given.
        return t != nullptr && t->mipmapLevelCount() > 1 && t->descriptor().textureType != MTLTextureType::TypeCube &&
               Sampler(sampler).mipFilter != MTLSamplerMipFilter::NotMipmapped;
    }

    void Size(int texture, float& width, float& height) const override
    {
        const MTLTexture* t = Texture(texture);
        // An unbound texture counts as 1 x 1, so a caller that divides by the size meets no zero.
        width = t != nullptr ? float(t->width()) : 1.0f;
        height = t != nullptr ? float(t->height()) : 1.0f;
    }

    // Chooses the filter and the mip level or levels, then leaves the reading to Level. An unbound
    // texture gives four zeros.
    void Sample(int texture, int sampler, const float* coord, float lod, bool compare, float reference,
                float* out) const override
    {
        const MTLTexture* t = Texture(texture);
        out[0] = out[1] = out[2] = out[3] = 0.0f;
        if (t == nullptr)
            return;
        const MTLSamplerDescriptor s = Sampler(sampler);
        const int compareFunction = sampler < 0 ? m_Module.samplers[std::size_t(-1 - sampler)].compare : -1;
        // A level of 0 or below means that the texture is shown at its own size or larger: the
        // magnifying filter applies, and level 0 is read further down.
        const bool magnify = lod <= 0.0f;
        const bool linear = (magnify ? s.magFilter : s.minFilter) == MTLSamplerMinMagFilter::Linear;
        const int levels = int(t->mipmapLevelCount());
        // A cube's direction picks the face and the coordinate in it.
        int slice = 0;
        float faceCoord[2] = {coord[0], coord[1]};
        if (t->descriptor().textureType == MTLTextureType::TypeCube)
            slice = CubeFace(coord, faceCoord);
        if (s.mipFilter == MTLSamplerMipFilter::NotMipmapped || levels == 1 || magnify)
            return Level(*t, 0, slice, s, linear, faceCoord, compare, compareFunction, reference, out);
        // Kept within the existing levels, so a texture with four levels is not asked for more
        // than level 3.
        const float clamped = std::clamp(lod, 0.0f, float(levels - 1));
        // Picks the nearest level by rounding: 1.4 goes to floor(1.9) = 1, and 1.5 to level 2.
        if (s.mipFilter == MTLSamplerMipFilter::Nearest)
            return Level(*t, int(std::floor(clamped + 0.5f)), slice, s, linear, faceCoord, compare, compareFunction,
                         reference, out);
        const int lower = int(std::floor(clamped));
        // Level 1.4 mixes 0.6 of level 1 with 0.4 of level 2. At the last level both indices are
        // the same and the mix changes nothing.
        const int upper = std::min(lower + 1, levels - 1);
        const float f = clamped - float(lower);
        float a[4], b[4];
        Level(*t, lower, slice, s, linear, faceCoord, compare, compareFunction, reference, a);
        Level(*t, upper, slice, s, linear, faceCoord, compare, compareFunction, reference, b);
        for (int i = 0; i < 4; ++i)
            out[i] = a[i] + (b[i] - a[i]) * f;
    }

private:
    const MTLTexture* Texture(int index) const
    {
        // An index outside the binding table is treated like an empty binding instead of reading
        // past the array.
        return index >= 0 && index < kMTLMaxBufferArguments ? m_Bindings.textures[index].get() : nullptr;
    }

    // Zero and up name a bound sampler state, negative numbers a constant sampler of the module.
    // Either way a missing one falls back to a default descriptor.
    MTLSamplerDescriptor Sampler(int index) const
    {
        if (index >= 0)
        {
            const MTLSamplerState* state = index < kMTLMaxBufferArguments ? m_Bindings.samplers[index].get() : nullptr;
            return state != nullptr ? state->descriptor() : MTLSamplerDescriptor{};
        }
        MTLSamplerDescriptor d;
        // Index -1 stands for entry 0 and -2 for entry 1. The conversion to size_t keeps a plain
        // upper bound check sufficient.
        const std::size_t constant = std::size_t(-1 - index);
        if (constant >= m_Module.samplers.size())
            return d;
        const ConstantSampler& c = m_Module.samplers[constant];
        d.minFilter = MTLSamplerMinMagFilter(c.minFilter);
        d.magFilter = MTLSamplerMinMagFilter(c.magFilter);
        d.mipFilter = MTLSamplerMipFilter(c.mipFilter);
        d.sAddressMode = MTLSamplerAddressMode(c.addressS);
        d.tAddressMode = MTLSamplerAddressMode(c.addressT);
        return d;
    }

    // Faces in the order +x, -x, +y, -y, +z, -z.
    static int CubeFace(const float* d, float* uv)
    {
        // The component with the largest size picks the face; on a tie x goes before y, and y
        // before z. The other two, divided by it, give the place on the face: (2, 1, 0) picks face
        // 0 and comes out at u = 0.5, v = 0.25.
        const float ax = std::fabs(d[0]), ay = std::fabs(d[1]), az = std::fabs(d[2]);
        int face;
        float sc, tc, ma;
        if (ax >= ay && ax >= az)
        {
            face = d[0] >= 0 ? 0 : 1;
            sc = d[0] >= 0 ? -d[2] : d[2];
            tc = -d[1];
            ma = ax;
        }
        else if (ay >= az)
        {
            face = d[1] >= 0 ? 2 : 3;
            sc = d[0];
            tc = d[1] >= 0 ? d[2] : -d[2];
            ma = ay;
        }
        else
        {
            face = d[2] >= 0 ? 4 : 5;
            sc = d[2] >= 0 ? d[0] : -d[0];
            tc = -d[1];
            ma = az;
        }
        // A direction of length zero would divide by zero; with 1 instead it lands in the middle
        // of face 0.
        ma = ma > 0.0f ? ma : 1.0f;
        uv[0] = (sc / ma + 1.0f) * 0.5f;
        uv[1] = (tc / ma + 1.0f) * 0.5f;
        return face;
    }

    // Reads one texel as four floats. x and y may lie outside the level, as the sampler's address
    // modes are applied here, against the size of this level and not of level 0.
    static void Texel(const MTLTexture& t, int level, int slice, int x, int y, const MTLSamplerDescriptor& s,
                      float* out)
    {
        const int width = int(t.LevelWidth(std::uint32_t(level)));
        const int height = int(t.LevelHeight(std::uint32_t(level)));
        bool zero = false;
        x = Wrap(x, width, s.sAddressMode, zero);
        y = Wrap(y, height, s.tAddressMode, zero);
        // Being outside on one axis is enough to give four zeros, and the image is not read.
        if (zero)
        {
            out[0] = out[1] = out[2] = out[3] = 0.0f;
            return;
        }
        const std::uint32_t bytes = MTLGetFormatInfo(t.pixelFormat()).blockBytes;
        const std::vector<std::uint8_t>& image = t.Storage(std::uint32_t(level), std::uint32_t(slice));
        // Rows follow each other without padding. At width 4 with 4-byte pixels, texel (2, 1)
        // starts at byte (1 * 4 + 2) * 4 = 24.
        const std::size_t at = (std::size_t(y) * std::size_t(width) + std::size_t(x)) * bytes;
        // Formats stored in blocks wider than one texel have no address for a single texel, so
        // they read as zeros, as does a place beyond the stored bytes.
        if (at + bytes > image.size() || MTLGetFormatInfo(t.pixelFormat()).blockWidth != 1)
        {
            out[0] = out[1] = out[2] = out[3] = 0.0f;
            return;
        }
        MTLReadPixel(t.pixelFormat(), image.data() + at, out);
    }

    static void Level(const MTLTexture& t, int level, int slice, const MTLSamplerDescriptor& s, bool linear,
                      const float* coord,
                      bool compare, int compareFunction, float reference, float* out)
    {
        const float width = float(t.LevelWidth(std::uint32_t(level)));
        const float height = float(t.LevelHeight(std::uint32_t(level)));
        // Comparison happens per texel, before filtering. A linear sample thus averages passes and
        // failures: midway between four texels of which three pass, the result is 0.75.
        auto fetch = [&](int x, int y, float* texel) {
            Texel(t, level, slice, x, y, s, texel);
            if (compare)
            {
                const bool pass = compareFunction < 0 || Compare(MTLCompareFunction(compareFunction), reference, texel[0]);
                texel[0] = texel[1] = texel[2] = texel[3] = pass ? 1.0f : 0.0f;
            }
        };
        if (!linear)
        {
            fetch(int(std::floor(coord[0] * width)), int(std::floor(coord[1] * height)), out);
            return;
        }
        // Texel centres lie at half positions, hence the shift by half. At width 4, coordinate 0.5
        // gives u = 1.5, an equal mix of texels 1 and 2.
        const float u = coord[0] * width - 0.5f, v = coord[1] * height - 0.5f;
        // floor and not a bare cast: coordinate 0 gives u = -0.5, which must become texel -1 with
        // weight 0.5. A cast would give 0 and a negative weight. Wrap then deals with the -1.
        const int x0 = int(std::floor(u)), y0 = int(std::floor(v));
        const float fx = u - float(x0), fy = v - float(y0);
        float a[4], b[4], c[4], d[4];
        fetch(x0, y0, a);
        fetch(x0 + 1, y0, b);
        fetch(x0, y0 + 1, c);
        fetch(x0 + 1, y0 + 1, d);
        for (int i = 0; i < 4; ++i)
            out[i] = (a[i] * (1 - fx) + b[i] * fx) * (1 - fy) + (c[i] * (1 - fx) + d[i] * fx) * fy;
    }

    const MTLDrawCall::StageBindings& m_Bindings;
    const Module& m_Module;
};

// A stage's entry with its register file and resources bound for the draw.
struct StageProgram
{
    const Module* module = nullptr;
    const Function* entry = nullptr;
    int entryIndex = -1;
    std::vector<float> registers;
    std::unique_ptr<Machine> machine;
    std::unique_ptr<StageResources> resources;
    const Parameter* stageIn = nullptr;

    // Binds what stays the same for the whole draw, before the first vertex or pixel. False means
    // that the pipeline has no function for this stage: Run gives up without a vertex function but
    // goes on without a fragment function, for passes that fill depth or stencil alone.
    bool Prepare(const MTLFunction* function, const MTLDrawCall::StageBindings& bindings)
    {
        if (function == nullptr)
            return false;
        module = &function->Module();
        entryIndex = function->Entry();
        entry = &module->functions[std::size_t(entryIndex)];
        machine = std::make_unique<Machine>(*module, registers);
        // StageResources keeps references to the bindings and the module, not copies, so the draw
        // call and the function must outlive this stage.
        resources = std::make_unique<StageResources>(bindings, *module);
        machine->SetResources(resources.get());
        float* r = machine->Registers();
        for (const Parameter& p : entry->parameters)
        {
            switch (p.semantic)
            {
                case Semantic::Buffer:
                {
                    // The index is forced into the binding table, so an odd one cannot read beyond
                    // the array.
                    const MTLDrawCall::BufferBinding& b =
                        bindings.buffers[std::clamp(p.index, 0, kMTLMaxBufferArguments - 1)];
                    // The offset test also keeps the subtraction below from wrapping, as the
                    // lengths are unsigned. With no buffer, or an offset at its end, nothing is
                    // loaded for the parameter.
                    if (b.buffer && b.offset < b.buffer->length())
                        LoadFromBytes(*module, p.type, static_cast<const std::uint8_t*>(b.buffer->contents()) + b.offset,
                                      b.buffer->length() - b.offset, r + p.slot);
                    break;
                }
                case Semantic::Texture:
                // A texture or sampler argument is held in its register as its binding index;
                // StageResources finds the object again by that number.
                case Semantic::Sampler: r[p.slot] = float(p.index); break;
                // Stage input is just remembered here, since its values change with the vertex or
                // pixel: Shade and Fragment fill it in.
                case Semantic::StageIn: stageIn = &p; break;
                default: break;
            }
        }
        return true;
    }
};

// Reads one attribute of one element as four floats, missing ones (0, 0, 0, 1).
void FetchAttribute(MTLVertexFormat format, const std::uint8_t* at, float* out)
{
    out[0] = out[1] = out[2] = 0.0f;
    out[3] = 1.0f;
    switch (format)
    {
        case MTLVertexFormat::UChar2:
        case MTLVertexFormat::UChar3:
        case MTLVertexFormat::UChar4:
        {
            // These bytes are not scaled, so 200 arrives as 200.0; the normalized format below
            // would give about 0.784.
            const int n = format == MTLVertexFormat::UChar2 ? 2 : format == MTLVertexFormat::UChar3 ? 3 : 4;
            for (int i = 0; i < n; ++i)
                out[i] = at[i];
            break;
        }
        case MTLVertexFormat::UChar4Normalized:
            for (int i = 0; i < 4; ++i)
                out[i] = at[i] / 255.0f;
            break;
        case MTLVertexFormat::Half2:
        case MTLVertexFormat::Half3:
        case MTLVertexFormat::Half4:
        {
            const int n = format == MTLVertexFormat::Half2 ? 2 : format == MTLVertexFormat::Half3 ? 3 : 4;
            for (int i = 0; i < n; ++i)
                out[i] = Half(at + 2 * i);
            break;
        }
        case MTLVertexFormat::Float:
        case MTLVertexFormat::Float2:
        case MTLVertexFormat::Float3:
        case MTLVertexFormat::Float4:
        {
            // The float count follows from the format's size: Float3 takes 12 bytes, so three
            // floats are copied and out[3] stays 1.
            const int n = int(MTLVertexFormatSize(format) / 4);
            std::memcpy(out, at, std::size_t(n) * 4);
            break;
        }
        case MTLVertexFormat::Invalid: break;
    }
}

// One vertex output that is carried across the triangle to a fragment input. vertexSlot counts
// from the start of the vertex result, whereas fragmentSlot is a register number of the fragment
// machine; count is in floats.
struct Varying
{
    int vertexSlot;  // within the vertex result
    int fragmentSlot;
    int count;
};

// Serves a single draw. It holds references to the draw call and its pipeline descriptor, so both
// must outlive it. Link appends to m_Varyings without emptying it, so a second Run would carry the
// varyings twice.
class Rasterizer
{
public:
    explicit Rasterizer(const MTLDrawCall& draw) : m_Draw(draw), m_Pipeline(draw.pipeline->descriptor()) {}

    // The steps that can end the draw come before any shading. Link needs both stages prepared,
    // and Shade needs the result layout that Link works out.
    void Run()
    {
        if (!m_Vertex.Prepare(m_Pipeline.vertexFunction.get(), m_Draw.vertex))
            return;
        m_HasFragment = m_Fragment.Prepare(m_Pipeline.fragmentFunction.get(), m_Draw.fragment);
        if (!Targets())
            return;
        Link();
        std::vector<std::uint32_t> indices;
        if (!Indices(indices))
            return;
        // An instance is drawn in full before the next is shaded, because m_Outputs is reused and
        // because blending depends on the drawing order. An instance count of 0 is taken as 1.
        for (std::uint32_t instance = 0; instance < std::max(m_Draw.instanceCount, 1u); ++instance)
        {
            Shade(indices, instance);
            Assemble(indices);
        }
    }

private:
    // A target of the pass, reduced to the bytes of the chosen level and slice. A null image means
    // that nothing is bound, which is what the users of this struct test for.
    struct Attachment
    {
        MTLTexture* texture = nullptr;
        std::vector<std::uint8_t>* image = nullptr;
        std::uint32_t pixelBytes = 0;
        MTLPixelFormat format = MTLPixelFormat::Invalid;
    };

    // Finds the attachments and the pixel rectangle to draw in. False means that there is nothing
    // to draw on, or that the rectangle is empty.
    bool Targets()
    {
        auto bind = [](const MTLRenderPassAttachment& a, Attachment& out) {
            if (!a.texture)
                return;
            out.texture = a.texture.get();
            out.image = &out.texture->Storage(a.level, a.slice);
            out.format = out.texture->pixelFormat();
            out.pixelBytes = MTLGetFormatInfo(out.format).blockBytes;
        };
        for (int i = 0; i < kMTLMaxColorAttachments; ++i)
            bind(m_Draw.pass.colorAttachments[i], m_Color[i]);
        bind(m_Draw.pass.depthAttachment, m_Depth);
        bind(m_Draw.pass.stencilAttachment, m_Stencil);
        // The first bound colour attachment sets the size and sample count, with depth standing in
        // when there is no colour. The other attachments are addressed with the same width and
        // sample count, so they have to match it.
        const MTLRenderPassAttachment* first = nullptr;
        for (const MTLRenderPassAttachment& a : m_Draw.pass.colorAttachments)
            if (a.texture && first == nullptr)
                first = &a;
        if (first == nullptr && m_Draw.pass.depthAttachment.texture)
            first = &m_Draw.pass.depthAttachment;
        if (first == nullptr)
            return false;
        m_Width = int(first->texture->LevelWidth(first->level));
        m_Height = int(first->texture->LevelHeight(first->level));
        m_Samples = first->texture->sampleCount();
        // Without a viewport the whole target is used, and depth keeps its range of 0 to 1 from
        // the member defaults.
        double x = 0, y = 0, w = m_Width, h = m_Height;
        if (m_Draw.hasViewport)
        {
            x = m_Draw.viewport[0];
            y = m_Draw.viewport[1];
            w = m_Draw.viewport[2];
            h = m_Draw.viewport[3];
            m_Near = m_Draw.viewport[4];
            m_Far = m_Draw.viewport[5];
        }
        m_ViewX = x;
        m_ViewY = y;
        m_ViewW = w;
        m_ViewH = h;
        // Rounded outwards to whole pixels, with the upper bounds exclusive: a viewport at 10.5
        // with width 20 allows columns 10 to 30. Clamping to the target here is what keeps later
        // pixel addresses inside it.
        m_MinX = std::max(0, int(std::floor(x)));
        m_MinY = std::max(0, int(std::floor(y)));
        m_MaxX = std::min(m_Width, int(std::ceil(x + w)));
        m_MaxY = std::min(m_Height, int(std::ceil(y + h)));
        if (m_Draw.hasScissor)
        {
            m_MinX = std::max(m_MinX, int(m_Draw.scissor[0]));
            m_MinY = std::max(m_MinY, int(m_Draw.scissor[1]));
            // Start and size are added in 64 bits, so a very large scissor cannot wrap around and
            // shrink the rectangle.
            m_MaxX = std::min<std::int64_t>(m_MaxX, std::int64_t(m_Draw.scissor[0]) + m_Draw.scissor[2]);
            m_MaxY = std::min<std::int64_t>(m_MaxY, std::int64_t(m_Draw.scissor[1]) + m_Draw.scissor[3]);
        }
        return m_MinX < m_MaxX && m_MinY < m_MaxY;
    }

    // Vertex results to fragment inputs, by member name; the fragment's
    // [[position]] gets the window position.
    void Link()
    {
        const Function& vertex = *m_Vertex.entry;
        m_VertexResult = vertex.resultSlot;
        // Slot 0 suits a vertex function that returns just a position; a struct result puts in the
        // slot of its position member below.
        m_PositionSlot = 0;
        const Module& vm = *m_Vertex.module;
        const Struct* out = vertex.result.base == Base::Struct ? &vm.structs[std::size_t(vertex.result.structIndex)] : nullptr;
        m_VertexResultCount = vm.TypeCount(vertex.result);
        if (out != nullptr)
            for (const Member& m : out->members)
                if (m.semantic == Semantic::Position)
                    m_PositionSlot = m.slot;
        // Without a fragment input there is nothing to carry, and a clipped vertex is just its
        // four position floats.
        if (!m_HasFragment || m_Fragment.stageIn == nullptr)
            return;
        const Module& fm = *m_Fragment.module;
        // Goes through what the fragment function reads, so vertex outputs that nobody uses are
        // not carried through clipping. An input with no output of the same name gets no varying,
        // and Interpolate does not write it.
        for (const Member& m : fm.structs[std::size_t(m_Fragment.stageIn->type.structIndex)].members)
        {
            if (m.semantic == Semantic::Position)
            {
                m_FragmentPosition = m_Fragment.stageIn->slot + m.slot;
                continue;
            }
            if (out == nullptr)
                continue;
            // Where the two types differ in size the smaller count is used: a four-float output
            // feeding a three-float input carries three.
            for (const Member& v : out->members)
                if (v.name == m.name && v.semantic != Semantic::Position)
                    m_Varyings.push_back({v.slot, m_Fragment.stageIn->slot + m.slot,
                                          std::min(vm.TypeCount(v.type), fm.TypeCount(m.type))});
        }
        m_InputSlot = m_Fragment.stageIn->slot;
        m_InputCount = fm.TypeCount(m_Fragment.stageIn->type);
        // Sized before their addresses go to the machine further down. The machine gets those
        // pointers once, ahead of the first pixel, so these vectors must not be resized later in
        // the draw.
        m_NextX.resize(std::size_t(m_InputCount));
        m_NextY.resize(std::size_t(m_InputCount));
        // Inputs of the neighbouring pixels cost two more interpolations per pixel, so they are
        // prepared just when a bound fragment texture has more than one mip level.
        for (const MTLRef<MTLTexture>& texture : m_Draw.fragment.textures)
            m_NeedNeighbours = m_NeedNeighbours || (texture && texture->mipmapLevelCount() > 1);
        if (m_NeedNeighbours)
            m_Fragment.machine->SetNeighbourInputs(m_InputSlot, m_InputCount, m_NextX.data(), m_NextY.data());
    }

    bool Indices(std::vector<std::uint32_t>& indices)
    {
        if (m_Draw.primitive != MTLPrimitiveType::Triangle && m_Draw.primitive != MTLPrimitiveType::TriangleStrip)
            return false;  // FIXME: points and lines are not drawn.
        if (!m_Draw.indexed)
        {
            // Turns a plain draw into a list of indices so that Shade and Assemble need a single
            // path: start 4 with 3 vertices gives 4, 5, 6.
            for (std::uint32_t i = 0; i < m_Draw.vertexCount; ++i)
                indices.push_back(m_Draw.vertexStart + i);
            return true;
        }
        const std::size_t size = m_Draw.indexType == MTLIndexType::UInt16 ? 2 : 4;
        const auto* bytes = static_cast<const std::uint8_t*>(m_Draw.indexBuffer->contents()) + m_Draw.indexOffset;
        for (std::uint32_t i = 0; i < m_Draw.vertexCount; ++i)
        {
            // Starts from zero because a 16-bit index fills just two of the four bytes; on a
            // little-endian host these are the low ones.
            std::uint32_t index = 0;
            std::memcpy(&index, bytes + i * size, size);
            // Added as signed 64-bit numbers, since the base may be negative: index 5 with base -2
            // names vertex 3.
            indices.push_back(std::uint32_t(std::int64_t(index) + m_Draw.baseVertex));
        }
        return true;
    }

    // Runs the vertex function once for every vertex the indices name.
    void Shade(const std::vector<std::uint32_t>& indices, std::uint32_t instance)
    {
        // min_element on an empty list returns the end, which must not be read.
        if (indices.empty())
            return;
        // Results are stored from the smallest index on. Indices 7, 5, 9 give m_First = 5 and room
        // for five vertices, with vertex 7 at place 2. The room thus follows the spread of the
        // indices, not their number.
        m_First = *std::min_element(indices.begin(), indices.end());
        const std::uint32_t last = *std::max_element(indices.begin(), indices.end());
        const std::size_t stride = std::size_t(m_VertexResultCount);
        m_Outputs.assign((std::size_t(last - m_First) + 1) * stride, 0.0f);
        m_Done.assign(std::size_t(last - m_First) + 1, 0);
        float* r = m_Vertex.machine->Registers();
        const Module& vm = *m_Vertex.module;
        for (std::uint32_t index : indices)
        {
            const std::size_t at = index - m_First;
            // A vertex shared by several triangles is shaded once per instance; the flags are
            // cleared with each call.
            if (m_Done[at] != 0)
                continue;
            m_Done[at] = 1;
            if (const Parameter* in = m_Vertex.stageIn)
                for (const Member& m : vm.structs[std::size_t(in->type.structIndex)].members)
                {
                    if (m.semantic != Semantic::Attribute || m.index < 0 || m.index >= kMTLMaxVertexAttributes)
                        continue;
                    const MTLVertexAttributeDescriptor& a = m_Pipeline.vertexDescriptor.attributes[m.index];
                    // Stays as it is when no buffer is bound or the attribute would lie beyond the
                    // buffer's end.
                    float value[4] = {0, 0, 0, 1};
                    const MTLDrawCall::BufferBinding* b =
                        a.bufferIndex < std::uint32_t(kMTLMaxBufferArguments) ? &m_Draw.vertex.buffers[a.bufferIndex] : nullptr;
                    if (b != nullptr && b->buffer)
                    {
                        const MTLVertexBufferLayoutDescriptor& layout = m_Pipeline.vertexDescriptor.layouts[a.bufferIndex];
                        // Element 0 serves the remaining case, a step function under which all
                        // vertices read the same data. For per-instance data, a step rate of 2
                        // gives instances 0 and 1 element 0, and instances 2 and 3 element 1.
                        std::uint64_t element = 0;
                        if (layout.stepFunction == MTLVertexStepFunction::PerVertex)
                            element = index;
                        else if (layout.stepFunction == MTLVertexStepFunction::PerInstance && layout.stepRate != 0)
                            element = instance / layout.stepRate;
                        // With buffer offset 16, stride 32 and attribute offset 12, element 3
                        // starts at byte 16 + 96 + 12 = 124.
                        const std::uint64_t byte = b->offset + element * layout.stride + a.offset;
                        // The whole attribute has to fit, not just its first byte.
                        if (byte + MTLVertexFormatSize(a.format) <= b->buffer->length())
                            FetchAttribute(a.format, static_cast<const std::uint8_t*>(b->buffer->contents()) + byte, value);
                    }
                    // An attribute supplies at most four floats, and a narrower member takes the
                    // first ones. Registers are floats, so integer members have their fraction cut
                    // off.
                    const int count = std::min(vm.TypeCount(m.type), 4);
                    for (int i = 0; i < count; ++i)
                        r[in->slot + m.slot + i] = m.type.IsInteger() ? std::trunc(value[i]) : value[i];
                }
            m_Vertex.machine->Run(m_Vertex.entryIndex);
            // Copied out at once, as the next vertex is run in the same registers.
            std::memcpy(&m_Outputs[at * stride], r + m_VertexResult, stride * 4);
        }
    }

    void Assemble(const std::vector<std::uint32_t>& indices)
    {
        const bool strip = m_Draw.primitive == MTLPrimitiveType::TriangleStrip;
        const std::size_t count = indices.size();
        // A strip of 5 indices makes 3 triangles; a list of 7 makes 2 and leaves the last index
        // unused. The test for 3 matters because count is unsigned and count - 2 would wrap.
        const std::size_t triangles = strip ? (count >= 3 ? count - 2 : 0) : count / 3;
        for (std::size_t t = 0; t < triangles; ++t)
        {
            std::uint32_t a, b, c;
            if (strip)
            {
                a = indices[t];
                b = indices[t + 1];
                c = indices[t + 2];
                // Every other triangle of a strip keeps the winding of the first.
                if (t % 2 == 1)
                    std::swap(a, b);
            }
            else
            {
                a = indices[t * 3];
                b = indices[t * 3 + 1];
                c = indices[t * 3 + 2];
            }
            Clip(a, b, c);
        }
    }

    // A clipped vertex: clip position, then the varyings.
    int ClipStride() const
    {
        // Position takes four floats; with a two-float and a three-float varying the stride is 9.
        // Clip and Interpolate step through m_Varyings in the same order, so the layouts agree.
        int n = 4;
        for (const Varying& v : m_Varyings)
            n += v.count;
        return n;
    }

    // Cuts the triangle plane by plane, with the two polygon buffers taking turns as source and
    // target, and draws what is left as a fan. Corners are vertex indices that Shade has filled in
    // for this instance.
    void Clip(std::uint32_t a, std::uint32_t b, std::uint32_t c)
    {
        const int stride = ClipStride();
        // Cutting a convex polygon by a plane adds at most one corner, so seven planes turn 3
        // corners into 10 at most. Twelve places therefore suffice.
        m_PolygonA.assign(std::size_t(stride) * 12, 0.0f);
        m_PolygonB.assign(std::size_t(stride) * 12, 0.0f);
        const std::uint32_t corners[3] = {a, b, c};
        for (int i = 0; i < 3; ++i)
        {
            const float* out = &m_Outputs[std::size_t(corners[i] - m_First) * std::size_t(m_VertexResultCount)];
            float* v = &m_PolygonA[std::size_t(i * stride)];
            std::memcpy(v, out + m_PositionSlot, 16);
            int at = 4;
            for (const Varying& varying : m_Varyings)
            {
                std::memcpy(v + at, out + varying.vertexSlot, std::size_t(varying.count) * 4);
                at += varying.count;
            }
        }
        int n = 3;
        // Planes as distances: z >= 0, w - z >= 0, w > 0, and a guard band
        // far outside the view so window coordinates stay small.
        auto distance = [](const float* v, int plane) -> float {
            constexpr float kGuard = 8.0f;
            switch (plane)
            {
                case 0: return v[2];
                case 1: return v[3] - v[2];
                // Keeps w at a millionth or more, so that 1 / w in ToScreen stays finite.
                case 2: return v[3] - 1e-6f;
                // Allows x and y up to 8 times w. On a view 4096 pixels wide that reaches at most
                // 4.5 widths, or 18432 pixels, which leaves ample room in the 64-bit products of
                // the edge tests.
                case 3: return kGuard * v[3] - v[0];
                case 4: return kGuard * v[3] + v[0];
                case 5: return kGuard * v[3] - v[1];
                default: return kGuard * v[3] + v[1];
            }
        };
        float* in = m_PolygonA.data();
        float* out = m_PolygonB.data();
        for (int plane = 0; plane < 7 && n >= 3; ++plane)
        {
            // A triangle wholly inside a plane skips the copy; it then stays in the buffer it is
            // in.
            bool allInside = true;
            for (int i = 0; i < n && allInside; ++i)
                allInside = distance(in + i * stride, plane) >= 0.0f;
            if (allInside)
                continue;
            int m = 0;
            // Walks the edges from p to q: a corner inside is kept, and where the two ends lie on
            // different sides the crossing point is added.
            for (int i = 0; i < n && m < 11; ++i)
            {
                const float* p = in + i * stride;
                const float* q = in + ((i + 1) % n) * stride;
                const float dp = distance(p, plane), dq = distance(q, plane);
                if (dp >= 0.0f)
                    std::memcpy(out + (m++) * stride, p, std::size_t(stride) * 4);
                if ((dp >= 0.0f) != (dq >= 0.0f) && m < 11)
                {
                    // With distances 1 and -3 the crossing lies at t = 1 / 4 of the way to q. The
                    // divisor cannot be zero, as the two ends are on different sides. Varyings may
                    // be mixed linearly here because the division by w has not happened yet.
                    const float t = dp / (dp - dq);
                    float* r = out + (m++) * stride;
                    for (int k = 0; k < stride; ++k)
                        r[k] = p[k] + (q[k] - p[k]) * t;
                }
            }
            n = m;
            // The result becomes the source for the next plane.
            std::swap(in, out);
        }
        // Five corners make three triangles around the first corner; fewer than three make none.
        for (int i = 1; i + 1 < n; ++i)
            Triangle(in, in + i * stride, in + (i + 1) * stride);
    }

    // A corner in the window: x and y in pixels, z after the viewport's depth range, and 1 / w for
    // perspective. fx and fy are the same x and y in 1/256 pixel, used where the result must be
    // exact.
    struct Screen
    {
        double x, y, z, invW;
        std::int64_t fx, fy;
    };

    Screen ToScreen(const float* v) const
    {
        Screen s;
        s.invW = 1.0 / double(v[3]);
        const double nx = v[0] * s.invW, ny = v[1] * s.invW, nz = v[2] * s.invW;
        s.x = m_ViewX + (nx + 1.0) * 0.5 * m_ViewW;
        // Clip space has y running up and window rows run down, hence 1 - ny. In a viewport of 200
        // x 100 at the origin, the middle lands on (100, 50) and ny = 1 on row 0.
        s.y = m_ViewY + (1.0 - ny) * 0.5 * m_ViewH;
        s.z = m_Near + nz * (m_Far - m_Near);
        // Rounding happens here once per corner, so triangles with the same corner get the same
        // integer and no gap opens between them.
        s.fx = std::llround(s.x * double(kSubpixel));
        s.fy = std::llround(s.y * double(kSubpixel));
        return s;
    }

    // Drops triangles that are flat or culled, then finds the covered samples of each pixel in the
    // bounding box and passes the pixel to Fragment.
    void Triangle(const float* va, const float* vb, const float* vc)
    {
        Screen s[3] = {ToScreen(va), ToScreen(vb), ToScreen(vc)};
        const float* v[3] = {va, vb, vc};
        // Twice the signed area in units of 1/256 pixel squared. Corners (0, 0), (4, 0), (0, 4)
        // give 1024 * 1024, a positive number, and they run clockwise on screen.
        const std::int64_t area = (s[1].fx - s[0].fx) * (s[2].fy - s[0].fy) - (s[2].fx - s[0].fx) * (s[1].fy - s[0].fy);
        if (area == 0)
            return;
        // Window rows run down: a positive area winds clockwise on screen.
        const bool clockwise = area > 0;
        // Facing is settled from the corners' given order, before the swap below changes it.
        const bool front = (m_Draw.winding == MTLWinding::Clockwise) == clockwise;
        if ((m_Draw.cullMode == MTLCullMode::Front && front) || (m_Draw.cullMode == MTLCullMode::Back && !front))
            return;
        if (m_Draw.fillMode == MTLTriangleFillMode::Lines)
            return;  // FIXME: wireframe draws nothing.
        // Brings the corners into clockwise order, so that one test, no negative edge value, works
        // for both windings. Positions and vertex data are swapped together, or attributes would
        // land on the wrong corner.
        if (!clockwise)
        {
            std::swap(s[1], s[2]);
            std::swap(v[1], v[2]);
        }
        const std::int64_t twiceArea = std::llabs(area);

        // Edge i runs from vertex i + 1 to vertex i + 2 and weighs vertex i.
        struct Edge
        {
            // ax, ay is where the edge starts and dx, dy how far it runs, in 1/256 pixel.
            std::int64_t ax, ay, dx, dy;
            bool topLeft;
        } edges[3];
        for (int i = 0; i < 3; ++i)
        {
            const Screen& p = s[(i + 1) % 3];
            const Screen& q = s[(i + 2) % 3];
            edges[i] = {p.fx, p.fy, q.fx - p.fx, q.fy - p.fy, false};
            // In clockwise order an edge that runs up is a left edge, and a level one running
            // right is a top edge. Samples exactly on such an edge count as inside and others do
            // not, so a sample on an edge shared by two triangles is drawn once.
            edges[i].topLeft = edges[i].dy < 0 || (edges[i].dy == 0 && edges[i].dx > 0);
        }
        // Zero on the edge and positive inside. The three values at a point add up to twiceArea,
        // which makes them the weights of the three corners.
        auto edge = [&](int i, std::int64_t px, std::int64_t py) {
            const Edge& e = edges[i];
            return e.dx * (py - e.ay) - e.dy * (px - e.ax);
        };
        auto inside = [&](std::int64_t px, std::int64_t py, std::int64_t w[3]) {
            for (int i = 0; i < 3; ++i)
            {
                // w is filled up to the first edge that fails, so it may be used just when the
                // answer is true.
                w[i] = edge(i, px, py);
                if (w[i] < 0 || (w[i] == 0 && !edges[i].topLeft))
                    return false;
            }
            return true;
        };

        // The box may be too large, as the edge test decides, but must not be too small. It is cut
        // to the drawing rectangle, so no pixel outside the target is visited.
        const int minX = std::max(m_MinX, int(std::floor(std::min({s[0].x, s[1].x, s[2].x}))));
        const int maxX = std::min(m_MaxX, int(std::ceil(std::max({s[0].x, s[1].x, s[2].x}))) + 1);
        const int minY = std::max(m_MinY, int(std::floor(std::min({s[0].y, s[1].y, s[2].y}))));
        const int maxY = std::min(m_MaxY, int(std::ceil(std::max({s[0].y, s[1].y, s[2].y}))) + 1);

        // Depth offset from the slope of depth over the window.
        double bias = 0.0;
        if (m_Draw.depthBias != 0.0f || m_Draw.slopeScale != 0.0f)
        {
            const double ax = s[1].x - s[0].x, ay = s[1].y - s[0].y, bx = s[2].x - s[0].x, by = s[2].y - s[0].y;
            const double det = ax * by - bx * ay;
            const double dz1 = s[1].z - s[0].z, dz2 = s[2].z - s[0].z;
            // Solves for the plane through the three corners' depths, giving the change of depth
            // for one pixel to the right and, below, for one pixel down.
            const double dzdx = det != 0.0 ? (dz1 * by - dz2 * ay) / det : 0.0;
            const double dzdy = det != 0.0 ? (dz2 * ax - dz1 * bx) / det : 0.0;
            // The tiny lower bound keeps a triangle at depth 0 from taking the exponent of zero.
            const double maxZ = std::max({std::fabs(s[0].z), std::fabs(s[1].z), std::fabs(s[2].z), 1e-30});
            // The step between neighbouring floats at the triangle's greatest depth: at 1.0 it is
            // 2 to the -23, at 0.5 half of that. A constant bias of 1 thus moves depth by about
            // one step.
            const double unit = std::ldexp(1.0, std::ilogb(maxZ) - 23);
            bias = m_Draw.depthBias * unit + m_Draw.slopeScale * std::max(std::fabs(dzdx), std::fabs(dzdy));
            // The sign of the clamp picks the side: a positive one limits the bias from above, a
            // negative one from below, and zero leaves it alone.
            if (m_Draw.biasClamp > 0.0f)
                bias = std::min(bias, double(m_Draw.biasClamp));
            else if (m_Draw.biasClamp < 0.0f)
                bias = std::max(bias, double(m_Draw.biasClamp));
        }

        const std::uint8_t (*positions)[2] = SamplePositions(m_Samples);
        const int stride = ClipStride();
        for (int y = minY; y < maxY; ++y)
            for (int x = minX; x < maxX; ++x)
            {
                // One bit per sample. sampleDepth is set for the samples whose bit is set and
                // holds no value for the others.
                std::uint32_t covered = 0;
                double sampleDepth[8];
                for (std::uint32_t k = 0; k < m_Samples && k < 8; ++k)
                {
                    // A sixteenth of a pixel is 16 steps, so a sample at 8 sixteenths of pixel 3
                    // lies at 3 * 256 + 128 = 896.
                    const std::int64_t px = std::int64_t(x) * kSubpixel + positions[k][0] * (kSubpixel / 16);
                    const std::int64_t py = std::int64_t(y) * kSubpixel + positions[k][1] * (kSubpixel / 16);
                    std::int64_t w[3];
                    if (!inside(px, py, w))
                        continue;
                    covered |= 1u << k;
                    // Depth after the division by w is linear across the window, so the plain edge
                    // weights are right here; varyings need the correction that Interpolate makes.
                    sampleDepth[k] = (double(w[0]) * s[0].z + double(w[1]) * s[1].z + double(w[2]) * s[2].z) /
                                         double(twiceArea) +
                                     bias;
                }
                if (covered == 0)
                    continue;
                Fragment(x, y, covered, sampleDepth, s, v, stride, edges, front, twiceArea);
            }
    }

    // Works out the fragment inputs at a point given in 1/256 pixel. out[0] stands for register
    // m_InputSlot, so the same code can fill the registers or a neighbour array. Edges is a
    // template parameter because the edge type is local to Triangle.
    template <typename Edges>
    void Interpolate(double px, double py, const Screen* s, const float* const* v, const Edges& edges,
                     std::int64_t twiceArea, float* out)
    {
        double l[3];
        double invW = 0.0;
        for (int i = 0; i < 3; ++i)
        {
            const auto& e = edges[i];
            // The weights add up to 1. One may be negative when a covered sample lies inside but
            // this point does not; the value is then carried on beyond the edge.
            l[i] = (double(e.dx) * (py - double(e.ay)) - double(e.dy) * (px - double(e.ax))) / double(twiceArea);
            invW += l[i] * s[i].invW;
        }
        int at = 4;
        for (const Varying& varying : m_Varyings)
        {
            for (int k = 0; k < varying.count; ++k)
            {
                double sum = 0.0;
                // Perspective correction: values are averaged as v / w and divided by the averaged
                // 1 / w. Halfway between corners with w = 1 and w = 3 and values 0 and 1, the
                // result is (0.5 / 3) / (0.5 + 0.5 / 3) = 0.25 and not 0.5.
                for (int i = 0; i < 3; ++i)
                    sum += l[i] * s[i].invW * double(v[i][at + k]);
                out[varying.fragmentSlot - m_InputSlot + k] = float(sum / invW);
            }
            at += varying.count;
        }
        if (m_FragmentPosition >= 0)
        {
            float* p = out + (m_FragmentPosition - m_InputSlot);
            // Back from 1/256 steps to pixels, so the centre of column 3 reads 3.5. The fourth
            // component is 1 / w, not w.
            p[0] = float(px / double(kSubpixel));
            p[1] = float(py / double(kSubpixel));
            p[2] = float(l[0] * s[0].z + l[1] * s[1].z + l[2] * s[2].z);
            p[3] = float(invW);
        }
    }

    // Handles one pixel in three steps: test stencil and depth for the covered samples, run the
    // fragment function if a sample passed, then store the results. New stencil values wait until
    // the end because a discard must cancel them.
    template <typename Edges>
    void Fragment(int x, int y, std::uint32_t covered, const double* sampleDepth, const Screen* s,
                  const float* const* v, int, const Edges& edges, bool front, std::int64_t twiceArea)
    {
        const std::size_t pixel = std::size_t(y) * std::size_t(m_Width) + std::size_t(x);
        // Stencil and depth at every covered sample.
        const MTLDepthStencilDescriptor* ds = m_Draw.depthStencil ? &m_Draw.depthStencil->descriptor() : nullptr;
        // Stencil needs a state that has this side of the triangle enabled as well as a bound
        // attachment; otherwise the test passes and nothing is stored.
        const bool hasStencilFace = ds != nullptr && m_Stencil.image != nullptr &&
                                    (front ? ds->hasFrontFaceStencil : ds->hasBackFaceStencil);
        const MTLStencilDescriptor* face =
            hasStencilFace ? (front ? &ds->frontFaceStencil : &ds->backFaceStencil) : nullptr;
        const std::uint8_t reference = std::uint8_t(m_Draw.stencilReference);
        std::uint32_t passed = 0;
        std::uint8_t newStencil[8];
        bool stencilChanged[8] = {};
        for (std::uint32_t k = 0; k < m_Samples && k < 8; ++k)
        {
            if ((covered & (1u << k)) == 0)
                continue;
            // The samples of a pixel lie side by side: with 4 samples, sample 2 of pixel 10 is
            // number 42. The storing loop below uses the same numbering.
            const std::size_t sample = pixel * m_Samples + k;
            // Clamped after the bias was added, so a biased depth stays in the viewport's range.
            // min and max allow for a viewport whose near value is the larger.
            const float depth = float(std::clamp(sampleDepth[k], std::min(m_Near, m_Far), std::max(m_Near, m_Far)));
            bool stencilPass = true;
            std::uint8_t stored = 0;
            if (face != nullptr)
            {
                stored = (*m_Stencil.image)[sample];
                // The read mask is applied to both sides, so bits outside it cannot affect the
                // outcome.
                stencilPass = Compare(face->stencilCompareFunction, float(reference & face->readMask),
                                      float(stored & face->readMask));
            }
            bool depthPass = true;
            if (ds != nullptr && m_Depth.image != nullptr)
                depthPass = Compare(ds->depthCompareFunction, depth, Float(m_Depth.image->data() + sample * 4));
            if (face != nullptr)
            {
                // A stencil failure goes first: the depth result counts just for samples that
                // passed the stencil test.
                const MTLStencilOperation op = !stencilPass ? face->stencilFailureOperation
                                               : !depthPass ? face->depthFailureOperation
                                                            : face->depthStencilPassOperation;
                const std::uint8_t result = StencilOp(op, stored, reference);
                // Bits outside the write mask keep their old value: stored 0xA5, result 0x3C and
                // mask 0x0F give 0xAC.
                newStencil[k] = std::uint8_t((stored & ~face->writeMask) | (result & face->writeMask));
                stencilChanged[k] = newStencil[k] != stored;
            }
            if (stencilPass && depthPass)
                passed |= 1u << k;
        }

        // The fragment function once per pixel, at its centre.
        float colors[kMTLMaxColorAttachments][4] = {};
        bool discarded = false;
        // With no sample left the colours would not be used, so the function is not run. Stencil
        // changes made by failed tests are still stored below.
        if (m_HasFragment && passed != 0)
        {
            float* r = m_Fragment.machine->Registers();
            const double cx = double(x) * kSubpixel + kSubpixel / 2, cy = double(y) * kSubpixel + kSubpixel / 2;
            if (m_InputCount > 0)
            {
                // The neighbours are one whole pixel to the right and one below. They have to be
                // in place before the function runs, as the machine reads them through the
                // pointers it got in Link.
                if (m_NeedNeighbours)
                {
                    Interpolate(cx + kSubpixel, cy, s, v, edges, twiceArea, m_NextX.data());
                    Interpolate(cx, cy + kSubpixel, s, v, edges, twiceArea, m_NextY.data());
                }
                Interpolate(cx, cy, s, v, edges, twiceArea, r + m_InputSlot);
            }
            // Run answers false when the function discarded the pixel.
            discarded = !m_Fragment.machine->Run(m_Fragment.entryIndex);
            Outputs(r, colors);
        }
        if (discarded)
            passed = 0;
        // Alpha to coverage keeps the share of the samples the alpha names.
        if (m_HasFragment && m_Pipeline.alphaToCoverageEnabled && m_Samples > 1)
        {
            // Alpha 0.5 with 4 samples keeps 2, and the mask (1 << 2) - 1 = 3 lets samples 0 and 1
            // through. Alpha 0 keeps none.
            const int keep = int(std::lround(std::clamp(colors[0][3], 0.0f, 1.0f) * float(m_Samples)));
            passed &= (1u << keep) - 1u;
        }
        for (std::uint32_t k = 0; k < m_Samples && k < 8; ++k)
        {
            const std::size_t sample = pixel * m_Samples + k;
            // Comes before the test for passed samples, because the operations for a failed
            // stencil or depth test also change the stored value.
            if (stencilChanged[k] && !discarded)
                (*m_Stencil.image)[sample] = newStencil[k];
            if ((passed & (1u << k)) == 0)
                continue;
            if (ds != nullptr && ds->depthWriteEnabled && m_Depth.image != nullptr)
            {
                // Clamped just as in the test above, so the depth stored is the depth that was
                // compared.
                const float depth = float(std::clamp(sampleDepth[k], std::min(m_Near, m_Far), std::max(m_Near, m_Far)));
                std::memcpy(m_Depth.image->data() + sample * 4, &depth, 4);
            }
            // The passing samples of a pixel get the same colour, since the function ran once for
            // the pixel.
            if (m_HasFragment)
                for (int i = 0; i < kMTLMaxColorAttachments; ++i)
                    Write(i, sample, colors[i]);
        }
    }

    // Collects the colours from the fragment function's result registers. A struct result is
    // spread over the attachments named by its colour members, a plain one goes to attachment 0,
    // and a void one sets nothing.
    void Outputs(const float* r, float colors[][4])
    {
        const Function& f = *m_Fragment.entry;
        const Module& fm = *m_Fragment.module;
        auto put = [&](int index, const float* value, int count) {
            if (index < 0 || index >= kMTLMaxColorAttachments)
                return;
            float* c = colors[index];
            // A narrower output is filled up, so three floats arrive with alpha 1.
            c[0] = c[1] = c[2] = 0.0f;
            c[3] = 1.0f;
            for (int i = 0; i < std::min(count, 4); ++i)
                c[i] = value[i];
        };
        if (f.result.base == Base::Struct)
        {
            for (const Member& m : fm.structs[std::size_t(f.result.structIndex)].members)
                if (m.semantic == Semantic::Color)
                    put(m.index, r + f.resultSlot + m.slot, fm.TypeCount(m.type));
        }
        else if (f.result.base != Base::Void)
            put(0, r + f.resultSlot, fm.TypeCount(f.result));
    }

    // Blends one colour into one sample of a colour attachment; an attachment that is not bound is
    // passed over.
    void Write(int index, std::size_t sample, const float* source)
    {
        const Attachment& target = m_Color[index];
        if (target.image == nullptr || target.pixelBytes == 0)
            return;
        const MTLRenderPipelineColorAttachmentDescriptor& state = m_Pipeline.colorAttachments[index];
        std::uint8_t* at = target.image->data() + sample * target.pixelBytes;
        if (sample * target.pixelBytes + target.pixelBytes > target.image->size())
            return;
        float src[4] = {source[0], source[1], source[2], source[3]};
        // Blending must see the source as the format could hold it: without this an overbright 3.0
        // at half weight would add 1.5 instead of 0.5.
        if (IsUnorm(target.format))
            for (float& c : src)
                c = std::clamp(c, 0.0f, 1.0f);
        float dst[4];
        // Read as linear colour, also from sRGB formats, so blending happens before MTLWritePixel
        // applies the curve.
        MTLReadPixel(target.format, at, dst);
        float result[4] = {src[0], src[1], src[2], src[3]};
        const std::uint32_t mask = state.blendingEnabled ? state.writeMask : kMTLColorWriteMaskAll;
        if (state.blendingEnabled)
            for (int c = 0; c < 4; ++c)
            {
                // Alpha has its own operation and factors. For a colour channel of 0.8 with source
                // alpha 0.25 over 0.4, the usual add with source alpha and one minus source alpha
                // gives 0.2 + 0.3 = 0.5.
                const bool alpha = c == 3;
                result[c] = BlendOp(alpha ? state.alphaBlendOperation : state.rgbBlendOperation, src[c],
                                    Factor(alpha ? state.sourceAlphaBlendFactor : state.sourceRGBBlendFactor, src, dst, c),
                                    dst[c],
                                    Factor(alpha ? state.destinationAlphaBlendFactor : state.destinationRGBBlendFactor,
                                           src, dst, c));
            }
        static const std::uint32_t kBits[4] = {kMTLColorWriteMaskRed, kMTLColorWriteMaskGreen, kMTLColorWriteMaskBlue,
                                               kMTLColorWriteMaskAlpha};
        for (int c = 0; c < 4; ++c)
            if ((mask & kBits[c]) == 0)
                result[c] = dst[c];
        if (mask != 0)
            MTLWritePixel(target.format, result, at);
    }

    const MTLDrawCall& m_Draw;
    const MTLRenderPipelineDescriptor& m_Pipeline;
    StageProgram m_Vertex;
    StageProgram m_Fragment;
    bool m_HasFragment = false;
    Attachment m_Color[kMTLMaxColorAttachments];
    Attachment m_Depth;
    Attachment m_Stencil;
    int m_Width = 0, m_Height = 0;
    std::uint32_t m_Samples = 1;
    double m_ViewX = 0, m_ViewY = 0, m_ViewW = 0, m_ViewH = 0, m_Near = 0, m_Far = 1;
    // The rectangle of pixels that may be drawn; the upper bounds are exclusive.
    int m_MinX = 0, m_MinY = 0, m_MaxX = 0, m_MaxY = 0;
    int m_VertexResult = 0, m_VertexResultCount = 0, m_PositionSlot = 0;
    // -1 means that the fragment function does not read its position.
    int m_FragmentPosition = -1;
    int m_InputSlot = 0, m_InputCount = 0;
    bool m_NeedNeighbours = false;
    std::vector<Varying> m_Varyings;
    std::vector<float> m_NextX, m_NextY;
    std::uint32_t m_First = 0;
    std::vector<float> m_Outputs;
    // One flag per vertex slot of m_Outputs, telling Shade that the vertex has been run for this
    // instance.
    std::vector<std::uint8_t> m_Done;
    std::vector<float> m_PolygonA, m_PolygonB;
};
} // namespace

void MTLRasterize(const MTLDrawCall& draw)
{
    // Must come first, as the Rasterizer's constructor reads the pipeline's descriptor.
    if (!draw.pipeline)
        return;
    Rasterizer(draw).Run();
}
