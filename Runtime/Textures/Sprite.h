#pragma once
// Sprite (class id 213): a rectangle of a texture (usually an atlas) with
// the triangle mesh that draws it, its pivot, pixels-to-units scale and
// nine-slice borders. The geometry lives in a reference-counted
// SharedSpriteRenderData record that render jobs read while the main thread
// changes the sprite: the sprite writes only into a record it holds alone
// (SpriteRenderData::UnshareRenderData).
//
// Texture coordinates are not stored; they are computed from the texture's
// GPU size when the sprite has finished loading and again after textures
// were reloaded (MarkAllSpriteUVsDirty). A sprite without a texture keeps
// its coordinates marked stale and answers the whole texture (0, 0, 1, 1)
// for its UV rectangles.
//
// Main thread; the shared record may be read from any thread.

#include "Runtime/Core/Containers/ThreadSharedObject.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Math/Vector4f.h"
#include "Runtime/Objects/ListElement.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"

#include <cstdint>

class Sprite;
class Texture2D;

// 20 bytes: local position and texture coordinates; the stored form keeps
// the position only.
struct SpriteVertex
{
    Vector3f pos;
    Vector2f uv;

    static const char* GetTypeString() { return "SpriteVertex"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
static_assert(sizeof(SpriteVertex) == 20);

class SharedSpriteRenderData : public ThreadSharedObject
{
public:
    SharedSpriteRenderData() = default;
    // Copies of both arrays under their own labels, for copy-on-write.
    explicit SharedSpriteRenderData(const SharedSpriteRenderData& other);

    // Releases one reference under the label records are allocated with.
    void Release() const { ThreadSharedObject::Release(kMemSprites); }

    dynamic_array<SpriteVertex> vertices{kMemDynamicArray};
    dynamic_array<std::uint16_t> indices{kMemDynamicArray};

private:
    ~SharedSpriteRenderData() override = default;
};

// The sprite's render data, embedded in the sprite. The texture reference
// is the first field: scripts reach the texture and what follows through
// Sprite::GetTexturePPtr.
class SpriteRenderData
{
public:
    SpriteRenderData();
    SpriteRenderData(const SpriteRenderData&) = delete;
    SpriteRenderData& operator=(const SpriteRenderData&) = delete;
    ~SpriteRenderData();

    // Packing rotations of settingsRaw bits 2-5.
    enum PackingRotation
    {
        kPackingNone = 0,
        kPackingFlipHorizontal = 1,
        kPackingFlipVertical = 2,
        kPackingRotate180 = 3,
        kPackingRotate90 = 4,
    };
    int GetPackingRotation() const { return static_cast<int>((settingsRaw >> 2) & 0xF); }

    // The shared record, created empty when missing (null only when that
    // allocation failed).
    SharedSpriteRenderData* GetSharedRenderData();
    // Gives this render data a record of its own when others hold the
    // current one.
    void UnshareRenderData();
    // Computes the vertices' texture coordinates from the texture's GPU size
    // when they are stale or force is set; without a texture they stay
    // stale.
    void GenerateUVs(bool force, const Vector2f& pivot, const Rectf& rect);

    bool IsUVUpdateNeeded() const { return m_UVUpdateNeeded; }
    void SetUVUpdateNeeded() { m_UVUpdateNeeded = true; }

    static const char* GetTypeString() { return "SpriteRenderData"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    PPtr<Texture2D> texture;
    PPtr<Texture2D> alphaTexture;
    Rectf textureRect;
    Vector2f textureRectOffset;
    std::uint32_t settingsRaw = 0;
    Vector4f uvTransform{1.0f, 0.0f, 1.0f, 0.0f};

private:
    // Read geometry whose indices reach past its vertices would make the
    // renderers read past the vertex array: such geometry is dropped.
    void DropBrokenGeometry();

    bool m_UVUpdateNeeded = true;
    SharedSpriteRenderData* m_SharedData = nullptr;
};

// A renderer showing a sprite links one of these into the sprite's users;
// the node's owner is the renderer's cached sprite pointer, cleared when the
// sprite goes away.
using SpriteUserNode = ListElement<Sprite*>;

class Sprite : public NamedObject
{
    ORVAN_OBJECT_CLASS(Sprite, NamedObject, 213, "Sprite", false)
    ORVAN_DECLARE_SERIALIZE(Sprite)

public:
    void FinishLoad(AwakeFromLoadMode mode) override;
    // Every user's cached sprite pointer is cleared and the list emptied.
    void CleanupBeforeDestroy() override;

    // The render data's first field, the texture reference (alphaTexture
    // follows it).
    const PPtr<Texture2D>* GetTexturePPtr() const { return &m_RD.texture; }
    SpriteRenderData& GetRenderData() { return m_RD; }
    const SpriteRenderData& GetRenderData() const { return m_RD; }

    // The trimmed margins (left, bottom, right, top) in pixels.
    Vector4f GetPadding() const;
    // The texture rectangle in texture coordinates (xMin, yMin, xMax, yMax).
    Vector4f GetOuterUV() const;
    // The rectangle inside the nine-slice borders, in texture coordinates.
    Vector4f GetInnerUV() const;
    // The local bounds moved by offset and mirrored by the flips; 0.1 deep.
    AABB ComputeLocalRect(const Vector2f& offset, bool flipX, bool flipY) const;

    void AddUser(SpriteUserNode& node) { node.InsertBefore(m_Users); }

    Rectf m_Rect;
    Vector2f m_Offset;
    Vector4f m_Border;
    Vector2f m_Pivot;
    SpriteRenderData m_RD;
    float m_PixelsToUnits = 100.0f;
    std::uint32_t m_Extrude = 0;
    bool m_IsPolygon = false;

protected:
    explicit Sprite(MemoryLabel label);
    ~Sprite() override = default;

private:
    friend struct ObjectClass<Sprite>;

    SpriteUserNode m_Users;
};

// Marks every live sprite's texture coordinates stale (texture GPU sizes may
// have changed with a reload).
void MarkAllSpriteUVsDirty();

void RegisterSpriteClass();
