#pragma once
// The kit's package: graphs by prototype name, each with typed inputs and
// the outputs its generators compute from them. ReadPackage is the only
// way outside bytes become a package: it bounds every count and length by
// the bytes it has and refuses anything a generator could not run on, with
// a one-line reason. WritePackage is its inverse (tools and tests).
//
// Value types, graph layout and the byte form are described in README.md.
// Plain values; any thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace SubstanceKit
{
// The kit's input value types; 6 and 7 exist in the engine's numbering but
// never in a package.
enum class ValueType : std::uint32_t
{
    Float1 = 0,
    Float2 = 1,
    Float3 = 2,
    Float4 = 3,
    Int1 = 4,
    Image = 5,
    Int2 = 8,
    Int3 = 9,
    Int4 = 10,
};
// Components of a value type: 1 to 4, 0 for images.
int ComponentCount(ValueType type);
bool IsIntegerType(ValueType type);

enum class GeneratorKind : std::uint32_t
{
    Solid = 0,       // colour
    Gradient = 1,    // colour at the left edge, colour at the right edge
    Checker = 2,     // first colour, second colour, cells across
    Noise = 3,       // seed, lattice cells across
    TintedImage = 4, // image, tint colour
};
constexpr std::uint32_t kGeneratorKindCount = 5;
constexpr int kOperandCount = 3;

// An operand of a generator: a constant, or the current value of an input.
struct Operand
{
    bool fromInput = false;
    std::uint32_t inputUID = 0;
    float constant[4] = {};
};

struct InputDesc
{
    std::uint32_t uid = 0;
    std::string name;
    ValueType type = ValueType::Float1;
    float defaultValue[4] = {};
};

struct OutputDesc
{
    std::uint32_t uid = 0;
    std::int32_t usage = 0; // the graph's usage kind (diffuse, normal, ...)
    GeneratorKind generator = GeneratorKind::Solid;
    Operand operands[kOperandCount];
};

struct Graph
{
    std::string prototypeName;
    std::vector<InputDesc> inputs;
    std::vector<OutputDesc> outputs;

    const InputDesc* FindInput(std::uint32_t uid) const;
    const InputDesc* FindInputByName(const std::string& name) const;
    const OutputDesc* FindOutput(std::uint32_t uid) const;
};

struct Package
{
    std::vector<Graph> graphs;

    const Graph* FindGraph(const std::string& prototypeName) const;
};

// Limits of the reader: a package beyond them is refused.
constexpr std::uint32_t kMaxGraphs = 256;
constexpr std::uint32_t kMaxInputs = 256;
constexpr std::uint32_t kMaxOutputs = 64;
constexpr std::uint32_t kMaxNameBytes = 1024;

constexpr std::uint32_t kPackageMagic = 0x504B534Fu; // "OSKP" in file order
constexpr std::uint32_t kPackageVersion = 1;

// False with error set, package untouched, for any fault.
bool ReadPackage(const std::uint8_t* data, std::size_t size, Package& package, std::string& error);
// The checks ReadPackage makes of a decoded package (writers run them too).
bool ValidatePackage(const Package& package, std::string& error);
std::vector<std::uint8_t> WritePackage(const Package& package);
} // namespace SubstanceKit
