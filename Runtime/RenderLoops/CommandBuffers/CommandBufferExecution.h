#pragma once
// Running recorded command buffers at a camera's or a light's event: the
// preparation walk (object references to pointers, temporaries, render node
// slots), the execution walk against the graphics device with the targets,
// matrices and shadow sampling modes restored afterwards, the replay of
// global shader values on another pass context, and the release of what a
// camera render made.
//
// Every walk checks each command against the stream's end and its counts
// before reading it: a malformed buffer stops with the unknown-command error
// instead of reading past its stream.
//
// Main thread, except ShadowMapEnd, which runs inside the shadow jobs on the
// job's own pass context.

#include "Runtime/RenderLoops/CommandBuffers/RenderingCommandBuffer.h"

#include <cstddef>
#include <cstdint>

class Material;
class RenderNodeQueue;
class ShaderPropertySheet;
struct ShaderPassContext;

// One command as the walks see it.
struct CommandView
{
    RenderCommandType type;
    std::size_t position;  // of the id
    std::size_t payload;   // P for payload commands, position + 4 otherwise
    std::size_t end;       // where the next command may start (before 4-alignment)
    std::size_t blockStart;
    std::uint32_t blockSize;
};

// Decodes the command at position; false when it is unknown or malformed
// (passes the stream's end, a negative count, a colour-target count outside
// 1 to 8).
bool DecodeCommand(const std::uint8_t* data, std::size_t size, std::size_t position, CommandView& out);

// The DrawRenderer and DrawMesh commands of a well-formed prefix of the
// stream: what preparation adds to the queue, whatever m_RenderNodeCount says.
std::uint32_t CountDrawCommands(const RenderingCommandBuffer& buffer);

void PrepareCommandBuffer(RenderingCommandBuffer& buffer, ShaderPassContext& context, RenderNodeQueue& queue);
void ExecuteCommandBuffer(RenderingCommandBuffer& buffer, ShaderPassContext& context, RenderNodeQueue& queue);
void ApplyGlobalState(RenderingCommandBuffer& buffer, ShaderPassContext& context);
void ReleaseCommandBufferResources(RenderingCommandBuffer& buffer);

// The material's shared data with one more reference, kept until the
// buffer's execution resources are released; null for no material.
SharedMaterialData* RetainMaterial(RenderingCommandBuffer& buffer, Material* material);
// A property block of size bytes at the 4-aligned position into sheet
// (borrowing the stream); position moves past it, rounded up to 4. A size of
// 0 reads nothing.
void ReadPropertyBlock(std::uint32_t size, const std::uint8_t* stream, std::size_t& position,
                       ShaderPropertySheet& sheet);

// Resolves a target reference; see RenderingCommandBuffer::ResolveTarget.
bool ResolveCommandTarget(RenderingCommandBuffer& buffer, int builtinType, std::int32_t nameID, const char* context,
                          RenderTexture*& texture);

void PrepareEvent(CommandBufferEventLists& lists, int event, ShaderPassContext& context, RenderNodeQueue& queue);
void ExecuteEvent(CommandBufferEventLists& lists, int event, ShaderPassContext& context, RenderNodeQueue& queue);
void ApplyEventGlobalState(CommandBufferEventLists& lists, int event, ShaderPassContext& context);
void ReleaseExecutionResources(CommandBufferEventLists& lists);
