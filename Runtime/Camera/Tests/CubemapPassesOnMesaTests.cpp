// The cube passes on the OpenGL ES device over the real driver, with the
// project's own hidden shaders: a blend of two solid cubes read back face by
// face and mip by mip through a PNG, a full convolution of a solid cube that
// must keep its colour on every mip, and one of six coloured faces read back
// against the same convolution worked out on the CPU.

#include "Runtime/Camera/CubemapPasses.h"
#include "Runtime/Camera/Tests/CameraOnMesaFixture.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace
{
using namespace CameraOnMesaSupport;

// On the device's own capabilities: the driver under test (ES 3) renders
// into mips, and the passes only matter with mips.
class CubemapPassesOnMesa : public CameraOnMesa
{
protected:
    void SetUp() override
    {
        CameraOnMesa::SetUp();
        ASSERT_TRUE(GetGraphicsCaps().hasMipMappedRenderTexture);
        ASSERT_TRUE(GetGraphicsCaps().hasCubeRenderTextureMips);
    }
    RenderTexture* MakeCube(int width, const Color& color)
    {
        auto* texture = ProduceObject<RenderTexture>();
        texture->SetWidth(width);
        texture->SetHeight(width);
        texture->SetDimension(kRTDimensionCube);
        texture->SetMipMap(true);
        // As the probes make theirs: the passes fill the mips themselves.
        texture->SetDepthFormat(0);
        texture->SetGenerateMips(false);
        texture->FinishLoad(AwakeFromLoadMode::Default);
        EXPECT_TRUE(texture->Create());
        const float rgba[4] = {color[0] / 255.0f, color[1] / 255.0f, color[2] / 255.0f, color[3] / 255.0f};
        for (int mip = 0; (width >> mip) > 0; ++mip)
            for (int face = 0; face < 6; ++face)
            {
                EXPECT_TRUE(RenderTexture::SetActive(texture, mip, face));
                GraphicsHelper::Clear(kGfxClearAll, rgba, 1.0f, 0, *GetGlobalShaderPassContext());
            }
        RenderTexture::SetActive(nullptr);
        return texture;
    }
    // Every face of every mip read back and compared through a PNG.
    void ExpectEverywhere(RenderTexture* texture, const Color& color, const std::string& name)
    {
        const int width = texture->GetDataWidth();
        for (int mip = 0; (width >> mip) > 0; ++mip)
            for (int face = 0; face < 6; ++face)
            {
                const int size = width >> mip;
                RenderTexture::SetActive(texture, mip, face);
                FrameImage image;
                image.width = image.height = size;
                image.rgba = ReadActive(size, size);
                EXPECT_TRUE(MatchesThroughPNG(image, Filled(size, size, color),
                                              name + "-mip" + std::to_string(mip) + "-face" + std::to_string(face)));
            }
        RenderTexture::SetActive(nullptr);
    }

};

TEST_F(CubemapPassesOnMesa, BlendMixesEveryFaceAndMip)
{
    RenderTexture* a = MakeCube(16, {200, 40, 0, 255});
    RenderTexture* b = MakeCube(16, {0, 200, 120, 255});
    RenderTexture* target = MakeCube(16, {9, 9, 9, 9});
    EXPECT_FALSE(BlendCubemaps(a, b, target, 0.25f));
    ASSERT_TRUE(BakeFile("Internal-CubeBlend.shader")->IsSupported());
    device->BeginFrame();
    EXPECT_TRUE(BlendCubemaps(a, b, target, 0.25f));
    device->EndFrame();
    ExpectEverywhere(target, {150, 80, 30, 255}, "cube-blend");
}

TEST_F(CubemapPassesOnMesa, ConvolutionKeepsASolidCubeSolid)
{
    RenderTexture* a = MakeCube(32, {60, 120, 240, 255});
    RenderTexture* b = MakeCube(32, {0, 0, 0, 255});
    ASSERT_TRUE(a->HasMipMap()) << a->GetMipmapCount();
    // Only mip 0 holds the rendered picture: the rest must come from it.
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    for (int mip = 1; (32 >> mip) > 0; ++mip)
        for (int face = 0; face < 6; ++face)
        {
            RenderTexture::SetActive(a, mip, face);
            GraphicsHelper::Clear(kGfxClearAll, black, 1.0f, 0, *GetGlobalShaderPassContext());
        }
    EXPECT_EQ(ConvolveCubemap(a, b, 1, 63, 1, 1, false), -1);
    ASSERT_TRUE(BakeFile("Internal-CubeBlur.shader")->IsSupported());
    ASSERT_TRUE(BakeFile("Internal-CubeCopy.shader")->IsSupported());
    // The probes' two steps: mip 1, then the rest with the roughness pass.
    EXPECT_EQ(ConvolveCubemap(a, b, 1, 63, 1, 1, false), 0);
    EXPECT_EQ(ConvolveCubemap(a, b, 1, 63, 2, -1, true), 1);
    ExpectEverywhere(a, {60, 120, 240, 255}, "cube-convolved");
}

// One red face in a blue cube: the sharp mip keeps the faces apart, the
// roughest mips blur the red into its own face's blue surroundings and over
// the edge into the neighbours.
TEST_F(CubemapPassesOnMesa, ConvolutionBlursTheRoughMipsOfAFace)
{
    constexpr int kSize = 32;
    RenderTexture* a = MakeCube(kSize, {0, 0, 255, 255});
    RenderTexture* b = MakeCube(kSize, {0, 0, 0, 255});
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    RenderTexture::SetActive(a, 0, 0);
    GraphicsHelper::Clear(kGfxClearAll, red, 1.0f, 0, *GetGlobalShaderPassContext());
    ASSERT_TRUE(BakeFile("Internal-CubeBlur.shader")->IsSupported());
    ASSERT_TRUE(BakeFile("Internal-CubeCopy.shader")->IsSupported());
    EXPECT_EQ(ConvolveCubemap(a, b, 1, 63, 1, 1, false), 0);
    EXPECT_EQ(ConvolveCubemap(a, b, 1, 63, 2, -1, true), 1);

    // The centre texel of a face at a mip.
    const auto centre = [&](int mip, int face) {
        const int size = kSize >> mip;
        RenderTexture::SetActive(a, mip, face);
        const std::vector<std::uint8_t> rgba = ReadActive(size, size);
        const std::size_t at = (std::size_t(size / 2) * std::size_t(size) + std::size_t(size / 2)) * 4;
        return std::vector<int>{rgba[at], rgba[at + 1], rgba[at + 2]};
    };
    const int roughest = 5;
    EXPECT_EQ(centre(0, 0), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(centre(0, 2), (std::vector<int>{0, 0, 255}));
    const std::vector<int> roughRed = centre(roughest, 0);
    EXPECT_LT(roughRed[0], 245) << roughRed[2];
    EXPECT_GT(roughRed[2], 10) << roughRed[0];
    const std::vector<int> roughUp = centre(roughest, 2);
    EXPECT_GT(roughUp[0], 10) << roughUp[2];
    // The blur grows with roughness.
    EXPECT_GE(centre(1, 0)[0], centre(3, 0)[0]);
    EXPECT_GE(centre(3, 0)[0], roughRed[0]);
    RenderTexture::SetActive(nullptr);
}
} // namespace

namespace
{
// The convolution worked out on the CPU from the same steps and kernel: a
// cube of RGBA floats per mip and face (texel (i, j) at [(j * size + i) * 4]),
// sampled as the driver samples cubes: the face of the largest component,
// nearest texels for point filtering, and bilinear reads that take the
// texels past an edge from the neighbouring face.
struct CpuCube
{
    int width = 0;
    std::vector<std::vector<float>> texels[6];  // [face][mip]

    explicit CpuCube(int size) : width(size)
    {
        for (auto& mips : texels)
            for (int mip = 0; (size >> mip) > 0; ++mip)
                mips.emplace_back(std::size_t(size >> mip) * std::size_t(size >> mip) * 4, 0.0f);
    }
    int MipCount() const { return int(texels[0].size()); }
};

struct Direction
{
    double x, y, z;
};

// The direction through face coordinates (s, t) of a face, either in [0, 1]
// on the face or just past it.
Direction FaceDirection(int face, double s, double t)
{
    const double u = 2.0 * s - 1.0;
    const double v = 2.0 * t - 1.0;
    switch (face)
    {
    case 0: return {1.0, -v, -u};
    case 1: return {-1.0, -v, u};
    case 2: return {u, 1.0, v};
    case 3: return {u, -1.0, -v};
    case 4: return {u, -v, 1.0};
    default: return {-u, -v, -1.0};
    }
}

void ProjectDirection(const Direction& d, int& face, double& s, double& t)
{
    const double ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
    double sc, tc, ma;
    if (ax >= ay && ax >= az)
    {
        face = d.x >= 0.0 ? 0 : 1;
        sc = d.x >= 0.0 ? -d.z : d.z;
        tc = -d.y;
        ma = ax;
    }
    else if (ay >= az)
    {
        face = d.y >= 0.0 ? 2 : 3;
        sc = d.x;
        tc = d.y >= 0.0 ? d.z : -d.z;
        ma = ay;
    }
    else
    {
        face = d.z >= 0.0 ? 4 : 5;
        sc = d.z >= 0.0 ? d.x : -d.x;
        tc = -d.y;
        ma = az;
    }
    s = (sc / ma + 1.0) * 0.5;
    t = (tc / ma + 1.0) * 0.5;
}

const float* Texel(const CpuCube& cube, int face, int mip, int i, int j)
{
    const int size = cube.width >> mip;
    i = std::clamp(i, 0, size - 1);
    j = std::clamp(j, 0, size - 1);
    return &cube.texels[face][std::size_t(mip)][(std::size_t(j) * std::size_t(size) + std::size_t(i)) * 4];
}

const float* NearestTexel(const CpuCube& cube, int mip, const Direction& d)
{
    int face = 0;
    double s = 0.0, t = 0.0;
    ProjectDirection(d, face, s, t);
    const int size = cube.width >> mip;
    return Texel(cube, face, mip, int(std::floor(s * size)), int(std::floor(t * size)));
}

// A texel index that may lie one past the face's edge: read from the face
// that the texel's centre direction falls on.
const float* SeamlessTexel(const CpuCube& cube, int face, int mip, int i, int j)
{
    const int size = cube.width >> mip;
    if (i >= 0 && j >= 0 && i < size && j < size)
        return Texel(cube, face, mip, i, j);
    return NearestTexel(cube, mip, FaceDirection(face, (i + 0.5) / size, (j + 0.5) / size));
}

std::array<double, 4> Bilinear(const CpuCube& cube, int mip, const Direction& d)
{
    int face = 0;
    double s = 0.0, t = 0.0;
    ProjectDirection(d, face, s, t);
    const int size = cube.width >> mip;
    const double x = s * size - 0.5;
    const double y = t * size - 0.5;
    const int i = int(std::floor(x));
    const int j = int(std::floor(y));
    const double a = x - i;
    const double b = y - j;
    std::array<double, 4> sum{};
    const double weights[4] = {(1 - a) * (1 - b), a * (1 - b), (1 - a) * b, a * b};
    const int offsets[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int k = 0; k < 4; ++k)
    {
        const float* texel = SeamlessTexel(cube, face, mip, i + offsets[k][0], j + offsets[k][1]);
        for (int c = 0; c < 4; ++c)
            sum[std::size_t(c)] += weights[k] * texel[c];
    }
    return sum;
}

// A trilinear read at a fractional mip level of a full chain.
std::array<double, 4> Trilinear(const CpuCube& cube, double level, const Direction& d)
{
    const int last = cube.MipCount() - 1;
    if (level <= 0.0)
        return Bilinear(cube, 0, d);
    if (level >= last)
        return Bilinear(cube, last, d);
    const int lower = int(std::floor(level));
    const double f = level - lower;
    const std::array<double, 4> a = Bilinear(cube, lower, d);
    const std::array<double, 4> b = Bilinear(cube, lower + 1, d);
    std::array<double, 4> mixed{};
    for (int c = 0; c < 4; ++c)
        mixed[std::size_t(c)] = a[std::size_t(c)] * (1.0 - f) + b[std::size_t(c)] * f;
    return mixed;
}

// Draws every texel of one mip of every face from the direction of its
// centre, stored as the 8-bit target keeps it.
template <class Shade>
void DrawMip(CpuCube& target, int mip, Shade shade)
{
    const int size = target.width >> mip;
    for (int face = 0; face < 6; ++face)
        for (int j = 0; j < size; ++j)
            for (int i = 0; i < size; ++i)
            {
                const std::array<double, 4> value = shade(FaceDirection(face, (i + 0.5) / size, (j + 0.5) / size));
                float* texel = const_cast<float*>(Texel(target, face, mip, i, j));
                for (int c = 0; c < 4; ++c)
                    texel[c] = float(std::lround(std::clamp(value[std::size_t(c)], 0.0, 1.0) * 255.0)) / 255.0f;
            }
}

// The blur step: a 7 x 7 square of nearest taps from the mip above, two of
// the target's texels apart across the direction, weighted by a tent.
void BlurMip(const CpuCube& source, CpuCube& target, int mip)
{
    const double step = 2.0 / double(target.width >> mip);
    DrawMip(target, mip, [&](const Direction& d) {
        const double length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        const Direction n{d.x / length, d.y / length, d.z / length};
        const Direction up = std::fabs(n.y) < 0.999 ? Direction{0, 1, 0} : Direction{1, 0, 0};
        Direction u{up.y * n.z - up.z * n.y, up.z * n.x - up.x * n.z, up.x * n.y - up.y * n.x};
        const double uLength = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
        u = {u.x / uLength, u.y / uLength, u.z / uLength};
        const Direction v{n.y * u.z - n.z * u.y, n.z * u.x - n.x * u.z, n.x * u.y - n.y * u.x};
        std::array<double, 4> sum{};
        double total = 0.0;
        for (int y = -3; y <= 3; ++y)
            for (int x = -3; x <= 3; ++x)
            {
                const double w = (4.0 - std::abs(x)) * (4.0 - std::abs(y));
                const Direction tap{n.x + (x * u.x + y * v.x) * step, n.y + (x * u.y + y * v.y) * step,
                                    n.z + (x * u.z + y * v.z) * step};
                const float* texel = NearestTexel(source, mip - 1, tap);
                for (int c = 0; c < 4; ++c)
                    sum[std::size_t(c)] += w * texel[c];
                total += w;
            }
        for (double& c : sum)
            c /= total;
        return sum;
    });
}

void CopyMip(const CpuCube& source, CpuCube& target, int mip)
{
    DrawMip(target, mip, [&](const Direction& d) {
        const float* texel = NearestTexel(source, mip, d);
        return std::array<double, 4>{texel[0], texel[1], texel[2], texel[3]};
    });
}

// The mip of the blurred chain that a mip of roughness t / 6 reads.
double RoughnessLevel(int width, int mip)
{
    if ((width >> mip) <= 1)
        return 7.0;
    const double x = std::pow(mip / 6.0, 1.9) * 2.0 * width;
    int exponent = 8;
    while (std::ldexp(1.0, exponent) > x)
        --exponent;
    return (exponent - 1) + (x - std::ldexp(1.0, exponent)) / std::ldexp(1.0, exponent);
}

// What the probes' two steps leave in A: mip 1 blurred from mip 0 (and back
// into A), then each further mip blurred from the one above, A keeping the
// even mips and B the odd ones; the chain gathered in B, and every mip of A
// but the first redrawn from B at its roughness level.
CpuCube ConvolveOnCpu(const CpuCube& rendered)
{
    CpuCube a = rendered;
    CpuCube b(rendered.width);
    BlurMip(a, b, 1);
    CopyMip(b, a, 1);
    for (int mip = 2; mip < a.MipCount(); ++mip)
    {
        if ((mip & 1) != 0)
            BlurMip(a, b, mip);
        else
            BlurMip(b, a, mip);
    }
    for (int mip = 0; mip < a.MipCount(); ++mip)
        if (mip < 2 || (mip & 1) == 0)
            CopyMip(a, b, mip);
    for (int mip = 1; mip < a.MipCount(); ++mip)
        DrawMip(a, mip, [&](const Direction& d) { return Trilinear(b, RoughnessLevel(a.width, mip), d); });
    return a;
}
} // namespace

// Six faces of six colours, convolved by the probes' two steps and read back
// mip by mip against the same convolution worked out on the CPU: every
// texel within the stated tolerance, and the rough mips far from the sharp
// picture they came from.
TEST_F(CubemapPassesOnMesa, ConvolutionMatchesTheKernelWorkedOutOnTheCpu)
{
    constexpr int kSize = 32;
    // A tap landing on the other side of a face edge than the driver's own
    // rounding puts it moves one of the 49 taps by a whole face colour, and
    // the 8-bit targets round each step: a few levels through the chain. A
    // bilinear read at a cube's corner has no neighbouring texel the rules
    // name, so the drivers differ more there.
    constexpr int kTolerance = 6;
    constexpr int kCornerTolerance = 10;
    static const Color kFaces[6] = {{255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},
                                    {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255}};
    RenderTexture* a = MakeCube(kSize, {0, 0, 0, 255});
    RenderTexture* b = MakeCube(kSize, {0, 0, 0, 255});
    CpuCube rendered(kSize);
    for (int face = 0; face < 6; ++face)
    {
        const float rgba[4] = {kFaces[face][0] / 255.0f, kFaces[face][1] / 255.0f, kFaces[face][2] / 255.0f, 1.0f};
        RenderTexture::SetActive(a, 0, face);
        GraphicsHelper::Clear(kGfxClearAll, rgba, 1.0f, 0, *GetGlobalShaderPassContext());
        for (std::size_t i = 0; i < rendered.texels[face][0].size(); ++i)
            rendered.texels[face][0][i] = rgba[i % 4];
    }
    ASSERT_TRUE(BakeFile("Internal-CubeBlur.shader")->IsSupported());
    ASSERT_TRUE(BakeFile("Internal-CubeCopy.shader")->IsSupported());
    EXPECT_EQ(ConvolveCubemap(a, b, 1, 63, 1, 1, false), 0);
    EXPECT_EQ(ConvolveCubemap(a, b, 1, 63, 2, -1, true), 1);
    const CpuCube expected = ConvolveOnCpu(rendered);

    for (int mip = 0; mip < expected.MipCount(); ++mip)
    {
        const int size = kSize >> mip;
        int worst = 0;
        int worstCorner = 0;
        int farFromSharp = 0;
        std::string first;
        for (int face = 0; face < 6; ++face)
        {
            RenderTexture::SetActive(a, mip, face);
            const std::vector<std::uint8_t> read = ReadActive(size, size);
            for (int j = 0; j < size; ++j)
                for (int i = 0; i < size; ++i)
                {
                    const float* want = Texel(expected, face, mip, i, j);
                    const float* sharp = NearestTexel(rendered, 0, FaceDirection(face, (i + 0.5) / size, (j + 0.5) / size));
                    int off = 0;
                    bool far = false;
                    for (int c = 0; c < 3; ++c)
                    {
                        const int got = read[(std::size_t(j) * std::size_t(size) + std::size_t(i)) * 4 + std::size_t(c)];
                        off = std::max(off, std::abs(got - int(std::lround(want[c] * 255.0f))));
                        far = far || std::fabs(want[c] - sharp[c]) > 0.2f;
                    }
                    farFromSharp += far ? 1 : 0;
                    const bool corner = (i == 0 || i == size - 1) && (j == 0 || j == size - 1);
                    if (corner)
                        worstCorner = std::max(worstCorner, off);
                    else if (off > worst)
                    {
                        worst = off;
                        first = "face " + std::to_string(face) + " texel " + std::to_string(i) + "," + std::to_string(j);
                    }
                }
        }
        EXPECT_LE(worst, kTolerance) << "mip " << mip << " at " << first;
        EXPECT_LE(worstCorner, kCornerTolerance) << "mip " << mip;
        if (mip == 0)
        {
            EXPECT_EQ(farFromSharp, 0);
        }
        else if (mip >= 3)
        {
            // The rough mips mix the faces' colours well inside the faces.
            EXPECT_GT(farFromSharp, size * size * 6 / 4) << "mip " << mip;
        }
    }
    RenderTexture::SetActive(nullptr);
}
