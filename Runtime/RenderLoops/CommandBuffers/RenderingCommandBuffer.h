#pragma once
// A recorded list of rendering commands kept as one compact byte stream, and
// the per-camera and per-light lists of such buffers.
//
// Stream encoding: each command starts with its uint32 id at a 4-byte
// boundary. Inline commands carry their 32-bit fields right after the id;
// payload commands start a fixed payload at the next 8-byte boundary after
// the id (P below), whose 64-bit slots the preparation and execution passes
// fill with pointers (recorders write zeros). The draws of meshes and
// procedural geometry may be followed by a serialized property block at the
// next 4-byte boundary, its size rounded up to 4.
//
// Buffers and lists change on the main thread only.

#include "Runtime/Core/Containers/ThreadSharedObject.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstddef>
#include <cstdint>
#include <string>

enum class RenderCommandType : std::uint32_t
{
    DrawRenderer = 0,
    DrawMesh = 1,
    DrawProcedural = 2,
    DrawProceduralIndirect = 3,
    SetRenderTarget = 4,
    SetRenderTargetBuffers = 5,
    Blit = 6,
    Clear = 7,
    GetTemporaryRenderTarget = 8,
    NoOp = 9,
    GlobalFloat = 10,
    GlobalVector = 11,
    GlobalMatrix = 12,
    GlobalTexture = 13,
    GlobalFloatArray = 14,
    GlobalVectorArray = 15,
    GlobalMatrixArray = 16,
    ShadowmapMode = 17,
    PluginEvent = 18,
    Count = 19,
};

// Whether the command's fields sit in an 8-aligned payload after the id.
bool IsPayloadCommand(RenderCommandType type);
// Bytes of the fixed payload (from P) of payload commands; of the whole
// command (from the id) of inline commands without arrays; 0 for the arrays.
std::uint32_t GetFixedCommandSize(RenderCommandType type);

// Offset of the payload of a command whose id is at idOffset.
constexpr std::size_t CommandPayloadOffset(std::size_t idOffset) { return (idOffset + 4 + 7) & ~std::size_t(7); }
constexpr std::size_t AlignCommand4(std::size_t offset) { return (offset + 3) & ~std::size_t(3); }

// A render target inside a command; its resolved texture is a separate slot.
struct RenderTargetRef
{
    std::int32_t textureInstanceID = 0; // 0: none
    std::int32_t builtinType = 0;       // 0: no built-in target
    std::int32_t nameID = -1;           // -1: no temporary named
};
static_assert(sizeof(RenderTargetRef) == 12);

enum class CameraCommandEvent : int
{
    DepthTextureBegin = 0,
    DepthTextureEnd,
    DepthNormalsTextureBegin,
    DepthNormalsTextureEnd,
    GBufferBegin,
    GBufferEnd,
    LightingBegin,
    LightingEnd,
    FinalPassBegin,
    FinalPassEnd,
    ForwardOpaqueBegin,
    ForwardOpaqueEnd,
    OpaqueImageEffectsBegin,
    OpaqueImageEffectsEnd,
    SkyboxBegin,
    SkyboxEnd,
    ForwardTransparentBegin,
    ForwardTransparentEnd,
    ImageEffectsBegin,
    ImageEffectsEnd,
    CameraRenderEnd,
    ReflectionsBegin,
    ReflectionsEnd,
    Count,
};
static_assert(static_cast<int>(CameraCommandEvent::Count) == 23);

enum class LightCommandEvent : int
{
    ShadowMapBegin = 0,
    ShadowMapEnd,
    ScreenspaceShadowBegin,
    ScreenspaceShadowEnd,
    Count,
};

class RenderTexture;
class SharedMaterialData;

// The growable command stream: 64-byte aligned storage under kMemUtility.
struct CommandStream
{
    std::uint8_t* data = nullptr;
    std::uint64_t capacity = 0;
    std::uint64_t size = 0;
    std::uint64_t extra = 0; // carried unchanged by copies

    CommandStream() = default;
    CommandStream(const CommandStream&) = delete;
    CommandStream& operator=(const CommandStream&) = delete;
    ~CommandStream();

    // Grows to at least size bytes (new bytes zero) and returns the data.
    std::uint8_t* Resize(std::uint64_t newSize);
    void Reserve(std::uint64_t newCapacity);
};

class RenderingCommandBuffer : public ThreadSharedObject
{
public:
    // The label buffers are allocated and released under.
    static constexpr MemoryLabel kMemoryLabel = kMemUtility;

    struct TempRenderTexture
    {
        std::int32_t nameID;
        RenderTexture* texture;
    };

    RenderingCommandBuffer();
    // Copies the stream (at the source's capacity), the node count, the
    // global-state flag, the temporaries and the name; starts with no
    // retained materials and a count of 1.
    explicit RenderingCommandBuffer(const RenderingCommandBuffer& source);
    ~RenderingCommandBuffer() override;

    static RenderingCommandBuffer* Create();
    static RenderingCommandBuffer* CreateCopy(const RenderingCommandBuffer& source);
    void Release() const { ThreadSharedObject::Release(kMemoryLabel); }

    CommandStream m_Commands;
    std::uint32_t m_RenderNodeCount = 0;
    bool m_SetsGlobalState = false;
    dynamic_array<TempRenderTexture> m_TempRenderTextures{kMemUtility};
    dynamic_array<SharedMaterialData*> m_RetainedMaterials{kMemDynamicArray};
    RenderTexture* m_BuiltinTargets[16] = {};
    std::string m_Name;
};

using CommandBufferList = dynamic_array<RenderingCommandBuffer*>;

// One list of buffers per event; every pointer holds one reference.
struct CommandBufferEventLists
{
    CommandBufferList* lists = nullptr;
    int count = 0;

    // count empty lists (23 for a camera, 4 for a light's shared data).
    void Create(int listCount);
    // Takes over the buffer objects the source lists and leaves the source
    // holding fresh deep copies, one reference each.
    void CopyFrom(CommandBufferEventLists& source);
    // Frees the lists without releasing the buffers.
    void Destroy();
    void ClearAll();
    // Drops one reference of every buffer of list i and empties it.
    void ClearEvent(int index);
};
