#pragma once
// A grid of width x height 32-bit values as the GI data files store them
// (one grid per file of the extension "ecm"). The record and its values live
// under label GI. Not synchronised.
//
// Read takes any stream whose Read(destination, elementSize, elementCount)
// returns the number of whole elements read, as the engine's GI file stream
// does; when the stream also answers BytesLeft, the claimed size is bounded
// by it.

#include <cstddef>
#include <cstdint>

struct GIDataGrid
{
    std::uint32_t* values;  // width x height values, or null
    std::int32_t width;
    std::int32_t height;

    // Null when the record cannot be allocated; values are allocated when
    // width x height > 0 (and left null otherwise or when that fails).
    static GIDataGrid* Create(int width, int height);
    static void Destroy(GIDataGrid* grid);

    // Reads width and height (4 bytes each), then the values. An empty grid
    // (width x height <= 0) reads no values and keeps the old ones. False when
    // a read falls short, for negative dimensions whose product is positive,
    // and when the values cannot be allocated.
    template <typename Stream>
    bool Read(Stream& stream)
    {
        if (stream.Read(&width, 4, 1) != 1 || stream.Read(&height, 4, 1) != 1)
            return false;
        const std::int64_t count = std::int64_t(width) * std::int64_t(height);
        if (count <= 0)
            return true;
        if (width < 0)  // both negative
            return false;
        // A stream that knows what is left bounds the claimed size before any
        // memory is taken, so a few forged bytes cannot ask for gigabytes.
        if constexpr (requires { stream.BytesLeft(); })
            if (std::uint64_t(count) * 4 > stream.BytesLeft())
                return false;
        if (!ReplaceValues(std::uint64_t(count)))
            return false;
        return stream.Read(values, 4, std::size_t(count)) == std::size_t(count);
    }

private:
    // Frees the old values and allocates count new ones; false when that fails.
    bool ReplaceValues(std::uint64_t count);
};
