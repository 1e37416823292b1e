#pragma once
// Resource images: companion files of a serialized file (".resG", ".res")
// held whole in memory while the file is open. The serialized file attaches
// its images to the reader of each object it reads (stream, swapped or
// type-tree reader), as the reader's user data, so that a class can take bulk bytes its stream only points at
// (a StreamingInfo) from the image instead of opening the file again.
// Read-only once attached; any thread that holds the transfer.

#include <cstdint>

class TransferBase;

// A whole companion resource file held in memory.
struct ResourceImage
{
    std::uint8_t* bytes = nullptr;
    std::uint64_t size = 0;
};
constexpr int kMaxResourceImages = 3;

// What a reader's user data points at while an object of a file
// with resource images is read.
struct ResourceImageGroup
{
    const ResourceImage* images = nullptr;  // kMaxResourceImages entries
};

// Copies size bytes at offset of the attached image number index into out.
// False, copying nothing, when the transfer has no images attached, the
// image is absent, or the range lies outside it.
[[nodiscard]] bool ReadResourceImageBytes(const TransferBase& transfer, int index, std::uint64_t offset,
                                          std::uint64_t size, void* out);
