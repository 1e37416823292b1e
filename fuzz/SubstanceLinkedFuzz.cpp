// Linked binaries from outside (a package's store keeps them with the
// asset): the kit's bounded reader, then for a binary it accepts an engine
// handle made from it, every free input described, every output computed
// when its graphs are small, and the binary written back whole. Nothing may
// read or write outside its buffers or allocate from an unchecked count.
//
// Layout of an input: the binary. The seed corpus holds binaries the kit's
// linker made, one graph and one graph linked twice.

#include "Platform/SubstanceKit/SubstanceKitEngine.h"
#include "Platform/SubstanceKit/SubstanceKitLinker.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
void* Allocate(std::size_t size, std::size_t)
{
    return std::malloc(size == 0 ? 1 : size);
}

void Completed(SubstanceKit::EngineHandle*, std::uint32_t, const SubstanceKit::OutputImage& image, void*)
{
    std::free(image.pixels);
}

bool Picture(SubstanceKit::EngineHandle*, std::uint32_t, const void*, SubstanceKit::ImageInput* image, void*)
{
    static const std::uint8_t kPixel[4] = {1, 2, 3, 4};
    *image = SubstanceKit::ImageInput{1, 1, kPixel};
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    SubstanceKit::LinkedPackage linked;
    std::string error;
    if (!SubstanceKit::ReadLinkedBinary(data, size, linked, error))
        return 0;
    const std::vector<std::uint8_t> written = SubstanceKit::WriteLinkedBinary(linked);
    if (written.size() != size || !std::equal(written.begin(), written.end(), data))
        std::abort();

    SubstanceKit::EngineCallbacks callbacks;
    callbacks.allocate = &Allocate;
    callbacks.outputCompleted = &Completed;
    callbacks.inputImage = &Picture;
    SubstanceKit::EngineContext* context = nullptr;
    SubstanceKit::EngineHandle* handle = nullptr;
    if (SubstanceKit::CreateEngineContext(callbacks, &context) != SubstanceKit::kKitOk ||
        SubstanceKit::HandleInit(&handle, context, data, size, nullptr) != SubstanceKit::kKitOk)
        std::abort();
    SubstanceKit::InputDescRecord desc;
    static const int kImageRecord = 0;
    for (unsigned i = 0; SubstanceKit::GetInputDesc(handle, i, &desc) == SubstanceKit::kKitOk; ++i)
    {
        if (desc.type == SubstanceKit::ValueType::Image)
            (void)SubstanceKit::PushInput(handle, 0, i, int(desc.type), &kImageRecord, nullptr);
    }
    // Large graphs are read, not computed: a fuzz input may ask for 4096².
    bool small = true;
    for (const SubstanceKit::LinkedGraph& graph : linked.graphs)
    {
        SubstanceKit::Graph plain;
        for (const SubstanceKit::LinkedInput& input : graph.inputs)
            plain.inputs.push_back(input.desc);
        int width = 0, height = 0;
        SubstanceKit::InputValues values;
        for (const SubstanceKit::LinkedInput& input : graph.inputs)
        {
            if (input.fused)
                values.values[input.desc.uid] = {float(input.fusedValue[0]), float(input.fusedValue[1]),
                                                 float(input.fusedValue[2]), float(input.fusedValue[3])};
        }
        SubstanceKit::GetOutputSize(plain, values, width, height);
        small = small && width <= 64 && height <= 64;
    }
    if (small)
    {
        std::vector<std::uint32_t> uids;
        for (const SubstanceKit::LinkedOutput& output : linked.outputs)
            uids.push_back(output.uid);
        if (SubstanceKit::PushOutputs(handle, SubstanceKit::kPushOutputs, uids.data(), unsigned(uids.size()),
                                      nullptr) != SubstanceKit::kKitOk)
            std::abort();
        (void)SubstanceKit::Compute(handle);
    }
    SubstanceKit::ReleaseEngineHandle(handle);
    SubstanceKit::ReleaseEngineContext(context);
    return 0;
}
