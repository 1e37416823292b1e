#pragma once
// Decoders of PNG and JPEG bytes (libpng, libjpeg-turbo) into pixels of a
// chosen layout, and PNG encoding of images.
//
// A decoder lives on the stack of one decode: InitFromMemory (or SetSource)
// reads the header, DecodeImage writes the whole image once. Any failure of
// the library or of the request sets the error flag and a 0x0 size; every
// later step then does nothing. The libraries' messages are kept (the first
// one) for the caller to log, never printed; a JPEG whose data ends before
// half of its rows fails. Any thread: all state lives in the decoder.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Textures/TextureFormat.h"

#include <cstddef>
#include <cstdint>

class ImageReference;

class ImageDecoder
{
public:
    // Reads up to size bytes into buffer; returns the count read.
    using ReadFunction = std::size_t (*)(void* context, void* buffer, std::size_t size);

    virtual ~ImageDecoder() = default;
    ImageDecoder(const ImageDecoder&) = delete;
    ImageDecoder& operator=(const ImageDecoder&) = delete;

    // Stores the source, then reads the header.
    virtual void SetSource(void* readContext, ReadFunction readFunction);
    // Fills width and height, or sets the error flag.
    virtual void ReadHeader() = 0;
    // Writes the image into destination (height rows of rowBytes) in format;
    // with flipVertically the first decoded row lands in the last row, which
    // makes the result bottom-up like every engine image.
    virtual void DecodeImage(std::uint8_t* destination, int rowBytes, bool flipVertically,
                             TextureFormat format) = 0;

    // Decodes from bytes the caller keeps alive; null bytes are an error.
    void InitFromMemory(const void* bytes, std::uint32_t length);

    bool HasError() const { return m_Error; }
    // The library's first error or warning text, empty when it had none.
    const char* GetLibraryMessage() const { return m_Message; }
    // Keeps text as the library message unless one is kept already.
    void KeepLibraryMessage(const char* text);
    // The source's next bytes (the library callbacks read through it).
    std::size_t Read(void* buffer, std::size_t size) { return m_ReadFunction(m_ReadContext, buffer, size); }

    std::int32_t width = 0;
    std::int32_t height = 0;

protected:
    ImageDecoder() = default;
    void Fail();

    struct MemorySource
    {
        const std::uint8_t* next = nullptr;
        std::uint32_t left = 0;
    };

    bool m_Error = false;
    void* m_ReadContext = nullptr;
    ReadFunction m_ReadFunction = nullptr;
    MemorySource m_MemorySource;
    void* m_Library = nullptr;
    void* m_LibraryInfo = nullptr;
    char m_Message[200] = {};
};

// Targets: RGBA32, ARGB32 and BGRA32.
class PngDecoder : public ImageDecoder
{
public:
    PngDecoder() = default;
    ~PngDecoder() override;
    void ReadHeader() override;
    void DecodeImage(std::uint8_t* destination, int rowBytes, bool flipVertically, TextureFormat format) override;

private:
    void Release();
    // CRC errors are ignored unless set; nothing sets it yet.
    bool m_StrictCRC = false;
};

// Targets: RGB24, RGBA32, ARGB32, BGR24 and BGRA32 (4-byte layouts get
// alpha 255).
class JpegDecoder : public ImageDecoder
{
public:
    JpegDecoder() = default;
    ~JpegDecoder() override;
    void ReadHeader() override;
    void DecodeImage(std::uint8_t* destination, int rowBytes, bool flipVertically, TextureFormat format) override;

private:
    void Release();
};

// The 8x8 RGB24 picture of a red question mark on white that stands in for
// undecodable bytes; rows bottom first.
constexpr int kErrorImageSide = 8;
extern const std::uint8_t kErrorImageRGB24[kErrorImageSide * kErrorImageSide * 3];

// PNG bytes of the image: RGBA when its format has alpha, else RGB (other
// formats are converted first); rows written top first. False when the
// output is empty (an empty or unconvertible image, a library error).
bool EncodeImageToPNG(const ImageReference& image, dynamic_array<std::uint8_t>& output);
// Encodes and writes the whole file; false when either fails.
bool WriteImageToPNGFile(const ImageReference& image, const char* path);
