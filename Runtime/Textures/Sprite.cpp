/*
 * Keeps a sprite's mesh, derives its texture coordinates and computes its borders and bounds. The
 * vertices and indices sit in a reference-counted record that is copied before it is written while
 * others hold it. Loading reads the positions and marks the coordinates as outdated, and
 * FinishLoad then has them generated from the texture's size, the packing rotation and the UV
 * transform. If the texture has no size yet the mark stays, so a later call can finish the work.
 */
#include "Runtime/Textures/Sprite.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Serialization/SerializeMathTraits.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>

// SharedSpriteRenderData -----------------------------------------------------

SharedSpriteRenderData::SharedSpriteRenderData(const SharedSpriteRenderData& other)
    : vertices(other.vertices, other.vertices.get_memory_label()),
      indices(other.indices, other.indices.get_memory_label())
{
}

// SpriteRenderData -----------------------------------------------------------

SpriteRenderData::SpriteRenderData() : m_SharedData(NewThreadSharedObject<SharedSpriteRenderData>(kMemSprites))
{
}

SpriteRenderData::~SpriteRenderData()
{
    if (m_SharedData != nullptr)
        m_SharedData->Release();
}

// Makes an empty record on first need. The result can still be null when the allocation fails, so
// callers test it.
SharedSpriteRenderData* SpriteRenderData::GetSharedRenderData()
{
    if (m_SharedData == nullptr)
        m_SharedData = NewThreadSharedObject<SharedSpriteRenderData>(kMemSprites);
    return m_SharedData;
}

// Gives this object a record of its own before a write. Success shows only in the reference count,
// which is why GenerateUVs and Transfer test for a count of 1 afterwards.
void SpriteRenderData::UnshareRenderData()
{
    if (m_SharedData == nullptr || m_SharedData->GetRefCount() == 1)
        return;
    SharedSpriteRenderData* copy = NewThreadSharedObject<SharedSpriteRenderData>(kMemSprites, *m_SharedData);
    // Without memory for a copy the old record stays: writers check for it.
    if (copy == nullptr)
        return;
    // The old record is let go only once the copy exists, since the copy is made from it.
    m_SharedData->Release();
    m_SharedData = copy;
}

void SpriteRenderData::GenerateUVs(bool force, const Vector2f& pivot, const Rectf& rect)
{
    // Without force the work is done only while the mark is set. Each early return below leaves
    // the mark alone, so the next call tries again.
    if (!m_UVUpdateNeeded && !force)
        return;
    Texture2D* textureObject = texture;
    // A texture without a size yet would make every coordinate infinite or
    // NaN: the coordinates wait until it has one.
    if (textureObject == nullptr || textureObject->GetGPUWidth() <= 0 || textureObject->GetGPUHeight() <= 0)
        return;
    UnshareRenderData();
    SharedSpriteRenderData* shared = GetSharedRenderData();
    if (shared == nullptr || shared->GetRefCount() != 1)
        return;
    const float width = static_cast<float>(textureObject->GetGPUWidth());
    const float height = static_cast<float>(textureObject->GetGPUHeight());
    // The transform holds scale and offset for x, then for y, and maps a position to texels. With
    // scale 100 and offset 50, position 0.5 lands on texel 100, which is u = 0.5 in a texture 200
    // wide.
    const float sx = uvTransform.x;
    const float ox = uvTransform.y;
    const float sy = uvTransform.z;
    const float oy = uvTransform.w;
    const float tw = textureRect.width;
    const float th = textureRect.height;
    // The mirrors reflect about the sprite's own texel rectangle.
    const float mirrorX = 2.0f * (textureRectOffset.x + tw + ox - rect.width * pivot.x) - tw;
    // Each mirror value is the sum of the rectangle's two edges, so subtracting a texel reflects
    // it about the middle. With rect height and th 64, pivot 0.5, no rect offset and oy 132, the
    // rectangle spans 100 to 164: mirrorY is 2 * 164 - 64 = 264, which turns 100 into 164 and
    // back.
    const float mirrorY = 2.0f * (textureRectOffset.y + th + oy - rect.height * pivot.y) - th;
    const int rotation = GetPackingRotation();
    for (SpriteVertex& vertex : shared->vertices)
    {
        const float texelX = vertex.pos.x * sx + ox;
        const float texelY = vertex.pos.y * sy + oy;
        switch (rotation)
        {
        case kPackingNone: vertex.uv = Vector2f(texelX / width, texelY / height); break;
        case kPackingFlipHorizontal: vertex.uv = Vector2f((mirrorX - texelX) / width, texelY / height); break;
        case kPackingFlipVertical: vertex.uv = Vector2f(texelX / width, (mirrorY - texelY) / height); break;
        case kPackingRotate180: vertex.uv = Vector2f((mirrorX - texelX) / width, (mirrorY - texelY) / height); break;
        // Swaps the position's axes: y runs along the texture's width and x along its height, each
        // with the scale and offset of the texture axis it lands on.
        case kPackingRotate90:
            vertex.uv = Vector2f((vertex.pos.y * sx + ox) / width, (vertex.pos.x * sy + oy) / height);
            break;
        default: break;
        }
    }
    m_UVUpdateNeeded = false;
}

// Guards later users of the mesh against indices beyond the vertices. One bad index empties both
// arrays, so the sprite has no geometry rather than a partial mesh. With 4 vertices, index 3
// passes and index 4 does not.
void SpriteRenderData::DropBrokenGeometry()
{
    SharedSpriteRenderData* shared = m_SharedData;
    if (shared == nullptr)
        return;
    const std::size_t vertexCount = shared->vertices.size();
    const bool broken = std::any_of(shared->indices.begin(), shared->indices.end(),
                                    [vertexCount](std::uint16_t index) { return index >= vertexCount; });
    if (!broken)
        return;
    shared->vertices.clear();
    shared->indices.clear();
}

template <class TransferFunction>
void SpriteVertex::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(pos, "pos");
    // Only version 1 data carries the coordinates. Newer data leaves them out, as they can be
    // computed from the position.
    if (transfer.IsVersionOrOlder(1))
        transfer.Transfer(uv, "uv");
}

template <class TransferFunction>
void SpriteRenderData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(texture, "texture");
    transfer.Transfer(alphaTexture, "alphaTexture");
    // Must come before the arrays are read, or the load would overwrite the mesh of everyone
    // sharing the record.
    if constexpr (TransferFunction::kIsReading)
        UnshareRenderData();
    SharedSpriteRenderData* shared = GetSharedRenderData();
    // A record we may not write into (no memory for a copy) is read into
    // scratch arrays and left as it was.
    const bool writable = shared != nullptr && (!TransferFunction::kIsReading || shared->GetRefCount() == 1);
    dynamic_array<SpriteVertex> scratchVertices(kMemTempAlloc);
    dynamic_array<std::uint16_t> scratchIndices(kMemTempAlloc);
    // The scratch arrays still consume the stored data, so the fields after them are read from the
    // right place.
    transfer.Transfer(writable ? shared->vertices : scratchVertices, "vertices");
    transfer.Transfer(writable ? shared->indices : scratchIndices, "indices");
    transfer.Align();
    transfer.Transfer(textureRect, "textureRect");
    transfer.Transfer(textureRectOffset, "textureRectOffset");
    transfer.Transfer(settingsRaw, "settingsRaw");
    transfer.Transfer(uvTransform, "uvTransform");
    if constexpr (TransferFunction::kIsReading)
    {
        DropBrokenGeometry();
        // The loaded positions, rectangle or transform may differ from before, so any coordinates
        // already present are outdated.
        m_UVUpdateNeeded = true;
    }
}

// Sprite ---------------------------------------------------------------------

Sprite::Sprite(MemoryLabel label) : NamedObject(label)
{
    // The list is circular with m_Users as its head, so walking it ends on returning to the head,
    // not on null.
    m_Users.MakeEmptyHead();
}

void Sprite::FinishLoad(AwakeFromLoadMode mode)
{
    Super::FinishLoad(mode);
    // Runs after the load has set the mark, and needs the pivot and rectangle that were read with
    // it.
    m_RD.GenerateUVs(false, m_Pivot, m_Rect);
}

void Sprite::CleanupBeforeDestroy()
{
    // Clears the users' pointers first, so none is left pointing to the destroyed sprite, and
    // leaves the links intact while walking. The second loop then takes the nodes out from the
    // front until only the head remains.
    for (SpriteUserNode* node = m_Users.next; node != &m_Users; node = node->next)
    {
        if (node->owner != nullptr)
            *node->owner = nullptr;
    }
    while (!m_Users.IsEmptyHead())
        m_Users.next->Unlink();
    Super::CleanupBeforeDestroy();
}

// Returns left, bottom, right and top: the space between the full rectangle and the part kept in
// the texture. A rectangle 64 wide with offset 4 and a texel width of 50 has 4 on the left and 64
// - 54 = 10 on the right.
Vector4f Sprite::GetPadding() const
{
    const Rectf& texel = m_RD.textureRect;
    const Vector2f& offset = m_RD.textureRectOffset;
    return Vector4f(offset.x, offset.y, m_Rect.width - (offset.x + texel.width),
                    m_Rect.height - (offset.y + texel.height));
}

namespace
{
// A texel rectangle (xMin, yMin, xMax, yMax) in texture coordinates: divided
// by the data size of a texture uploaded under a second (padded) id, else by
// the GPU size; without a texture the whole texture.
Vector4f TexelRectToUV(const Texture2D* texture, const Vector4f& texels)
{
    if (texture == nullptr)
        return Vector4f(0.0f, 0.0f, 1.0f, 1.0f);
    const bool secondary = texture->HasSecondaryTextureID();
    const float width = static_cast<float>(secondary ? texture->GetDataWidth() : texture->GetGPUWidth());
    const float height = static_cast<float>(secondary ? texture->GetDataHeight() : texture->GetGPUHeight());
    return Vector4f(texels.x / width, texels.y / height, texels.z / width, texels.w / height);
}
} // namespace

Vector4f Sprite::GetOuterUV() const
{
    const Rectf& texel = m_RD.textureRect;
    return TexelRectToUV(m_RD.texture, Vector4f(texel.x, texel.y, texel.x + texel.width, texel.y + texel.height));
}

Vector4f Sprite::GetInnerUV() const
{
    const Rectf& texel = m_RD.textureRect;
    const Vector4f padding = GetPadding();
    // Borders are measured from the full rectangle, but the texture holds only the trimmed part,
    // so the padding comes off each border. A left border of 10 with padding 4 puts the inner edge
    // 6 texels into the stored part.
    return TexelRectToUV(m_RD.texture, Vector4f(texel.x + m_Border.x - padding.x, texel.y + m_Border.y - padding.y,
                                                texel.x + texel.width - (m_Border.z - padding.z),
                                                texel.y + texel.height - (m_Border.w - padding.w)));
}

// Converts the rectangle from pixels to units around the origin, shifted by both offsets. A width
// of 100 at 100 pixels per unit with m_Offset.x of 20 runs from -0.7 to 0.3.
AABB Sprite::ComputeLocalRect(const Vector2f& offset, bool flipX, bool flipY) const
{
    const float p = m_PixelsToUnits;
    float left = -m_Rect.width / 2.0f / p - m_Offset.x / p + offset.x;
    float right = m_Rect.width / 2.0f / p - m_Offset.x / p + offset.x;
    float bottom = -m_Rect.height / 2.0f / p - m_Offset.y / p + offset.y;
    float top = m_Rect.height / 2.0f / p - m_Offset.y / p + offset.y;
    if (flipX)
    {
        const float oldLeft = left;
        // Flipping negates and swaps the edges, mirroring about the origin and not the rectangle's
        // middle: -0.7 to 0.3 becomes -0.3 to 0.7. The offset argument is already included, so it
        // is mirrored too.
        left = -right;
        right = -oldLeft;
    }
    if (flipY)
    {
        const float oldBottom = bottom;
        bottom = -top;
        top = -oldBottom;
    }
    const Vector3f center((left + right) / 2.0f, (bottom + top) / 2.0f, 0.0f);
    // Taking max minus min keeps the extent from going negative when the rectangle or the scale is
    // negative. The depth is a fixed 0.1, so the box is never flat.
    const Vector3f extent((std::max(left, right) - std::min(left, right)) / 2.0f,
                          (std::max(bottom, top) - std::min(bottom, top)) / 2.0f, 0.1f);
    return AABB(center, extent);
}

template <class TransferFunction>
void Sprite::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Rect, "m_Rect");
    transfer.Transfer(m_Offset, "m_Offset");
    transfer.Transfer(m_Border, "m_Border");
    transfer.Transfer(m_PixelsToUnits, "m_PixelsToUnits");
    transfer.Transfer(m_Pivot, "m_Pivot");
    transfer.Transfer(m_Extrude, "m_Extrude");
    transfer.Transfer(m_IsPolygon, "m_IsPolygon");
    // Realigns the stream after the single bool, before the nested render data.
    transfer.Align();
    transfer.Transfer(m_RD, "m_RD");
    transfer.Align();
}

ORVAN_IMPLEMENT_SERIALIZE(Sprite)

void MarkAllSpriteUVsDirty()
{
    // Collects ids rather than pointers, and an id that no longer finds an object is skipped.
    // Sprites are only marked here; their coordinates change at the next GenerateUVs call.
    dynamic_array<int> ids(kMemTempAlloc);
    FindInstanceIDsOfClassID(Sprite::kClassID, ids, ObjectOrder::ByInstanceID);
    for (int id : ids)
    {
        if (Sprite* sprite = static_cast<Sprite*>(FindObjectInIDMap(id)))
            sprite->GetRenderData().SetUVUpdateNeeded();
    }
}

namespace
{
void InitializeSpriteClass()
{
    SetSpriteRenderDataRefresh(&MarkAllSpriteUVsDirty);
}

// Takes the callback back, so no refresh reaches the sprites after their class is shut down.
void CleanupSpriteClass()
{
    SetSpriteRenderDataRefresh(nullptr);
}
} // namespace

void RegisterSpriteClass()
{
    RegisterEngineClassCallbacks(Sprite::kClassID, &ObjectClass<Sprite>::RegisterRTTI, &InitializeSpriteClass,
                                 nullptr, &CleanupSpriteClass);
}
