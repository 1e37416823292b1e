// Procedural-texture packages from outside: the kit's bounded reader, then,
// for a package it accepts, every output of every graph generated at a
// small size (image inputs given a tiny picture), and the package written
// and read back whole. Nothing may read or write outside its buffers or
// allocate from an unchecked count; a package that reads must write the
// same bytes back.
//
// Layout of an input: byte 0 (the side of the generated outputs, 1 to 16
// pixels), then the package. The seed corpus holds packages from the kit's
// writer.

#include "Platform/SubstanceKit/SubstanceKitGenerators.h"
#include "Platform/SubstanceKit/SubstanceKitPackage.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const int side = 1 + (data[0] & 15);
    SubstanceKit::Package package;
    std::string error;
    if (!SubstanceKit::ReadPackage(data + 1, size - 1, package, error))
        return 0;

    static const std::uint8_t kPicture[2 * 2 * 4] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    std::vector<std::uint8_t> pixels(std::size_t(side) * side * 4);
    for (const SubstanceKit::Graph& graph : package.graphs)
    {
        SubstanceKit::InputValues values;
        for (const SubstanceKit::InputDesc& input : graph.inputs)
        {
            if (input.type == SubstanceKit::ValueType::Image)
                values.images[input.uid] = SubstanceKit::ImageInput{2, 2, kPicture};
        }
        int width = 0;
        int height = 0;
        SubstanceKit::GetOutputSize(graph, values, width, height);
        if (width < 1 || height < 1 || width > 4096 || height > 4096)
            std::abort();
        for (const SubstanceKit::OutputDesc& output : graph.outputs)
        {
            if (!SubstanceKit::Generate(graph, output, values, side, side, pixels.data()))
                std::abort();
        }
    }

    const std::vector<std::uint8_t> written = SubstanceKit::WritePackage(package);
    if (written.size() != size - 1 || !std::equal(written.begin(), written.end(), data + 1))
        std::abort();
    return 0;
}
