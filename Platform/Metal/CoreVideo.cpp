/*
 * Implements reference-counted pixel buffers and the two caches that expose them as Metal or
 * OpenGL ES textures. The Metal route shares memory: the first texture made from a buffer takes
 * over its bytes, and Bytes() follows them there. The GL route copies: texels are uploaded when
 * the texture is made and read back at each lock of the buffer, with red and blue swapped in both
 * directions. Each buffer therefore tracks its live GL textures, and a dying GL texture leaves its
 * name with its cache for later deletion. A live-object counter and a one-shot creation failure
 * are shared by the whole file.
 */
#include "Platform/Metal/CoreVideo.h"

#include "Platform/GLES/EAGLContext.h"
#include "Platform/Metal/MetalDevice.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstring>

// CVAttributes stores keys as std::string, so entries match by text and not by the address of
// these arrays. The extern declarations in the header give the constants external linkage; const
// alone would keep them local to this file.
const char kCVPixelBufferPixelFormatTypeKey[] = "PixelFormatType";
const char kCVPixelBufferWidthKey[] = "Width";
const char kCVPixelBufferHeightKey[] = "Height";
const char kCVPixelBufferMetalCompatibilityKey[] = "MetalCompatibility";
const char kCVPixelBufferOpenGLESCompatibilityKey[] = "OpenGLESCompatibility";
const char kCVPixelBufferIOSurfacePropertiesKey[] = "IOSurfaceProperties";

namespace
{
// Raised in the constructors and lowered in the destructors of pixel buffers, caches and cache
// textures.
std::atomic<int> s_Live{0};
std::atomic<CVReturn> s_NextCacheFailure{kCVReturnSuccess};

// Sizes beyond this are refused rather than allocated.
constexpr std::size_t kMaxPixelBufferSide = 16384;

CVReturn TakeCacheFailure()
{
    // The exchange reads and clears in one step, so one armed failure hits exactly one creation,
    // even with several threads.
    return s_NextCacheFailure.exchange(kCVReturnSuccess);
}

// The context current for a scope, the caller's back afterwards.
class CurrentContext
{
public:
    explicit CurrentContext(EAGLContext* context) : m_Previous(EAGLContext::CurrentContext()), m_Context(context)
    {
        if (m_Context != m_Previous)
            EAGLContext::SetCurrentContext(m_Context);
    }
    ~CurrentContext()
    {
        if (m_Context != m_Previous)
            EAGLContext::SetCurrentContext(m_Previous);
    }
    CurrentContext(const CurrentContext&) = delete;
    CurrentContext& operator=(const CurrentContext&) = delete;

private:
    EAGLContext* m_Previous;
    EAGLContext* m_Context;
};

// BGRA rows to RGBA rows and back: the same swap both ways.
void SwapRedBlue(const std::uint8_t* from, std::uint8_t* to, std::size_t bytes)
{
    // Red is saved before anything is written, so from and to may be the same memory. The bytes
    // 250, 60, 30, 255 become 30, 60, 250, 255. A tail shorter than four bytes is left alone.
    for (std::size_t at = 0; at + 3 < bytes; at += 4)
    {
        const std::uint8_t red = from[at + 2];
        to[at + 1] = from[at + 1];
        to[at + 3] = from[at + 3];
        to[at + 2] = from[at + 0];
        to[at + 0] = red;
    }
}

// A compatibility key, when present, must be a boolean.
bool ReadCompatibility(const CVAttributes* attributes, const char* key, bool& value)
{
    const CVAttributes::Value* found = attributes != nullptr ? attributes->find(key) : nullptr;
    // An absent key leaves value untouched, so the caller's initial value acts as the default.
    if (found == nullptr)
        return true;
    if (found->kind != CVAttributes::Value::Kind::Boolean)
        return false;
    value = found->boolean;
    return true;
}

// An absent attribute agrees with anything; a present one must be a number and equal, so a boolean
// under a size key is refused.
bool NumberIs(const CVAttributes::Value* value, std::int64_t expected)
{
    return value == nullptr || (value->kind == CVAttributes::Value::Kind::Number && value->number == expected);
}
} // namespace

MTLObject* CFRetain(MTLObject* object)
{
    return object != nullptr ? object->retain() : nullptr;
}

void CFRelease(MTLObject* object)
{
    if (object != nullptr)
        object->release();
}

// As in the other setters, a fresh entry replaces whatever the key held, including a value of
// another kind.
void CVAttributes::setNumber(const char* key, std::int64_t value)
{
    Value entry;
    entry.kind = Value::Kind::Number;
    entry.number = value;
    m_Values[key] = entry;
}

void CVAttributes::setBoolean(const char* key, bool value)
{
    Value entry;
    entry.kind = Value::Kind::Boolean;
    entry.boolean = value;
    m_Values[key] = entry;
}

void CVAttributes::setDictionary(const char* key, const CVAttributes& value)
{
    Value entry;
    entry.kind = Value::Kind::Dictionary;
    // Takes a copy, so later changes to the caller's dictionary do not show here. Copies of the
    // entry share that one constant dictionary.
    entry.dictionary = std::make_shared<const CVAttributes>(value);
    m_Values[key] = entry;
}

const CVAttributes::Value* CVAttributes::find(const char* key) const
{
    // The pointer refers into the map. Adding other keys does not invalidate it, but it must not
    // be used after the attributes are destroyed.
    const auto found = m_Values.find(key);
    return found != m_Values.end() ? &found->second : nullptr;
}

// Pixel buffers.

CVPixelBuffer::CVPixelBuffer(std::size_t width, std::size_t height)
    : m_Width(width), m_Height(height), m_Bytes(width * height * 4, 0)
{
    s_Live.fetch_add(1);
}

CVPixelBuffer::~CVPixelBuffer()
{
    s_Live.fetch_sub(1);
}

std::uint8_t* CVPixelBuffer::Bytes()
{
    // The one place that decides where the pixels live. After a Metal texture exists m_Bytes is
    // empty, so code that needs pixels must come through here.
    return m_MetalTexture ? m_MetalTexture->Storage(0, 0).data() : m_Bytes.data();
}

CVReturn CVPixelBufferCreate(void* allocator, std::size_t width, std::size_t height, OSType pixelFormat,
                             const CVAttributes* attributes, CVPixelBuffer** pixelBufferOut)
{
    // The out pointer is checked first because it is cleared right after; every later failure then
    // leaves the caller with null.
    if (pixelBufferOut == nullptr || allocator != nullptr)
        return kCVReturnInvalidArgument;
    *pixelBufferOut = nullptr;
    if (pixelFormat != kCVPixelFormatType_32BGRA)
        return kCVReturnInvalidPixelFormat;
    if (width == 0 || height == 0 || width > kMaxPixelBufferSide || height > kMaxPixelBufferSide)
        return kCVReturnInvalidSize;
    // Compatibility is opt-in: without the matching key, or without attributes at all, the buffer
    // is refused by that texture cache.
    bool metal = false, gles = false;
    if (attributes != nullptr)
    {
        if (!NumberIs(attributes->find(kCVPixelBufferPixelFormatTypeKey), std::int64_t(pixelFormat)))
            return kCVReturnInvalidPixelFormat;
        if (!NumberIs(attributes->find(kCVPixelBufferWidthKey), std::int64_t(width)) ||
            !NumberIs(attributes->find(kCVPixelBufferHeightKey), std::int64_t(height)))
            return kCVReturnInvalidSize;
        if (!ReadCompatibility(attributes, kCVPixelBufferMetalCompatibilityKey, metal) ||
            !ReadCompatibility(attributes, kCVPixelBufferOpenGLESCompatibilityKey, gles))
            return kCVReturnInvalidArgument;
        // Only the kind of this entry is checked; its contents are not used.
        const CVAttributes::Value* surface = attributes->find(kCVPixelBufferIOSurfacePropertiesKey);
        if (surface != nullptr && surface->kind != CVAttributes::Value::Kind::Dictionary)
            return kCVReturnInvalidArgument;
    }
    auto* buffer = new CVPixelBuffer(width, height);
    buffer->m_MetalCompatible = metal;
    buffer->m_OpenGLESCompatible = gles;
    *pixelBufferOut = buffer;
    return kCVReturnSuccess;
}

// Locks nest through a count, and the flags are ignored. Every lock, including a nested one, reads
// the GL textures back before it returns, so their drawing is in the bytes by the time the caller
// asks for the base address.
CVReturn CVPixelBufferLockBaseAddress(CVPixelBuffer* buffer, std::uint64_t)
{
    if (buffer == nullptr)
        return kCVReturnInvalidArgument;
    std::vector<CVOpenGLESTexture*> textures;
    {
        const std::lock_guard<std::mutex> lock(buffer->m_Lock);
        ++buffer->m_LockCount;
        textures = buffer->m_GLTextures;
    }
    // What GL drew into the buffer's textures becomes its bytes.
    for (CVOpenGLESTexture* texture : textures)
        texture->ReadBack(buffer->Bytes());
    return kCVReturnSuccess;
}

CVReturn CVPixelBufferUnlockBaseAddress(CVPixelBuffer* buffer, std::uint64_t)
{
    if (buffer == nullptr)
        return kCVReturnInvalidArgument;
    const std::lock_guard<std::mutex> lock(buffer->m_Lock);
    // Refusing here keeps the count from going below zero, which would make a later lock look
    // unlocked.
    if (buffer->m_LockCount == 0)
        return kCVReturnInvalidArgument;
    --buffer->m_LockCount;
    return kCVReturnSuccess;
}

void* CVPixelBufferGetBaseAddress(CVPixelBuffer* buffer)
{
    return buffer != nullptr && buffer->locked() ? buffer->Bytes() : nullptr;
}

std::size_t CVPixelBufferGetWidth(const CVPixelBuffer* buffer)
{
    return buffer != nullptr ? buffer->width() : 0;
}

std::size_t CVPixelBufferGetHeight(const CVPixelBuffer* buffer)
{
    return buffer != nullptr ? buffer->height() : 0;
}

std::size_t CVPixelBufferGetBytesPerRow(const CVPixelBuffer* buffer)
{
    return buffer != nullptr ? buffer->bytesPerRow() : 0;
}

OSType CVPixelBufferGetPixelFormatType(const CVPixelBuffer* buffer)
{
    return buffer != nullptr ? kCVPixelFormatType_32BGRA : 0;
}

// The Metal cache.

CVMetalTextureCache::CVMetalTextureCache(MTLDevice* device) : m_Device(device)
{
    s_Live.fetch_add(1);
}

CVMetalTextureCache::~CVMetalTextureCache()
{
    s_Live.fetch_sub(1);
}

CVMetalTexture::CVMetalTexture(CVMetalTextureCache* cache, CVPixelBuffer* image, MTLTexture* texture)
    : m_Cache(cache), m_Image(image), m_Texture(texture)
{
    s_Live.fetch_add(1);
}

CVMetalTexture::~CVMetalTexture()
{
    s_Live.fetch_sub(1);
}

CVReturn CVMetalTextureCacheCreate(void* allocator, const CVAttributes*, MTLDevice* device, const CVAttributes*,
                                   CVMetalTextureCache** cacheOut)
{
    if (cacheOut == nullptr)
        return kCVReturnInvalidArgument;
    *cacheOut = nullptr;
    // Taken before the argument checks, so an armed failure wins over a null device. A null
    // cacheOut returns earlier and leaves it armed.
    if (const CVReturn failure = TakeCacheFailure(); failure != kCVReturnSuccess)
        return failure;
    if (allocator != nullptr || device == nullptr)
        return kCVReturnInvalidArgument;
    *cacheOut = new CVMetalTextureCache(device);
    return kCVReturnSuccess;
}

CVReturn CVMetalTextureCacheCreateTextureFromImage(void* allocator, CVMetalTextureCache* cache, CVPixelBuffer* image,
                                                   const CVAttributes*, MTLPixelFormat pixelFormat, std::size_t width,
                                                   std::size_t height, std::size_t planeIndex,
                                                   CVMetalTexture** textureOut)
{
    if (textureOut == nullptr)
        return kCVReturnInvalidArgument;
    *textureOut = nullptr;
    if (allocator != nullptr || cache == nullptr || image == nullptr || planeIndex != 0)
        return kCVReturnInvalidArgument;
    if (!image->metalCompatible())
        return kCVReturnPixelBufferNotMetalCompatible;
    if (width != image->width() || height != image->height())
        return kCVReturnInvalidSize;
    if (pixelFormat != MTLPixelFormat::BGRA8Unorm && pixelFormat != MTLPixelFormat::BGRA8Unorm_sRGB)
        return kCVReturnInvalidPixelFormat;
    // Held across the test and the move below, so two threads cannot both create the texture that
    // takes the bytes.
    const std::lock_guard<std::mutex> lock(image->m_Lock);
    // Only the first request creates a texture. Later ones wrap the same MTLTexture in a new
    // CVMetalTexture, so all of them see the same texels.
    if (!image->m_MetalTexture)
    {
        MTLTextureDescriptor descriptor;
        descriptor.pixelFormat = pixelFormat;
        descriptor.width = std::uint32_t(width);
        descriptor.height = std::uint32_t(height);
        MTLTexture* texture = cache->device()->newTextureWithDescriptor(descriptor);
        // Returns before the bytes are moved, so the buffer keeps its pixels when allocation
        // fails.
        if (texture == nullptr)
            return kCVReturnAllocationFailed;
        // From now on the texture's storage is the buffer's memory.
        texture->Storage(0, 0) = std::move(image->m_Bytes);
        image->m_Bytes.clear();
        image->m_MetalTexture = MTLRef<MTLTexture>::Adopt(texture);
    }
    else if (image->m_MetalTexture->pixelFormat() != pixelFormat)
    {
        return kCVReturnInvalidPixelFormat;
    }
    *textureOut = new CVMetalTexture(cache, image, image->m_MetalTexture.get());
    return kCVReturnSuccess;
}

MTLTexture* CVMetalTextureGetTexture(const CVMetalTexture* texture)
{
    return texture != nullptr ? texture->texture() : nullptr;
}

void CVMetalTextureCacheFlush(CVMetalTextureCache*, std::uint64_t)
{
    // Cache textures hold their own storage: nothing waits for a flush.
}

// The OpenGL ES cache.

CVOpenGLESTextureCache::CVOpenGLESTextureCache(EAGLContext* context) : m_Context(context)
{
    s_Live.fetch_add(1);
}

CVOpenGLESTextureCache::~CVOpenGLESTextureCache()
{
    // Textures hold a reference to their cache, so none is left by now and the names of all of
    // them have reached the unused list. This needs the context to be alive still.
    DeleteUnusedNames();
    s_Live.fetch_sub(1);
}

void CVOpenGLESTextureCache::DeleteUnusedNames()
{
    // Swapping the list out under the mutex lets the GL call run without holding it, and each name
    // is deleted once.
    std::vector<unsigned> names;
    {
        const std::lock_guard<std::mutex> lock(m_Lock);
        names.swap(m_Unused);
    }
    // With nothing to delete, the context is not touched at all.
    if (names.empty())
        return;
    const CurrentContext current(m_Context);
    glDeleteTextures(GLsizei(names.size()), names.data());
}

CVOpenGLESTexture::CVOpenGLESTexture(CVOpenGLESTextureCache* cache, CVPixelBuffer* image)
    : m_Cache(cache), m_Image(image)
{
    s_Live.fetch_add(1);
}

// The body runs before the member references are dropped, so the image and the cache are still
// there to be updated. The buffer must forget this pointer, or its next lock would call ReadBack
// on a dead object.
CVOpenGLESTexture::~CVOpenGLESTexture()
{
    {
        const std::lock_guard<std::mutex> lock(m_Image->m_Lock);
        auto& textures = m_Image->m_GLTextures;
        textures.erase(std::remove(textures.begin(), textures.end(), this), textures.end());
    }
    // The name is only queued, because the last release may come where the cache's context is not
    // current. It is zero when no GL texture was generated.
    if (m_Name != 0)
    {
        const std::lock_guard<std::mutex> lock(m_Cache->m_Lock);
        m_Cache->m_Unused.push_back(m_Name);
    }
    s_Live.fetch_sub(1);
}

void CVOpenGLESTexture::ReadBack(std::uint8_t* bytes)
{
    // GL texture names mean something only in their own context or sharegroup, so the cache's
    // context is made current until the function ends.
    const CurrentContext current(m_Cache->context());
    const GLsizei width = GLsizei(m_Image->width()), height = GLsizei(m_Image->height());
    // The caller's framebuffer binding is saved here and put back at the end, as this may run in
    // the middle of its drawing.
    GLint previousRead = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    GLuint framebuffer = 0;
    // OpenGL ES has no call that reads a texture directly, so the texture is attached to a
    // temporary framebuffer and read from there.
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_Name, 0);
    // If the framebuffer is incomplete, the buffer's bytes stay as they were.
    if (glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
    {
        std::vector<std::uint8_t> rgba(std::size_t(width) * std::size_t(height) * 4);
        GLint previousPack = 4;
        glGetIntegerv(GL_PACK_ALIGNMENT, &previousPack);
        // Rows in rgba are tightly packed. With an alignment of 8, a width of 3 would turn 12-byte
        // rows into 16-byte ones and run past the vector.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // GL_RGBA with unsigned bytes is a combination ES always accepts for such a texture; the
        // swap below makes it BGRA. Row 0 of the upload comes back as row 0, so no vertical flip
        // is needed.
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        glPixelStorei(GL_PACK_ALIGNMENT, previousPack);
        SwapRedBlue(rgba.data(), bytes, rgba.size());
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previousRead));
    glDeleteFramebuffers(1, &framebuffer);
}

CVReturn CVOpenGLESTextureCacheCreate(void* allocator, const CVAttributes*, EAGLContext* context, const CVAttributes*,
                                      CVOpenGLESTextureCache** cacheOut)
{
    if (cacheOut == nullptr)
        return kCVReturnInvalidArgument;
    *cacheOut = nullptr;
    if (const CVReturn failure = TakeCacheFailure(); failure != kCVReturnSuccess)
        return failure;
    if (allocator != nullptr || context == nullptr)
        return kCVReturnInvalidArgument;
    *cacheOut = new CVOpenGLESTextureCache(context);
    return kCVReturnSuccess;
}

CVReturn CVOpenGLESTextureCacheCreateTextureFromImage(void* allocator, CVOpenGLESTextureCache* cache,
                                                      CVPixelBuffer* image, const CVAttributes*, unsigned target,
                                                      int internalFormat, int width, int height, unsigned format,
                                                      unsigned type, std::size_t planeIndex,
                                                      CVOpenGLESTexture** textureOut)
{
    if (textureOut == nullptr)
        return kCVReturnInvalidArgument;
    *textureOut = nullptr;
    // Target, internal format and type each have a single accepted value. The pixel format is
    // checked separately below and has its own error code.
    if (allocator != nullptr || cache == nullptr || image == nullptr || planeIndex != 0 || target != kCVGLTexture2D ||
        internalFormat != kCVGLRGBA || type != kCVGLUnsignedByte)
        return kCVReturnInvalidArgument;
    if (!image->openGLESCompatible())
        return kCVReturnPixelBufferNotOpenGLCompatible;
    if (format != kCVGLBGRA)
        return kCVReturnInvalidPixelFormat;
    // The signs are tested before the casts, since a negative int would become a huge size_t.
    if (width <= 0 || height <= 0 || std::size_t(width) != image->width() || std::size_t(height) != image->height())
        return kCVReturnInvalidSize;

    auto* texture = new CVOpenGLESTexture(cache, image);
    {
        const CurrentContext current(cache->context());
        // The texture is stored as RGBA, so the BGRA pixels are swapped into a temporary copy
        // first. From here on the GL texture and the buffer are separate memory.
        std::vector<std::uint8_t> rgba(image->width() * image->height() * 4);
        {
            // Bytes() depends on whether a Metal texture has taken over the storage, and that
            // changes under this mutex.
            const std::lock_guard<std::mutex> lock(image->m_Lock);
            SwapRedBlue(image->Bytes(), rgba.data(), rgba.size());
        }
        // Texture binding and unpack alignment belong to the context the caller may be using, so
        // both are restored before the scope gives back the previous context.
        GLint previous = 0, previousUnpack = 4;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &previousUnpack);
        glGenTextures(1, &texture->m_Name);
        glBindTexture(GL_TEXTURE_2D, texture->m_Name);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        glPixelStorei(GL_UNPACK_ALIGNMENT, previousUnpack);
        glBindTexture(GL_TEXTURE_2D, GLuint(previous));
    }
    {
        // Added to the buffer's list only after the upload, so a lock cannot read back a texture
        // that has no texels yet. The pointer is not counted; the texture's destructor removes it.
        const std::lock_guard<std::mutex> lock(image->m_Lock);
        image->m_GLTextures.push_back(texture);
    }
    *textureOut = texture;
    return kCVReturnSuccess;
}

unsigned CVOpenGLESTextureGetName(const CVOpenGLESTexture* texture)
{
    // Zero is never the name of a generated texture, so it can stand for no texture.
    return texture != nullptr ? texture->name() : 0;
}

unsigned CVOpenGLESTextureGetTarget(const CVOpenGLESTexture* texture)
{
    return texture != nullptr ? texture->target() : 0;
}

// Deletes the names of textures already released; live ones are unaffected. The cache's context is
// made current only if there are names to delete.
void CVOpenGLESTextureCacheFlush(CVOpenGLESTextureCache* cache, std::uint64_t)
{
    if (cache != nullptr)
        cache->DeleteUnusedNames();
}

void CVFailNextTextureCacheCreate(CVReturn code)
{
    // A second call before any creation replaces the first code, and kCVReturnSuccess disarms it.
    s_NextCacheFailure.store(code);
}

int CVLiveObjectCount()
{
    return s_Live.load();
}
