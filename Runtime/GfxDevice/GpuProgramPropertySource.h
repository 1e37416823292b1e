#pragma once
// Where program parameter preparation reads its values: for a shader
// property id, the values (floats, vectors of four floats, matrices of
// sixteen floats) or the texture or buffer bound to it, with the place that
// supplied them. The shader property sheets implement it (the local sheet,
// then the global one, then the device's built-in block); a single sheet
// implements it for PrepareValuesFromSheet, answering Missing for what the
// sheet does not hold.
//
// Lookups must be safe to call from several threads at once: draws are
// prepared on job threads.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

// Where a value came from; the numbers are those of the sheets' lookups.
enum class PropertyLocation : std::int32_t
{
    LocalSheet = 0,
    GlobalSheet = 1,
    BuiltinBlock = 2,
    UnsetName = 3,  // the property id is -1
    Missing = 4,    // found nowhere: a default value
};

// Whether a sheet or the built-in block supplied the value.
inline bool IsPropertyFound(PropertyLocation location)
{
    return location == PropertyLocation::LocalSheet || location == PropertyLocation::GlobalSheet ||
           location == PropertyLocation::BuiltinBlock;
}

struct PropertyValues
{
    // count elements of 1, 4 or 16 floats; null when count is 0.
    const float* values = nullptr;
    int count = 0;
    PropertyLocation location = PropertyLocation::Missing;
};

struct PropertyTexture
{
    // The texture to bind (the default texture of the dimension when the
    // location is Missing).
    TextureID texture = 0;
    PropertyLocation location = PropertyLocation::Missing;
};

struct PropertyBuffer
{
    std::uint32_t value = 0;
    PropertyLocation location = PropertyLocation::Missing;
};

class GpuProgramPropertySource
{
public:
    virtual PropertyValues LookupFloats(std::int32_t name) const = 0;
    virtual PropertyValues LookupVectors(std::int32_t name) const = 0;
    virtual PropertyValues LookupMatrices(std::int32_t name) const = 0;
    // dimension: 2 2D, 3 3D, 4 cube, 5 2D array, 6 any.
    virtual PropertyTexture LookupTexture(std::int32_t name, int dimension) const = 0;
    virtual PropertyBuffer LookupBuffer(std::int32_t name) const = 0;

protected:
    ~GpuProgramPropertySource() = default;
};

// One property sheet seen as a source that answers Missing for everything
// the sheet itself does not hold (built-in values included), handed to use.
// The shader layer installs the adapter with its property names; without it
// use is not called and the answer is false.
class ShaderPropertySheet;
using SheetPropertySourceUser = void (*)(const GpuProgramPropertySource& source, void* user);
using SheetPropertySourceAdapter = void (*)(const ShaderPropertySheet& sheet, SheetPropertySourceUser use,
                                            void* user);
void SetSheetPropertySourceAdapter(SheetPropertySourceAdapter adapter);
bool UseSheetAsPropertySource(const ShaderPropertySheet& sheet, SheetPropertySourceUser use, void* user);
