/*
 * Reads, checks and writes the package form of graphs, and answers lookups and type questions
 * about them. Reading has two stages: the record readers check what a single field can show
 * (counts, type and generator codes, finite numbers), then ValidatePackage checks what needs the
 * whole graph, such as unique UIDs and operands that match their inputs. The record readers return
 * false with an empty error when the bytes run out and with a text when the content is bad, and
 * the outermost reader fills in the missing text. WriteGraph mirrors ReadGraph, and the linked
 * form uses both too.
 */
#include "Platform/SubstanceKit/SubstanceKitPackage.h"

#include "Platform/SubstanceKit/SubstanceKitInternal.h"

#include <cmath>
#include <cstring>
#include <set>

namespace SubstanceKit
{
namespace
{
// The smallest byte size of each record: counts are checked against what is
// left before anything is reserved.
constexpr std::uint64_t kMinInputBytes = 4 + 4 + 4 + 16;
constexpr std::uint64_t kMinOperandBytes = 4 + 4 + 16;
// Operands have a fixed size, so this is the exact size of an output record, not just a minimum.
constexpr std::uint64_t kOutputBytes = 4 + 4 + 4 + kOperandCount * kMinOperandBytes;
// An empty name's length, then an input count and an output count of zero: 12 bytes.
constexpr std::uint64_t kMinGraphBytes = 4 + 4 + 4;

// 6 and 7 are a gap in the numbering and are refused, as is anything above 10. ReadGraph asks this
// before it casts the number to ValueType.
bool IsKnownValueType(std::uint32_t type)
{
    return type <= 5 || (type >= 8 && type <= 10);
}

} // namespace

// Infinities and NaN are refused here, so no constant or default value that came from a file holds
// one. On failure the values before the bad one are already overwritten.
bool ReadFloats(Reader& reader, float* values, int count, std::string& error, const char* what)
{
    for (int i = 0; i < count; ++i)
    {
        if (!reader.F32(values[i]))
            return false;
        if (!std::isfinite(values[i]))
        {
            error = std::string(what) + " is not a finite number";
            return false;
        }
    }
    return true;
}

namespace
{
// The input UID and the constant are both stored whichever source is chosen, which keeps the
// record at 24 bytes. The one not in use is still read, and its constant must still be finite.
bool ReadOperand(Reader& reader, Operand& operand, std::string& error)
{
    std::uint32_t source = 0;
    if (!reader.U32(source) || !reader.U32(operand.inputUID))
        return false;
    if (source > 1)
    {
        error = "operand source " + std::to_string(source) + " is unknown";
        return false;
    }
    operand.fromInput = source == 1;
    return ReadFloats(reader, operand.constant, 4, error, "an operand's constant");
}

} // namespace

// On failure the graph is left half filled, so callers pass one they can throw away. UIDs and
// operand references are not checked here; that is left to ValidatePackage.
bool ReadGraph(Reader& reader, Graph& graph, std::string& error)
{
    if (!reader.String(graph.prototypeName, error))
        return false;
    std::uint32_t inputCount = 0;
    if (!reader.U32(inputCount))
        return false;
    // Checked before the resize so that a false count cannot cause a large allocation. An input
    // takes at least 28 bytes, so a count of 100 with 2000 bytes left is refused, as it needs
    // 2800. The product is 64 bits wide and cannot wrap.
    if (inputCount > kMaxInputs || inputCount * kMinInputBytes > reader.Remaining())
    {
        error = "input count " + std::to_string(inputCount) + " does not fit the package";
        return false;
    }
    graph.inputs.resize(inputCount);
    for (InputDesc& input : graph.inputs)
    {
        std::uint32_t type = 0;
        if (!reader.U32(input.uid) || !reader.String(input.name, error) || !reader.U32(type))
            return false;
        if (!IsKnownValueType(type))
        {
            error = "input '" + input.name + "' has the unknown type " + std::to_string(type);
            return false;
        }
        input.type = static_cast<ValueType>(type);
        if (!ReadFloats(reader, input.defaultValue, 4, error, "an input's default value"))
            return false;
    }
    std::uint32_t outputCount = 0;
    if (!reader.U32(outputCount))
        return false;
    if (outputCount > kMaxOutputs || outputCount * kOutputBytes > reader.Remaining())
    {
        error = "output count " + std::to_string(outputCount) + " does not fit the package";
        return false;
    }
    graph.outputs.resize(outputCount);
    for (OutputDesc& output : graph.outputs)
    {
        std::uint32_t generator = 0;
        if (!reader.U32(output.uid) || !reader.I32(output.usage) || !reader.U32(generator))
            return false;
        // Has to come before the cast below, so that the enum holds only kinds below
        // kGeneratorKindCount.
        if (generator >= kGeneratorKindCount)
        {
            error = "generator " + std::to_string(generator) + " is unknown";
            return false;
        }
        output.generator = static_cast<GeneratorKind>(generator);
        for (Operand& operand : output.operands)
        {
            if (!ReadOperand(reader, operand, error))
                return false;
        }
    }
    return true;
}

namespace
{
// Which operands of a generator must name an image input; the others must
// not.
bool OperandIsImage(GeneratorKind kind, int index)
{
    // A new generator that reads an image must be added here, or ValidatePackage will refuse its
    // image operand.
    return kind == GeneratorKind::TintedImage && index == 0;
}

} // namespace

// An image has no numeric components and gives 0, as does a number outside the enum. The switch
// has no default, so a compiler that warns about unhandled enumerators will point here when a type
// is added.
int ComponentCount(ValueType type)
{
    switch (type)
    {
    case ValueType::Float1:
    case ValueType::Int1: return 1;
    case ValueType::Float2:
    case ValueType::Int2: return 2;
    case ValueType::Float3:
    case ValueType::Int3: return 3;
    case ValueType::Float4:
    case ValueType::Int4: return 4;
    case ValueType::Image: return 0;
    }
    return 0;
}

bool IsIntegerType(ValueType type)
{
    return type == ValueType::Int1 || type == ValueType::Int2 || type == ValueType::Int3 || type == ValueType::Int4;
}

// The pointer refers into the inputs vector, so it goes stale when that vector grows or the graph
// goes away. The same holds for the other lookups and their vectors.
const InputDesc* Graph::FindInput(std::uint32_t uid) const
{
    for (const InputDesc& input : inputs)
    {
        if (input.uid == uid)
            return &input;
    }
    return nullptr;
}

// ValidatePackage does not demand unique input names; among equals the first one wins.
const InputDesc* Graph::FindInputByName(const std::string& name) const
{
    for (const InputDesc& input : inputs)
    {
        if (input.name == name)
            return &input;
    }
    return nullptr;
}

const OutputDesc* Graph::FindOutput(std::uint32_t uid) const
{
    for (const OutputDesc& output : outputs)
    {
        if (output.uid == uid)
            return &output;
    }
    return nullptr;
}

const Graph* Package::FindGraph(const std::string& prototypeName) const
{
    for (const Graph& graph : graphs)
    {
        if (graph.prototypeName == prototypeName)
            return &graph;
    }
    return nullptr;
}

// Takes packages built in memory as well as ones just read, as ValidateLinked does with its
// graphs, so the count limits are tested again here. It stops at the first problem and reports
// that one.
bool ValidatePackage(const Package& package, std::string& error)
{
    if (package.graphs.size() > kMaxGraphs)
    {
        error = "too many graphs";
        return false;
    }
    std::set<std::string> names;
    for (const Graph& graph : package.graphs)
    {
        if (graph.prototypeName.empty() || !names.insert(graph.prototypeName).second)
        {
            error = "graph name '" + graph.prototypeName + "' is empty or used twice";
            return false;
        }
        if (graph.inputs.size() > kMaxInputs || graph.outputs.size() > kMaxOutputs)
        {
            error = "graph '" + graph.prototypeName + "' has too many inputs or outputs";
            return false;
        }
        // UIDs name inputs and outputs alike within a graph, so one UID
        // names one thing.
        std::set<std::uint32_t> uids;
        for (const InputDesc& input : graph.inputs)
        {
            if (input.uid == 0 || !uids.insert(input.uid).second)
            {
                error = "input '" + input.name + "' has UID 0 or one used twice";
                return false;
            }
        }
        for (const OutputDesc& output : graph.outputs)
        {
            if (output.uid == 0 || !uids.insert(output.uid).second)
            {
                error = "an output of graph '" + graph.prototypeName + "' has UID 0 or one used twice";
                return false;
            }
            for (int i = 0; i < kOperandCount; ++i)
            {
                const Operand& operand = output.operands[i];
                if (!operand.fromInput)
                {
                    // A constant cannot stand in for an image. For any other operand it is fine,
                    // and its inputUID is ignored.
                    if (OperandIsImage(output.generator, i))
                    {
                        error = "an image operand must name an image input";
                        return false;
                    }
                    continue;
                }
                const InputDesc* input = graph.FindInput(operand.inputUID);
                if (input == nullptr)
                {
                    error = "an operand names input UID " + std::to_string(operand.inputUID) + ", not in the graph";
                    return false;
                }
                // Refuses both mismatches at once: an image input on a numeric operand and a
                // numeric input on an image operand. The number of components is not compared, so
                // a Float1 input may feed any numeric operand.
                if ((input->type == ValueType::Image) != OperandIsImage(output.generator, i))
                {
                    error = "input '" + input->name + "' has the wrong type for its operand";
                    return false;
                }
            }
        }
    }
    return true;
}

// Works on a local package, so the caller's one changes only on success. Null data counts as zero
// bytes and fails as a package that ends early.
bool ReadPackage(const std::uint8_t* data, std::size_t size, Package& package, std::string& error)
{
    error.clear();
    Reader reader(data, data != nullptr ? size : 0);
    std::uint32_t magic = 0;
    std::uint32_t version = 0;
    std::uint32_t graphCount = 0;
    Package read;
    bool ok = reader.U32(magic) && reader.U32(version) && reader.U32(graphCount);
    // Tested only when all three header fields were read; a file shorter than 12 bytes is reported
    // as ending early, whatever its first bytes are.
    if (ok && magic != kPackageMagic)
    {
        error = "not a package (bad magic)";
        return false;
    }
    if (ok && version != kPackageVersion)
    {
        error = "package version " + std::to_string(version) + " is not supported";
        return false;
    }
    if (ok && (graphCount > kMaxGraphs || graphCount * kMinGraphBytes > reader.Remaining()))
    {
        error = "graph count " + std::to_string(graphCount) + " does not fit the package";
        return false;
    }
    if (ok)
    {
        read.graphs.resize(graphCount);
        for (Graph& graph : read.graphs)
        {
            // The assignment is intended: ok carries the failure out of the loop to the shared
            // error handling below.
            if (!(ok = ReadGraph(reader, graph, error)))
                break;
        }
    }
    if (!ok)
    {
        if (error.empty())
            error = "package ends early";
        return false;
    }
    if (!reader.AtEnd())
    {
        error = "bytes after the last graph";
        return false;
    }
    if (!ValidatePackage(read, error))
        return false;
    package = std::move(read);
    return true;
}

// The field order and widths must stay in step with ReadGraph, and a change affects linked
// binaries as well, since WriteLinkedBinary calls this for each graph.
void WriteGraph(std::vector<std::uint8_t>& bytes, const Graph& graph)
{
    PutString(bytes, graph.prototypeName);
    PutU32(bytes, static_cast<std::uint32_t>(graph.inputs.size()));
    for (const InputDesc& input : graph.inputs)
    {
        PutU32(bytes, input.uid);
        PutString(bytes, input.name);
        PutU32(bytes, static_cast<std::uint32_t>(input.type));
        for (float value : input.defaultValue)
            PutF32(bytes, value);
    }
    PutU32(bytes, static_cast<std::uint32_t>(graph.outputs.size()));
    for (const OutputDesc& output : graph.outputs)
    {
        PutU32(bytes, output.uid);
        PutU32(bytes, static_cast<std::uint32_t>(output.usage));
        PutU32(bytes, static_cast<std::uint32_t>(output.generator));
        for (const Operand& operand : output.operands)
        {
            PutU32(bytes, operand.fromInput ? 1 : 0);
            PutU32(bytes, operand.inputUID);
            for (float value : operand.constant)
                PutF32(bytes, value);
        }
    }
}

// Nothing is validated on the way out. A package that breaks the rules of ValidatePackage is still
// written, and ReadPackage then refuses it.
std::vector<std::uint8_t> WritePackage(const Package& package)
{
    std::vector<std::uint8_t> bytes;
    PutU32(bytes, kPackageMagic);
    PutU32(bytes, kPackageVersion);
    PutU32(bytes, static_cast<std::uint32_t>(package.graphs.size()));
    for (const Graph& graph : package.graphs)
        WriteGraph(bytes, graph);
    return bytes;
}
} // namespace SubstanceKit
