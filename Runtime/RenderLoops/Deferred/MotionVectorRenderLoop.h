#pragma once
// The camera's screen-space motion vectors: one full-screen pass for the
// motion the camera's own movement gives every pixel, then one draw per
// opaque object that moved or reports its own previous positions. The
// texture lands in built-in slot 15 and in "_CameraMotionVectorsTexture".
//
// Runs on the thread that renders the camera; the sort runs as a job and
// the chunks inside the device's asynchronous command after its fence.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceAsyncCommand.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/RenderLoops/RenderLoop.h"

#include <cstdint>

class Camera;
class SharedMaterialData;
class Shader;
namespace Quillmark
{
class Pass;
}

// Chunks never hold fewer records.
constexpr int kMinMotionVectorChunkSize = 128;

struct MotionVectorRecord
{
    const SharedMaterialData* material;
    Shader* shader;
    Quillmark::Pass* pass;
    std::int32_t passIndex;
    std::int32_t subShaderIndex;
    std::int32_t renderObjectIndex;
    Matrix4x4f previousViewProjection;
    Matrix4x4f previousModel;
    Matrix4x4f nonJitteredViewProjection;
};

class MotionVectorRenderLoop : public GfxDeviceAsyncCommand::Arg
{
public:
    RenderLoopContext* context = nullptr;
    RenderObjectList objects{kMemTempJobAlloc};
    dynamic_array<MotionVectorRecord> records{kMemTempJobAlloc};
    // One reference, dropped with the loop.
    SharedMaterialData* material = nullptr;

protected:
    ~MotionVectorRenderLoop() override;
};

struct MotionVectorRenderLoopScratch : RenderLoopScratch
{
    using RenderLoopScratch::RenderLoopScratch;

    std::uint32_t firstRecord = 0;
    std::uint32_t endRecord = 0;
};

void RenderMotionVectors(RenderLoopContext& context);
// The built-in motion vector shader is set, supported, and the device
// renders two-channel half floats.
bool CanRenderMotionVectors();
Matrix4x4f CalculateNonJitteredViewProjection(Camera& camera);

// The records of the loop's objects: the fallback (material data, shader,
// sub-shader and pass) draws objects whose own shader has no motion vector
// pass; static objects without one and without last-position data are
// left out.
void BuildMotionVectorRecords(MotionVectorRenderLoop& loop, const SharedMaterialData& fallbackMaterial,
                              Shader* fallbackShader, int fallbackSubShader, int fallbackPassIndex,
                              const Matrix4x4f& previousViewProjection, const Matrix4x4f& nonJitteredViewProjection);
bool CompareMotionVectorRecords(const MotionVectorRenderLoop& loop, const MotionVectorRecord& a,
                                const MotionVectorRecord& b);
// Record ranges (first, end) of the chunks for the worker count; at least
// one, even without records.
void SplitMotionVectorChunks(int recordCount, int workerCount, dynamic_array<std::pair<int, int>>& ranges);
// The first pass of the sub-shader with the motion vector light mode, or -1.
int FindMotionVectorPass(const Shader& shader, int subShaderIndex);
