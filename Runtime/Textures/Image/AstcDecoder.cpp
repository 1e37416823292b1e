// ASTC (LDR, 2D blocks) through the ASTC codec. One decompress-only context
// per block size, made on first use under a mutex; a context decodes one
// image at a time, so each has its own lock.

#include "Runtime/Textures/Image/TextureDecompression.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <astcenc.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace
{
// The position in this list is also the index into s_Contexts, so edge 8 uses slot 3. Both arrays
// must keep the same length and order.
constexpr int kBlockEdges[6] = {4, 5, 6, 8, 10, 12};

// One slot for each block size. The attempted and context fields change only under s_ContextsLock,
// while lock serialises the decodes that use the finished context.
struct AstcContext
{
    std::mutex lock;
    astcenc_context* context = nullptr;
    // Set before the first creation and never cleared, so a size whose context failed is not tried
    // again and its error is printed once.
    bool attempted = false;
};

AstcContext s_Contexts[6];
// Guards the creation of contexts only. Decoding takes the slot's own lock, so images of two
// different block sizes can decode at the same time.
std::mutex s_ContextsLock;

// The codec's failures come as a status: print it where the codec would
// print its own internal errors.
void ReportCodecError(astcenc_error status)
{
    ConsolePrint("ASTCenc: Internal error: File=%s Line=%d\n", astcenc_get_error_string(status), static_cast<int>(status));
}

AstcContext* GetContext(int blockEdge)
{
    // An edge that is not in the list makes std::find return the end, which gives index 6 and a
    // null result.
    const int index = static_cast<int>(std::find(std::begin(kBlockEdges), std::end(kBlockEdges), blockEdge) - std::begin(kBlockEdges));
    if (index >= 6)
        return nullptr;
    AstcContext& slot = s_Contexts[index];
    // Held through the whole creation, so a second thread asking for the same size waits and then
    // sees the finished context.
    std::lock_guard<std::mutex> guard(s_ContextsLock);
    if (!slot.attempted)
    {
        slot.attempted = true;
        astcenc_config config;
        astcenc_error status = astcenc_config_init(ASTCENC_PRF_LDR, blockEdge, blockEdge, 1, ASTCENC_PRE_FASTEST,
                                                   ASTCENC_FLG_DECOMPRESS_ONLY, &config);
        if (status == ASTCENC_SUCCESS)
            status = astcenc_context_alloc(&config, 1, &slot.context);
        if (status != ASTCENC_SUCCESS)
        {
            ReportCodecError(status);
            // The null context marks the slot as failed, and every later call for this size then
            // returns null.
            slot.context = nullptr;
        }
    }
    return slot.context != nullptr ? &slot : nullptr;
}

bool DecodeInto(AstcContext& slot, const std::uint8_t* source, std::size_t sourceSize, int width, int height,
                std::uint8_t* pixels)
{
    // The codec takes one pointer for each z slice, and dim_z is 1 here.
    void* slices[1] = {pixels};
    astcenc_image image;
    image.dim_x = static_cast<unsigned int>(width);
    image.dim_y = static_cast<unsigned int>(height);
    image.dim_z = 1;
    image.data_type = ASTCENC_TYPE_U8;
    image.data = slices;
    const astcenc_swizzle identity = {ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
    std::lock_guard<std::mutex> guard(slot.lock);
    const astcenc_error status = astcenc_decompress_image(slot.context, source, sourceSize, &image, &identity, 0);
    // The context must be reset before it can decode another image, so this runs on failure too
    // and still under the slot's lock.
    astcenc_decompress_reset(slot.context);
    if (status != ASTCENC_SUCCESS)
    {
        ReportCodecError(status);
        return false;
    }
    return true;
}
} // namespace

bool DecompressASTC(const std::uint8_t* source, std::size_t sourceSize, int width, int height, int destinationWidth,
                    int destinationHeight, std::uint8_t* destination, int blockWidth, int blockHeight)
{
    // Contexts are looked up by a single edge, so only square blocks are accepted.
    if (width <= 0 || height <= 0 || destinationWidth <= 0 || destinationHeight <= 0 || blockWidth != blockHeight)
        return false;
    AstcContext* slot = GetContext(blockWidth);
    if (slot == nullptr)
        return false;
    // Partial blocks at the edges count as whole ones: width 10 with 4-pixel blocks gives (10 + 3)
    // / 4 = 3. The 64-bit type keeps the sum and the products from overflowing.
    const std::uint64_t blocksWide = (std::uint64_t(width) + blockWidth - 1) / blockWidth;
    const std::uint64_t blocksHigh = (std::uint64_t(height) + blockHeight - 1) / blockHeight;
    const std::uint64_t needed = blocksWide * blocksHigh * 16;

    // A short source is decoded from a zero-padded copy; its missing blocks
    // are cleared afterwards.
    const std::uint8_t* blocks = source;
    std::uint8_t* padded = nullptr;
    if (sourceSize < needed)
    {
        padded = static_cast<std::uint8_t*>(LabelledAlloc(needed, 16, kMemTempAlloc, kAllocReturnNullOnFailure, __FILE__, __LINE__));
        if (padded == nullptr)
            return false;
        std::memset(padded, 0, needed);
        std::memcpy(padded, source, sourceSize);
        blocks = padded;
    }

    // The codec writes tightly packed rows: decode in place when the
    // destination has exactly those rows.
    const bool direct = destinationWidth == width && destinationHeight >= height;
    std::uint8_t* pixels = destination;
    if (!direct)
    {
        pixels = static_cast<std::uint8_t*>(LabelledAlloc(std::uint64_t(width) * height * 4, 16, kMemTempAlloc,
                                                          kAllocReturnNullOnFailure, __FILE__, __LINE__));
        if (pixels == nullptr)
        {
            LabelledFree(padded, kMemTempAlloc);
            return false;
        }
        std::memset(pixels, 0, std::uint64_t(width) * height * 4);
    }
    bool decoded = DecodeInto(*slot, blocks, needed, width, height, pixels);
    if (decoded && padded != nullptr)
    {
        // The division rounds down, so a block that is only partly present is cleared as well: 40
        // source bytes keep blocks 0 and 1 and clear from block 2 on.
        for (std::uint64_t block = sourceSize / 16; block < blocksWide * blocksHigh; ++block)
        {
            const std::uint64_t x0 = (block % blocksWide) * blockWidth;
            const std::uint64_t y0 = (block / blocksWide) * blockHeight;
            // Edge blocks reach past the image: at width 10, the block starting at 8 is cleared
            // only up to 10.
            const std::uint64_t x1 = std::min<std::uint64_t>(x0 + blockWidth, width);
            for (std::uint64_t y = y0; y < std::min<std::uint64_t>(y0 + blockHeight, height); ++y)
                std::memset(pixels + (y * width + x0) * 4, 0, (x1 - x0) * 4);
        }
    }
    if (!direct)
    {
        if (decoded)
        {
            // Copies the overlap of image and destination; destination pixels outside it keep
            // their content. After a failed decode through the temporary, the destination is
            // untouched.
            const int rows = std::min(height, destinationHeight);
            const std::size_t rowBytes = static_cast<std::size_t>(std::min(width, destinationWidth)) * 4;
            for (int y = 0; y < rows; ++y)
                std::memcpy(destination + std::int64_t(y) * destinationWidth * 4, pixels + std::int64_t(y) * width * 4, rowBytes);
        }
        LabelledFree(pixels, kMemTempAlloc);
    }
    LabelledFree(padded, kMemTempAlloc);
    return decoded;
}
