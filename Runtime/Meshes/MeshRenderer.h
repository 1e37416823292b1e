#pragma once
// MeshRenderer (class id 23, renderer type 1): draws the mesh its game
// object's MeshFilter names, with the renderer's materials. It caches the
// mesh (and an optional mesh whose vertex streams are appended at draw
// time), listens to both through their user lists, derives its local bounds
// from them, and turns itself into render nodes whose three node functions
// draw one node, draw a run of nodes (static batches and device dynamic
// batches), and release what a node holds.
//
// Thread contract: the component is main-thread only; the job extractor
// reads renderers and meshes and defers whatever needs the main thread. The
// node functions run on the thread that drives the device and read only the
// node's counted references.

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Shaders/Renderers/Renderer.h"

#include <cstdint>

class SharedGfxBuffer;
struct ShaderPassContext;

// The draw data of a mesh-renderer node, carved from the node queue's pages.
struct MeshRenderNodeData
{
    SharedMeshData* meshData;
    SharedMeshData* streamMeshData;
    SharedMeshRenderingData* renderingData;
    SharedMeshRenderingData* streamRenderingData;
    std::int32_t rendererInstanceID;
    // Replaces the first vertex stream (deformed vertices); null for plain
    // mesh renderers.
    SharedGfxBuffer* vertexOverride;
    // Appended as a normal stream when a draw asks for it; null for plain
    // mesh renderers.
    SharedGfxBuffer* extraStream;
};

class MeshRenderer : public Renderer
{
    ORVAN_OBJECT_CLASS(MeshRenderer, Renderer, 23, "MeshRenderer", false)
    ORVAN_DECLARE_SERIALIZE(MeshRenderer)

public:
    void CleanupBeforeDestroy() override;
    void FinishLoad(AwakeFromLoadMode mode) override;
    void UpdateLocalBounds() override;
    std::uint32_t FlattenToRenderNode(RenderNode* nodes, const RenderNodeRequest& request) override;
    std::int32_t GetStaticBatchMeshID() const override;

    // The mesh the filter hands over (not saved); refreshes the cache.
    void SetMesh(std::int32_t meshInstanceID);
    std::int32_t GetMeshInstanceID() const { return m_MeshInstanceID; }
    void SetAdditionalVertexStreams(std::int32_t meshInstanceID);
    std::int32_t GetAdditionalVertexStreams() const { return m_AdditionalVertexStreams; }
    // Resolves both references and moves the user links to the meshes
    // found; only a change of the main mesh dirties transform and bounds.
    void UpdateCachedMesh();
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    Mesh* GetCachedStreamMesh() const { return m_CachedStreamMesh; }

    // A cached mesh went away.
    void ForgetCachedMeshes();

    // Node functions.
    static void DrawNode(RenderNodeQueue& queue, int nodeIndex, ShaderPassContext& context, int subsetIndex);
    static void DrawNodeBatch(RenderNodeQueue& queue, const RenderNodeBatchItem* items, int count,
                              bool allowDynamicBatching, ShaderPassContext& context);
    static void CleanupNode(RenderNodeQueue& queue, int nodeIndex);

    static void InitializeClass();
    static void CleanupClass();

protected:
    explicit MeshRenderer(MemoryLabel label);
    ~MeshRenderer() override;

private:
    friend void ExtractMeshRendererNodes(RenderNodeExtractionCursor& cursor, bool onJob);
    bool HasPendingUploads() const;
    bool IsStaticallyBatched() const { return !GetSubsetIndices().empty(); }
    // Node fields past the base fill; false when the node data could not be
    // allocated.
    bool FinishNode(RenderNode& node, PageBuffer& allocator) const;

    Mesh* m_CachedMesh = nullptr;
    Mesh* m_CachedStreamMesh = nullptr;
    MeshObjectUserNode m_MeshUserNode;
    MeshObjectUserNode m_StreamMeshUserNode;
    std::int32_t m_MeshInstanceID = 0;
    std::int32_t m_AdditionalVertexStreams = 0;
};

// The device streams of a node's mesh (and stream mesh) for the requested
// channels. Without append the list is reset first and completed with the
// device's default streams and the vertex declaration; more than four
// streams are refused with an error. False (nothing to draw) when the mesh
// has no vertex format, no vertices or no buffers.
bool PrepareMeshStreams(const MeshRenderNodeData& data, std::uint32_t requestedChannels, MeshBuffers& out,
                        bool append, bool useExtraStream);
// The streams and the draw range of the submesh (the last one for an index
// past the end); false for a mesh without submeshes.
bool PrepareMeshDraw(const MeshRenderNodeData& data, std::uint32_t requestedChannels, int subsetIndex,
                     MeshBuffers& out, DrawBuffersRange& range, bool append, bool useExtraStream);

// The two renderer-type-1 extractors share this body.
void ExtractMeshRendererNodes(RenderNodeExtractionCursor& cursor, bool onJob);

// The normal-only vertex format of extra normal streams, declared for the
// start-up list.
void RegisterMeshRendererVertexFormats();
void RegisterMeshRendererClass();
