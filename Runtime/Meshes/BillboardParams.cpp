/*
 * Derives a billboard tangent, normal and yaw angle from a view matrix and writes them, with the
 * camera position, into built-in shader vectors. A scope object copies those vectors and the
 * keyword state when constructed and puts them back when destroyed. Separately, static
 * initialization sets up property IDs and registers an init and cleanup pair for the shared
 * s_Setup. The keyword and vector slots are looked up on demand, so setting parameters does not
 * depend on that pair having run.
 */
#include "Runtime/Meshes/BillboardParams.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Serialization/ShaderKeywordMap.h"
#include "Runtime/Serialization/ShaderKeywordSet.h"
#include "Runtime/Shaders/ShaderPropertyID.h"

#include <cmath>
#include <cstring>

namespace
{
BillboardGeometrySetup s_Setup;
void* s_Placeholder = nullptr;

// Position, texture coordinates 0 and 1.
constexpr std::uint32_t kBillboardChannelMask = 25;

// The built-in vector slot of a name, whether or not the start-up entry ran.
float* VectorSlot(BuiltinShaderParams& params, const char* name)
{
    int index = 0;
    if (!FindBuiltinVectorParam(name, index))
        return nullptr;
    return params.vectors[index];
}

int FaceCameraKeyword()
{
    // Created on first use and cached, so callers may come before InitBillboards; a negative value
    // marks it as not yet created.
    if (s_Setup.faceCameraKeyword < 0)
        s_Setup.faceCameraKeyword = ShaderKeywordMap::Create("BILLBOARD_FACE_CAMERA_POS");
    return s_Setup.faceCameraKeyword;
}

void Write(float* slot, const Vector3f& v, float w)
{
    if (slot == nullptr)
        return;
    slot[0] = v.x;
    slot[1] = v.y;
    slot[2] = v.z;
    slot[3] = w;
}

void CopySlot(float* to, const float* from)
{
    if (to != nullptr && from != nullptr)
        std::memcpy(to, from, 4 * sizeof(float));
}

void InitBillboards(void*)
{
    s_Placeholder = LabelledAlloc(1, 16, kMemTerrain, kAllocateOptionNone, __FILE__, __LINE__);
    VertexFormatAndDimension formats[kVertexChannelCount];
    // Works on a copy, so giving texture coordinate 1 four components leaves the shared defaults
    // unchanged.
    std::memcpy(formats, kDefaultChannelFormats, sizeof(formats));
    formats[kShaderChannelTexCoord1].dimension = 4;
    s_Setup.stride = BuildSingleStreamChannelLayout(kBillboardChannelMask, formats, s_Setup.layout.channels);
    // Must follow the layout build above, which fills in the channels passed here.
    s_Setup.vertexFormat = GetMeshVertexFormatManager().GetMeshVertexFormat(s_Setup.layout);
    FaceCameraKeyword();
}

void CleanupBillboards(void*)
{
    LabelledFree(s_Placeholder, kMemTerrain);
    s_Placeholder = nullptr;
    s_Setup.vertexFormat = nullptr;
}

// Runs during static initialization. It must stay below s_Setup, because objects in one unit are
// dynamically initialized in order of definition.
[[maybe_unused]] const int s_Registered = [] {
    ShaderPropertyID::Init(s_Setup.tangentID, "orvan_BillboardTangent");
    ShaderPropertyID::Init(s_Setup.normalID, "orvan_BillboardNormal");
    ShaderPropertyID::Init(s_Setup.cameraParamsID, "orvan_BillboardCameraParams");
    ShaderPropertyID::Init(s_Setup.infoID, "orvan_BillboardInfo");
    ShaderPropertyID::Init(s_Setup.sizeID, "orvan_BillboardSize");
    ShaderPropertyID::Init(s_Setup.imageTexCoordsID, "orvan_BillboardImageTexCoords");
    RegisterInitCleanup(&InitBillboards, &CleanupBillboards, 0, nullptr);
    return 0;
}();
} // namespace

const BillboardGeometrySetup& GetBillboardGeometrySetup()
{
    return s_Setup;
}

float SetupBillboardShaderParams(ShaderKeywordSet& keywords, BuiltinShaderParams& params, bool faceCameraPosition,
                                 const Matrix4x4f& viewMatrix, const Vector3f& cameraPosition)
{
    keywords.Set(FaceCameraKeyword(), faceCameraPosition);

    // Row 2 of the view matrix serves as the forward axis. With forward = (0, 0, 1) the tangent is
    // (-1, 0, 0), the normal (0, 0, 1) and the angle pi / 2.
    const Vector3f forward(viewMatrix.Get(2, 0), viewMatrix.Get(2, 1), viewMatrix.Get(2, 2));
    Vector3f tangent(-forward.z, 0.0f, forward.x);
    // Looking straight up or down: the view's own x axis is the only
    // horizontal direction left.
    if (SqrMagnitude(tangent) <= 0.000001f)
        tangent = Vector3f(viewMatrix.Get(0, 0), viewMatrix.Get(0, 1), viewMatrix.Get(0, 2));
    else
        tangent = Normalize(tangent);
    // In the usual case this is the normalized horizontal part of forward. NormalizeSafe yields
    // zero instead of NaN if the tangent taken from the view's x axis has no horizontal part.
    const Vector3f normal = NormalizeSafe(Vector3f(tangent.z, 0.0f, -tangent.x));

    // atan2 returns -pi to pi, and negative results gain a full turn: forward = (0, 0, -1) gives 3
    // pi / 2 instead of -pi / 2.
    float angle = std::atan2(-tangent.x, tangent.z);
    if (angle < 0.0f)
        angle += 6.2831855f;

    Write(VectorSlot(params, "orvan_BillboardNormal"), normal, 0.0f);
    Write(VectorSlot(params, "orvan_BillboardTangent"), tangent, 0.0f);
    Write(VectorSlot(params, "orvan_BillboardCameraParams"), cameraPosition, angle);
    return angle;
}

// Keeps pointers to both arguments, so they must outlive the scope.
BillboardParamsScope::BillboardParamsScope(ShaderKeywordSet& keywords, BuiltinShaderParams& params)
    : m_Keywords(&keywords), m_Params(&params)
{
    // Zeroed first because CopySlot copies nothing when a slot is missing, which would leave these
    // arrays uninitialized.
    std::memset(m_SavedTangent, 0, sizeof(m_SavedTangent));
    std::memset(m_SavedNormal, 0, sizeof(m_SavedNormal));
    std::memset(m_SavedCameraParams, 0, sizeof(m_SavedCameraParams));
    CopySlot(m_SavedTangent, VectorSlot(params, "orvan_BillboardTangent"));
    CopySlot(m_SavedNormal, VectorSlot(params, "orvan_BillboardNormal"));
    CopySlot(m_SavedCameraParams, VectorSlot(params, "orvan_BillboardCameraParams"));
    m_SavedKeyword = keywords.IsEnabled(FaceCameraKeyword());
}

BillboardParamsScope::~BillboardParamsScope()
{
    // Without a call to Set nothing is written back, so changes made elsewhere in the meantime
    // survive.
    if (!m_Changed)
        return;
    m_Keywords->Set(FaceCameraKeyword(), m_SavedKeyword);
    CopySlot(VectorSlot(*m_Params, "orvan_BillboardTangent"), m_SavedTangent);
    CopySlot(VectorSlot(*m_Params, "orvan_BillboardNormal"), m_SavedNormal);
    CopySlot(VectorSlot(*m_Params, "orvan_BillboardCameraParams"), m_SavedCameraParams);
}

float BillboardParamsScope::Set(bool faceCameraPosition, const Matrix4x4f& viewMatrix, const Vector3f& cameraPosition)
{
    const float angle = SetupBillboardShaderParams(*m_Keywords, *m_Params, faceCameraPosition, viewMatrix,
                                                   cameraPosition);
    // Set can run more than once; the destructor still restores the values saved at construction.
    m_Changed = true;
    return angle;
}
