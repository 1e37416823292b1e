/*
 * Turns a JSON list of graphs into package bytes. MakeSubstancePackage walks the list, ReadGraph
 * fills one Graph per entry through the small readers, and the finished Package is checked as a
 * whole before it is written. A reader that fails stores a reason and returns false, and its
 * callers pass that false straight up, so the first fault ends the work. The path text grows on
 * the way down ("[0]", then "[0].outputs[1]"), so a reason starts with its place and can be joined
 * to the path the caller names. The output bytes are assigned after the last check, so a failure
 * leaves them as they were.
 */
#include "Tools/DataBuilder/SubstanceStep.h"

#include "Platform/SubstanceKit/SubstanceKitPackage.h"

#include <cmath>
#include <cstring>

namespace
{
using Json = rapidjson::Value;
using namespace SubstanceKit;

// Returns false in every case, so a caller can store its message and fail in one return statement.
bool Reason(std::string* reason, const std::string& text)
{
    *reason = text;
    return false;
}

bool ReadUInt(const Json& object, const char* name, std::uint32_t* value, const std::string& path, std::string* reason)
{
    // HasMember has to come first, because rapidjson's operator[] asserts on a missing member.
    // IsUint then turns away negative numbers, fractions and values above 4294967295.
    if (!object.HasMember(name) || !object[name].IsUint())
        return Reason(reason, path + "." + name + ": expected a whole number of 0 or more");
    *value = object[name].GetUint();
    return true;
}

// Writes just as many values as the list holds: [2, 2] sets values[0] and values[1] and leaves the
// other two at what the caller put there. The array needs room for 4. When a later entry fails,
// the earlier ones are already written.
bool ReadFloats(const Json& list, float* values, const std::string& path, std::string* reason)
{
    if (!list.IsArray() || list.Size() > 4)
        return Reason(reason, path + ": expected a list of up to 4 numbers");
    for (rapidjson::SizeType i = 0; i < list.Size(); ++i)
    {
        if (!list[i].IsNumber() || !std::isfinite(list[i].GetDouble()))
            return Reason(reason, path + "[" + std::to_string(i) + "]: expected a finite number");
        values[i] = float(list[i].GetDouble());
    }
    return true;
}

bool ReadGenerator(const Json& object, GeneratorKind* kind, const std::string& path, std::string* reason)
{
    // The position of a name is cast to GeneratorKind below, so the order must follow the enum and
    // the list must hold kGeneratorKindCount names. "checker", at index 2, becomes
    // GeneratorKind(2).
    static const char* const kNames[] = {"solid", "gradient", "checker", "noise", "tinted image"};
    if (object.HasMember("generator") && object["generator"].IsString())
    {
        for (std::uint32_t i = 0; i < kGeneratorKindCount; ++i)
        {
            if (std::strcmp(object["generator"].GetString(), kNames[i]) == 0)
            {
                *kind = GeneratorKind(i);
                return true;
            }
        }
    }
    return Reason(reason, path + ".generator: expected \"solid\", \"gradient\", \"checker\", \"noise\" or \"tinted "
                                 "image\"");
}

// Appends to the graph it is given, so the caller passes a fresh one and drops it on false, when
// it may be half filled. A missing "inputs" or "outputs" is accepted and adds nothing.
bool ReadGraph(const Json& json, Graph* graph, const std::string& path, std::string* reason)
{
    if (!json.IsObject() || !json.HasMember("name") || !json["name"].IsString())
        return Reason(reason, path + ".name: expected a text");
    graph->prototypeName = json["name"].GetString();
    if (json.HasMember("inputs"))
    {
        const Json& inputs = json["inputs"];
        if (!inputs.IsArray())
            return Reason(reason, path + ".inputs: expected a list");
        for (rapidjson::SizeType i = 0; i < inputs.Size(); ++i)
        {
            const std::string at = path + ".inputs[" + std::to_string(i) + "]";
            const Json& entry = inputs[i];
            if (!entry.IsObject() || !entry.HasMember("name") || !entry["name"].IsString())
                return Reason(reason, at + ".name: expected a text");
            InputDesc input;
            input.name = entry["name"].GetString();
            std::uint32_t type = 0;
            if (!ReadUInt(entry, "uid", &input.uid, at, reason) || !ReadUInt(entry, "type", &type, at, reason))
                return false;
            // 6 and 7 lie in the gap between the two ranges and are refused, as is 11 or more. The
            // test comes before the cast so that ValueType gets one of the accepted numbers.
            if (!(type <= 5 || (type >= 8 && type <= 10)))
                return Reason(reason, at + ".type: expected a kit value type (0 to 5, 8 to 10)");
            input.type = ValueType(type);
            if (entry.HasMember("value") && !ReadFloats(entry["value"], input.defaultValue, at + ".value", reason))
                return false;
            graph->inputs.push_back(input);
        }
    }
    if (json.HasMember("outputs"))
    {
        const Json& outputs = json["outputs"];
        if (!outputs.IsArray())
            return Reason(reason, path + ".outputs: expected a list");
        for (rapidjson::SizeType i = 0; i < outputs.Size(); ++i)
        {
            const std::string at = path + ".outputs[" + std::to_string(i) + "]";
            const Json& entry = outputs[i];
            if (!entry.IsObject())
                return Reason(reason, at + ": expected an object");
            OutputDesc output;
            std::uint32_t usage = 0;
            if (!ReadUInt(entry, "uid", &output.uid, at, reason) || !ReadUInt(entry, "usage", &usage, at, reason) ||
                !ReadGenerator(entry, &output.generator, at, reason))
                return false;
            output.usage = std::int32_t(usage);
            if (entry.HasMember("operands"))
            {
                const Json& operands = entry["operands"];
                // The size test must precede the loop, which indexes the output's operands by list
                // position. Operands beyond the end of a short list keep their defaults.
                if (!operands.IsArray() || operands.Size() > kOperandCount)
                    return Reason(reason, at + ".operands: expected a list of up to 3 operands");
                for (rapidjson::SizeType o = 0; o < operands.Size(); ++o)
                {
                    const std::string operandAt = at + ".operands[" + std::to_string(o) + "]";
                    const Json& operand = operands[o];
                    Operand& into = output.operands[o];
                    // An operand with both members is read as an input. Whether the graph has an
                    // input of that uid is not looked at here; ValidatePackage reports it once the
                    // whole package is known.
                    if (operand.IsObject() && operand.HasMember("input"))
                    {
                        into.fromInput = true;
                        if (!ReadUInt(operand, "input", &into.inputUID, operandAt, reason))
                            return false;
                    }
                    else if (operand.IsObject() && operand.HasMember("constant"))
                    {
                        if (!ReadFloats(operand["constant"], into.constant, operandAt + ".constant", reason))
                            return false;
                    }
                    else
                    {
                        return Reason(reason, operandAt + ": expected {\"input\": uid} or {\"constant\": [...]}");
                    }
                }
            }
            graph->outputs.push_back(output);
        }
    }
    return true;
}
} // namespace

bool MakeSubstancePackage(const rapidjson::Value& graphs, std::vector<std::uint8_t>* bytes, std::string* reason)
{
    if (!graphs.IsArray())
        return Reason(reason, ": expected a list of graphs");
    Package package;
    for (rapidjson::SizeType i = 0; i < graphs.Size(); ++i)
    {
        Graph graph;
        if (!ReadGraph(graphs[i], &graph, "[" + std::to_string(i) + "]", reason))
            return false;
        package.graphs.push_back(std::move(graph));
    }
    std::string error;
    // Faults between parts surface here, so their reason carries no entry index: an operand naming
    // a missing input 4 gives ": an operand names input UID 4, not in the graph".
    if (!ValidatePackage(package, error))
        return Reason(reason, ": " + error);
    *bytes = WritePackage(package);
    return true;
}
