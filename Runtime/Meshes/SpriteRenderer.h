#pragma once
// SpriteRenderer (class id 212, renderer type 3): draws one Sprite with a
// tint colour and optional mirroring along its local x and y axes. The
// sprite's textures live in the renderer's own property sheet; the colour
// and the flips travel in the render node. Its nodes draw alone through a
// dynamic vertex buffer chunk, or many together: job blocks of up to 64
// sprites write world-space vertices into one chunk, drawn at once.
//
// Sprites cast and receive no shadows and use no probes.
//
// Thread contract: the component is main-thread only; the job extractor and
// the batch jobs read the node data, whose sprite geometry reference is
// counted. A renderer with more than one material is never drawn (warned
// each time it would be).

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Shaders/Renderers/Renderer.h"
#include "Runtime/Textures/Sprite.h"

#include <cstdint>

class SharedSpriteRenderData;
struct ShaderPassContext;

struct SpriteRenderNodeData
{
    SharedSpriteRenderData* renderData;
    std::uint8_t flipX;
    std::uint8_t flipY;
    ColorRGBAf color;
};

class SpriteRenderer : public Renderer
{
    ORVAN_OBJECT_CLASS(SpriteRenderer, Renderer, 212, "SpriteRenderer", false)
    ORVAN_DECLARE_SERIALIZE(SpriteRenderer)

public:
    void CleanupBeforeDestroy() override;
    void FinishLoad(AwakeFromLoadMode mode) override;
    void OnReset() override;
    void UpdateTransformInfo() override;
    void UpdateLocalBounds() override;
    std::uint32_t FlattenToRenderNode(RenderNode* nodes, const RenderNodeRequest& request) override;

    // Nothing when unchanged.
    void SetSprite(std::int32_t spriteInstanceID);
    std::int32_t GetSpriteInstanceID() const { return m_Sprite; }
    Sprite* GetCachedSprite() const { return m_CachedSprite; }
    // The colour and flips change no properties: nodes carry them.
    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBAf& color) { m_Color = color; }
    bool GetFlipX() const { return m_FlipX; }
    bool GetFlipY() const { return m_FlipY; }
    void SetFlipX(bool flip);
    void SetFlipY(bool flip);

    void UpdateCachedSprite();
    // The sprite's textures into the property sheet and the external-alpha
    // keyword onto the loaded materials.
    void SetupSpriteProperties();

    // Node functions.
    static void DrawNode(RenderNodeQueue& queue, int nodeIndex, ShaderPassContext& context, int subsetIndex);
    static void DrawNodeBatch(RenderNodeQueue& queue, const RenderNodeBatchItem* items, int count,
                              bool allowDynamicBatching, ShaderPassContext& context);
    static void CleanupNode(RenderNodeQueue& queue, int nodeIndex);

    static void InitializeClass();
    static void CleanupClass();

protected:
    explicit SpriteRenderer(MemoryLabel label);
    ~SpriteRenderer() override;

private:
    friend void ExtractSpriteRendererNodes(RenderNodeExtractionCursor& cursor, bool onJob);
    // Warns and answers false for a renderer that may not be drawn.
    bool CheckMaterialCount() const;
    SharedSpriteRenderData* AcquireSpriteRenderData() const;
    // Node data and node functions; false when the data could not be
    // allocated.
    bool FinishNode(RenderNode& node, PageBuffer& allocator) const;

    std::int32_t m_Sprite = 0;
    ColorRGBAf m_Color{1.0f, 1.0f, 1.0f, 1.0f};
    bool m_FlipX = false;
    bool m_FlipY = false;
    Sprite* m_CachedSprite = nullptr;
    SpriteUserNode m_SpriteUserNode;
};

// The two renderer-type-3 extractors share this body.
void ExtractSpriteRendererNodes(RenderNodeExtractionCursor& cursor, bool onJob);

// A sprite's colour as its vertices hold it: converted to linear first in
// linear colour space (alpha stays), then packed.
std::uint32_t PackSpriteColor(const ColorRGBAf& color, bool linear);

// The four static vertex formats of sprite vertices, declared for the
// start-up list.
void RegisterSpriteRendererVertexFormats();
void RegisterSpriteRendererClass();
