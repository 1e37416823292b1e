/*
 * Runs recorded command buffers in three stages that share one byte stream. PrepareCommandBuffer
 * looks up the objects behind recorded instance IDs, writes the resulting pointers and node
 * indices back into the stream, and fills the queue nodes that the draws need.
 * ExecuteCommandBuffer or ApplyGlobalState then walks the same stream and reads those slots, so
 * preparation has to come first. ReleaseCommandBufferResources gives back the temporary textures
 * and material references that preparation collected on the buffer. Every walk goes through
 * DecodeCommand, so all stages agree on where a command ends and where a damaged stream stops.
 */
#include "Runtime/RenderLoops/CommandBuffers/CommandBufferExecution.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/LightmapShaderParameters.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Math/Vector4f.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/RenderLoops/RenderLoop.h"
#include "Runtime/Shaders/QuillmarkRuntime.h"
#include "Runtime/Shaders/Renderers/MeshDrawing.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// Reported as the previous command when the very first command of a stream is malformed.
constexpr int kNoPreviousCommand = 19;
// Bounds the count in a SetRenderTargetBuffers command as well as the local arrays. The payload
// has room for exactly this many texture pointers: they start at 128, and 128 + 8 * 8 = 192 is
// where the depth pointer sits.
constexpr int kMaxColorTargets = 8;
constexpr std::uint32_t kLogModeWarningOnce = 512;
constexpr std::uint32_t kLogModeErrorOnce = 256;
// Colour format a texture must report before a ShadowmapMode command touches it.
constexpr int kShadowMapFormat = 3;

// Copies the bytes instead of casting the pointer, because a stream offset need not satisfy the
// alignment of T. There is no bounds check: the caller relies on DecodeCommand having accepted the
// command.
template <typename T>
T Read(const std::uint8_t* data, std::size_t offset)
{
    T value;
    std::memcpy(&value, data + offset, sizeof(T));
    return value;
}

// Counterpart of Read, with which preparation stores its results in the command's own payload. The
// same offset and type must be used on both sides, since the stream carries no type information.
template <typename T>
void Write(std::uint8_t* data, std::size_t offset, T value)
{
    std::memcpy(data + offset, &value, sizeof(T));
}

// Fetches the pointer that PrepareCommandBuffer stored, not an instance ID, so the value has no
// meaning before preparation.
RenderTexture* ReadTexture(const std::uint8_t* data, std::size_t offset) { return Read<RenderTexture*>(data, offset); }

// Yields null for ID 0, for an object that can't be found and for an object that isn't a render
// texture. Callers keep the ID next to the pointer to tell the first case from the others.
RenderTexture* TextureFromID(std::int32_t instanceID)
{
    return instanceID != 0 ? dynamic_cast<RenderTexture*>(DereferenceInstanceID(instanceID)) : nullptr;
}

// A target named by a render texture that has been destroyed since it was
// recorded: the command is skipped (warned once), not drawn into the
// camera's target in its place.
bool IsDestroyedTarget(const RenderingCommandBuffer& buffer, std::int32_t instanceID, const RenderTexture* texture,
                       const char* context)
{
    // ID 0 means the target is given by a built-in type or a name instead, so a null texture is no
    // error here. With ID 57 and a null texture, the function warns and returns true.
    if (instanceID == 0 || texture != nullptr)
        return false;
    char message[512];
    std::snprintf(message, sizeof(message), "CommandBuffer: render texture %i not found while executing %s (%s)",
                  instanceID, buffer.m_Name.c_str(), context);
    ReportLogEntryOnce(message, kLogModeWarningOnce, 0);
    return true;
}

// Same lookup as TextureFromID for other object types; a wrong type gives null just like a missing
// object.
template <typename T>
T* ObjectFromID(std::int32_t instanceID)
{
    return instanceID != 0 ? dynamic_cast<T*>(DereferenceInstanceID(instanceID)) : nullptr;
}

// A node the buffer could not fill draws nothing and releases nothing.
void NeutraliseNode(RenderNode& node)
{
    node.cleanup = nullptr;
    node.rendererData.customProperties = nullptr;
    node.materials = nullptr;
    node.materialCount = 0;
}

// The passes of the shader's active sub-shader that a draw command selects:
// all of them for -1, else the one named; an index outside them logs.
template <typename DrawPass>
void ForEachSelectedPass(Shader* shader, int passIndex, const char* commandName, DrawPass&& draw)
{
    // A null shader, a shader without runtime data or an active sub-shader index out of range
    // selects no passes, and this is not logged.
    const Quillmark::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    const int subShaderIndex = shader != nullptr ? shader->GetActiveSubShaderIndex() : -1;
    if (runtime == nullptr || subShaderIndex < 0 || subShaderIndex >= runtime->GetSubShaderCount())
        return;
    Quillmark::SubShader& subShader = runtime->GetSubShader(subShaderIndex);
    const int passCount = subShader.GetPassCount();
    if (passIndex == -1)
    {
        for (int p = 0; p < passCount; ++p)
            draw(*subShader.GetPass(p), p);
        return;
    }
    // -1 has been handled above, so other negative values end up here. With three passes, 0 to 2
    // are drawn, while -2 and 3 log an error and draw nothing.
    if (passIndex < 0 || passIndex >= passCount)
    {
        char message[256];
        std::snprintf(message, sizeof(message), "RenderingCommandBuffer: invalid pass index %i in %s", passIndex,
                      commandName);
        ReportLogEntryOnce(message, kLogModeErrorOnce, 0);
        return;
    }
    draw(*subShader.GetPass(passIndex), passIndex);
}

// Draws node nodeIndex with every selected pass that applies; the property
// block, when given, reaches the device after each applied pass.
void DrawNodeCommand(ShaderPassContext& context, RenderNodeQueue& queue, const SharedMaterialData& material,
                     Shader* shader, int nodeIndex, int subMesh, int passIndex, const char* commandName,
                     const ShaderPropertySheet* block)
{
    RenderNode& node = queue.GetNode(nodeIndex);
    // Set once before the passes, since all selected passes draw the node with the same transform.
    ApplyNodeTransform(node.rendererData.transformInfo.worldMatrix, int(node.rendererData.transformInfo.transformType));
    ForEachSelectedPass(shader, passIndex, commandName, [&](Quillmark::Pass& pass, int index) {
        // A null result means this pass was not applied, so drawing would use whatever state came
        // before. Only this pass is skipped; the remaining selected ones are still tried.
        if (SharedMaterialData::SetPass(material, context, shader, pass, index, nullptr, nullptr) == nullptr)
            return;
        if (block != nullptr)
            GetGfxDevice()->SetShaderPropertiesCopied(*block);
        if (node.DrawSingle() != nullptr)
            node.draw->single(queue, nodeIndex, context, subMesh);
    });
}

// The text contains the buffer name and both command numbers, and goes through the report-once
// call so that a damaged buffer executed each frame does not flood the log.
void ReportUnknown(const RenderingCommandBuffer& buffer, std::uint32_t id, int previous)
{
    char message[512];
    std::snprintf(message, sizeof(message), "Unknown RenderingCommandBuffer command: %d (previous command: %d) in %s",
                  int(id), previous, buffer.m_Name.c_str());
    ReportLogEntryOnce(message, kLogModeErrorOnce, 0);
}

// Walks the well-formed commands in order; stops at the first malformed one
// with the unknown-command error.
template <typename Visit>
void WalkCommands(RenderingCommandBuffer& buffer, Visit&& visit)
{
    // Pointer and size are read once, so a visitor may overwrite bytes inside the stream but must
    // not grow or replace it during the walk.
    const std::uint8_t* data = buffer.m_Commands.data;
    const std::size_t size = std::size_t(buffer.m_Commands.size);
    int previous = kNoPreviousCommand;
    std::size_t position = 0;
    while (position < size)
    {
        CommandView command;
        if (!DecodeCommand(data, size, position, command))
        {
            // With fewer than four bytes left there is no command number to read, so the
            // placeholder is used; it shows up as -1 in the message.
            const std::uint32_t id = position + 4 <= size ? Read<std::uint32_t>(data, position) : 0xFFFFFFFFu;
            ReportUnknown(buffer, id, previous);
            return;
        }
        // A visitor that returns false ends the walk without any error.
        if (!visit(command))
            return;
        previous = int(command.type);
        // Commands start at multiples of four. A property block that ends at byte 130 therefore
        // puts the next command at 132, and the walk must skip the same padding as the recorder.
        position = AlignCommand4(command.end);
    }
}

// Handles the plain value commands, which have no separate payload: the property ID is at byte 4
// of the command and the value at byte 8. Returns false and changes nothing for any other type,
// which lets callers use it as their default case.
bool SetGlobalValue(const std::uint8_t* data, const CommandView& c, ShaderPropertySheet& sheet)
{
    const std::size_t at = c.position;
    const std::int32_t id = Read<std::int32_t>(data, at + 4);
    switch (c.type)
    {
        case RenderCommandType::GlobalFloat:
            sheet.SetFloat(id, 0, Read<float>(data, at + 8));
            return true;
        case RenderCommandType::GlobalVector:
            sheet.SetVector(id, Read<Vector4f>(data, at + 8), 0);
            return true;
        case RenderCommandType::GlobalMatrix:
            sheet.SetMatrix(id, Read<Matrix4x4f>(data, at + 8), 0);
            return true;
        case RenderCommandType::GlobalFloatArray:
        case RenderCommandType::GlobalVectorArray:
        case RenderCommandType::GlobalMatrixArray:
        {
            // Relies on the three array types having consecutive enum values in the order float,
            // vector, matrix. A vector array gives kind 1 and 16 bytes per element. Inserting a
            // type between them would break both the kind and the size.
            const int kind = int(c.type) - int(RenderCommandType::GlobalFloatArray);
            const int elementSize = kind == 0 ? 4 : kind == 1 ? 16 : 64;
            const std::int32_t count = Read<std::int32_t>(data, at + 8);
            // An empty array is a valid command but leaves the sheet's current value in place.
            if (count > 0)
                sheet.SetArray(id, kind, data + at + 12, elementSize, count);
            return true;
        }
        default:
            return false;
    }
}

// The temporary binding and the global texture, shared by execution and
// the replay.
void BindTextures(RenderingCommandBuffer& buffer, const std::uint8_t* data, const CommandView& c,
                  ShaderPropertySheet& sheet)
{
    if (c.type == RenderCommandType::GetTemporaryRenderTarget)
    {
        // The name does double duty: it finds the texture that preparation allocated, and it is
        // the shader property under which that texture is then bound. If the allocation failed,
        // the lookup warns and the property keeps its old value.
        const std::int32_t nameID = Read<std::int32_t>(data, c.payload);
        RenderTexture* texture = nullptr;
        if (ResolveCommandTarget(buffer, 0, nameID, "Temporary Render Target", texture))
            sheet.SetTexture(nameID, texture);
    }
    else if (c.type == RenderCommandType::GlobalTexture)
    {
        const std::int32_t propertyID = Read<std::int32_t>(data, c.payload);
        // A texture found by ID passes through ResolveCommandTarget unchanged when no built-in
        // type or name is given. Otherwise the type at payload byte 8 or the name at byte 12
        // decides what is bound.
        RenderTexture* texture = ReadTexture(data, c.payload + 16);
        if (!IsDestroyedTarget(buffer, Read<std::int32_t>(data, c.payload + 4), texture, "SetGlobalTexture") &&
            ResolveCommandTarget(buffer, Read<std::int32_t>(data, c.payload + 8),
                                 Read<std::int32_t>(data, c.payload + 12), "SetRenderTarget", texture))
            sheet.SetTexture(propertyID, texture);
    }
}
} // namespace

// Checks one command against the end of the stream and reports its extent. The fields of out are
// filled along the way, so they may be used only when the result is true. Other code reads payload
// fields without checks of its own on the strength of this result.
bool DecodeCommand(const std::uint8_t* data, std::size_t size, std::size_t position, CommandView& out)
{
    // The position is compared first because the subtraction is unsigned: with position 12 and
    // size 8 it would wrap to a huge number and pass the length test.
    if (position > size || size - position < 4)
        return false;
    const std::uint32_t id = Read<std::uint32_t>(data, position);
    // The number is checked before it is cast to the enum, so an arbitrary value never reaches the
    // size lookup.
    if (id >= std::uint32_t(RenderCommandType::Count))
        return false;
    const auto type = RenderCommandType(id);
    out.type = type;
    out.position = position;
    out.blockStart = 0;
    out.blockSize = 0;
    // Counted from the payload for payload commands, but from the start of the command, including
    // its number, for the plain ones.
    const std::uint64_t fixed = GetFixedCommandSize(type);
    if (IsPayloadCommand(type))
    {
        out.payload = CommandPayloadOffset(position);
        if (out.payload > size || size - out.payload < fixed)
            return false;
        out.end = out.payload + std::size_t(fixed);
        // Payload offset of the byte size of a trailing property block; 0 marks commands that
        // can't carry one.
        std::size_t blockField = 0;
        if (type == RenderCommandType::DrawMesh)
            blockField = 76;
        else if (type == RenderCommandType::DrawProcedural || type == RenderCommandType::DrawProceduralIndirect)
            blockField = 84;
        if (blockField != 0)
        {
            out.blockSize = Read<std::uint32_t>(data, out.payload + blockField);
            if (out.blockSize > 0)
            {
                // The block follows the fixed part at the next aligned offset, and the end of the
                // command moves behind it. A size of 0 keeps blockStart at 0, so blockStart may be
                // used only when blockSize is not 0.
                out.blockStart = AlignCommand4(out.end);
                if (out.blockStart > size || size - out.blockStart < out.blockSize)
                    return false;
                out.end = out.blockStart + out.blockSize;
            }
        }
        if (type == RenderCommandType::SetRenderTargetBuffers)
        {
            // Preparation and execution use this count to index fixed payload slots and local
            // arrays without checking it again, so a value outside 1 to 8 makes the command
            // malformed.
            const std::int32_t count = Read<std::int32_t>(data, out.payload);
            if (count < 1 || count > kMaxColorTargets)
                return false;
        }
        return true;
    }
    out.payload = position + 4;
    if (type == RenderCommandType::GlobalFloatArray || type == RenderCommandType::GlobalVectorArray ||
        type == RenderCommandType::GlobalMatrixArray)
    {
        // Command number, property ID and element count take 12 bytes and must be present before
        // the count can be read.
        if (size - position < 12)
            return false;
        const std::int32_t count = Read<std::int32_t>(data, position + 8);
        if (count < 0)
            return false;
        const std::uint64_t element = type == RenderCommandType::GlobalFloatArray    ? 4
                                      : type == RenderCommandType::GlobalVectorArray ? 16
                                                                                     : 64;
        // Computed in 64 bits so that a large count can't wrap around and look small. Three
        // vectors need 12 + 16 * 3 = 60 bytes; the largest 32-bit count of matrices still fits.
        const std::uint64_t length = 12 + element * std::uint64_t(count);
        if (size - position < length)
            return false;
        out.end = position + std::size_t(length);
        return true;
    }
    if (size - position < fixed)
        return false;
    out.end = position + std::size_t(fixed);
    return true;
}

// Counts only the two commands that occupy a queue node; procedural draws go to the device without
// one. A malformed command ends the count silently, at the same place where WalkCommands later
// stops and reports it.
std::uint32_t CountDrawCommands(const RenderingCommandBuffer& buffer)
{
    const std::uint8_t* data = buffer.m_Commands.data;
    const std::size_t size = std::size_t(buffer.m_Commands.size);
    std::uint32_t count = 0;
    std::size_t position = 0;
    CommandView command;
    while (position < size && DecodeCommand(data, size, position, command))
    {
        if (command.type == RenderCommandType::DrawRenderer || command.type == RenderCommandType::DrawMesh)
            ++count;
        position = AlignCommand4(command.end);
    }
    return count;
}

// Turns a built-in type or a temporary name into a texture. The texture argument is both input and
// output: when neither is given, the caller's value stays. False means a warning was issued and
// the command should be skipped, whereas true may still come with a null texture.
bool ResolveCommandTarget(RenderingCommandBuffer& buffer, int builtinType, std::int32_t nameID, const char* context,
                          RenderTexture*& texture)
{
    // Read at the moment of the call rather than from the table filled during preparation, because
    // earlier commands in the stream may have switched the target since.
    if (builtinType == kBuiltinTargetCurrentActive)
    {
        texture = RenderTexture::GetActive(0);
        return true;
    }
    if (builtinType >= kBuiltinTargetCameraTarget && builtinType < kBuiltinRenderTextureCount)
    {
        texture = buffer.m_BuiltinTargets[builtinType];
        // Null is a legitimate answer for the camera target, as a camera need not render into a
        // texture. For the other built-in types it means the texture does not exist.
        if (texture != nullptr || builtinType == kBuiltinTargetCameraTarget)
            return true;
        char message[512];
        std::snprintf(message, sizeof(message),
                      "CommandBuffer: built-in render texture type %i not found while executing %s (%s)", builtinType,
                      buffer.m_Name.c_str(), context);
        ReportLogEntryOnce(message, kLogModeWarningOnce, 0);
        return false;
    }
    // No name either: the target was named by instance ID or not at all, and the caller's texture
    // is already the answer.
    if (nameID == -1)
        return true;
    for (const RenderingCommandBuffer::TempRenderTexture& entry : buffer.m_TempRenderTextures)
    {
        if (entry.nameID != nameID)
            continue;
        if (entry.texture != nullptr)
        {
            texture = entry.texture;
            return true;
        }
        // The first entry with the name decides. If its allocation failed, the search ends here
        // and the target counts as not found, even if a later entry has the same name.
        break;
    }
    texture = nullptr;
    char message[512];
    std::snprintf(message, sizeof(message), "CommandBuffer: temporary render texture %s not found while executing %s (%s)",
                  ShaderPropertyID::GetName(nameID), buffer.m_Name.c_str(), context);
    ReportLogEntryOnce(message, kLogModeWarningOnce, 0);
    return false;
}

// Takes a reference to the material's shared data and records it on the buffer, so the raw pointer
// stored in the stream stays valid until ReleaseCommandBufferResources drops the reference. A null
// material adds nothing to the list.
SharedMaterialData* RetainMaterial(RenderingCommandBuffer& buffer, Material* material)
{
    if (material == nullptr)
        return nullptr;
    SharedMaterialData* data = material->AcquireSharedMaterialData();
    buffer.m_RetainedMaterials.push_back(data);
    return data;
}

// Size and position must come from a command that DecodeCommand accepted, since the stream length
// is not known here. Size 0 leaves both the sheet and the position untouched; otherwise the
// position ends up behind the block, aligned again.
void ReadPropertyBlock(std::uint32_t size, const std::uint8_t* stream, std::size_t& position,
                       ShaderPropertySheet& sheet)
{
    if (size == 0)
        return;
    position = AlignCommand4(position);
    // A damaged block leaves the sheet empty: the draw goes on without it.
    if (!sheet.ReadFlat(stream + position, size))
        sheet.Clear(false);
    position = AlignCommand4(position + size);
}

// Resolves everything that execution needs and stores it in the stream, the buffer and the queue.
// Results from an earlier preparation are overwritten in the stream, while temporary textures and
// material references are appended to the buffer's lists and need a matching release.
void PrepareCommandBuffer(RenderingCommandBuffer& buffer, ShaderPassContext& context, RenderNodeQueue& queue)
{
    (void)context;
    if (buffer.m_Commands.size == 0)
        return;
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    // Built-in targets are captured per preparation for the current camera. Without a camera all
    // entries become null, which ResolveCommandTarget accepts only for the camera target.
    for (int i = 0; i < 16; ++i)
    {
        RenderTexture* texture = nullptr;
        if (camera != nullptr)
        {
            if (i == kBuiltinTargetCameraTarget)
                texture = camera->GetCurrentTargetTexture();
            else if (i == kBuiltinTargetCurrentActive)
                texture = RenderTexture::GetActive(0);
            else
                texture = RenderLoop::GetBuiltinRenderTexture(camera->GetRenderLoop(), i);
        }
        buffer.m_BuiltinTargets[i] = texture;
    }

    // Nodes for the draws actually in the stream, not the recorded count.
    const std::uint32_t drawCount = CountDrawCommands(buffer);
    // Nodes past the count (a loop's queue callback nodes) stay where they
    // are: the buffer's nodes go after all of them.
    const int firstNode = queue.size();
    if (drawCount > 0)
    {
        // The node count grows only if it covered the whole array before. With 10 nodes and a
        // count of 10, three draws take nodes 10 to 12 and the count becomes 13. With 12 nodes and
        // a count of 10, they take 12 to 14 and the count stays 10, so the extra nodes are not
        // pulled into the counted range.
        const bool counted = queue.size() == queue.GetNodeCount();
        queue.m_Nodes.resize_initialized(std::size_t(firstNode) + drawCount, RenderNode{});
        if (counted)
            queue.m_NodeCount = firstNode + int(drawCount);
    }
    // Advances for each DrawRenderer and DrawMesh, even one whose objects are missing. It thus
    // stays in step with CountDrawCommands and never passes the nodes added above.
    int nextNode = firstNode;
    std::uint8_t* data = buffer.m_Commands.data;
    // Nodes keep bare pointers into memory reserved here and are read after this function has
    // returned, which is why it comes from the queue's allocator and not from the stack.
    PageBuffer nodeData(queue.GetAllocator());
    WalkCommands(buffer, [&](const CommandView& c) {
        switch (c.type)
        {
            case RenderCommandType::DrawRenderer:
            {
                const int e = nextNode++;
                auto* renderer = ObjectFromID<BaseRenderer>(Read<std::int32_t>(data, c.payload));
                Material* material = ObjectFromID<Material>(Read<std::int32_t>(data, c.payload + 4));
                std::uint32_t index = kNoRenderNode;
                if (renderer != nullptr && material != nullptr)
                {
                    Write<Shader*>(data, c.payload + 16, material->GetShader());
                    // Shader and material data are stored only when both objects exist. Execution
                    // tests the node index as well, so slots left from an earlier preparation are
                    // not used for a failed draw.
                    Write<SharedMaterialData*>(data, c.payload + 24, RetainMaterial(buffer, material));
                    renderer->NotifyTypeCallbacks();
                    index = renderer->FlattenToRenderNode(queue.GetNodes(),
                                                          RenderNodeRequest{renderer, 0.0f, std::uint32_t(e), &nodeData});
                }
                // Covers missing objects as well as a renderer that declined to produce a node.
                // The node stays in the queue because its slot is already counted.
                if (index == kNoRenderNode)
                    NeutraliseNode(queue.GetNode(e));
                Write<std::int32_t>(data, c.payload + 32, index == kNoRenderNode ? -1 : std::int32_t(index));
                break;
            }
            case RenderCommandType::DrawMesh:
            {
                const int e = nextNode++;
                ShaderPropertySheet block(kMemTempAlloc);
                std::size_t blockPosition = c.blockStart;
                ReadPropertyBlock(c.blockSize, data, blockPosition, block);
                Mesh* mesh = ObjectFromID<Mesh>(Read<std::int32_t>(data, c.payload + 64));
                Material* material = ObjectFromID<Material>(Read<std::int32_t>(data, c.payload + 68));
                RenderNode& node = queue.GetNode(e);
                // Memory is reserved only when mesh and material both exist, so one null test
                // below covers a missing mesh, a missing material and a failed reservation.
                auto* meshData = mesh != nullptr && material != nullptr
                                     ? static_cast<MeshRenderNodeData*>(nodeData.Reserve(sizeof(MeshRenderNodeData)))
                                     : nullptr;
                if (meshData == nullptr)
                {
                    NeutraliseNode(node);
                    Write<std::int32_t>(data, c.payload + 96, -1);
                    break;
                }
                Write<Shader*>(data, c.payload + 80, material->GetShader());
                Write<SharedMaterialData*>(data, c.payload + 88, RetainMaterial(buffer, material));
                // Clears bits 1 to 5, sets bit 0 and keeps the rest: 0x2A becomes 0x01 and 0xFF
                // becomes 0xC1.
                node.nodeFlags = (node.nodeFlags & ~0x3Eu) | 1u;
                // Pending vertex or index changes have to be uploaded before the shared data is
                // acquired below, so that the node refers to the mesh in its current state.
                if ((mesh->GetStateFlags() & (Mesh::kVerticesDirty | Mesh::kIndicesDirty)) != 0)
                    mesh->UploadMeshData();
                meshData->meshData = mesh->AcquireSharedMeshData();
                meshData->renderingData = mesh->AcquireSharedMeshRenderingData();
                meshData->streamMeshData = nullptr;
                meshData->streamRenderingData = nullptr;
                meshData->rendererInstanceID = -1;
                meshData->vertexOverride = nullptr;
                meshData->extraStream = nullptr;
                node.drawData = meshData;
                node.rendererData.customProperties = nullptr;
                node.materials = nullptr;
                node.materialCount = 0;
                node.draw = &kRenderNodeDraw<&MeshRenderer::DrawNode>;
                // Set only after the shared mesh data has been acquired, so a node with this
                // callback always has data for it to work on.
                node.cleanup = &MeshRenderer::CleanupNode;
                Matrix4x4f matrix;
                std::memcpy(matrix.GetPtr(), data + c.payload, sizeof(float) * 16);
                node.rendererData.transformInfo.worldMatrix = matrix;
                node.rendererData.transformInfo.transformType = 1;
                Write<std::int32_t>(data, c.payload + 96, e);
                break;
            }
            case RenderCommandType::DrawProcedural:
            case RenderCommandType::DrawProceduralIndirect:
            {
                // No queue node is needed here. A missing material stores null in both slots, and
                // execution skips the draw on the null material data.
                Material* material = ObjectFromID<Material>(Read<std::int32_t>(data, c.payload + 64));
                Write<Shader*>(data, c.payload + 88, material != nullptr ? material->GetShader() : nullptr);
                Write<SharedMaterialData*>(data, c.payload + 96, RetainMaterial(buffer, material));
                break;
            }
            case RenderCommandType::SetRenderTarget:
                // The ID stays in the payload beside the pointer. Execution compares the two to
                // notice a texture that no longer exists.
                Write<RenderTexture*>(data, c.payload + 24, TextureFromID(Read<std::int32_t>(data, c.payload)));
                break;
            case RenderCommandType::ShadowmapMode:
                Write<RenderTexture*>(data, c.payload + 16, TextureFromID(Read<std::int32_t>(data, c.payload)));
                break;
            case RenderCommandType::GlobalTexture:
                Write<RenderTexture*>(data, c.payload + 16, TextureFromID(Read<std::int32_t>(data, c.payload + 4)));
                break;
            case RenderCommandType::SetRenderTargetBuffers:
            {
                // Already limited to 1 to 8 by DecodeCommand. For target 2 the ID is read from
                // payload byte 4 + 4 * 2 = 12 and the pointer goes to 128 + 8 * 2 = 144.
                const int count = Read<std::int32_t>(data, c.payload);
                for (int i = 0; i < count; ++i)
                    Write<RenderTexture*>(data, c.payload + 128 + 8 * std::size_t(i),
                                          TextureFromID(Read<std::int32_t>(data, c.payload + 4 + 4 * std::size_t(i))));
                Write<RenderTexture*>(data, c.payload + 192, TextureFromID(Read<std::int32_t>(data, c.payload + 100)));
                break;
            }
            case RenderCommandType::Blit:
            {
                Material* material = dynamic_cast<Material*>(DereferenceInstanceID(Read<std::int32_t>(data, c.payload + 24)));
                RenderTexture* source = TextureFromID(Read<std::int32_t>(data, c.payload));
                const int sourceType = Read<std::int32_t>(data, c.payload + 4);
                // A source given by type or name is resolved now, and a temporary one is found
                // only if its GetTemporaryRenderTarget came earlier in the stream. Type 1 is left
                // to execution, which resolves it when the command's turn comes.
                if (source == nullptr && sourceType != 1)
                {
                    if (ResolveCommandTarget(buffer, sourceType, Read<std::int32_t>(data, c.payload + 8),
                                             "Blit source", source) &&
                        source != nullptr && material != nullptr)
                        SetBlitSourceOnMaterial(material, source);
                }
                Write<RenderTexture*>(data, c.payload + 32, source);
                Write<RenderTexture*>(data, c.payload + 40, TextureFromID(Read<std::int32_t>(data, c.payload + 12)));
                Write<Material*>(data, c.payload + 48, material);
                Write<void*>(data, c.payload + 56, nullptr);
                break;
            }
            case RenderCommandType::GetTemporaryRenderTarget:
            {
                RenderTexture* texture = nullptr;
                // Allocation happens during preparation, so the texture already exists when
                // execution or the global-state replay binds it by name.
                RenderBufferManager* pool = GetRenderBufferManager();
                if (pool != nullptr)
                    texture = pool->GetTempBuffer(
                        Read<std::int32_t>(data, c.payload + 4), Read<std::int32_t>(data, c.payload + 8),
                        Read<std::int32_t>(data, c.payload + 16), Read<std::int32_t>(data, c.payload + 12), 0,
                        Read<std::int32_t>(data, c.payload + 24), 0, Read<std::int32_t>(data, c.payload + 28));
                if (texture != nullptr)
                    texture->SetFilterMode(Read<std::int32_t>(data, c.payload + 20));
                // Recorded even when the allocation failed: the null entry makes later lookups
                // warn and fail, and the release skips it.
                buffer.m_TempRenderTextures.push_back({Read<std::int32_t>(data, c.payload), texture});
                break;
            }
            default:
                break;
        }
        return true;
    });
}

// Plays a prepared buffer on the device and puts back the matrices, render targets, stencil
// setting and shadow map modes it found. Values written to the context's property sheet are meant
// to outlast the buffer and are not restored. Temporary textures stay allocated until the separate
// release call.
void ExecuteCommandBuffer(RenderingCommandBuffer& buffer, ShaderPassContext& context, RenderNodeQueue& queue)
{
    if (buffer.m_Commands.size == 0)
        return;
    GfxDevice& device = *GetGfxDevice();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedProjection = device.GetProjectionMatrix();
    // Clamped because the saved surfaces and textures go into arrays of eight entries.
    int targetCount = std::clamp(device.GetActiveRenderTargetCount(), 0, kMaxColorTargets);
    RenderSurfaceBase* savedColor[kMaxColorTargets] = {};
    RenderTexture* savedTextures[kMaxColorTargets] = {};
    for (int i = 0; i < targetCount; ++i)
    {
        savedColor[i] = device.GetActiveRenderColorSurface(i);
        savedTextures[i] = RenderTexture::GetActive(i);
    }
    RenderSurfaceBase* savedDepth = device.GetActiveRenderDepthSurface();
    // Spares the restoring call at the end when no command switched the target.
    bool targetsChanged = false;
    // Stencil state is applied with each pass while the buffer runs, whatever the surrounding loop
    // had chosen; the caller's setting returns at the end.
    const bool savedStencil = context.setPassStencilState;
    context.setPassStencilState = true;
    // Every shadow map a ShadowmapMode touched, with its filter mode before.
    struct TouchedShadowMap
    {
        RenderTexture* texture;
        int filterMode;
    };
    dynamic_array<TouchedShadowMap> touched(kMemTempAlloc);

    std::uint8_t* data = buffer.m_Commands.data;
    WalkCommands(buffer, [&](const CommandView& c) {
        switch (c.type)
        {
            case RenderCommandType::DrawRenderer:
            {
                // Both values were written by preparation. An index of -1 marks a draw whose node
                // could not be filled.
                const auto* material = Read<const SharedMaterialData*>(data, c.payload + 24);
                const int nodeIndex = Read<std::int32_t>(data, c.payload + 32);
                if (material != nullptr && nodeIndex != -1)
                    DrawNodeCommand(context, queue, *material, Read<Shader*>(data, c.payload + 16), nodeIndex,
                                    Read<std::int16_t>(data, c.payload + 8), Read<std::int16_t>(data, c.payload + 10),
                                    "DrawRenderer", nullptr);
                break;
            }
            case RenderCommandType::DrawMesh:
            {
                // Decoded from the stream for this draw only. A block that is absent or damaged
                // gives an empty sheet, and that empty sheet is still handed to the device after
                // each applied pass, unlike DrawRenderer, which passes none.
                ShaderPropertySheet block(kMemTempAlloc);
                std::size_t blockPosition = c.blockStart;
                ReadPropertyBlock(c.blockSize, data, blockPosition, block);
                const auto* material = Read<const SharedMaterialData*>(data, c.payload + 88);
                const int nodeIndex = Read<std::int32_t>(data, c.payload + 96);
                if (material != nullptr && nodeIndex != -1)
                    DrawNodeCommand(context, queue, *material, Read<Shader*>(data, c.payload + 80), nodeIndex,
                                    Read<std::int16_t>(data, c.payload + 72), Read<std::int16_t>(data, c.payload + 74),
                                    "DrawMesh", &block);
                break;
            }
            case RenderCommandType::DrawProcedural:
            case RenderCommandType::DrawProceduralIndirect:
            {
                ShaderPropertySheet block(kMemTempAlloc);
                std::size_t blockPosition = c.blockStart;
                ReadPropertyBlock(c.blockSize, data, blockPosition, block);
                const auto* material = Read<const SharedMaterialData*>(data, c.payload + 96);
                if (material == nullptr)
                    break;
                const bool indirect = c.type == RenderCommandType::DrawProceduralIndirect;
                Matrix4x4f matrix;
                std::memcpy(matrix.GetPtr(), data + c.payload, sizeof(float) * 16);
                // Done before the passes because there is no node from which DrawNodeCommand could
                // take the matrix.
                ApplyNodeTransform(matrix, 1);
                Shader* shader = Read<Shader*>(data, c.payload + 88);
                const int topology = Read<std::int32_t>(data, c.payload + 72);
                ForEachSelectedPass(shader, Read<std::int32_t>(data, c.payload + 68),
                                    indirect ? "DrawProceduralIndirect" : "DrawProcedural",
                                    [&](Quillmark::Pass& pass, int index) {
                                        if (SharedMaterialData::SetPass(*material, context, shader, pass, index,
                                                                        nullptr, nullptr) == nullptr)
                                            return;
                                        // Must follow a successful SetPass and precede the draw,
                                        // the same order as in DrawNodeCommand, and is repeated
                                        // for each pass.
                                        device.SetShaderPropertiesCopied(block);
                                        // The same two payload words have different types: for an
                                        // indirect draw the one at 76 is a compute buffer ID, for
                                        // a direct draw it is a plain integer argument.
                                        if (indirect)
                                            DrawProceduralIndirect(topology,
                                                                   ComputeBufferID(Read<std::uint32_t>(data, c.payload + 76)),
                                                                   Read<std::uint32_t>(data, c.payload + 80));
                                        else
                                            DrawProcedural(topology, Read<std::int32_t>(data, c.payload + 76),
                                                           Read<std::int32_t>(data, c.payload + 80));
                                    });
                break;
            }
            case RenderCommandType::SetRenderTarget:
            {
                RenderTexture* texture = ReadTexture(data, c.payload + 24);
                // The destroyed check comes first because ResolveCommandTarget would accept the
                // null pointer when no type or name is given. A skipped command leaves the current
                // target active and does not request a restore.
                if (!IsDestroyedTarget(buffer, Read<std::int32_t>(data, c.payload), texture, "SetRenderTarget") &&
                    ResolveCommandTarget(buffer, Read<std::int32_t>(data, c.payload + 4),
                                         Read<std::int32_t>(data, c.payload + 8), "SetRenderTarget", texture))
                {
                    RenderTexture::SetActive(texture, Read<std::int32_t>(data, c.payload + 12),
                                             Read<std::int32_t>(data, c.payload + 16),
                                             Read<std::int32_t>(data, c.payload + 20));
                    targetsChanged = true;
                }
                break;
            }
            case RenderCommandType::SetRenderTargetBuffers:
            {
                const int count = Read<std::int32_t>(data, c.payload);
                RenderSurfaceBase* colors[kMaxColorTargets] = {};
                RenderTexture* textures[kMaxColorTargets] = {};
                bool resolved = true;
                // Stops at the first target that can't be resolved. The arrays are local, so the
                // partly gathered set is dropped and the active targets stay as they were.
                for (int i = 0; i < count && resolved; ++i)
                {
                    RenderTexture* texture = ReadTexture(data, c.payload + 128 + 8 * std::size_t(i));
                    resolved = !IsDestroyedTarget(buffer, Read<std::int32_t>(data, c.payload + 4 + 4 * std::size_t(i)),
                                                  texture, "SetRenderTarget color buffer") &&
                               ResolveCommandTarget(buffer, Read<std::int32_t>(data, c.payload + 36 + 4 * std::size_t(i)),
                                                    Read<std::int32_t>(data, c.payload + 68 + 4 * std::size_t(i)),
                                                    "SetRenderTarget color buffer", texture);
                    // The texture has to be created before its surface is requested in the line
                    // that fills the colour array.
                    if (texture != nullptr)
                        texture->CreateIfNeeded();
                    textures[i] = texture;
                    // A null texture that resolved successfully stands for the back buffer, as
                    // with a camera that has no target texture.
                    colors[i] = texture != nullptr ? texture->GetColorSurface() : device.GetBackBufferColorSurface();
                }
                RenderTexture* depthTexture = ReadTexture(data, c.payload + 192);
                resolved = resolved &&
                           !IsDestroyedTarget(buffer, Read<std::int32_t>(data, c.payload + 100), depthTexture,
                                              "SetRenderTarget depth buffer") &&
                           ResolveCommandTarget(buffer, Read<std::int32_t>(data, c.payload + 104),
                                                            Read<std::int32_t>(data, c.payload + 108),
                                                            "SetRenderTarget depth buffer", depthTexture);
                if (!resolved)
                    break;
                if (depthTexture != nullptr)
                    depthTexture->CreateIfNeeded();
                RenderSurfaceBase* depth =
                    depthTexture != nullptr ? depthTexture->GetDepthSurface() : device.GetBackBufferDepthSurface();
                RenderTexture::SetActiveMRT(count, colors, depth, textures, Read<std::int32_t>(data, c.payload + 112),
                                            Read<std::int32_t>(data, c.payload + 116),
                                            Read<std::int32_t>(data, c.payload + 120), 0);
                targetsChanged = true;
                break;
            }
            case RenderCommandType::Blit:
            {
                RenderTexture* source = ReadTexture(data, c.payload + 32);
                bool sourceResolved = true;
                // This source was left open during preparation and is looked up now, before the
                // destination becomes active, so it reflects the target commands executed so far.
                if (source == nullptr && Read<std::int32_t>(data, c.payload + 4) == 1)
                    sourceResolved = ResolveCommandTarget(buffer, 1, -1, "Blit source", source);
                RenderTexture* destination = ReadTexture(data, c.payload + 40);
                if (!sourceResolved ||
                    IsDestroyedTarget(buffer, Read<std::int32_t>(data, c.payload), source, "Blit source") ||
                    IsDestroyedTarget(buffer, Read<std::int32_t>(data, c.payload + 12), destination,
                                      "Blit destination") ||
                    !ResolveCommandTarget(buffer, Read<std::int32_t>(data, c.payload + 16),
                                          Read<std::int32_t>(data, c.payload + 20), "Blit destination", destination))
                    break;
                Material* own = Read<Material*>(data, c.payload + 48);
                Material* material = own != nullptr ? own : GetBlitCopyMaterial();
                // The recorded pass number belongs to the command's own material. The built-in
                // copy material gets -1 instead, since the number would mean nothing there.
                const int pass = own != nullptr ? Read<std::int16_t>(data, c.payload + 28) : -1;
                if (material != nullptr)
                    BlitWithMaterial(context, source, destination, material, pass, true, -1, Vector2f(1.0f, 1.0f),
                                     Vector2f(0.0f, 0.0f));
                targetsChanged = true;
                break;
            }
            case RenderCommandType::Clear:
            {
                // Clear is not a payload command, so its fields are counted from the start of the
                // command: the colour fills bytes 4 to 19 and the other arguments follow from 20.
                const float color[4] = {Read<float>(data, c.position + 4), Read<float>(data, c.position + 8),
                                        Read<float>(data, c.position + 12), Read<float>(data, c.position + 16)};
                device.Clear(Read<std::uint32_t>(data, c.position + 20), color, Read<float>(data, c.position + 24),
                             int(Read<std::uint32_t>(data, c.position + 28)));
                break;
            }
            case RenderCommandType::GetTemporaryRenderTarget:
            case RenderCommandType::GlobalTexture:
                BindTextures(buffer, data, c, context.properties);
                break;
            case RenderCommandType::ShadowmapMode:
            {
                RenderTexture* texture = ReadTexture(data, c.payload + 16);
                // A destroyed or unresolved texture warns, while a null texture or one of another
                // format is passed over silently.
                if (IsDestroyedTarget(buffer, Read<std::int32_t>(data, c.payload), texture, "Shadowmap") ||
                    !ResolveCommandTarget(buffer, Read<std::int32_t>(data, c.payload + 4),
                                          Read<std::int32_t>(data, c.payload + 8), "Shadowmap", texture) ||
                    texture == nullptr || texture->GetColorFormat() != kShadowMapFormat)
                    break;
                const int mode = Read<std::int32_t>(data, c.payload + 12);
                bool known = false;
                // Only the filter mode from before the first touch may be stored. If a map with
                // filter mode 1 is switched to mode 1 twice, the second touch would read the 0 set
                // below, and restoring in order would end on 0 instead of 1.
                for (const TouchedShadowMap& entry : touched)
                    known = known || entry.texture == texture;
                if (!known)
                    touched.push_back({texture, texture->GetFilterMode()});
                texture->SetShadowSamplingMode(mode);
                // Only mode 1 changes the filter mode; the other modes leave it as it is.
                if (mode == 1)
                    texture->SetFilterMode(0);
                break;
            }
            case RenderCommandType::PluginEvent:
            {
                auto callback = Read<PluginRenderEventFunc>(data, c.payload);
                if (callback != nullptr)
                    device.IssuePluginEvent(callback, Read<std::int32_t>(data, c.payload + 8));
                break;
            }
            default:
                // Handles the plain global values; a type that SetGlobalValue does not know is
                // ignored, as its result is not used.
                SetGlobalValue(data, c, context.properties);
                break;
        }
        return true;
    });

    // Every touched map is restored, not only the last one.
    for (const TouchedShadowMap& entry : touched)
    {
        // The sampling mode returns to the fixed value 0, whereas the filter mode returns to the
        // value stored at the first touch.
        entry.texture->SetShadowSamplingMode(0);
        entry.texture->SetFilterMode(entry.filterMode);
    }
    // With no active colour target at the start there is nothing in the saved arrays to set again,
    // so the call is left out.
    if (targetsChanged && targetCount > 0)
        RenderTexture::SetActiveMRT(targetCount, savedColor, savedDepth, savedTextures, 0, -1, 0, 0);
    context.setPassStencilState = savedStencil;
    device.SetWorldMatrix(savedWorld);
    device.SetViewMatrix(savedView);
    device.SetProjectionMatrix(savedProjection);
}

// Replays only the global property writes of a buffer, without draws, clears or target changes.
// The buffer must have been prepared and not yet released, because texture bindings read the
// stored pointers and the list of temporary textures.
void ApplyGlobalState(RenderingCommandBuffer& buffer, ShaderPassContext& context)
{
    // The flag on the buffer avoids walking a stream that has no global values to replay.
    if (buffer.m_Commands.size == 0 || !buffer.m_SetsGlobalState)
        return;
    const std::uint8_t* data = buffer.m_Commands.data;
    WalkCommands(buffer, [&](const CommandView& c) {
        if (c.type == RenderCommandType::GetTemporaryRenderTarget || c.type == RenderCommandType::GlobalTexture)
            BindTextures(buffer, data, c, context.properties);
        else
            SetGlobalValue(data, c, context.properties);
        return true;
    });
}

// Ends the use of a prepared buffer. The stream still contains the old material and texture
// pointers afterwards, so the buffer must be prepared again before it is executed or replayed.
// Calling this twice is harmless, because both lists are emptied.
void ReleaseCommandBufferResources(RenderingCommandBuffer& buffer)
{
    RenderBufferManager* pool = GetRenderBufferManager();
    for (const RenderingCommandBuffer::TempRenderTexture& entry : buffer.m_TempRenderTextures)
        if (entry.texture != nullptr && pool != nullptr)
            pool->ReleaseTempBuffer(entry.texture);
    buffer.m_TempRenderTextures.clear();
    // Balances each reference taken by RetainMaterial. A material used by three draws appears
    // three times in the list and is released three times.
    for (SharedMaterialData* material : buffer.m_RetainedMaterials)
        if (material != nullptr)
            material->Release(kMemMaterial);
    buffer.m_RetainedMaterials.clear();
}

// Prepares the buffers of one event in list order; an event number outside the lists does nothing.
// The queue's node array may grow here, so references to its nodes must not be held across the
// call.
void PrepareEvent(CommandBufferEventLists& lists, int event, ShaderPassContext& context, RenderNodeQueue& queue)
{
    if (event < 0 || event >= lists.count)
        return;
    for (RenderingCommandBuffer* buffer : lists.lists[event])
        PrepareCommandBuffer(*buffer, context, queue);
}

// Expects PrepareEvent to have run for the same event and queue, since the node indices stored in
// the streams refer to that queue. Buffers run in list order, and global values set by one are
// visible to the next.
void ExecuteEvent(CommandBufferEventLists& lists, int event, ShaderPassContext& context, RenderNodeQueue& queue)
{
    if (event < 0 || event >= lists.count)
        return;
    for (RenderingCommandBuffer* buffer : lists.lists[event])
        ExecuteCommandBuffer(*buffer, context, queue);
}

// For a context that needs the property values an event leaves behind without drawing it again.
// List order matters here too: if two buffers set the same property, the later one wins.
void ApplyEventGlobalState(CommandBufferEventLists& lists, int event, ShaderPassContext& context)
{
    if (event < 0 || event >= lists.count)
        return;
    for (RenderingCommandBuffer* buffer : lists.lists[event])
        ApplyGlobalState(*buffer, context);
}

// Covers all events at once, so it belongs after the last execution or replay of any of them. A
// buffer listed under two events is released on the first visit and has empty lists on the second.
void ReleaseExecutionResources(CommandBufferEventLists& lists)
{
    for (int i = 0; i < lists.count; ++i)
        for (RenderingCommandBuffer* buffer : lists.lists[i])
            ReleaseCommandBufferResources(*buffer);
}
