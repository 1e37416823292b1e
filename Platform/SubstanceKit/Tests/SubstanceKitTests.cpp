/*
 * Tests a kit that turns graphs of inputs and generators into pixels, going from single generators
 * through the package bytes to linking, computing and block encoding. The graph built by TestGraph
 * feeds each test, so its names, UIDs and order are relied on throughout. Expected bytes come from
 * formulas and filters written out again here, not from the kit's own helpers, except where
 * Generate or EncodeImage serve as the trusted base for a later stage. The linker and engine
 * report through plain function callbacks that append to two file-level vectors, which a test must
 * clear before the calls it wants to observe. The full path is: push assemblies, declare outputs,
 * select them, link, open the binary in an engine, push inputs and outputs, then compute.
 */
#include "Platform/SubstanceKit/SubstanceKitGenerators.h"
#include "Platform/SubstanceKit/SubstanceKitPackage.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <vector>

using namespace SubstanceKit;

namespace
{
// Builds an operand that leaves fromInput at false, so the generator reads these four numbers.
// Scalars use only the first: Constant(4) is the noise generator's cell count. Alpha defaults to
// 0, so an opaque colour must pass its fourth value.
Operand Constant(float r, float g = 0, float b = 0, float a = 0)
{
    Operand operand;
    operand.constant[0] = r;
    operand.constant[1] = g;
    operand.constant[2] = b;
    operand.constant[3] = a;
    return operand;
}

// The constant stays zero and is not a fallback: the value comes from the input's default or from
// InputValues. The UID is not checked here; a wrong one only shows when the package is read.
Operand FromInput(std::uint32_t uid)
{
    Operand operand;
    operand.fromInput = true;
    operand.inputUID = uid;
    return operand;
}

// Components beyond those the type has stay zero. Integer defaults are given as floats too, since
// InputDesc stores four floats whatever the type.
InputDesc Input(std::uint32_t uid, const char* name, ValueType type, float v0 = 0, float v1 = 0, float v2 = 0,
                float v3 = 0)
{
    InputDesc input;
    input.uid = uid;
    input.name = name;
    input.type = type;
    input.defaultValue[0] = v0;
    input.defaultValue[1] = v1;
    input.defaultValue[2] = v2;
    input.defaultValue[3] = v3;
    return input;
}

// Operands a generator does not take stay default, that is constant zero. The usage is 1 for each
// output, so no test can tell outputs apart by it.
OutputDesc Output(std::uint32_t uid, GeneratorKind kind, Operand a, Operand b = Operand(), Operand c = Operand())
{
    OutputDesc output;
    output.uid = uid;
    output.usage = 1;
    output.generator = kind;
    output.operands[0] = a;
    output.operands[1] = b;
    output.operands[2] = c;
    return output;
}

// One graph with every engine-driven input, an image input and a colour.
Graph TestGraph()
{
    Graph graph;
    // The five letters of this name and the eleven of the first input's name are part of the byte
    // offsets worked out in BadPackagesAreRefusedWithAReason; renaming either moves them.
    graph.prototypeName = "tiles";
    // Inputs keep UIDs below 100 and outputs start at 100, which the linker test uses to tell the
    // two apart. The size input must stay first because the size test erases the first entry. Its
    // value is an exponent: 2, 2 means 4 x 4 pixels.
    graph.inputs = {Input(1, "$outputsize", ValueType::Int2, 2, 2), Input(2, "$randomseed", ValueType::Int1, 7),
                    Input(3, "$time", ValueType::Float1), Input(4, "tint", ValueType::Float4, 1, 0.5f, 0.25f, 1),
                    Input(5, "picture", ValueType::Image), Input(6, "cells", ValueType::Int1, 2)};
    // Tests pick outputs by position as well as by UID, with position equal to UID - 100, so a new
    // output belongs at the end with the next UID. The noise has a constant cell count of 4, while
    // the checker reads its count from input 6.
    graph.outputs = {
        Output(100, GeneratorKind::Solid, FromInput(4)),
        Output(101, GeneratorKind::Gradient, Constant(0, 0, 0, 1), FromInput(4)),
        Output(102, GeneratorKind::Checker, Constant(1, 1, 1, 1), Constant(0, 0, 1, 1), FromInput(6)),
        Output(103, GeneratorKind::Noise, FromInput(2), Constant(4)),
        Output(104, GeneratorKind::TintedImage, FromInput(5), FromInput(4)),
    };
    return graph;
}

// The formulas as the package format describes them, written out again.
std::uint8_t Byte(float c)
{
    // Rounds to the nearest byte: 0.5 gives 128 and 0.25 gives 64. NaN needs its own test because
    // both comparisons are false for it, and converting it to an integer would be undefined.
    return c <= 0 || std::isnan(c) ? 0 : c >= 1 ? 255 : std::uint8_t(c * 255.0f + 0.5f);
}

// Hashes a seed and a lattice point to a value from 0 to 255. The arithmetic must stay unsigned
// 32-bit, since it depends on products wrapping; seed 0xFFFFFFFF is among the values compared.
std::uint32_t Lattice(std::uint32_t s, std::uint32_t x, std::uint32_t y)
{
    std::uint32_t h = s * 0x9E3779B1u + x * 0x85EBCA77u + y * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h & 0xFF;
}

// Eases t from 0 to 1 with zero slope at both ends, so neighbouring noise cells join without a
// crease. For example 0.25 gives 0.15625, and 0.5 stays 0.5.
float Smooth(float t)
{
    return t * t * (3.0f - 2.0f * t);
}

using Formula = std::function<void(int x, int y, int w, int h, std::uint8_t out[4])>;

// Renders one output and compares it pixel by pixel with a formula that is handed the pixel
// position and the image size. It has to return void because ASSERT_TRUE leaves by a plain return;
// that ends only this helper, and the calling test goes on with its next case.
void ExpectFormula(const Graph& graph, const OutputDesc& output, const InputValues& values, int w, int h,
                   const Formula& formula, const char* name)
{
    // The fill makes a pixel that Generate leaves unwritten differ from nearly any expected
    // colour, where a zero fill could pass for black.
    std::vector<std::uint8_t> pixels(std::size_t(w) * h * 4, 0xCD);
    ASSERT_TRUE(Generate(graph, output, values, w, h, pixels.data())) << name;
    int wrong = 0;
    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            std::uint8_t expected[4];
            formula(x, y, w, h, expected);
            const std::uint8_t* got = &pixels[(std::size_t(y) * w + x) * 4];
            // The counter moves only on a mismatch, because the comparison comes first. The first
            // three wrong pixels are reported and the rest stay silent, so a broken formula at 64
            // x 64 does not print 4096 failures.
            if (std::memcmp(got, expected, 4) != 0 && wrong++ < 3)
                ADD_FAILURE() << name << " " << w << "x" << h << " at (" << x << ", " << y << "): got " << int(got[0])
                              << "," << int(got[1]) << "," << int(got[2]) << "," << int(got[3]) << " expected "
                              << int(expected[0]) << "," << int(expected[1]) << "," << int(expected[2]) << ","
                              << int(expected[3]);
        }
    }
}
} // namespace

// The small size puts few pixels in each cell, where rounding and cell edges matter most; the
// large one has many pixels per cell and shows the interpolation between them.
TEST(SubstanceKitGenerators, EveryGeneratorFollowsItsFormulaAtBothSizes)
{
    const Graph graph = TestGraph();
    const float tint[4] = {1, 0.5f, 0.25f, 1};
    // A 3 x 2 picture, every byte numbered.
    std::uint8_t picture[3 * 2 * 4];
    // The largest byte is 23 * 11 = 253, so no value wraps and all 24 differ. A swapped channel or
    // a wrong texel therefore changes the result.
    for (int i = 0; i < 24; ++i)
        picture[i] = std::uint8_t(i * 11);
    InputValues values;
    // Images are keyed by input UID like the other values; 5 is the graph's picture input, which
    // the tinted image output names as its first operand.
    values.images[5] = ImageInput{3, 2, picture};

    struct Case
    {
        const char* name;
        int output;
        Formula formula;
    };
    const Case kCases[] = {
        {"solid", 0, [&](int, int, int, int, std::uint8_t out[4]) {
             for (int c = 0; c < 4; ++c)
                 out[c] = Byte(tint[c]);
         }},
        {"gradient", 1, [&](int x, int, int w, int, std::uint8_t out[4]) {
             // The first colour repeats output 101's constant operand. Sampling at pixel centres
             // means neither edge colour is reached exactly: at width 4 the first pixel has t =
             // 0.125, so its red is 32 and not 0.
             const float from[4] = {0, 0, 0, 1};
             const float t = (float(x) + 0.5f) / float(w);
             for (int c = 0; c < 4; ++c)
                 out[c] = Byte(from[c] + (tint[c] - from[c]) * t);
         }},
        {"checker", 2, [&](int x, int y, int w, int h, std::uint8_t out[4]) {
             // The 2 is the default of the cells input. At width 4, columns 0 and 1 fall in cell 0
             // and columns 2 and 3 in cell 1; an odd sum of column and row cells takes the second
             // colour.
             const bool odd = ((x * 2 / w) + (y * 2 / h)) % 2 == 1;
             const std::uint8_t a[4] = {255, 255, 255, 255}, b[4] = {0, 0, 255, 255};
             std::memcpy(out, odd ? b : a, 4);
         }},
        {"noise", 3, [&](int x, int y, int w, int h, std::uint8_t out[4]) {
             // Positions are in lattice cells, 4 across. At 4 x 4 each pixel centre lies in the
             // middle of a cell, so its grey is the plain average of four corners; at 64 x 64 a
             // cell spans 16 pixels.
             const float fx = (float(x) + 0.5f) * 4.0f / float(w), fy = (float(y) + 0.5f) * 4.0f / float(h);
             const int ix = int(std::floor(fx)), iy = int(std::floor(fy));
             const float sx = Smooth(fx - float(ix)), sy = Smooth(fy - float(iy));
             // Lattice coordinates wrap at the cell count, so the last cell blends towards column
             // or row 0 and the picture tiles. The seed 7 is the default of input 2.
             auto L = [](int i, int j) { return float(Lattice(7, std::uint32_t(i % 4), std::uint32_t(j % 4))); };
             const float bottom = L(ix, iy) + (L(ix + 1, iy) - L(ix, iy)) * sx;
             const float top = L(ix, iy + 1) + (L(ix + 1, iy + 1) - L(ix, iy + 1)) * sx;
             const std::uint8_t grey = std::uint8_t(bottom + (top - bottom) * sy + 0.5f);
             out[0] = out[1] = out[2] = grey;
             out[3] = 255;
         }},
        {"tinted image", 4, [&](int x, int y, int w, int h, std::uint8_t out[4]) {
             // Picks the nearest texel by integer division: at width 4 the columns read source
             // columns 0, 0, 1, 2. The picture's own size, 3 x 2, is written into the formula and
             // must change with it.
             const std::uint8_t* source = &picture[((y * 2 / h) * 3 + (x * 3 / w)) * 4];
             // The added 127 makes the division round to nearest instead of down: source 11 with
             // tint byte 128 gives (1408 + 127) / 255 = 6. The tint is turned into a byte first,
             // and doing the product in floats could round differently.
             for (int c = 0; c < 4; ++c)
                 out[c] = std::uint8_t((source[c] * Byte(tint[c]) + 127) / 255);
         }},
    };
    for (const Case& c : kCases)
    {
        ExpectFormula(graph, graph.outputs[std::size_t(c.output)], values, 4, 4, c.formula, c.name);
        ExpectFormula(graph, graph.outputs[std::size_t(c.output)], values, 64, 64, c.formula, c.name);
    }
}

// Compares a default seed, the same seed given explicitly and another seed, then checks the kit's
// hash directly against the copy written above.
TEST(SubstanceKitGenerators, NoiseFollowsItsSeedAndTheValuesHandedIn)
{
    const Graph graph = TestGraph();
    const OutputDesc& noise = graph.outputs[3];
    auto render = [&](const InputValues& values) {
        std::vector<std::uint8_t> pixels(16 * 16 * 4);
        EXPECT_TRUE(Generate(graph, noise, values, 16, 16, pixels.data()));
        return pixels;
    };
    // Left empty on purpose: with no entry for UID 2, the generator has to fall back to the
    // input's default.
    InputValues seven;
    InputValues seed7Given;
    seed7Given.values[2] = {7, 0, 0, 0};
    InputValues seed8;
    seed8.values[2] = {8, 0, 0, 0};
    const std::vector<std::uint8_t> byDefault = render(seven);
    EXPECT_EQ(render(seed7Given), byDefault) << "the default seed is 7";
    EXPECT_NE(render(seed8), byDefault) << "another seed, another picture";
    // The kit's lattice is the documented mix (other tests use it).
    for (std::uint32_t seed : {0u, 7u, 0xFFFFFFFFu})
        for (std::uint32_t y = 0; y < 16; ++y)
            for (std::uint32_t x = 0; x < 16; ++x)
                ASSERT_EQ(NoiseLattice(seed, x, y), Lattice(seed, x, y)) << seed << " " << x << " " << y;
    // Packs three neighbouring lattice bytes into one number per seed. A single byte could agree
    // between two seeds by chance, so the test asks only that the three together differ.
    EXPECT_NE(NoiseLattice(7, 0, 0) | NoiseLattice(7, 1, 0) << 8 | NoiseLattice(7, 2, 0) << 16,
              NoiseLattice(8, 0, 0) | NoiseLattice(8, 1, 0) << 8 | NoiseLattice(8, 2, 0) << 16);
}

// The size input holds powers of two, and out-of-range exponents are clamped, not refused.
// Generate, in contrast, refuses a size outside its range.
TEST(SubstanceKitGenerators, SizesComeFromTheOutputSizeInputAndAreBounded)
{
    Graph graph = TestGraph();
    InputValues values;
    int w = 0, h = 0;
    GetOutputSize(graph, values, w, h);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 4);
    // 6 and 5 are exponents, giving 2^6 = 64 by 2^5 = 32.
    values.values[1] = {6, 5, 0, 0};
    GetOutputSize(graph, values, w, h);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 32);
    // 40 is clamped to 12, hence 4096, and -3 to 0, hence 1.
    values.values[1] = {40, -3, 0, 0};
    GetOutputSize(graph, values, w, h);
    EXPECT_EQ(w, 4096);
    EXPECT_EQ(h, 1);
    // The values still hold an entry for UID 1, but the graph no longer declares it, so the entry
    // must be ignored and the fallback size used.
    graph.inputs.erase(graph.inputs.begin());
    GetOutputSize(graph, values, w, h);
    EXPECT_EQ(w, 256);

    // Room for a single pixel is enough only because both calls must fail before they write
    // anything.
    std::uint8_t pixel[4];
    EXPECT_FALSE(Generate(graph, graph.outputs[0], values, 0, 4, pixel));
    EXPECT_FALSE(Generate(graph, graph.outputs[0], values, 8192, 1, pixel));
    // These floats lie outside the 32-bit range, where a plain cast is undefined, so the
    // conversion has to saturate. NaN becomes 0, and -2.7 becomes -2 because it cuts towards zero
    // instead of flooring to -3.
    EXPECT_EQ(TruncateToInt(3.4e38f), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(TruncateToInt(-3.4e38f), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(TruncateToInt(std::nanf("")), 0);
    EXPECT_EQ(TruncateToInt(-2.7f), -2);
}

TEST(SubstanceKitPackage, WrittenPackagesReadBackWhole)
{
    // The two graphs share all their UIDs, which a package allows: UIDs need to be unique within a
    // graph only. Prototype names must differ across the package, hence the second name.
    Package package;
    package.graphs = {TestGraph(), TestGraph()};
    package.graphs[1].prototypeName = "second";
    const std::vector<std::uint8_t> bytes = WritePackage(package);
    Package read;
    std::string error;
    ASSERT_TRUE(ReadPackage(bytes.data(), bytes.size(), read, error)) << error;
    ASSERT_EQ(read.graphs.size(), 2u);
    // Writing the read package again compares every field that has a byte form at once, without
    // listing them; the lookups below then check the finders.
    EXPECT_EQ(WritePackage(read), bytes);
    ASSERT_NE(read.FindGraph("second"), nullptr);
    EXPECT_EQ(read.FindGraph("second")->FindInputByName("$time")->uid, 3u);
    EXPECT_EQ(read.FindGraph("tiles")->FindOutput(103)->generator, GeneratorKind::Noise);
    EXPECT_EQ(read.FindGraph("none"), nullptr);
}

// Each case breaks one thing in a good package and expects the exact reason, so a refusal by some
// other check fails the test as well.
TEST(SubstanceKitPackage, BadPackagesAreRefusedWithAReason)
{
    Package good;
    good.graphs = {TestGraph()};
    const std::vector<std::uint8_t> bytes = WritePackage(good);
    // Offsets in the written form of TestGraph.
    constexpr std::size_t kGraphCount = 8;
    // The first graph begins at byte 12 with a four-byte name length and the five letters of its
    // name, which puts the input count at 21. Stepping over the count, the first UID, a name
    // length and eleven letters puts the type at 44 and the default value at 48.
    constexpr std::size_t kInputCount = 12 + 4 + 5;
    constexpr std::size_t kFirstInputType = kInputCount + 4 + 4 + 4 + 11;
    constexpr std::size_t kFirstInputValue = kFirstInputType + 4;

    // Overwrites four bytes in place and keeps the length, for faults that sit in a single field.
    // The number is copied in the host's byte order, so this matches the file form on a
    // little-endian machine.
    auto patched = [&](std::size_t offset, std::uint32_t value) {
        std::vector<std::uint8_t> copy = bytes;
        std::memcpy(&copy[offset], &value, 4);
        return copy;
    };
    // Makes faults in the decoded graph and writes that out, which keeps the framing correct. It
    // depends on WritePackage writing a bad graph as it stands.
    auto edited = [&](const std::function<void(Graph&)>& edit) {
        Package package = good;
        edit(package.graphs[0]);
        return WritePackage(package);
    };
    // The patch helper takes an integer, so the NaN goes through its bit pattern; converting the
    // float's value would lose it.
    float nan = std::numeric_limits<float>::quiet_NaN();
    std::uint32_t nanBits;
    std::memcpy(&nanBits, &nan, 4);

    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* reason;
    };
    // Counts are checked against the bytes that remain before their items are read, so a package
    // cut at the end is refused at its output count. An input count of 200 is under the limit of
    // 256 but still too many for the bytes. The repeated UID shows that inputs and outputs share
    // one numbering: output 101 is given the UID of the tint input.
    const Case kCases[] = {
        // Framing.
        {"empty", {}, "package ends early"},
        {"magic", patched(0, 0x12345678), "not a package (bad magic)"},
        {"version", patched(4, 2), "package version 2 is not supported"},
        {"cut short", std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 5), "output count 5 does not fit the package"},
        {"cut in a name", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 195), "package ends early"},
        {"trailing", [&] { auto copy = bytes; copy.push_back(0); return copy; }(), "bytes after the last graph"},
        // Counts beyond the bytes or the limits.
        {"graph count", patched(kGraphCount, 0xFFFFFFFF), "graph count 4294967295 does not fit the package"},
        {"input count", patched(kInputCount, 200), "input count 200 does not fit the package"},
        {"name length", patched(12, 5000), "name of 5000 bytes is too long"},
        // Values.
        {"value type", patched(kFirstInputType, 6), "input '$outputsize' has the unknown type 6"},
        {"nan", patched(kFirstInputValue, nanBits), "an input's default value is not a finite number"},
        {"generator", edited([](Graph& g) { g.outputs[0].generator = GeneratorKind(9); }), "generator 9 is unknown"},
        // Meaning.
        {"uid twice", edited([](Graph& g) { g.outputs[1].uid = 4; }),
         "an output of graph 'tiles' has UID 0 or one used twice"},
        {"missing input", edited([](Graph& g) { g.outputs[0].operands[0].inputUID = 77; }),
         "an operand names input UID 77, not in the graph"},
        {"image as colour", edited([](Graph& g) { g.outputs[0].operands[0].inputUID = 5; }),
         "input 'picture' has the wrong type for its operand"},
        {"constant image", edited([](Graph& g) { g.outputs[4].operands[0] = Constant(1); }),
         "an image operand must name an image input"},
        {"no name", edited([](Graph& g) { g.prototypeName.clear(); }), "graph name '' is empty or used twice"},
    };
    for (const Case& c : kCases)
    {
        Package package;
        package.graphs.resize(1);
        // The package starts with one empty graph as a marker, so a reader that cleared or filled
        // it before failing would be noticed.
        std::string error;
        EXPECT_FALSE(ReadPackage(c.bytes.data(), c.bytes.size(), package, error)) << c.name;
        EXPECT_EQ(error, c.reason) << c.name;
        EXPECT_EQ(package.graphs.size(), 1u) << c.name << ": a refused package changes nothing";
    }
}

// ---- Linker and engine ------------------------------------------------------------------

#include "Platform/SubstanceKit/SubstanceKitEncode.h"
#include "Platform/SubstanceKit/SubstanceKitEngine.h"
#include "Platform/SubstanceKit/SubstanceKitLinker.h"

namespace
{
// File-level because the collision callback has no parameter to carry a test's own state. Each
// entry holds the kind, the old UID and the new one; entries of an earlier test remain until
// cleared.
std::vector<std::array<std::uint32_t, 3>> s_Collisions;
void RecordCollision(int kind, std::uint32_t previous, std::uint32_t fresh)
{
    s_Collisions.push_back({std::uint32_t(kind), previous, fresh});
}

// One finished output as the engine handed it over. The pixel pointer inside image is already
// freed when a test looks at it; read the format and counts from image, and the pixels from bytes.
struct Delivered
{
    std::uint32_t uid;
    OutputImage image;
    std::vector<std::uint8_t> bytes;
};
std::vector<Delivered> s_Delivered;

// Has to stay paired with the free in TestCompleted, which releases what the engine obtained here.
// The second argument is not used.
void* TestAllocate(std::size_t size, std::size_t)
{
    return std::malloc(size);
}

// The receiver owns the pixel block, so the bytes are copied out first and the block freed
// afterwards; the other order would read freed memory.
void TestCompleted(EngineHandle*, std::uint32_t uid, const OutputImage& image, void*)
{
    s_Delivered.push_back(Delivered{uid, image, std::vector<std::uint8_t>(image.pixels, image.pixels + image.byteSize)});
    std::free(image.pixels);
}

// The identity table: each channel reads the same channel of one output, with levels 0 to 1, which
// change nothing even when levels are in use. Tests start from it and replace single channels.
ChannelTable Plain(std::uint32_t uid)
{
    ChannelTable table;
    for (int c = 0; c < 4; ++c)
        table.channels[c] = ChannelSource{uid, c, 0, 1};
    return table;
}
} // namespace

// Follows one pair of outputs through the whole path, with refused calls mixed in to show that
// they leave the linker and engine usable.
TEST(SubstanceKitLinker, ASecondCopyIsRenamedAndTheEngineComputesItsShuffledOutput)
{
    Package package;
    package.graphs = {TestGraph()};
    const std::vector<std::uint8_t> assembly = WritePackage(package);
    LinkerContext* context = nullptr;
    LinkerHandle* linker = nullptr;
    ASSERT_EQ(CreateLinkerContext(kLinkerVersion, 3, &context), kKitBadVersion);
    ASSERT_EQ(CreateLinkerContext(kLinkerVersion, kLinkerTarget, &context), kKitOk);
    ASSERT_EQ(SetLinkerCallback(context, kCallbackUIDCollision, &RecordCollision), kKitOk);
    ASSERT_EQ(CreateLinkerHandle(context, &linker), kKitOk);
    s_Collisions.clear();
    // The first push keeps its UIDs as they are. Only the second push of the same bytes collides,
    // so UIDs of the first copy can be written as literals below and those of the second must go
    // through the renamed map.
    ASSERT_EQ(PushAssemblyMemory(linker, assembly.data(), assembly.size()), kKitOk);
    EXPECT_TRUE(s_Collisions.empty());
    ASSERT_EQ(PushAssemblyMemory(linker, assembly.data(), assembly.size()), kKitOk);
    ASSERT_EQ(s_Collisions.size(), 5u + 6u) << "every output and input of the copy";
    std::map<std::uint32_t, std::uint32_t> renamed;
    for (const auto& [kind, previous, fresh] : s_Collisions)
    {
        EXPECT_NE(previous, fresh);
        renamed[previous] = fresh;
        // Kind 0 marks a renamed output and kind 1 a renamed input.
        EXPECT_EQ(kind, previous >= 100 ? 0u : 1u) << previous;
    }
    // A refused push must add nothing; the linked binary is later expected to hold exactly two
    // graphs.
    EXPECT_EQ(PushAssemblyMemory(linker, assembly.data(), assembly.size() - 1), kKitBadPackage);

    // The copy's checker with green inverted, raw; the first copy's noise
    // in DXT1 with its seed fused.
    ChannelTable inverted = Plain(renamed[102]);
    // Low 1 and high 0 turn a byte v into 255 - v. The levels take effect only with useLevels set,
    // and the other three channels then pass through 0 to 1 unchanged.
    inverted.channels[1] = ChannelSource{renamed[102], 1, 1, 0};
    inverted.useLevels = 1;
    std::uint32_t checker = 0, noise = 0;
    ASSERT_EQ(ShuffleOutput(linker, &checker, kKitFormatRaw, 1, 2, inverted), kKitOk);
    ASSERT_EQ(ShuffleOutput(linker, &noise, kKitFormatDXT1, 0, 2, Plain(103)), kKitOk);
    // The failing call is handed the variable that already holds a valid UID. The selection below
    // uses that UID again, so a refusal must not overwrite it.
    EXPECT_EQ(ShuffleOutput(linker, &noise, kKitFormatRaw, 1, 2, Plain(999)), kKitUnknownUID);
    const std::int32_t seed[4] = {11, 0, 0, 0};
    // Fixes the seed of the first copy only, as UID 2 belongs to it. The second copy's seed has
    // another UID and remains an input of the linked binary.
    ASSERT_EQ(SetConstantInput(linker, 2, seed), kKitOk);
    EXPECT_EQ(Link(linker, nullptr, nullptr), kKitInvalidArgument);
    const void* bytes = nullptr;
    std::size_t size = 0;
    // Declaring outputs does not select them: a start and at least one keep are needed before
    // there is something to link.
    EXPECT_EQ(Link(linker, &bytes, &size), kKitNothingSelected);
    ASSERT_EQ(SelectOutputs(linker, kSelectStart, 0), kKitOk);
    EXPECT_EQ(SelectOutputs(linker, kSelectKeep, 12345), kKitUnknownUID);
    ASSERT_EQ(SelectOutputs(linker, kSelectKeep, checker), kKitOk);
    ASSERT_EQ(SelectOutputs(linker, kSelectKeep, noise), kKitOk);
    ASSERT_EQ(Link(linker, &bytes, &size), kKitOk);
    // The linked bytes are copied before the linker is released, so nothing after this depends on
    // memory obtained through it.
    const std::vector<std::uint8_t> linked(static_cast<const std::uint8_t*>(bytes),
                                           static_cast<const std::uint8_t*>(bytes) + size);
    ReleaseLinkerHandle(linker);
    ReleaseLinkerContext(context);

    LinkedPackage read;
    std::string error;
    ASSERT_TRUE(ReadLinkedBinary(linked.data(), linked.size(), read, error)) << error;
    EXPECT_EQ(read.graphs.size(), 2u);
    EXPECT_EQ(read.outputs.size(), 2u);
    EXPECT_EQ(WriteLinkedBinary(read), linked);

    EngineCallbacks callbacks;
    callbacks.allocate = &TestAllocate;
    callbacks.outputCompleted = &TestCompleted;
    EngineContext* engine = nullptr;
    EngineHandle* handle = nullptr;
    ASSERT_EQ(CreateEngineContext(callbacks, &engine), kKitOk);
    ASSERT_EQ(HandleInit(&handle, engine, linked.data(), linked.size(), nullptr), kKitOk);
    std::vector<std::uint32_t> free;
    InputDescRecord desc;
    // Walks the indices until the call stops succeeding, which marks the end of the list. The
    // position in this vector is therefore the index that PushInput expects, which is not the UID.
    for (unsigned i = 0; GetInputDesc(handle, i, &desc) == kKitOk; ++i)
        free.push_back(desc.uid);
    // Two copies of six inputs make 12, less the one that was fixed at link time.
    EXPECT_EQ(free.size(), 11u) << "both copies' inputs but the fused seed";
    EXPECT_EQ(std::count(free.begin(), free.end(), 2u), 0);
    // The copy's cells: 4 (an integer input).
    const auto cellsIndex = unsigned(std::find(free.begin(), free.end(), renamed[6]) - free.begin());
    const std::int32_t cells[4] = {4, 0, 0, 0};
    // The 4 in the type position is ValueType::Int1, and the data is read as integers to match.
    ASSERT_EQ(PushInput(handle, 0, cellsIndex, 4, cells, nullptr), kKitOk);
    EXPECT_EQ(PushInput(handle, 0, 99, 4, cells, nullptr), kKitBadIndex);
    // A hint names an input without a value, so null data is accepted here. The count of 1 below
    // shows that neither the real push nor the refused one is counted as a hint.
    EXPECT_EQ(PushInput(handle, kPushHint, cellsIndex, 4, nullptr, nullptr), kKitOk);
    EXPECT_EQ(GetHintCount(handle), 1u);
    const std::uint32_t both[2] = {checker, noise};
    // Results are expected in the order pushed here, checker first, and the checks below index the
    // deliveries by it.
    ASSERT_EQ(PushOutputs(handle, kPushOutputs, both, 2, nullptr), kKitOk);
    s_Delivered.clear();
    ASSERT_EQ(Compute(handle), kKitOk);
    ASSERT_EQ(s_Delivered.size(), 2u);

    // Checker: the generator's pixels at 4 x 4 with 4 cells, green inverted.
    Graph graph = TestGraph();
    InputValues values;
    // The plain graph has its original UIDs, so the cells input is 6 here and not the renamed one
    // the engine was given.
    values.values[6] = {4, 0, 0, 0};
    std::vector<std::uint8_t> expected(4 * 4 * 4);
    ASSERT_TRUE(Generate(graph, graph.outputs[2], values, 4, 4, expected.data()));
    // Starts at byte 1 and steps by 4 to touch green only. White becomes 255, 0, 255 and blue
    // becomes 0, 255, 255.
    for (std::size_t i = 1; i < expected.size(); i += 4)
        expected[i] = std::uint8_t(255 - expected[i]);
    EXPECT_EQ(s_Delivered[0].uid, checker);
    EXPECT_EQ(s_Delivered[0].image.mipCount, 1);
    EXPECT_EQ(s_Delivered[0].bytes, expected);
    // Noise: the full chain of DXT1 blocks (4 x 4, 2 x 2, 1 x 1).
    EXPECT_EQ(s_Delivered[1].image.format, kKitFormatDXT1);
    EXPECT_EQ(s_Delivered[1].image.mipCount, 3);
    // A DXT1 block covers 4 x 4 pixels in 8 bytes, and the 2 x 2 and 1 x 1 levels still take a
    // whole block each.
    EXPECT_EQ(s_Delivered[1].bytes.size(), 3u * 8u);

    // Nothing queued: nothing delivered.
    s_Delivered.clear();
    EXPECT_EQ(Compute(handle), kKitOk);
    EXPECT_TRUE(s_Delivered.empty());
    ReleaseEngineHandle(handle);
    ReleaseEngineContext(engine);
}

namespace
{
// A declared output computed the plain way: each source generated at its
// graph's size, each byte taken through its channel's levels (nearest pixel
// across sizes), each level the box filter of the one above, then encoded.
std::vector<std::uint8_t> PlainOutput(const std::map<std::uint32_t, std::pair<int, std::vector<std::uint8_t>>>& sources,
                                      const ChannelTable& table, int kitFormat, int mipmaps)
{
    // The source of the first channel sets the output's size; the other sources are resampled to
    // it. Images are taken to be square, so one side is enough.
    const auto& [side, first] = sources.at(table.channels[0].outputUID);
    std::vector<std::uint8_t> level(first.size());
    for (int c = 0; c < 4; ++c)
    {
        const ChannelSource& channel = table.channels[c];
        const auto& [from, pixels] = sources.at(channel.outputUID);
        for (int y = 0; y < side; ++y)
        {
            for (int x = 0; x < side; ++x)
            {
                // Nearest pixel by integer division. With a 4-wide source and an 8-wide output,
                // column 5 reads column 2; with an 8-wide source and a 4-wide output, column 3
                // reads column 6.
                const std::uint8_t v = pixels[(std::size_t(y * from / side) * from + x * from / side) * 4 + channel.channel];
                level[(std::size_t(y) * side + x) * 4 + c] =
                    table.useLevels != 0
                        ? Byte(channel.levelLow + (channel.levelHigh - channel.levelLow) * (float(v) / 255.0f))
                        : v;
            }
        }
    }
    // Counts the halvings down to 1: side 4 has 3 levels and side 8 has 4.
    int levels = 1;
    for (int s = side; s > 1; s >>= 1)
        ++levels;
    // 0 asks for the full chain; any other number is a cap, and one beyond the chain is cut to the
    // chain's length.
    if (mipmaps != 0)
        levels = std::min(levels, mipmaps);
    std::vector<std::uint8_t> encoded;
    for (int m = 0, w = side; m < levels; ++m, w = std::max(1, w / 2))
    {
        // The offset is kept instead of a pointer because the resize may move the buffer. Levels
        // follow each other without padding, largest first.
        const std::size_t at = encoded.size();
        encoded.resize(at + EncodedSize(kitFormat, w, w));
        EXPECT_TRUE(EncodeImage(kitFormat, level.data(), w, w, encoded.data() + at));
        const int half = std::max(1, w / 2);
        std::vector<std::uint8_t> next(std::size_t(half) * half * 4);
        for (int y = 0; y < half; ++y)
            for (int x = 0; x < half; ++x)
                for (int c = 0; c < 4; ++c)
                {
                    int sum = 0;
                    // Averages a 2 x 2 group, with coordinates held to the last row and column so
                    // that a 1 x 1 level does not read past its end. Adding 2 rounds to nearest:
                    // 0, 0, 255, 255 gives 512 / 4 = 128.
                    for (int dy = 0; dy < 2; ++dy)
                        for (int dx = 0; dx < 2; ++dx)
                            sum += level[(std::size_t(std::min(2 * y + dy, w - 1)) * w + std::min(2 * x + dx, w - 1)) * 4 + c];
                    next[(std::size_t(y) * half + x) * 4 + c] = std::uint8_t((sum + 2) / 4);
                }
        level = std::move(next);
    }
    return encoded;
}
} // namespace

// Covers outputs that use one source unchanged, share a source, mix sources of different sizes,
// apply levels or are encoded, and compares each with PlainOutput. They are computed in one run,
// so reuse of a source by one output would show up as wrong bytes in another.
TEST(SubstanceKitEngine, EveryChannelTableDeliversThePlainlyComputedBytes)
{
    // The graph twice: the copy at 8 x 8, the first at 4 x 4.
    Package package;
    package.graphs = {TestGraph()};
    const std::vector<std::uint8_t> assembly = WritePackage(package);
    LinkerContext* context = nullptr;
    LinkerHandle* linker = nullptr;
    ASSERT_EQ(CreateLinkerContext(kLinkerVersion, kLinkerTarget, &context), kKitOk);
    ASSERT_EQ(SetLinkerCallback(context, kCallbackUIDCollision, &RecordCollision), kKitOk);
    ASSERT_EQ(CreateLinkerHandle(context, &linker), kKitOk);
    s_Collisions.clear();
    ASSERT_EQ(PushAssemblyMemory(linker, assembly.data(), assembly.size()), kKitOk);
    ASSERT_EQ(PushAssemblyMemory(linker, assembly.data(), assembly.size()), kKitOk);
    std::map<std::uint32_t, std::uint32_t> renamed;
    for (const auto& [kind, previous, fresh] : s_Collisions)
        renamed[previous] = fresh;

    struct Case
    {
        const char* name;
        ChannelTable table;
        int kitFormat;
        int mipmaps;
    };
    // Alpha reads the noise's red channel, as its own alpha is a constant 255 and would not show a
    // wrong source.
    ChannelTable greyAlpha = Plain(103);
    greyAlpha.channels[3] = ChannelSource{103, 0, 0, 1};
    ChannelTable argbInverted = Plain(101);
    // Puts the inverted alpha first and shifts red, green and blue one place along, so c - 1 runs
    // over channels 0 to 2. The gradient's alpha is 255, so the first byte comes out as 0.
    argbInverted.channels[0] = ChannelSource{101, 3, 1, 0};
    for (int c = 1; c < 4; ++c)
        argbInverted.channels[c] = ChannelSource{101, c - 1, 0, 1};
    argbInverted.useLevels = 1;
    // The first channel comes from the copy, which makes the output 8 x 8, while its green is
    // enlarged from the first graph's 4 x 4 gradient.
    ChannelTable largeFirst = Plain(renamed[102]);
    largeFirst.channels[1] = ChannelSource{101, 1, 0, 1};
    largeFirst.channels[3] = ChannelSource{renamed[103], 0, 0, 1};
    // The reverse case: a 4 x 4 output whose blue is picked from an 8 x 8 source. Its levels map
    // byte 0 to 51, which is 0.2 of the range.
    ChannelTable smallFirst = Plain(100);
    smallFirst.channels[2] = ChannelSource{renamed[101], 2, 0.2f, 0.9f};
    smallFirst.useLevels = 1;
    const Case kCases[] = {
        {"one source as it is", Plain(103), kKitFormatRaw, 1},
        {"one source as it is, full chain", Plain(renamed[102]), kKitFormatRaw, 0},
        // Its source is read again by the next case.
        {"a source another output reads", Plain(101), kKitFormatRaw, 1},
        {"alpha from grey", greyAlpha, kKitFormatRaw, 2},
        {"alpha first, inverted", argbInverted, kKitFormatRaw, 1},
        {"a larger first source", largeFirst, kKitFormatRaw, 1},
        {"a smaller first source, levels", smallFirst, kKitFormatRaw, 0},
        {"encoded as it is", Plain(renamed[100]), kKitFormatDXT1, 0},
        {"encoded shuffled", greyAlpha, kKitFormatDXT5, 0},
    };
    // Kept parallel to the case table: entry i is the UID of case i, and the final comparison
    // relies on that for both deliveries and tables.
    std::vector<std::uint32_t> declared;
    for (const Case& c : kCases)
    {
        std::uint32_t uid = 0;
        ASSERT_EQ(ShuffleOutput(linker, &uid, c.kitFormat, c.mipmaps, 2, c.table), kKitOk) << c.name;
        declared.push_back(uid);
    }
    ASSERT_EQ(SelectOutputs(linker, kSelectStart, 0), kKitOk);
    for (std::uint32_t uid : declared)
        ASSERT_EQ(SelectOutputs(linker, kSelectKeep, uid), kKitOk);
    const void* bytes = nullptr;
    std::size_t size = 0;
    ASSERT_EQ(Link(linker, &bytes, &size), kKitOk);
    const std::vector<std::uint8_t> linked(static_cast<const std::uint8_t*>(bytes),
                                           static_cast<const std::uint8_t*>(bytes) + size);
    ReleaseLinkerHandle(linker);
    ReleaseLinkerContext(context);

    EngineCallbacks callbacks;
    callbacks.allocate = &TestAllocate;
    callbacks.outputCompleted = &TestCompleted;
    EngineContext* engine = nullptr;
    EngineHandle* handle = nullptr;
    ASSERT_EQ(CreateEngineContext(callbacks, &engine), kKitOk);
    ASSERT_EQ(HandleInit(&handle, engine, linked.data(), linked.size(), nullptr), kKitOk);
    InputDescRecord desc;
    for (unsigned i = 0; GetInputDesc(handle, i, &desc) == kKitOk; ++i)
    {
        // Only the copy's size input is changed, to exponent 3. The first graph keeps its default
        // of 2, which is what gives the two sources different sizes.
        if (desc.uid == renamed[1])
        {
            const std::int32_t eight[4] = {3, 3, 0, 0};
            ASSERT_EQ(PushInput(handle, 0, i, int(ValueType::Int2), eight, nullptr), kKitOk);
        }
    }
    ASSERT_EQ(PushOutputs(handle, kPushOutputs, declared.data(), unsigned(declared.size()), nullptr), kKitOk);
    s_Delivered.clear();
    ASSERT_EQ(Compute(handle), kKitOk);
    ASSERT_EQ(s_Delivered.size(), declared.size());

    const Graph graph = TestGraph();
    std::map<std::uint32_t, std::pair<int, std::vector<std::uint8_t>>> sources;
    for (int copy = 0; copy < 2; ++copy)
    {
        InputValues values;
        values.values[1] = {copy == 0 ? 2.0f : 3.0f, copy == 0 ? 2.0f : 3.0f, 0, 0};
        const int side = copy == 0 ? 4 : 8;
        // Stops at 103 because the tinted image needs a picture, which this test does not supply,
        // and no table reads it.
        for (std::uint32_t uid = 100; uid <= 103; ++uid)
        {
            std::vector<std::uint8_t> pixels(std::size_t(side) * side * 4);
            ASSERT_TRUE(Generate(graph, graph.outputs[uid - 100], values, side, side, pixels.data()));
            // Filed under the UID the linked binary knows, while the pixels come from the original
            // graph with its original UIDs; both copies compute the same formulas and differ only
            // in size.
            sources[copy == 0 ? uid : renamed[uid]] = {side, pixels};
        }
    }
    for (std::size_t i = 0; i < declared.size(); ++i)
    {
        const Case& c = kCases[i];
        EXPECT_EQ(s_Delivered[i].uid, declared[i]) << c.name;
        EXPECT_EQ(s_Delivered[i].bytes, PlainOutput(sources, c.table, c.kitFormat, c.mipmaps)) << c.name;
    }
    ReleaseEngineHandle(handle);
    ReleaseEngineContext(engine);
}

// Builds a small linked package by hand, without the linker, so that each fault can be placed
// directly in it.
TEST(SubstanceKitLinker, BadLinkedBinariesAreRefused)
{
    LinkedPackage linked;
    LinkedGraph graph;
    const Graph plain = TestGraph();
    graph.prototypeName = plain.prototypeName;
    graph.outputs = plain.outputs;
    // Inputs are wrapped one by one because a linked graph stores more per input than a plain one;
    // outputs have the same form in both and are assigned whole.
    for (const InputDesc& input : plain.inputs)
        graph.inputs.push_back(LinkedInput{input, false, {}});
    linked.graphs = {graph};
    LinkedOutput output;
    output.uid = 500;
    output.table = Plain(100);
    linked.outputs = {output};
    auto edited = [&](const std::function<void(LinkedPackage&)>& edit) {
        LinkedPackage copy = linked;
        edit(copy);
        return WriteLinkedBinary(copy);
    };
    const std::vector<std::uint8_t> good = WriteLinkedBinary(linked);
    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* reason;
    };
    // A linked output shares its numbering with the graphs, so UID 4 clashes with the tint input.
    // Two graphs may not share a UID here, unlike in a plain package, which is why the linker
    // renames second copies. The infinite level is refused although the test never turns levels
    // on.
    const Case kCases[] = {
        {"empty", {}, "linked binary ends early"},
        {"package bytes", WritePackage(Package{{plain}}), "not a linked binary of this kit"},
        {"cut short", std::vector<std::uint8_t>(good.begin(), good.end() - 4), "linked output count does not fit the binary"},
        {"cut in a graph", std::vector<std::uint8_t>(good.begin(), good.begin() + 40), "input count 6 does not fit the package"},
        {"trailing", [&] { auto copy = good; copy.push_back(1); return copy; }(), "bytes after the last linked output"},
        {"unknown source", edited([](LinkedPackage& p) { p.outputs[0].table.channels[2].outputUID = 77; }),
         "linked output 500 reads output 77, which no graph has"},
        {"channel", edited([](LinkedPackage& p) { p.outputs[0].table.channels[0].channel = 4; }),
         "linked output 500 has a bad format, mip count or channel table"},
        {"level", edited([](LinkedPackage& p) { p.outputs[0].table.channels[0].levelLow = INFINITY; }),
         "linked output 500 has a bad format, mip count or channel table"},
        {"format", edited([](LinkedPackage& p) { p.outputs[0].kitFormat = 5; }),
         "linked output 500 has a bad format, mip count or channel table"},
        {"uid twice", edited([](LinkedPackage& p) { p.outputs[0].uid = 4; }), "linked output UID 4 is 0 or used twice"},
        {"two graphs one uid", edited([&](LinkedPackage& p) { p.graphs.push_back(graph); }),
         "UID 1 is used by two graphs"},
    };
    for (const Case& c : kCases)
    {
        LinkedPackage read;
        std::string error;
        EXPECT_FALSE(ReadLinkedBinary(c.bytes.data(), c.bytes.size(), read, error)) << c.name;
        EXPECT_EQ(error, c.reason) << c.name;
    }
}

namespace
{
// A reference DXT colour block decoder: four-colour mode only, as the
// encoder writes.
void DecodeColorBlock(const std::uint8_t* block, std::uint8_t out[16][3])
{
    // Widens 5 and 6 bit channels to 8 by repeating the high bits in the low ones, so that full
    // scale stays full: 31 becomes 248 | 7 = 255, and 16 becomes 128 | 4 = 132.
    auto expand = [](std::uint16_t v, int c[3]) {
        const int r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
        c[0] = (r << 3) | (r >> 2);
        c[1] = (g << 2) | (g >> 4);
        c[2] = (b << 3) | (b >> 2);
    };
    int palette[4][3];
    expand(std::uint16_t(block[0] | block[1] << 8), palette[0]);
    expand(std::uint16_t(block[2] | block[3] << 8), palette[1]);
    for (int c = 0; c < 3; ++c)
    {
        // The two middle colours lie at one third and two thirds between the endpoints; entry 2 is
        // nearer the first endpoint and entry 3 nearer the second.
        palette[2][c] = (2 * palette[0][c] + palette[1][c]) / 3;
        palette[3][c] = (palette[0][c] + 2 * palette[1][c]) / 3;
    }
    // Two bits per pixel, with pixel 0 lowest: a first index byte of 0xE4 gives pixels 0 to 3 the
    // entries 0, 1, 2, 3. The last byte is widened before its shift because values from 128 up
    // would run into the sign bit of an int.
    const std::uint32_t bits = block[4] | block[5] << 8 | block[6] << 16 | std::uint32_t(block[7]) << 24;
    for (int p = 0; p < 16; ++p)
        for (int c = 0; c < 3; ++c)
            out[p][c] = std::uint8_t(palette[(bits >> (2 * p)) & 3][c]);
}
} // namespace

TEST(SubstanceKitEncode, DxtBlocksDecodeBackWithinTheFormatsError)
{
    // A smooth gradient and a two-colour checker, 8 x 8.
    const Graph graph = TestGraph();
    InputValues values;
    for (int which : {1, 2})
    {
        std::vector<std::uint8_t> rgba(8 * 8 * 4);
        ASSERT_TRUE(Generate(graph, graph.outputs[std::size_t(which)], values, 8, 8, rgba.data()));
        for (int kitFormat : {kKitFormatDXT1, kKitFormatDXT5})
        {
            std::vector<std::uint8_t> encoded(EncodedSize(kitFormat, 8, 8));
            ASSERT_EQ(encoded.size(), kitFormat == kKitFormatDXT1 ? 32u : 64u);
            ASSERT_TRUE(EncodeImage(kitFormat, rgba.data(), 8, 8, encoded.data()));
            const std::size_t blockBytes = kitFormat == kKitFormatDXT1 ? 8 : 16;
            int worst = 0;
            for (int b = 0; b < 4; ++b)
            {
                const std::uint8_t* block = &encoded[std::size_t(b) * blockBytes];
                std::uint8_t colors[16][3];
                // The colour half is the last 8 bytes of a block: at offset 0 in DXT1, and at
                // offset 8 in DXT5, after the alpha half.
                DecodeColorBlock(block + (blockBytes - 8), colors);
                for (int p = 0; p < 16; ++p)
                {
                    // Blocks run left to right, then down, and so do the pixels in each. Block 3,
                    // pixel 6 is therefore x = 4 + 2 = 6, y = 4 + 1 = 5.
                    const int x = (b % 2) * 4 + p % 4, y = (b / 2) * 4 + p / 4;
                    for (int c = 0; c < 3; ++c)
                        worst = std::max(worst, std::abs(int(colors[p][c]) - rgba[(std::size_t(y) * 8 + x) * 4 + c]));
                }
                if (kitFormat == kKitFormatDXT5)
                {
                    // Both pictures have alpha 255 throughout, so the two alpha endpoints, the
                    // first bytes of the block, must be equal.
                    EXPECT_EQ(block[0], block[1]) << "an opaque block keeps one alpha";
                }
            }
            // 5:6:5 endpoints and a four-step ramp: within a twelfth of the
            // range for these smooth and two-colour blocks.
            EXPECT_LE(worst, 22) << which << " " << kitFormat;
        }
    }
    // Sizes below the format's minimum are charged as that minimum: ETC1 takes one 4 x 4 block of
    // 8 bytes, and four-bit PVRTC counts at least 8 x 8 pixels, which is 32 bytes.
    EXPECT_EQ(EncodedSize(kKitFormatETC1, 2, 2), 8u);
    EXPECT_EQ(EncodedSize(kKitFormatPVRTC4, 4, 4), 32u);
}
