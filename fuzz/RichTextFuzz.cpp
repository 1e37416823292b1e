// Text with markup: the input as UTF-16 code units (two bytes each, low
// first) through the tag parser, then every tag through a format stack.
// Tags must lie inside the text (a missing '>' may reach one past it) and
// well-formed markup never pops the stack's bottom entry.

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Text/RichText.h"
#include "Runtime/Text/TextFormatStack.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartMainThreadMemory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint16_t> text(size / 2);
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = std::uint16_t(data[2 * i] | (data[2 * i + 1] << 8));
    RichTextTagList tags;
    if (!ParseRichTextTags(text.data(), int(text.size()), tags))
    {
        if (!tags.empty())
            __builtin_trap();
        return 0;
    }
    TextFormatStack stack(0xFFFFFFFFu, 14, 0);
    for (const RichTextTag& tag : tags)
    {
        if (tag.start < 0 || tag.length < 0 || std::size_t(tag.start) + std::size_t(tag.length) > text.size() + 1)
            __builtin_trap();
        stack.Apply(tag);
    }
    if (stack.size() != 1)
        __builtin_trap();
    return 0;
}
