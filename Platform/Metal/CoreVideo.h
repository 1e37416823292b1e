#pragma once
// Stand-in for the platform's video buffer interface as the shell and the
// video player use it: pixel buffers of BGRA bytes in memory, and the two
// texture caches that turn a pixel buffer into a GPU texture.
//
// - CVPixelBuffer: width x height BGRA pixels, rows top first, 4 bytes per
//   pixel and no padding. Its attributes are checked at creation. The base
//   address is given only between lock and unlock.
// - CVMetalTextureCache: a cache texture's MTLTexture stores its texels in
//   the pixel buffer's own bytes: what the GPU renders into it is what a
//   lock of the buffer reads, and what the CPU writes into the locked buffer
//   is what the texture samples.
// - CVOpenGLESTextureCache (over Platform/GLES): a cache texture is a GL
//   texture of the cache's context (shared with its sharegroup), filled from
//   the buffer when it is made; each lock of the buffer reads the texels of
//   its live GL textures back into the bytes.
//
// Every object is reference counted (CFRetain, CFRelease); "Create"
// functions hand the caller one reference. Texture names of released GL
// cache textures are deleted at the next flush or when the cache goes; the
// cache's context must outlive the cache (contexts here are not counted).
//
// Error codes are the stand-in's own; 0 is success.
//
// Thread contract: any thread for pixel buffers and Metal caches; a GL
// cache (and a lock of a buffer with GL textures) on a thread where its
// context may be made current.

#include "Platform/Metal/MetalObject.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class EAGLContext;
class MTLDevice;
class MTLTexture;
enum class MTLPixelFormat : std::uint32_t;

using CVReturn = std::int32_t;
constexpr CVReturn kCVReturnSuccess = 0;
constexpr CVReturn kCVReturnInvalidArgument = -6661;
constexpr CVReturn kCVReturnAllocationFailed = -6662;
constexpr CVReturn kCVReturnInvalidPixelFormat = -6680;
constexpr CVReturn kCVReturnInvalidSize = -6681;
constexpr CVReturn kCVReturnPixelBufferNotOpenGLCompatible = -6683;
constexpr CVReturn kCVReturnPixelBufferNotMetalCompatible = -6684;

using OSType = std::uint32_t;
constexpr OSType kCVPixelFormatType_32BGRA = 0x42475241;  // 'BGRA'
constexpr std::uint64_t kCVPixelBufferLock_ReadOnly = 1;

// The GL enumerants a GL cache texture is described with.
constexpr unsigned kCVGLTexture2D = 0x0DE1;      // GL_TEXTURE_2D
constexpr int kCVGLRGBA = 0x1908;                // GL_RGBA
constexpr unsigned kCVGLBGRA = 0x80E1;           // GL_BGRA_EXT
constexpr unsigned kCVGLUnsignedByte = 0x1401;   // GL_UNSIGNED_BYTE

MTLObject* CFRetain(MTLObject* object);
// Null is ignored.
void CFRelease(MTLObject* object);

// Attribute dictionaries: numbers, booleans and nested dictionaries.
class CVAttributes
{
public:
    struct Value
    {
        enum class Kind
        {
            Number,
            Boolean,
            Dictionary,
        };
        Kind kind = Kind::Number;
        std::int64_t number = 0;
        bool boolean = false;
        std::shared_ptr<const CVAttributes> dictionary;
    };

    void setNumber(const char* key, std::int64_t value);
    void setBoolean(const char* key, bool value);
    void setDictionary(const char* key, const CVAttributes& value);
    // Null when absent.
    const Value* find(const char* key) const;
    std::size_t count() const { return m_Values.size(); }

private:
    std::map<std::string, Value> m_Values;
};

extern const char kCVPixelBufferPixelFormatTypeKey[];
extern const char kCVPixelBufferWidthKey[];
extern const char kCVPixelBufferHeightKey[];
extern const char kCVPixelBufferMetalCompatibilityKey[];
extern const char kCVPixelBufferOpenGLESCompatibilityKey[];
extern const char kCVPixelBufferIOSurfacePropertiesKey[];

class CVMetalTexture;
class CVMetalTextureCache;
class CVOpenGLESTexture;
class CVOpenGLESTextureCache;

class CVPixelBuffer : public MTLObject
{
public:
    std::size_t width() const { return m_Width; }
    std::size_t height() const { return m_Height; }
    std::size_t bytesPerRow() const { return m_Width * 4; }
    bool metalCompatible() const { return m_MetalCompatible; }
    bool openGLESCompatible() const { return m_OpenGLESCompatible; }
    bool locked() const { return m_LockCount > 0; }

protected:
    ~CVPixelBuffer() override;

private:
    friend CVReturn CVPixelBufferCreate(void*, std::size_t, std::size_t, OSType, const CVAttributes*,
                                        CVPixelBuffer**);
    friend CVReturn CVPixelBufferLockBaseAddress(CVPixelBuffer*, std::uint64_t);
    friend CVReturn CVPixelBufferUnlockBaseAddress(CVPixelBuffer*, std::uint64_t);
    friend void* CVPixelBufferGetBaseAddress(CVPixelBuffer*);
    friend CVReturn CVMetalTextureCacheCreateTextureFromImage(void*, CVMetalTextureCache*, CVPixelBuffer*,
                                                              const CVAttributes*, MTLPixelFormat, std::size_t,
                                                              std::size_t, std::size_t, CVMetalTexture**);
    friend CVReturn CVOpenGLESTextureCacheCreateTextureFromImage(void*, CVOpenGLESTextureCache*, CVPixelBuffer*,
                                                                 const CVAttributes*, unsigned, int, int, int,
                                                                 unsigned, unsigned, std::size_t,
                                                                 CVOpenGLESTexture**);
    friend class CVOpenGLESTexture;
    CVPixelBuffer(std::size_t width, std::size_t height);
    std::uint8_t* Bytes();

    std::size_t m_Width;
    std::size_t m_Height;
    bool m_MetalCompatible = false;
    bool m_OpenGLESCompatible = false;
    int m_LockCount = 0;
    std::vector<std::uint8_t> m_Bytes;
    // Once a Metal texture is made from the buffer, its storage holds the
    // bytes (moved there from m_Bytes).
    MTLRef<MTLTexture> m_MetalTexture;
    std::mutex m_Lock;
    std::vector<CVOpenGLESTexture*> m_GLTextures;  // live ones, not owned
};

// Null allocator only (the default). width, height > 0; format 'BGRA'; the
// attributes, when given, must agree with the arguments.
CVReturn CVPixelBufferCreate(void* allocator, std::size_t width, std::size_t height, OSType pixelFormat,
                             const CVAttributes* attributes, CVPixelBuffer** pixelBufferOut);
CVReturn CVPixelBufferLockBaseAddress(CVPixelBuffer* buffer, std::uint64_t lockFlags);
// Unlocking a buffer that is not locked is an error.
CVReturn CVPixelBufferUnlockBaseAddress(CVPixelBuffer* buffer, std::uint64_t unlockFlags);
// Null while the buffer is not locked.
void* CVPixelBufferGetBaseAddress(CVPixelBuffer* buffer);
std::size_t CVPixelBufferGetWidth(const CVPixelBuffer* buffer);
std::size_t CVPixelBufferGetHeight(const CVPixelBuffer* buffer);
std::size_t CVPixelBufferGetBytesPerRow(const CVPixelBuffer* buffer);
OSType CVPixelBufferGetPixelFormatType(const CVPixelBuffer* buffer);

class CVMetalTextureCache : public MTLObject
{
public:
    MTLDevice* device() const { return m_Device.get(); }

protected:
    ~CVMetalTextureCache() override;

private:
    friend CVReturn CVMetalTextureCacheCreate(void*, const CVAttributes*, MTLDevice*, const CVAttributes*,
                                              CVMetalTextureCache**);
    explicit CVMetalTextureCache(MTLDevice* device);
    MTLRef<MTLDevice> m_Device;
};

class CVMetalTexture : public MTLObject
{
public:
    MTLTexture* texture() const { return m_Texture.get(); }

protected:
    ~CVMetalTexture() override;

private:
    friend CVReturn CVMetalTextureCacheCreateTextureFromImage(void*, CVMetalTextureCache*, CVPixelBuffer*,
                                                              const CVAttributes*, MTLPixelFormat, std::size_t,
                                                              std::size_t, std::size_t, CVMetalTexture**);
    CVMetalTexture(CVMetalTextureCache* cache, CVPixelBuffer* image, MTLTexture* texture);
    MTLRef<CVMetalTextureCache> m_Cache;
    MTLRef<CVPixelBuffer> m_Image;
    MTLRef<MTLTexture> m_Texture;
};

CVReturn CVMetalTextureCacheCreate(void* allocator, const CVAttributes* cacheAttributes, MTLDevice* device,
                                   const CVAttributes* textureAttributes, CVMetalTextureCache** cacheOut);
// The buffer must be Metal compatible; the format BGRA8Unorm or its sRGB
// twin (one format per buffer: the texture is the buffer's storage), the
// size the buffer's, plane 0.
CVReturn CVMetalTextureCacheCreateTextureFromImage(void* allocator, CVMetalTextureCache* cache, CVPixelBuffer* image,
                                                   const CVAttributes* textureAttributes, MTLPixelFormat pixelFormat,
                                                   std::size_t width, std::size_t height, std::size_t planeIndex,
                                                   CVMetalTexture** textureOut);
MTLTexture* CVMetalTextureGetTexture(const CVMetalTexture* texture);
void CVMetalTextureCacheFlush(CVMetalTextureCache* cache, std::uint64_t options);

class CVOpenGLESTextureCache : public MTLObject
{
public:
    EAGLContext* context() const { return m_Context; }

protected:
    ~CVOpenGLESTextureCache() override;

private:
    friend CVReturn CVOpenGLESTextureCacheCreate(void*, const CVAttributes*, EAGLContext*, const CVAttributes*,
                                                 CVOpenGLESTextureCache**);
    friend void CVOpenGLESTextureCacheFlush(CVOpenGLESTextureCache*, std::uint64_t);
    friend class CVOpenGLESTexture;
    explicit CVOpenGLESTextureCache(EAGLContext* context);
    void DeleteUnusedNames();

    EAGLContext* m_Context;
    std::mutex m_Lock;
    std::vector<unsigned> m_Unused;
};

class CVOpenGLESTexture : public MTLObject
{
public:
    unsigned name() const { return m_Name; }
    unsigned target() const { return m_Target; }

protected:
    ~CVOpenGLESTexture() override;

private:
    friend CVReturn CVOpenGLESTextureCacheCreateTextureFromImage(void*, CVOpenGLESTextureCache*, CVPixelBuffer*,
                                                                 const CVAttributes*, unsigned, int, int, int,
                                                                 unsigned, unsigned, std::size_t,
                                                                 CVOpenGLESTexture**);
    friend class CVPixelBuffer;
    friend CVReturn CVPixelBufferLockBaseAddress(CVPixelBuffer*, std::uint64_t);
    CVOpenGLESTexture(CVOpenGLESTextureCache* cache, CVPixelBuffer* image);
    // The texels into the buffer's bytes, in the cache's context.
    void ReadBack(std::uint8_t* bytes);

    MTLRef<CVOpenGLESTextureCache> m_Cache;
    MTLRef<CVPixelBuffer> m_Image;
    unsigned m_Name = 0;
    unsigned m_Target = kCVGLTexture2D;
};

// The context must be a live one.
CVReturn CVOpenGLESTextureCacheCreate(void* allocator, const CVAttributes* cacheAttributes, EAGLContext* context,
                                      const CVAttributes* textureAttributes, CVOpenGLESTextureCache** cacheOut);
// The buffer must be OpenGL ES compatible; target GL_TEXTURE_2D, internal
// format GL_RGBA, format GL_BGRA_EXT, type GL_UNSIGNED_BYTE, the buffer's
// size, plane 0.
CVReturn CVOpenGLESTextureCacheCreateTextureFromImage(void* allocator, CVOpenGLESTextureCache* cache,
                                                      CVPixelBuffer* image, const CVAttributes* textureAttributes,
                                                      unsigned target, int internalFormat, int width, int height,
                                                      unsigned format, unsigned type, std::size_t planeIndex,
                                                      CVOpenGLESTexture** textureOut);
unsigned CVOpenGLESTextureGetName(const CVOpenGLESTexture* texture);
unsigned CVOpenGLESTextureGetTarget(const CVOpenGLESTexture* texture);
void CVOpenGLESTextureCacheFlush(CVOpenGLESTextureCache* cache, std::uint64_t options);

// Tests: the next cache creation (either kind) fails with this code.
void CVFailNextTextureCacheCreate(CVReturn code);
// Pixel buffers, caches and cache textures alive now.
int CVLiveObjectCount();
