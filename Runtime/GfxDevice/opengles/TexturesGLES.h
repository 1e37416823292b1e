#pragma once
// The OpenGL ES device's texture records: one per texture id, its GL object
// made on the first upload or parameter change. Binding for draws, sampling
// parameters, deletion, native textures and copies between textures go
// through here. Owned by the context's thread; the map is not locked.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/DeviceStateGLES.h"

#include <cstdint>
#include <map>
#include <unordered_map>

struct TextureGLES
{
    GLuint name = 0;
    std::uint64_t writeSerial = 0;  // the barrier serial after which compute last wrote it
    int dimension = 2;
    std::uint32_t formatRow = 3;
    int width = 1, height = 1, depth = 1;
    int mipCount = 1;
    bool ownsName = true;
};

// Pending memory-barrier bits the records raise (consumed by the device).
constexpr std::uint32_t kBarrierTextureUpdate = 1u << 0;
constexpr std::uint32_t kBarrierTextureFetch = 1u << 1;

class TexturesGLES
{
public:
    TexturesGLES(DispatchTableGLES& api, DeviceStateGLES& state) : m_Api(api), m_State(state) {}
    ~TexturesGLES();
    TexturesGLES(const TexturesGLES&) = delete;
    TexturesGLES& operator=(const TexturesGLES&) = delete;

    // dimension: 2 for 2D, 3 volume, 4 cube, 5 2D array. The data holds every
    // mip of every face or slice; data shorter than that is refused.
    bool UploadTexture(TextureID id, int dimension, const std::uint8_t* data, std::uint32_t dataSize,
                       const GfxTextureUploadDesc& desc);
    bool UploadTextureSubData2D(TextureID id, int mip, const RectInt& rect, const std::uint8_t* data,
                                std::uint32_t dataSize, int format, bool sRGB);
    void SetTextures(int count, const GfxTextureBinding* bindings);
    void SetTextureParams(TextureID id, const GfxTextureParams& params);
    void DeleteTexture(TextureID id);
    void RegisterNativeTexture(TextureID id, GLuint name, int dimension);
    void UnregisterNativeTexture(TextureID id);
    GLuint GetNativeTexturePointer(TextureID id) const;

    void CopyTexture(TextureID source, TextureID destination);
    void CopyTextureSlice(TextureID source, int sourceElement, int sourceMip, TextureID destination,
                          int destinationElement, int destinationMip);
    void CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, const RectInt& sourceRect,
                           TextureID destination, int destinationElement, int destinationMip, int destinationX,
                           int destinationY);

    // Partially resident 2D textures: memory committed tile by tile.
    SparseTileSize CreateSparseTexture(TextureID id, int width, int height, std::uint32_t formatRow, int mipCount);
    void UploadSparseTextureTile(TextureID id, int tileX, int tileY, int level, const std::uint8_t* data);
    bool RemoveSparseTexture(TextureID id) { return m_Sparse.erase(id) != 0; }

    TextureGLES* Find(TextureID id);
    TextureGLES& GetOrCreate(TextureID id, int dimension);
    // Render surfaces sharing one GL texture under several ids: a copy of the
    // record goes under the other id; forgetting one deletes nothing.
    // Either changes what an id binds.
    void SetRecord(TextureID id, const TextureGLES& record)
    {
        m_Api.NoteBoundStateChange();
        m_Textures[id] = record;
    }
    void ForgetRecord(TextureID id)
    {
        m_Api.NoteBoundStateChange();
        m_Textures.erase(id);
    }

    // Barrier bookkeeping shared with compute.
    std::uint32_t pendingBarriers = 0;
    std::uint64_t lastTextureUpdateBarrier = 0;
    std::uint64_t lastTextureFetchBarrier = 0;

private:
    bool CheckCopy(TextureGLES*& source, TextureGLES*& destination, TextureID sourceId, TextureID destinationId);
    void CopyImage(const TextureGLES& source, int sourceElement, int sourceMip, int x, int y,
                   const TextureGLES& destination, int destinationElement, int destinationMip, int dx, int dy,
                   int width, int height, int depth);

    DispatchTableGLES& m_Api;
    DeviceStateGLES& m_State;
    std::unordered_map<TextureID, TextureGLES> m_Textures;
    struct SparseRecord
    {
        int width = 0, height = 0;
        int tileWidth = 1, tileHeight = 1;
        int firstTailLevel = 0;
        std::uint32_t formatRow = 3;
    };
    std::map<TextureID, SparseRecord> m_Sparse;
    // Sparse storage of the texture bound on the active unit, the tail
    // committed; false, with the tile-size message, off the tile grid.
    bool CreateSparseTextureStorage(SparseRecord& sparse, int mipCount);
};
