/*
 * Turns a triangle strip into a list with a sliding window of three indices. Counting and writing
 * apply the same degenerate test, so the count can size the output.
 */
#include "Runtime/Math/IndexStrip.h"

namespace
{
bool IsDegenerate(std::uint16_t a, std::uint16_t b, std::uint16_t c)
{
    return a == b || b == c || a == c;
}
} // namespace

int CountStripTriangles(const std::uint16_t* indices, int indexCount)
{
    int count = 0;
    for (int k = 0; k + 2 < indexCount; ++k)
        if (!IsDegenerate(indices[k], indices[k + 1], indices[k + 2]))
            ++count;
    return count;
}

int ConvertStripToTriangles(const std::uint16_t* indices, int indexCount, std::uint16_t* out)
{
    int written = 0;
    for (int k = 0; k + 2 < indexCount; ++k)
    {
        const std::uint16_t a = indices[k], b = indices[k + 1], c = indices[k + 2];
        if (IsDegenerate(a, b, c))
            continue;
        // k also counts dropped triangles, so parity follows the strip position: 5 6 7 8 gives 5 6
        // 7, then 7 6 8.
        const bool odd = (k & 1) != 0;
        out[written++] = odd ? b : a;
        out[written++] = odd ? a : b;
        out[written++] = c;
    }
    return written;
}
