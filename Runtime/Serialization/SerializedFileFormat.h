#pragma once
// The facts of the serialized file format that the reader and the file
// tools share: versions, header layout, result codes, flags and the
// records of the metadata.

#include "Runtime/Core/Containers/LabelledString.h"
#include "Runtime/Objects/ClassIDs.h"

#include <cstdint>

using LocalIdentifierInFileType = std::int64_t;

constexpr int kMinSerializedFileVersion = 2;
constexpr int kMaxSerializedFileVersion = 17;
constexpr std::uint32_t kSerializedFileHeaderSize = 20;
// The only target platform this player loads.
constexpr std::int32_t kSerializedFileTargetPlatform = 9;
// The build revision text that a version string with a line feed is
// compared against (the text after its first line feed).
inline constexpr const char kEngineBuildRevision[] = "b3f1c0de";

// Results of SerializedFile::InitializeRead.
constexpr int kSerializedFileOK = 0;
constexpr int kSerializedFileTooNew = 1;
constexpr int kSerializedFileInvalid = -1;

// Load flags. Built-in resource files skip the version check and give their
// objects all six hide flags.
constexpr std::uint32_t kLoadFlagBuiltinResources = 0x1000000;
// The initial byte order of a file is big-endian.
constexpr std::uint32_t kLoadFlagBigEndian = 0x200;
// Always added to the load flags to give the read flags.
constexpr std::uint32_t kReadFlagFromFile = 0x100;
// Added to the read flags when building the engine's tree for comparison.
constexpr std::uint32_t kTypeTreeCompareFlag = 0x2000;
// Added to the transfer flags when reading on the loading thread (mode 1).
constexpr std::uint32_t kTransferFlagLoadingThread = 0x800000;

// {local file index, local id}: a reference as it is stored in a file.
struct LocalSerializedObjectIdentifier
{
    std::int32_t localSerializedFileIndex = 0;
    LocalIdentifierInFileType localIdentifierInFile = 0;
    bool operator==(const LocalSerializedObjectIdentifier&) const = default;
};

// An external reference of a file.
struct FileIdentifier
{
    LabelledString pathName{kMemSerialization};
    std::uint32_t guid[4] = {};
    std::int32_t type = 0;
};
