#pragma once
// What mesh skinning hands the device: a pose buffer the device makes and
// fills with bone matrices, and one request per skinned mesh.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

struct GPUSkinPoseBuffer
{
    virtual int GetBoneCount() const = 0;
    virtual ~GPUSkinPoseBuffer() = default;
};

// Channel flags of a skinning request.
constexpr std::uint32_t kSkinPosition = 1u << 0;
constexpr std::uint32_t kSkinNormal = 1u << 1;
constexpr std::uint32_t kSkinTangent = 1u << 7;

struct GPUSkinningInfo
{
    // Positions, then the normal and the tangent when flagged, as floats.
    GfxVertexStream source;
    // Per vertex: k weights as floats then k unsigned indices (k of 2 or 4),
    // or just one unsigned index (k of 1).
    GfxBuffer* boneInfluences = nullptr;
    GfxBuffer* destination = nullptr;
    std::uint32_t vertexCount = 0;
    std::uint32_t bonesPerVertex = 1;  // 1, 2 or 4
    std::uint32_t channelFlags = kSkinPosition;
    bool executeNow = true;
};
