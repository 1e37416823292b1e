// Arbitrary text as a stored shader's Metal program, compiled by the
// Metal-shaped device's compiler; every entry of what compiles runs once on
// the machine over zeroed inputs, with textures that answer a constant.
// Nothing may crash, every value of the tree has its place inside the
// register file, and each call stays within its module.

#include "Platform/Metal/MetalShaderInternal.h"
#include "Runtime/Core/Logging/LogCapture.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

class FlatResources : public MTLShader::Resources
{
public:
    bool NeedsLod(int, int) const override { return true; }
    void Sample(int, int, const float*, float, bool, float, float* out) const override
    {
        for (int i = 0; i < 4; ++i)
            out[i] = 0.5f;
    }
    void Size(int, float& width, float& height) const override
    {
        width = 4;
        height = 4;
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ScopedLogCapture capture;
    std::string description, reason;
    const std::shared_ptr<const MTLShader::Module> module =
        MTLShader::Compile(std::string(reinterpret_cast<const char*>(data), size), description, reason);
    if (!module)
    {
        Check(!reason.empty());
        return 0;
    }
    const int slots = module->slotCount;
    for (const MTLShader::Node& node : module->nodes)
    {
        Check(node.slot >= 0 && node.count >= 0 && node.slot + node.count <= slots);
        Check(node.function < int(module->functions.size()));
    }
    for (const MTLShader::Place& place : module->places)
        Check(place.slot >= 0 && place.count >= 0 && place.slot + place.count <= slots);
    for (const auto& constant : module->constants)
        Check(constant.first >= 0 && constant.first < slots);
    std::vector<float> registers;
    MTLShader::Machine machine(*module, registers);
    const FlatResources resources;
    machine.SetResources(&resources);
    for (std::size_t i = 0; i < module->functions.size(); ++i)
    {
        const MTLShader::Function& function = module->functions[i];
        if (function.stage == MTLShader::Stage::Helper || !function.defined)
            continue;
        std::fill(registers.begin(), registers.end(), 0.0f);
        for (const auto& constant : module->constants)
            registers[std::size_t(constant.first)] = constant.second;
        // A bound buffer shorter than its type: what is missing reads as 0.
        static const std::uint8_t kShort[24] = {0, 0, 0x80, 0x3F, 0, 0, 0, 0x40, 1, 0, 0, 0};
        for (const MTLShader::Parameter& parameter : function.parameters)
        {
            std::uint32_t bytes = 0, align = 0;
            MTLShader::ByteLayout(*module, parameter.type, bytes, align);
            Check(parameter.slot >= 0 && parameter.slot + module->TypeCount(parameter.type) <= slots);
            if (parameter.semantic == MTLShader::Semantic::Buffer)
                MTLShader::LoadFromBytes(*module, parameter.type, kShort, sizeof kShort,
                                         registers.data() + parameter.slot);
        }
        (void)machine.Run(int(i));
    }
    return 0;
}
