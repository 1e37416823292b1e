#pragma once
// The packer front end: gathers files into one archive through the engine's
// own archive writer. A tool; the player never links it.

#include <cstdint>
#include <string>
#include <vector>

struct ArchivePackInput
{
    std::string nodePath;  // path of the node inside the archive
    std::string diskPath;  // file whose bytes the node holds
    std::uint32_t flags = 0; // node flags (4: a serialized file)
    // Adds flag 4 when the file's header is a serialized file's: a bundle
    // loads only the nodes so marked.
    bool detectSerializedFile = false;
};

enum class ArchivePackCompression
{
    Stored,
    Lz4,
};

enum class ArchiveBlocksInfoPlacement
{
    AfterHeader,
    AtEnd,
};

struct ArchivePackOptions
{
    std::string outputPath;
    std::vector<ArchivePackInput> inputs;
    ArchivePackCompression compression = ArchivePackCompression::Lz4;
    ArchiveBlocksInfoPlacement placement = ArchiveBlocksInfoPlacement::AfterHeader;
    std::uint64_t chunkSize = 131072;
};

// Writes the archive; on failure returns false with a one-line reason and
// leaves no finished archive behind. The file system must be running.
[[nodiscard]] bool PackArchive(const ArchivePackOptions& options, std::string* error);

// Whether the file at path begins with a serialized file's header that
// agrees with the file's size.
[[nodiscard]] bool IsSerializedFileOnDisk(const std::string& path);

// Parses "orvan-pack" arguments: [--stored|--lz4] [--chunk BYTES]
// [--blocks-info-at-end] OUTPUT INPUT..., where INPUT is "path" (node named
// after the file's last path component) or "node=path". Every input is
// marked as a serialized file when its header is one.
[[nodiscard]] bool ParseArchivePackArguments(int argc, const char* const* argv, ArchivePackOptions* options, std::string* error);
