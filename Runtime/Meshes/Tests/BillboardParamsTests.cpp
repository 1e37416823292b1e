/*
 * Checks how a view matrix and a camera position become billboard shader parameters, a
 * camera-facing keyword and a shared vertex layout. The fixture registers the builtin names and
 * runs the start-up callbacks before a test body begins, then supplies a fresh parameter block and
 * keyword set. The tests write into that pair through SetupBillboardShaderParams or
 * BillboardParamsScope and read the result back by parameter name, so a wrong name fails as well
 * as a wrong value.
 */
#include "Runtime/Meshes/BillboardParams.h"

#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Serialization/ShaderKeywordMap.h"
#include "Runtime/Serialization/ShaderKeywordSet.h"

#include <gtest/gtest.h>

#include <memory>
#include <numbers>

namespace
{
class BillboardParamsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // StartUpPreparesTheVertexLayout does no preparation of its own: it relies on these
        // callbacks having filled the geometry setup.
        InitBuiltinParamNames();
        RunInitCallbacks();
        m_Params = std::make_unique<BuiltinShaderParams>();
        m_Keyword = ShaderKeywordMap::Create("BILLBOARD_FACE_CAMERA_POS");
    }
    const float* Vector(const char* name) const
    {
        // EXPECT_TRUE does not stop the test, so the array is read even after an unknown name.
        // Starting at 0 keeps that read in bounds if the lookup leaves index alone.
        int index = 0;
        EXPECT_TRUE(FindBuiltinVectorParam(name, index)) << name;
        return m_Params->vectors[index];
    }
    void ExpectVector(const char* name, float x, float y, float z, float w) const
    {
        const float* v = Vector(name);
        EXPECT_NEAR(v[0], x, 1e-6f) << name;
        EXPECT_NEAR(v[1], y, 1e-6f) << name;
        EXPECT_NEAR(v[2], z, 1e-6f) << name;
        EXPECT_NEAR(v[3], w, 1e-6f) << name;
    }

    std::unique_ptr<BuiltinShaderParams> m_Params;
    ShaderKeywordSet m_Keywords;
    int m_Keyword = -1;
};

TEST_F(BillboardParamsTest, IdentityViewFacesAlongZ)
{
    const float angle = SetupBillboardShaderParams(m_Keywords, *m_Params, true, Matrix4x4f(), Vector3f(1, 2, 3));
    EXPECT_NEAR(angle, std::numbers::pi_v<float> / 2.0f, 1e-6f);
    ExpectVector("orvan_BillboardTangent", -1, 0, 0, 0);
    ExpectVector("orvan_BillboardNormal", 0, 0, 1, 0);
    ExpectVector("orvan_BillboardCameraParams", 1, 2, 3, angle);
    EXPECT_TRUE(m_Keywords.IsEnabled(m_Keyword));

    // The keyword set still holds the state of the first call, so passing false has to switch the
    // keyword off, not merely leave it alone.
    SetupBillboardShaderParams(m_Keywords, *m_Params, false, Matrix4x4f(), Vector3f(1, 2, 3));
    EXPECT_FALSE(m_Keywords.IsEnabled(m_Keyword));
}

TEST_F(BillboardParamsTest, LookingDownTakesTheViewsFirstRow)
{
    // Rows: x (2, 0, 0) unnormalised, y, z pointing straight down.
    Matrix4x4f view;
    view.Get(0, 0) = 2.0f;
    view.Get(1, 1) = 0.0f;
    view.Get(1, 2) = 1.0f;
    view.Get(2, 1) = -1.0f;
    view.Get(2, 2) = 0.0f;
    const float angle = SetupBillboardShaderParams(m_Keywords, *m_Params, false, view, Vector3f::zero);
    // The tangent keeps the row's length of 2, while the normal comes out with unit length.
    ExpectVector("orvan_BillboardTangent", 2, 0, 0, 0);
    ExpectVector("orvan_BillboardNormal", 0, 0, -1, 0);
    // atan2(-2, 0) is negative: the angle wraps into [0, 2 pi).
    EXPECT_NEAR(angle, 1.5f * std::numbers::pi_v<float>, 1e-5f);
}

TEST_F(BillboardParamsTest, ScopeRestoresOnlyWhenSet)
{
    SetupBillboardShaderParams(m_Keywords, *m_Params, false, Matrix4x4f(), Vector3f(5, 5, 5));
    {
        // Without a call to Set the destructor must write nothing back, so the values from the
        // call above stay.
        BillboardParamsScope scope(m_Keywords, *m_Params);
    }
    ExpectVector("orvan_BillboardCameraParams", 5, 5, 5, std::numbers::pi_v<float> / 2.0f);
    {
        BillboardParamsScope scope(m_Keywords, *m_Params);
        scope.Set(true, Matrix4x4f(), Vector3f(9, 9, 9));
        ExpectVector("orvan_BillboardCameraParams", 9, 9, 9, std::numbers::pi_v<float> / 2.0f);
        // Someone else touching the keyword meanwhile does not survive the scope.
        m_Keywords.Enable(m_Keyword);
    }
    // The keyword was off before the scope began, and that earlier state wins over the Enable
    // inside it.
    EXPECT_FALSE(m_Keywords.IsEnabled(m_Keyword));
    ExpectVector("orvan_BillboardCameraParams", 5, 5, 5, std::numbers::pi_v<float> / 2.0f);
}

TEST_F(BillboardParamsTest, StartUpPreparesTheVertexLayout)
{
    const BillboardGeometrySetup& setup = GetBillboardGeometrySetup();
    // Position takes 12 bytes, the first texture coordinate 8 and the four-component second one
    // 16: 12 + 8 + 16 = 36.
    EXPECT_EQ(setup.stride, 36u);
    EXPECT_EQ(setup.layout.channels[kShaderChannelVertex].offset, 0);
    EXPECT_EQ(setup.layout.channels[kShaderChannelTexCoord0].offset, 12);
    EXPECT_EQ(setup.layout.channels[kShaderChannelTexCoord1].offset, 20);
    EXPECT_EQ(setup.layout.channels[kShaderChannelTexCoord1].dimension, 4);
    ASSERT_NE(setup.vertexFormat, nullptr);
    // 25 is 1 + 8 + 16, the bits of channels 0, 3 and 4: position and the two texture coordinates.
    EXPECT_EQ(setup.vertexFormat->GetAvailableChannels(), 25u);
    EXPECT_EQ(setup.faceCameraKeyword, m_Keyword);
    EXPECT_NE(setup.cameraParamsID, -1);
}
} // namespace
