// Arbitrary bytes as program source, cut into stage sections the way the
// OpenGL ES programs cut theirs (and by their own split), plus one section whose name the input
// chooses. Nothing may read outside the text, and the sections and the
// remainder together never hold more bytes than the source.

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GpuProgramText.h"
#include "Runtime/GfxDevice/opengles/GpuProgramGLES.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace
{
void CheckSplit(std::string_view name, std::string_view source, std::string& remainder)
{
    remainder.clear();
    const std::string section = ExtractSection(name, source, &remainder);
    if (section.size() + remainder.size() > source.size())
        __builtin_trap();
    if (source.find("#ifdef ") == std::string_view::npos && remainder != source)
        __builtin_trap();
    if (ExtractSection(name, source, nullptr) != section)
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartMainThreadMemory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte gives the length of the chosen name, taken from the
    // bytes after it; the rest is the source.
    const std::size_t nameLength = std::min<std::size_t>(bytes[0] % 16, size - 1);
    const std::string name(reinterpret_cast<const char*>(bytes + 1), nameLength);
    // An exact-size copy, so that any overread leaves the buffer.
    const std::size_t sourceLength = size - 1 - nameLength;
    std::unique_ptr<char[]> copy(new char[sourceLength == 0 ? 1 : sourceLength]);
    if (sourceLength != 0)
        std::memcpy(copy.get(), bytes + 1 + nameLength, sourceLength);
    const std::string_view source(copy.get(), sourceLength);

    std::string remainder;
    CheckSplit(name, source, remainder);

    std::string text(source);
    for (const char* stage : {"VERTEX", "FRAGMENT", "GEOMETRY", "DOMAIN", "HULL"})
    {
        CheckSplit(stage, text, remainder);
        text.swap(remainder);
    }

    // The program's own split: every stage is the common part and a section
    // at most, so none can outgrow twice the source.
    const GlslStagesGLES stages = SplitGlslStages(source);
    for (const std::string* stage : {&stages.vertex, &stages.fragment, &stages.geometry, &stages.hull, &stages.domain})
        if (stage->size() > 2 * source.size())
            __builtin_trap();
    return 0;
}
