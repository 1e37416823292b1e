/*
 * Turns a command line into pack options and streams the named files into one archive.
 * ParseArchivePackArguments only fills the options; PackArchive checks them, opens the writer,
 * begins a single data block, then for each input adds the bytes followed by a node that records
 * where they lie. Bad options are refused before the writer is created, so they leave whatever is
 * at the output path alone; later failures remove it.
 */
#include "Tools/ArchivePacker/ArchivePacker.h"

#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Files/ArchiveStorageWriter.h"
#include "Runtime/Files/Compression.h"
#include "Runtime/Serialization/SerializedFileFormat.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

namespace
{
// A chunk becomes one block entry, whose sizes are 32-bit.
constexpr std::uint64_t kMaxChunkSize = 0xFFFFFFFFu;

// Returns false in every case, so callers can report and leave in one statement; a null error just
// drops the text.
bool Fail(std::string* error, std::string text)
{
    if (error != nullptr)
        *error = std::move(text);
    return false;
}

// Streams one file into the writer in pieces, so inputs larger than memory
// pack too. Returns the number of bytes added, or -1.
std::int64_t AddFile(ArchiveStorageWriter& writer, const std::string& diskPath)
{
    std::FILE* file = std::fopen(diskPath.c_str(), "rb");
    if (file == nullptr)
        return -1;
    std::vector<char> buffer(1 << 20);
    std::int64_t total = 0;
    bool ok = true;
    for (;;)
    {
        std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file);
        if (got > 0 && !writer.AddData(buffer.data(), got))
        {
            ok = false;
            break;
        }
        total += std::int64_t(got);
        // A short read means end of file or an error, and ferror tells which. A file of exactly 1
        // MiB fills the buffer once, then ends on a read of 0 bytes.
        if (got < buffer.size())
        {
            ok = std::ferror(file) == 0;
            break;
        }
    }
    std::fclose(file);
    return ok ? total : -1;
}

// The first byte is the most significant: 00 00 01 02 gives 258. Each byte is widened before its
// shift so that the top one cannot run into a sign bit.
std::uint32_t BigEndian32(const unsigned char* bytes)
{
    return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 | bytes[3];
}
} // namespace

bool IsSerializedFileOnDisk(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    unsigned char header[kSerializedFileHeaderSize];
    const bool read = std::fread(header, 1, sizeof(header), file) == sizeof(header);
    const bool sized = std::fseek(file, 0, SEEK_END) == 0;
    const long size = sized ? std::ftell(file) : -1;
    std::fclose(file);
    if (!read || size < 0)
        return false;
    // The header's own sizes must match the file: text or an image that
    // happens to start with small numbers does not.
    const std::uint32_t metadataSize = BigEndian32(header);
    const std::uint32_t fileSize = BigEndian32(header + 4);
    const std::uint32_t version = BigEndian32(header + 8);
    const std::uint32_t dataOffset = BigEndian32(header + 12);
    // The stored size has 32 bits and is compared in 64, so a file of 4 GiB or more never matches
    // by wrapping round.
    if (version < std::uint32_t(kMinSerializedFileVersion) || version > std::uint32_t(kMaxSerializedFileVersion) ||
        std::uint64_t(fileSize) != std::uint64_t(size) || metadataSize == 0)
        return false;
    // The byte at 16 and the data offset are checked only from version 9 on. The last sum is done
    // in 64 bits, since a metadata size near 4294967295 plus the header would wrap in 32 and pass.
    if (version < 9)
        return metadataSize <= fileSize;
    return header[16] < 2 && dataOffset <= fileSize && std::uint64_t(kSerializedFileHeaderSize) + metadataSize <= fileSize;
}

namespace
{
// The file is opened for this check only when the input asks for detection.
bool MarksSerializedFile(const ArchivePackInput& input)
{
    return input.detectSerializedFile && IsSerializedFileOnDisk(input.diskPath);
}
} // namespace

bool PackArchive(const ArchivePackOptions& options, std::string* error)
{
    if (options.outputPath.empty())
        return Fail(error, "no output path");
    if (options.inputs.empty())
        return Fail(error, "no input files");
    if (options.chunkSize == 0 || options.chunkSize > kMaxChunkSize)
        return Fail(error, "chunk size must be between 1 and 4294967295");

    // Checked for every input before any output exists; insert reports false in second when the
    // name is already there.
    std::set<std::string> names;
    for (const ArchivePackInput& input : options.inputs)
    {
        if (input.nodePath.empty())
            return Fail(error, "empty node path for '" + input.diskPath + "'");
        if (!names.insert(input.nodePath).second)
            return Fail(error, "node path '" + input.nodePath + "' given twice");
    }

    // The writer removes its own temporary file when it fails or is
    // destroyed unfinished; the output itself goes here.
    ArchiveStorageWriter writer;
    // For failures from Create onwards; those above use Fail directly.
    const auto failed = [&](std::string text) {
        std::remove(options.outputPath.c_str());
        return Fail(error, std::move(text));
    };
    if (!writer.Create(options.outputPath.c_str(), options.placement == ArchiveBlocksInfoPlacement::AfterHeader))
        return failed("cannot create '" + options.outputPath + "'");
    const bool lz4 = options.compression == ArchivePackCompression::Lz4;
    // Begun once, ahead of the loop, so all inputs run on through the same block.
    if (!writer.BeginChunkedBlock(lz4 ? kCompressionLz4 : kCompressionNone, lz4 ? 5 : 0, options.chunkSize))
        return failed("cannot begin the data block");

    // Counts input bytes, not compressed ones: files of 300000, 1000 and 0 bytes get offsets 0,
    // 300000 and 301000. An empty file leaves it unchanged, so the next node shares its offset.
    std::uint64_t offset = 0;
    for (const ArchivePackInput& input : options.inputs)
    {
        std::int64_t size = AddFile(writer, input.diskPath);
        // AddFile also gives -1 when the writer refuses the data, so that case carries this text
        // too.
        if (size < 0)
            return failed("cannot read '" + input.diskPath + "'");
        // Detection can only add the flag; flags set by the caller stay.
        const std::uint32_t flags = input.flags | (MarksSerializedFile(input) ? kNodeSerializedFile : 0u);
        if (!writer.AddNode(input.nodePath.c_str(), flags, offset, std::uint64_t(size)))
            return failed("cannot add node '" + input.nodePath + "'");
        offset += std::uint64_t(size);
    }
    if (!writer.Finish(nullptr))
        return failed("cannot finish '" + options.outputPath + "'");
    return true;
}

bool ParseArchivePackArguments(int argc, const char* const* argv, ArchivePackOptions* options, std::string* error)
{
    *options = ArchivePackOptions();
    int i = 1;
    // Options must come before OUTPUT: the first argument without a leading "--" ends them, and
    // everything after it is taken as a path.
    for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i)
    {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--stored") == 0)
            options->compression = ArchivePackCompression::Stored;
        else if (std::strcmp(arg, "--lz4") == 0)
            options->compression = ArchivePackCompression::Lz4;
        else if (std::strcmp(arg, "--blocks-info-at-end") == 0)
            options->placement = ArchiveBlocksInfoPlacement::AtEnd;
        else if (std::strcmp(arg, "--chunk") == 0 && i + 1 < argc)
        {
            char* end = nullptr;
            errno = 0;
            const char* text = argv[++i];
            unsigned long long value = std::strtoull(text, &end, 10);
            // strtoull accepts a minus sign and negates in unsigned arithmetic, so
            // "-18446744073709551615" would come out as 1; hence the test of the first character.
            // errno is cleared beforehand because success does not reset it, and *end catches
            // trailing text such as "12k".
            if (end == text || *end != '\0' || errno != 0 || text[0] == '-' || value == 0 || value > kMaxChunkSize)
                return Fail(error, std::string("bad chunk size '") + text + "' (1 to 4294967295)");
            options->chunkSize = value;
        }
        else
            return Fail(error, std::string("unknown option '") + arg + "'");
    }
    if (i >= argc)
        return Fail(error, "usage: orvan-pack [--stored|--lz4] [--chunk BYTES] [--blocks-info-at-end] OUTPUT INPUT...");
    options->outputPath = argv[i++];
    for (; i < argc; ++i)
    {
        std::string arg = argv[i];
        std::size_t equals = arg.find('=');
        // Splits at the first '=': "a=b=c" is node "a" from file "b=c". A disk path that itself
        // contains '=' therefore needs an explicit node name.
        if (equals != std::string::npos)
            options->inputs.push_back({arg.substr(0, equals), arg.substr(equals + 1), 0, true});
        else
            options->inputs.push_back({PathLastComponent(arg), arg, 0, true});
    }
    if (options->inputs.empty())
        return Fail(error, "no input files");
    return true;
}
