// PNG and JPEG bytes loaded into a texture. Byte 0: bit 0 asks for
// compression on a device that takes DXT5, bit 1 marks the texture
// non-readable, bit 2 gives the texture a mip chain; the rest is the file.
// Files whose header asks for a side above 2048 are left out (the fuzzer's
// memory); whatever else the bytes say, the decoders must stay inside the
// texture's pixels and leave either the image or the error image.

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Textures/Image/ImageDecoder.h"
#include "Runtime/Textures/ImageLoading.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Texture2D.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
constexpr int kMaxSide = 2048;

template <class Decoder>
bool HeaderFits(const std::uint8_t* data, std::size_t size)
{
    Decoder decoder;
    decoder.InitFromMemory(data, static_cast<std::uint32_t>(size));
    return decoder.width <= kMaxSide && decoder.height <= kMaxSide;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartMainThreadMemory();
    SetConsoleStream(nullptr);
    CreateObjectRegistry();
    CreateEventManager();
    StartObjectModelClasses();
    FinishObjectModelClasses();
    SetGfxDevice(new GfxDeviceNull());
    TextureIdMap::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2 || size > (std::size_t(16) << 20))
        return 0;
    const std::uint8_t options = data[0];
    const std::uint8_t* file = data + 1;
    const std::size_t length = size - 1;
    if ((file[0] == 0xFF && !HeaderFits<JpegDecoder>(file, length)) ||
        (file[0] == 0x89 && !HeaderFits<PngDecoder>(file, length)))
        return 0;
    GetGraphicsCaps().supportsTextureFormat[ToInt(TextureFormat::DXT5)] = true;

    Texture2D* texture = static_cast<Texture2D*>(Produce(Texture2D::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
    texture->InitTexture(4, 4, TextureFormat::ARGB32, (options & 4) != 0 ? kTextureCreateMipChain : 0, 1, -1, nullptr);
    const bool decoded = LoadImageIntoTexture(*texture, file, static_cast<std::uint32_t>(length),
                                              (options & 1) != 0 ? kLoadImageCompress : 0, (options & 2) != 0);
    if (!decoded)
    {
        // The error image, readable.
        const SharedTextureData* pixels = texture->GetPixelData();
        if (pixels == nullptr || texture->GetDataWidth() != kErrorImageSide || !texture->IsReadable())
            std::abort();
    }
    DestroyObjectHighLevel(texture);
    return 0;
}
