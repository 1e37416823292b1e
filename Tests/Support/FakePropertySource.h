#pragma once
// The property sheets of program parameter preparation, as a plain table of
// values by property id, for the device and parameter tests; and a program
// bound with values prepared from such a table.

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GpuProgramPropertySource.h"

#include <map>
#include <vector>

// A table of values by property id, as the sheets would answer.
class FakePropertySource : public GpuProgramPropertySource
{
public:
    struct Entry
    {
        std::vector<float> values;  // count x (1, 4 or 16) floats
        PropertyLocation location = PropertyLocation::LocalSheet;
    };
    struct Texture
    {
        TextureID texture;
        PropertyLocation location;
    };

    std::map<std::int32_t, Entry> floats, vectors, matrices;
    std::map<std::int32_t, Texture> textures;
    std::map<std::int32_t, PropertyBuffer> buffers;
    TextureID defaultTexture = 5;

    PropertyValues LookupFloats(std::int32_t name) const override { return Find(floats, name, 1); }
    PropertyValues LookupVectors(std::int32_t name) const override { return Find(vectors, name, 4); }
    PropertyValues LookupMatrices(std::int32_t name) const override { return Find(matrices, name, 16); }

    PropertyTexture LookupTexture(std::int32_t name, int) const override
    {
        const auto found = textures.find(name);
        if (found == textures.end())
            return PropertyTexture{defaultTexture, PropertyLocation::Missing};
        return PropertyTexture{found->second.texture, found->second.location};
    }

    PropertyBuffer LookupBuffer(std::int32_t name) const override
    {
        const auto found = buffers.find(name);
        return found != buffers.end() ? found->second : PropertyBuffer{};
    }

private:
    static PropertyValues Find(const std::map<std::int32_t, Entry>& table, std::int32_t name, int width)
    {
        const auto found = table.find(name);
        if (found == table.end())
            return PropertyValues{};
        return PropertyValues{found->second.values.data(), int(found->second.values.size()) / width,
                              found->second.location};
    }
};

// Prepares the program's values from the source into values and binds it as
// the one program of the pass (in the vertex slot).
inline void BindPreparedProgram(GfxThreadableDevice& device, GpuProgram* program,
                                const GpuProgramParameters& parameters, const GpuProgramPropertySource& source,
                                dynamic_array<std::uint8_t>& values)
{
    values.clear();
    parameters.PrepareValues(source, values, nullptr, nullptr);
    GpuProgramSet set;
    set.programs[1] = program;
    GpuProgramParameterRecords records;
    records.parameters[1] = &parameters;
    GpuProgramPreparedValues prepared;
    prepared.values[1] = values.data();
    device.SetShadersThreadable(set, &records, &prepared);
}
