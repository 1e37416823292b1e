// Arbitrary bytes as a download's response header block and body, read the
// way the script API reads them: the block parsed into its table, the text
// decoding chosen from its Content-Type, the body decoded, and both URL-
// encoded. The first byte says where the block ends. Parsed names and
// values never span lines, decoded text from a converter is well-formed
// UTF-8, and URL encoding writes printable ASCII only.

#include "Scripts/EngineApi/Core/WWW.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool HasBreak(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

bool WellFormedUTF8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size())
    {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k)
        {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        }
        i += length;
    }
    return true;
}
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t split = std::size_t(data[0]) * 4 < rest.size() ? std::size_t(data[0]) * 4 : rest.size();
    const std::string_view block = rest.substr(0, split);
    const std::string_view body = rest.substr(split);

    const OrvanEngine::HeaderDictionary headers = OrvanEngine::WWW::ParseHTTPHeaderString(block);
    for (const OrvanEngine::HeaderDictionary::Entry& entry : headers.Entries())
    {
        Check(!HasBreak(entry.first));
        Check(!HasBreak(entry.second));
        Check(headers.Find(entry.first) == &entry.second);
    }

    std::string unknown;
    const OrvanEngine::TextEncoding encoding = OrvanEngine::WWW::TextEncoderFor(headers, &unknown);
    const std::string text = encoding.GetString(reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
    if (encoding.WebName() != "utf-8")
        Check(WellFormedUTF8(text));
    for (const char c : OrvanEngine::WWWTranscoder::URLEncode(block) + OrvanEngine::WWWTranscoder::URLEncode(body))
        Check(c > 0x20 && c < 0x7F);
    return 0;
}
