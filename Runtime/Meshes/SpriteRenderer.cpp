/*
 * Keeps a sprite component's cached state in step with its serialized fields and turns that state
 * into render nodes. Loading and the setters refresh the cached sprite pointer, the property sheet
 * and the dirty flags, and extraction then works from those. Nodes come from FlattenToRenderNode
 * for a single renderer or from ExtractSpriteRendererNodes for a run of them. Both end in
 * FinishNode, which takes a counted reference to the sprite's geometry that CleanupNode later
 * gives back. RegisterSpriteRendererClass has to run first, because it sets the property ids and
 * hands over the callbacks that install the extractors and the animation binding.
 */
#include "Runtime/Meshes/SpriteRenderer.h"

#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/PageAllocator.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/AnimationBinding.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Serialization/SerializeMathTraits.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Textures/Texture2D.h"

#include <new>
#include <string>
#include <type_traits>

namespace
{
constexpr const char* kExternalAlphaKeyword = "ETC1_EXTERNAL_ALPHA";
constexpr int kSpriteBindingCustomType = 23;
// Transform type bits: uniform and non-uniform scale, and a mirroring
// scale. Sprites count as non-uniformly scaled and never as mirrored.
constexpr std::uint32_t kTransformScaleBits = 7;
constexpr std::uint32_t kTransformNonUniformScale = 2;

// These stay -1 until RegisterSpriteRendererClass runs, and SetupSpriteProperties uses them as
// keys into the sheet.
std::int32_t s_MainTexID = -1;
std::int32_t s_AlphaTexID = -1;
std::int32_t s_AlphaSplitEnabledID = -1;
std::int32_t s_MainTexTexelSizeID = -1;

// Lets animation curves swap the sprite. The sprite reference is the one bindable property, so the
// float functions do nothing and answer 0.
class SpriteRendererAnimationBinding final : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve&) const override { return 0.0f; }
    void SetFloatValue(const BoundCurve&, float) const override {}
    void SetPPtrValue(const BoundCurve& bound, int instanceID) const override
    {
        // Going through SetSprite refreshes the sheet, the bounds and the cached pointer, and a
        // curve that repeats the same sprite costs only the id comparison.
        static_cast<SpriteRenderer*>(bound.targetObject)->SetSprite(instanceID);
    }
    int GetPPtrValue(const BoundCurve& bound) const override
    {
        return static_cast<const SpriteRenderer*>(bound.targetObject)->GetSpriteInstanceID();
    }
    bool GenerateBinding(const std::string& attribute, bool isPPtrCurve, GenericBinding& binding) const override
    {
        // Float curves and other attribute names are refused here, so the binding is left
        // untouched for them.
        if (!isPPtrCurve || attribute != "m_Sprite")
            return false;
        binding.attribute = 0;
        return true;
    }
    int BindValue(Object&, const GenericBinding&, BoundCurve&) const override { return Sprite::kClassID; }
};

SpriteRendererAnimationBinding* s_AnimationBinding = nullptr;

// Does nothing without the animation module, or when a binding already exists, so repeated calls
// keep one instance.
void RegisterSpriteRendererAnimationBinding()
{
    IAnimation* animation = GetIAnimation();
    if (animation == nullptr || s_AnimationBinding != nullptr)
        return;
    void* memory = LabelledNew(sizeof(SpriteRendererAnimationBinding), kMemAnimation, 16, __FILE__, __LINE__);
    if (memory == nullptr)
        return;
    s_AnimationBinding = new (memory) SpriteRendererAnimationBinding();
    animation->RegisterBinding(SpriteRenderer::kClassID, kSpriteBindingCustomType, s_AnimationBinding);
}

void UnregisterSpriteRendererAnimationBinding()
{
    if (s_AnimationBinding == nullptr)
        return;
    // The object was built by placement new in labelled memory, so its destructor runs by hand
    // before the memory goes back under the same label.
    s_AnimationBinding->~SpriteRendererAnimationBinding();
    LabelledDelete(s_AnimationBinding, kMemAnimation);
    // Null again, so that a later registration can create a new binding.
    s_AnimationBinding = nullptr;
}

void ExtractOnJob(RenderNodeExtractionCursor& cursor)
{
    ExtractSpriteRendererNodes(cursor, true);
}

void ExtractOnMainThread(RenderNodeExtractionCursor& cursor)
{
    ExtractSpriteRendererNodes(cursor, false);
}
} // namespace

// The user node receives the address of m_CachedSprite, not its value, which is still null at this
// point.
SpriteRenderer::SpriteRenderer(MemoryLabel label) : Renderer(label, kRendererSprite), m_SpriteUserNode(&m_CachedSprite)
{
    // The bits are masked out of the flags the base constructor left, so its other flags survive.
    const std::uint32_t cleared = kCastShadowsMask | kReceiveShadowsBit | kReflectionProbeUsageMask | kLightProbeUsageMask;
    m_Data.SetFlags(m_Data.GetFlags() & ~cleared);
}

SpriteRenderer::~SpriteRenderer() = default;

void SpriteRenderer::CleanupBeforeDestroy()
{
    // The node is a member of this object, so it must leave the sprite's user list before the
    // renderer goes away; otherwise the list would point into freed memory.
    m_SpriteUserNode.Unlink();
    Super::CleanupBeforeDestroy();
}

void SpriteRenderer::FinishLoad(AwakeFromLoadMode mode)
{
    Super::FinishLoad(mode);
    // Transfer writes m_Sprite and the flips directly, past the setters, so the work of SetSprite
    // is caught up on here.
    BoundsChanged();
    SetupSpriteProperties();
    UpdateCachedSprite();
}

void SpriteRenderer::OnReset()
{
    // One slot is the most that CheckMaterialCount accepts. Without graphics settings the slot
    // holds id 0, which means no material.
    SetMaterialCount(1);
    const GraphicsSettings* settings = GetGraphicsSettingsPointer();
    SetMaterial(settings != nullptr ? settings->GetSpritesDefaultMaterial(false).GetInstanceID() : 0, 0);
}

void SpriteRenderer::SetSprite(std::int32_t spriteInstanceID)
{
    // The comparison is between ids, so setting the same id again does not pick up changed
    // textures; SetupSpriteProperties has to be called for that.
    if (spriteInstanceID == m_Sprite)
        return;
    m_Sprite = spriteInstanceID;
    BoundsChanged();
    SetupSpriteProperties();
    UpdateCachedSprite();
}

void SpriteRenderer::SetFlipX(bool flip)
{
    if (flip == m_FlipX)
        return;
    m_FlipX = flip;
    // The local box is computed from the flips, so it has to be rebuilt even though no shader
    // property changes.
    BoundsChanged();
}

void SpriteRenderer::SetFlipY(bool flip)
{
    if (flip == m_FlipY)
        return;
    m_FlipY = flip;
    BoundsChanged();
}

// Resolves m_Sprite to a pointer and moves the user node along with it. Pointers are compared
// here, not ids, because the same id may resolve to a different object than before.
void SpriteRenderer::UpdateCachedSprite()
{
    Sprite* sprite = m_Sprite != 0 ? PPtr<Sprite>(m_Sprite).Dereference() : nullptr;
    if (sprite == m_CachedSprite)
        return;
    m_CachedSprite = sprite;
    // Marking the transform dirty as well makes the next extraction refresh the transform info, or
    // makes a job defer the renderer to the main thread.
    SetTransformDirty();
    BoundsChanged();
    // The node leaves the old sprite's user list before it joins the new one. With no sprite it
    // stays out of both.
    m_SpriteUserNode.Unlink();
    if (sprite != nullptr)
        sprite->AddUser(m_SpriteUserNode);
}

void SpriteRenderer::SetupSpriteProperties()
{
    const Sprite* sprite = m_Sprite != 0 ? PPtr<Sprite>(m_Sprite).Dereference() : nullptr;
    // Without a sprite the sheet keeps its old contents, which do no harm because a renderer
    // without a cached sprite yields no node.
    if (sprite == nullptr)
        return;
    ShaderPropertySheet& sheet = GetPropertySheetForWrite();
    // Room for the main texture, its texel size and the optional alpha texture.
    sheet.Reserve(3);
    const SpriteRenderData& renderData = sprite->GetRenderData();
    const Texture2D* texture = renderData.texture.Dereference();
    // A sprite without a texture still writes id 0 and, below, a zero texel size, so that the
    // previous sprite's values do not remain.
    sheet.SetTextureIDAndDimension(s_MainTexID, texture != nullptr ? texture->GetTextureID() : 0, kTexDim2D);
    const Vector4f texelSize =
        texture != nullptr ? Vector4f(texture->GetTexelSizeX(), texture->GetTexelSizeY(), float(texture->GetDataWidth()),
                                      float(texture->GetDataHeight()))
                           : Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    sheet.SetVector(s_MainTexTexelSizeID, texelSize, 0);
    const Texture2D* alphaTexture = renderData.alphaTexture.Dereference();
    if (alphaTexture != nullptr)
        sheet.SetTextureIDAndDimension(s_AlphaTexID, alphaTexture->GetTextureID(), kTexDim2D);
    // The hashes cover the sheet's contents, so they are computed after the last write.
    sheet.ComputeHashes();
    for (std::int32_t materialID : GetMaterials())
    {
        // Only materials already loaded: this never loads.
        Material* material = ObjectCast<Material>(FindObjectInIDMap(materialID));
        if (material == nullptr)
            continue;
        if (alphaTexture != nullptr)
            material->EnableKeyword(kExternalAlphaKeyword);
        else
            material->DisableKeyword(kExternalAlphaKeyword);
    }
}

// Recomputes what the dirty flags mark as stale, but leaves the flags set; the extractor clears
// them after the call. The world box is rebuilt in any case, since it depends on both the matrix
// and the local box.
void SpriteRenderer::UpdateTransformInfo()
{
    TransformInfo& info = m_Data.transformInfo;
    if (m_TransformDirty != 0)
    {
        if (Transform* transform = GetEffectiveTransform())
        {
            transform->GetWorldTransformInto(info.worldMatrix);
            // The three scale bits are replaced and the rest kept: a type of 5 becomes 2, and a
            // type of 12 becomes 8 | 2 = 10.
            info.transformType =
                (std::uint32_t(transform->GetTransformType()) & ~kTransformScaleBits) | kTransformNonUniformScale;
        }
    }
    if (m_BoundsDirty != 0)
        UpdateLocalBounds();
    TransformAABBSlow(info.localAABB, info.worldMatrix, info.worldAABB);
}

// Without a cached sprite the box has no size and sits at the local origin.
void SpriteRenderer::UpdateLocalBounds()
{
    m_Data.transformInfo.localAABB = m_CachedSprite != nullptr
                                         ? m_CachedSprite->ComputeLocalRect(Vector2f(0.0f, 0.0f), m_FlipX, m_FlipY)
                                         : AABB(Vector3f::zero, Vector3f::zero);
}

bool SpriteRenderer::CheckMaterialCount() const
{
    if (GetMaterialCount() <= 1)
        return true;
    const GameObject* gameObject = GetGameObjectPtr();
    const std::string message = std::string(gameObject != nullptr ? gameObject->GetName() : "") +
                                " has more than 1 material attached to its SpriteRenderer. Use Debug Inspector to "
                                "reset the SpriteRenderer's material list.";
    ReportLogEntry(message.c_str(), 0, __FILE__, __LINE__, kLogModeWarning, GetInstanceID());
    return false;
}

// Answers null for a missing sprite and for absent or empty geometry. Otherwise the caller owns
// one reference, which CleanupNode releases through the node.
SharedSpriteRenderData* SpriteRenderer::AcquireSpriteRenderData() const
{
    if (m_CachedSprite == nullptr)
        return nullptr;
    SharedSpriteRenderData* data = m_CachedSprite->GetRenderData().GetSharedRenderData();
    if (data == nullptr || data->vertices.empty() || data->indices.empty())
        return nullptr;
    data->AddRef();
    return data;
}

bool SpriteRenderer::FinishNode(RenderNode& node, PageBuffer& allocator) const
{
    void* memory = allocator.Reserve(sizeof(SpriteRenderNodeData));
    // Leaving before AcquireSpriteRenderData is called means that a failed reservation holds no
    // reference that would have to be released.
    if (memory == nullptr)
        return false;
    auto* data = new (memory) SpriteRenderNodeData{AcquireSpriteRenderData(), std::uint8_t(m_FlipX ? 1 : 0),
                                                   std::uint8_t(m_FlipY ? 1 : 0), m_Color};
    node.drawData = data;
    node.draw = &kRenderNodeDraw<&SpriteRenderer::DrawNode, &SpriteRenderer::DrawNodeBatch>;
    node.cleanup = &SpriteRenderer::CleanupNode;
    node.nodeFlags = kRenderNodeBatchable;
    return true;
}

std::uint32_t SpriteRenderer::FlattenToRenderNode(RenderNode* nodes, const RenderNodeRequest& request)
{
    if (!CheckMaterialCount() || m_CachedSprite == nullptr)
        return kNoRenderNode;
    const std::uint32_t index = BaseRenderer::FlattenToRenderNode(nodes, request);
    // A node whose data could not be allocated stays in the queue with null draw data, which the
    // draw and cleanup functions skip.
    if (index != kNoRenderNode && !FinishNode(nodes[index], *request.allocator))
        nodes[index].drawData = nullptr;
    return index;
}

// One run of type-3 renderers from the cursor. A job defers what needs the
// main thread: a dirty transform, sprite geometry still waiting for its
// texture coordinates, materials not built yet, and the warning of a
// renderer with several materials.
void ExtractSpriteRendererNodes(RenderNodeExtractionCursor& cursor, bool onJob)
{
    while (cursor.position < cursor.end)
    {
        BaseRenderer* base = cursor.CurrentRenderer();
        // The run ends at the first renderer of another type, and the cursor stays on it.
        if (base == nullptr || base->GetRendererType() != kRendererSprite)
            break;
        SpriteRenderer& renderer = *static_cast<SpriteRenderer*>(static_cast<Renderer*>(base));
        // Kept from before the increment, because a deferred entry must name this renderer and not
        // the next one.
        const int position = cursor.position;
        ++cursor.position;
        Sprite* sprite = renderer.m_CachedSprite;
        if (sprite == nullptr)
            continue;
        const bool dirty = renderer.m_TransformDirty != 0 || renderer.m_BoundsDirty != 0;
        if (onJob && (dirty || renderer.GetMaterialCount() > 1 || sprite->GetRenderData().IsUVUpdateNeeded()))
        {
            cursor.deferred->push_back({cursor.listNumber, position});
            continue;
        }
        if (!onJob)
        {
            if (!renderer.CheckMaterialCount())
                continue;
            if (dirty)
            {
                renderer.UpdateTransformInfo();
                // Cleared only after the update, so that the next extraction, on a job or not, can
                // use the stored transform and bounds as they are.
                renderer.m_TransformDirty = 0;
                renderer.m_BoundsDirty = 0;
            }
        }
        // The slot is claimed by the increment at the end of the loop. A renderer deferred after
        // this point leaves it to be overwritten by the next one.
        RenderNode& node = cursor.nodes[cursor.nextNode];
        renderer.FillRenderNodeBase(node, 0.0f);
        BaseRenderer::DisableNodeProbes(node);
        if (onJob)
        {
            if (!renderer.TryFillNodeMaterials(*cursor.allocator, node))
            {
                // The abandoned node will never reach cleanup, so its reference to the property
                // sheet is given back here, before the slot is reused.
                if (node.rendererData.customProperties != nullptr)
                    node.rendererData.customProperties->Release(kMemShader);
                cursor.deferred->push_back({cursor.listNumber, position});
                continue;
            }
        }
        else
            renderer.FillNodeMaterials(*cursor.allocator, node);
        if (!renderer.FinishNode(node, *cursor.allocator))
            node.drawData = nullptr;
        ++cursor.nextNode;
    }
}

// Counterpart of AcquireSpriteRenderData. Both pointers may be null: the first after a failed
// allocation, the second for a sprite without geometry.
void SpriteRenderer::CleanupNode(RenderNodeQueue& queue, int nodeIndex)
{
    const auto* data = static_cast<const SpriteRenderNodeData*>(queue.GetNode(nodeIndex).drawData);
    if (data != nullptr && data->renderData != nullptr)
        data->renderData->Release();
}

void SpriteRenderer::InitializeClass()
{
    RegisterSpriteRendererAnimationBinding();
    RegisterRenderNodeExtractors(kRendererSprite, &ExtractOnMainThread, &ExtractOnJob, nullptr, nullptr);
}

void SpriteRenderer::CleanupClass()
{
    UnregisterSpriteRendererAnimationBinding();
    RegisterRenderNodeExtractors(kRendererSprite, nullptr, nullptr, nullptr, nullptr);
}

template <class TransferFunction>
void SpriteRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    PPtr<Sprite> sprite(m_Sprite);
    transfer.Transfer(sprite, "m_Sprite");
    // The id travels as a typed reference in a local, so it is copied back when the transfer may
    // have changed it, which is when reading or remapping ids.
    if constexpr (TransferFunction::kIsReading || std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
        m_Sprite = sprite.GetInstanceID();
    transfer.Transfer(m_Color, "m_Color");
    transfer.Align();
    transfer.Transfer(m_FlipX, "m_FlipX");
    transfer.Transfer(m_FlipY, "m_FlipY");
    // The two flips are smaller than the alignment unit, so padding follows them to keep whatever
    // comes next aligned.
    transfer.Align();
}

ORVAN_IMPLEMENT_SERIALIZE(SpriteRenderer)

void RegisterSpriteRendererClass()
{
    ShaderPropertyID::Init(s_MainTexID, "_MainTex");
    ShaderPropertyID::Init(s_AlphaTexID, "_AlphaTex");
    ShaderPropertyID::Init(s_AlphaSplitEnabledID, "_AlphaSplitEnabled");
    ShaderPropertyID::Init(s_MainTexTexelSizeID, "_MainTex_TexelSize");
    RegisterEngineClassCallbacks(SpriteRenderer::kClassID, &ObjectClass<SpriteRenderer>::RegisterRTTI,
                                 &SpriteRenderer::InitializeClass, nullptr, &SpriteRenderer::CleanupClass);
    RegisterSpriteRendererVertexFormats();
}
