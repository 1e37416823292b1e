#pragma once
// The camera parameters billboard shaders read: the billboard normal and
// tangent of the camera's view, its position and yaw angle, and the
// "BILLBOARD_FACE_CAMERA_POS" keyword. A camera sets them when it sets up its
// matrices; BillboardParamsScope sets them around a pass (a light's shadow
// casters) and puts the previous values back after it.
//
// The start-up entry of this unit also prepares what billboard geometry
// would be drawn with (its vertex layout and format); nothing draws it yet.
//
// Main thread only.

#include "Runtime/GfxDevice/VertexChannelLayout.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Vector3f.h"

#include <cstdint>

struct BuiltinShaderParams;
struct ShaderKeywordSet;
class MeshVertexFormat;

// Writes the three parameters into params and sets or clears the keyword in
// keywords; returns the camera's yaw angle in [0, 2 pi).
float SetupBillboardShaderParams(ShaderKeywordSet& keywords, BuiltinShaderParams& params, bool faceCameraPosition,
                                 const Matrix4x4f& viewMatrix, const Vector3f& cameraPosition);

class BillboardParamsScope
{
public:
    BillboardParamsScope(ShaderKeywordSet& keywords, BuiltinShaderParams& params);
    ~BillboardParamsScope();
    BillboardParamsScope(const BillboardParamsScope&) = delete;
    BillboardParamsScope& operator=(const BillboardParamsScope&) = delete;

    float Set(bool faceCameraPosition, const Matrix4x4f& viewMatrix, const Vector3f& cameraPosition);

private:
    ShaderKeywordSet* m_Keywords;
    BuiltinShaderParams* m_Params;
    float m_SavedTangent[4];
    float m_SavedNormal[4];
    float m_SavedCameraParams[4];
    bool m_SavedKeyword;
    bool m_Changed = false;
};

// What the start-up entry prepared (empty before it ran).
struct BillboardGeometrySetup
{
    VertexChannelLayout layout;
    std::uint32_t stride = 0;
    MeshVertexFormat* vertexFormat = nullptr;
    int faceCameraKeyword = -1;
    std::int32_t tangentID = -1;
    std::int32_t normalID = -1;
    std::int32_t cameraParamsID = -1;
    std::int32_t infoID = -1;
    std::int32_t sizeID = -1;
    std::int32_t imageTexCoordsID = -1;
};
const BillboardGeometrySetup& GetBillboardGeometrySetup();
