#include "Platform/SubstanceKit/SubstanceKitGenerators.h"
#include "Platform/SubstanceKit/SubstanceKitPackage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

using namespace SubstanceKit;

namespace
{
Operand Constant(float r, float g = 0, float b = 0, float a = 0)
{
    Operand operand;
    operand.constant[0] = r;
    operand.constant[1] = g;
    operand.constant[2] = b;
    operand.constant[3] = a;
    return operand;
}

Operand FromInput(std::uint32_t uid)
{
    Operand operand;
    operand.fromInput = true;
    operand.inputUID = uid;
    return operand;
}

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
    graph.prototypeName = "tiles";
    graph.inputs = {Input(1, "$outputsize", ValueType::Int2, 2, 2), Input(2, "$randomseed", ValueType::Int1, 7),
                    Input(3, "$time", ValueType::Float1), Input(4, "tint", ValueType::Float4, 1, 0.5f, 0.25f, 1),
                    Input(5, "picture", ValueType::Image), Input(6, "cells", ValueType::Int1, 2)};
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
    return c <= 0 || std::isnan(c) ? 0 : c >= 1 ? 255 : std::uint8_t(c * 255.0f + 0.5f);
}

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

float Smooth(float t)
{
    return t * t * (3.0f - 2.0f * t);
}

using Formula = std::function<void(int x, int y, int w, int h, std::uint8_t out[4])>;

void ExpectFormula(const Graph& graph, const OutputDesc& output, const InputValues& values, int w, int h,
                   const Formula& formula, const char* name)
{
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
            if (std::memcmp(got, expected, 4) != 0 && wrong++ < 3)
                ADD_FAILURE() << name << " " << w << "x" << h << " at (" << x << ", " << y << "): got " << int(got[0])
                              << "," << int(got[1]) << "," << int(got[2]) << "," << int(got[3]) << " expected "
                              << int(expected[0]) << "," << int(expected[1]) << "," << int(expected[2]) << ","
                              << int(expected[3]);
        }
    }
}
} // namespace

TEST(SubstanceKitGenerators, EveryGeneratorFollowsItsFormulaAtBothSizes)
{
    const Graph graph = TestGraph();
    const float tint[4] = {1, 0.5f, 0.25f, 1};
    // A 3 x 2 picture, every byte numbered.
    std::uint8_t picture[3 * 2 * 4];
    for (int i = 0; i < 24; ++i)
        picture[i] = std::uint8_t(i * 11);
    InputValues values;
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
             const float from[4] = {0, 0, 0, 1};
             const float t = (float(x) + 0.5f) / float(w);
             for (int c = 0; c < 4; ++c)
                 out[c] = Byte(from[c] + (tint[c] - from[c]) * t);
         }},
        {"checker", 2, [&](int x, int y, int w, int h, std::uint8_t out[4]) {
             const bool odd = ((x * 2 / w) + (y * 2 / h)) % 2 == 1;
             const std::uint8_t a[4] = {255, 255, 255, 255}, b[4] = {0, 0, 255, 255};
             std::memcpy(out, odd ? b : a, 4);
         }},
        {"noise", 3, [&](int x, int y, int w, int h, std::uint8_t out[4]) {
             const float fx = (float(x) + 0.5f) * 4.0f / float(w), fy = (float(y) + 0.5f) * 4.0f / float(h);
             const int ix = int(std::floor(fx)), iy = int(std::floor(fy));
             const float sx = Smooth(fx - float(ix)), sy = Smooth(fy - float(iy));
             auto L = [](int i, int j) { return float(Lattice(7, std::uint32_t(i % 4), std::uint32_t(j % 4))); };
             const float bottom = L(ix, iy) + (L(ix + 1, iy) - L(ix, iy)) * sx;
             const float top = L(ix, iy + 1) + (L(ix + 1, iy + 1) - L(ix, iy + 1)) * sx;
             const std::uint8_t grey = std::uint8_t(bottom + (top - bottom) * sy + 0.5f);
             out[0] = out[1] = out[2] = grey;
             out[3] = 255;
         }},
        {"tinted image", 4, [&](int x, int y, int w, int h, std::uint8_t out[4]) {
             const std::uint8_t* source = &picture[((y * 2 / h) * 3 + (x * 3 / w)) * 4];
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

TEST(SubstanceKitGenerators, NoiseFollowsItsSeedAndTheValuesHandedIn)
{
    const Graph graph = TestGraph();
    const OutputDesc& noise = graph.outputs[3];
    auto render = [&](const InputValues& values) {
        std::vector<std::uint8_t> pixels(16 * 16 * 4);
        EXPECT_TRUE(Generate(graph, noise, values, 16, 16, pixels.data()));
        return pixels;
    };
    InputValues seven;
    InputValues seed7Given;
    seed7Given.values[2] = {7, 0, 0, 0};
    InputValues seed8;
    seed8.values[2] = {8, 0, 0, 0};
    const std::vector<std::uint8_t> byDefault = render(seven);
    EXPECT_EQ(render(seed7Given), byDefault) << "the default seed is 7";
    EXPECT_NE(render(seed8), byDefault) << "another seed, another picture";
    // The lattice tiles: the noise's left column continues its right one.
    EXPECT_EQ(Lattice(7, 0, 0), NoiseLattice(7, 0, 0));
    EXPECT_NE(NoiseLattice(7, 0, 0) | NoiseLattice(7, 1, 0) << 8 | NoiseLattice(7, 2, 0) << 16,
              NoiseLattice(8, 0, 0) | NoiseLattice(8, 1, 0) << 8 | NoiseLattice(8, 2, 0) << 16);
}

TEST(SubstanceKitGenerators, SizesComeFromTheOutputSizeInputAndAreBounded)
{
    Graph graph = TestGraph();
    InputValues values;
    int w = 0, h = 0;
    GetOutputSize(graph, values, w, h);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 4);
    values.values[1] = {6, 5, 0, 0};
    GetOutputSize(graph, values, w, h);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 32);
    values.values[1] = {40, -3, 0, 0};
    GetOutputSize(graph, values, w, h);
    EXPECT_EQ(w, 4096);
    EXPECT_EQ(h, 1);
    graph.inputs.erase(graph.inputs.begin());
    GetOutputSize(graph, values, w, h);
    EXPECT_EQ(w, 256);

    std::uint8_t pixel[4];
    EXPECT_FALSE(Generate(graph, graph.outputs[0], values, 0, 4, pixel));
    EXPECT_FALSE(Generate(graph, graph.outputs[0], values, 8192, 1, pixel));
    EXPECT_EQ(TruncateToInt(3.4e38f), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(TruncateToInt(-3.4e38f), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(TruncateToInt(std::nanf("")), 0);
    EXPECT_EQ(TruncateToInt(-2.7f), -2);
}

TEST(SubstanceKitPackage, WrittenPackagesReadBackWhole)
{
    Package package;
    package.graphs = {TestGraph(), TestGraph()};
    package.graphs[1].prototypeName = "second";
    const std::vector<std::uint8_t> bytes = WritePackage(package);
    Package read;
    std::string error;
    ASSERT_TRUE(ReadPackage(bytes.data(), bytes.size(), read, error)) << error;
    ASSERT_EQ(read.graphs.size(), 2u);
    EXPECT_EQ(WritePackage(read), bytes);
    ASSERT_NE(read.FindGraph("second"), nullptr);
    EXPECT_EQ(read.FindGraph("second")->FindInputByName("$time")->uid, 3u);
    EXPECT_EQ(read.FindGraph("tiles")->FindOutput(103)->generator, GeneratorKind::Noise);
    EXPECT_EQ(read.FindGraph("none"), nullptr);
}

TEST(SubstanceKitPackage, BadPackagesAreRefusedWithAReason)
{
    Package good;
    good.graphs = {TestGraph()};
    const std::vector<std::uint8_t> bytes = WritePackage(good);
    // Offsets in the written form of TestGraph.
    constexpr std::size_t kGraphCount = 8;
    constexpr std::size_t kInputCount = 12 + 4 + 5;
    constexpr std::size_t kFirstInputType = kInputCount + 4 + 4 + 4 + 11;
    constexpr std::size_t kFirstInputValue = kFirstInputType + 4;

    auto patched = [&](std::size_t offset, std::uint32_t value) {
        std::vector<std::uint8_t> copy = bytes;
        std::memcpy(&copy[offset], &value, 4);
        return copy;
    };
    auto edited = [&](const std::function<void(Graph&)>& edit) {
        Package package = good;
        edit(package.graphs[0]);
        return WritePackage(package);
    };
    float nan = std::numeric_limits<float>::quiet_NaN();
    std::uint32_t nanBits;
    std::memcpy(&nanBits, &nan, 4);

    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* reason;
    };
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
        std::string error;
        EXPECT_FALSE(ReadPackage(c.bytes.data(), c.bytes.size(), package, error)) << c.name;
        EXPECT_EQ(error, c.reason) << c.name;
        EXPECT_EQ(package.graphs.size(), 1u) << c.name << ": a refused package changes nothing";
    }
}
