#pragma once
// The state the base graphics device keeps: the built-in shader values, the
// transform state beside them, statistics, back-buffer surfaces, the pending
// job fences, the dynamic vertex buffer, the live-buffer lists and the default
// vertex streams. Owned by its device; touched by the thread that drives it.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/DynamicBatching.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/ImmediateMode.h"
#include "Runtime/Math/Matrix4x4f.h"

class DynamicVBO;

constexpr int kBuiltinVectorCount = 123;
constexpr int kBuiltinMatrixCount = 19;
constexpr int kBuiltinTextureCount = 25;
// Built-in vectors 8 to 15 are the light positions, whose x starts at 1.
constexpr int kBuiltinVectorLightPosition0 = 8;
constexpr int kBuiltinVectorLightPositionCount = 8;
constexpr int kBuiltinVectorProjectionParams = 38;
// The four built-in matrices the device maintains itself.
constexpr int kBuiltinMatrixProjection = 0;  // device projection
constexpr int kBuiltinMatrixView = 1;
constexpr int kBuiltinMatrixInverseView = 2;
constexpr int kBuiltinMatrixViewProjection = 3;

// Change bits of the transform state.
constexpr std::uint32_t kWorldChanged = 1u << 0;
constexpr std::uint32_t kViewChanged = 1u << 1;
constexpr std::uint32_t kProjectionChanged = 1u << 2;

struct BuiltinTextureSlot
{
    TextureID texture = 0;
    std::uint32_t reserved = 0;
    std::int32_t dimension = 6;
    std::int32_t samplerIndex = -1;
};

struct BuiltinShaderParams
{
    BuiltinShaderParams();

    float vectors[kBuiltinVectorCount][4];
    Matrix4x4f matrices[kBuiltinMatrixCount];
    BuiltinTextureSlot textures[kBuiltinTextureCount];
};

struct GfxDeviceState
{
    BuiltinShaderParams builtins;

    Matrix4x4f worldMatrix;
    Matrix4x4f projectionMatrix;  // as passed to SetProjectionMatrix
    Matrix4x4f worldViewMatrix;
    // Left, right, bottom, top, near, far planes {nx, ny, nz, d} of the
    // device projection x view, refreshed by UpdateDeviceFrustumPlanes.
    float frustumPlanes[6][4] = {};
    std::uint32_t transformChanges = 0;

    bool invertProjectionMatrix = false;
    bool userFrontFaceFlip = false;
    int forceCullMode = -1;
    std::uint32_t stencilRefBits = 0;
    std::uint32_t deviceStateWord = 0;
    float globalDepthBias = 0.0f;
    float globalSlopeDepthBias = 0.0f;
    bool insideFrame = false;
    // True while a display list is being recorded.
    bool recording = false;
    int activeCubeFace = -1;
    int activeDepthSlice = 0;
    std::uint32_t stereoModeWord = 0;
    // The eye SetStereoTarget last chose: 0 left, 1 right.
    std::int32_t activeEye = 0;

    GfxDeviceStats stats;
    GfxDeviceStats savedStats;

    RenderSurfaceBase* backBufferColor = nullptr;
    RenderSurfaceBase* backBufferDepth = nullptr;

    dynamic_array<JobFence> pendingJobFences{kMemGfxDevice};

    DynamicVBO* dynamicVBO = nullptr;

    // Heads of the live-buffer lists, indexed by GfxBufferKind.
    GfxBuffer* liveBuffers[2] = {};

    GfxBuffer* defaultStreams[2] = {};
    std::uint32_t defaultStreamElements[2] = {};

    ImmediateModeState immediate;
    DynamicBatchState dynamicBatch;
    GeometryJobState geometryJobs;
};
