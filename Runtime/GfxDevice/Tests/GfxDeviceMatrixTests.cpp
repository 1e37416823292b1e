/*
 * Checks the matrix side of the device state on the null device: converting a projection to the
 * device's depth range, deriving the inverse view and view-projection, flipping the projection,
 * and copying state to another device. Expected matrices are written as rows and turned into the
 * column-major layout by one helper before they are compared. Setting a view resets the world
 * matrix, so the tests that need a world matrix after that set it last. Most checks read the state
 * block directly and not through getters.
 */
#include "Runtime/GfxDevice/GfxDevice.h"

#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace
{
// The matrix stores columns one after another, so the element at row 2, column 3 moves from
// rows[11] to m[14]. Without this transposition a translation would end up in the bottom row.
Matrix4x4f FromRows(const float rows[16])
{
    Matrix4x4f m;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            m[column * 4 + row] = rows[row * 4 + column];
    return m;
}

// Compares with the few-ulp tolerance of EXPECT_FLOAT_EQ, which also takes -0 as equal to 0. That
// matters for flipped rows, where zeros may change sign.
void ExpectMatrixEq(const Matrix4x4f& actual, const Matrix4x4f& expected, const char* name)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(actual[i], expected[i]) << name << " element " << i;
}

// A perspective projection written out by hand (rows).
constexpr float kProjectionRows[16] = {
    2, 0, 0.5f, 0,   //
    0, 3, 0.25f, 0,  //
    0, 0, -1.5f, -4, //
    0, 0, -1, 0,     //
};

// The two flags are passed to the conversion and rows is the result it must give. With clipDepth
// set the matrix stays as it is, even when invertY is set too.
struct ProjectionCase
{
    const char* name;
    bool clipDepth;
    bool invertY;
    float rows[16];
};

TEST(GfxDeviceMatrices, DeviceProjectionConversion)
{
    // For the depth row, (-1.5 + -1) / 2 = -1.25 and (-4 + 0) / 2 = -2. The flip negates the
    // second row, so 3 and 0.25 become -3 and -0.25.
    const ProjectionCase kCases[] = {
        {"clip depth: unchanged", true, true, {2, 0, 0.5f, 0, 0, 3, 0.25f, 0, 0, 0, -1.5f, -4, 0, 0, -1, 0}},
        // Depth row becomes (row 2 + row 3) / 2.
        {"zero to w depth", false, false, {2, 0, 0.5f, 0, 0, 3, 0.25f, 0, 0, 0, -1.25f, -2, 0, 0, -1, 0}},
        {"zero to w depth, invert y", false, true, {2, 0, 0.5f, 0, 0, -3, -0.25f, 0, 0, 0, -1.25f, -2, 0, 0, -1, 0}},
    };
    GfxDeviceNull device;
    for (const ProjectionCase& c : kCases)
    {
        // The conversion works in place, so each case needs a fresh matrix.
        Matrix4x4f m = FromRows(kProjectionRows);
        device.CalculateDeviceProjectionMatrix(m, c.clipDepth, c.invertY);
        ExpectMatrixEq(m, FromRows(c.rows), c.name);
    }
}

TEST(GfxDeviceMatrices, ProjectionViewAndInverse)
{
    GfxDeviceNull device;
    // This flag sits in the global caps and selects the zero-to-w depth row that deviceRows
    // expects, so it is set before the projection.
    GetGraphicsCaps().usesMinusOneToOneClipDepth = false;
    device.SetProjectionMatrix(FromRows(kProjectionRows));
    const float deviceRows[16] = {2, 0, 0.5f, 0, 0, 3, 0.25f, 0, 0, 0, -1.25f, -2, 0, 0, -1, 0};
    ExpectMatrixEq(device.GetDeviceProjectionMatrix(), FromRows(deviceRows), "device projection");
    ExpectMatrixEq(device.GetProjectionMatrix(), FromRows(kProjectionRows), "projection as passed");
    EXPECT_NE(device.GetState().transformChanges & kProjectionChanged, 0u);

    // A view that scales x by 2 and moves by (1, 2, 3).
    const float viewRows[16] = {2, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1};
    // The view maps x to 2x + 1, so its inverse maps x to 0.5x - 0.5, which is the first row; y
    // and z just move back by 2 and 3.
    const float inverseRows[16] = {0.5f, 0, 0, -0.5f, 0, 1, 0, -2, 0, 0, 1, -3, 0, 0, 0, 1};
    Matrix4x4f world;
    // Element 12 is the x translation. It makes the world matrix differ from identity, so that the
    // reset done by SetViewMatrix can be seen.
    world[12] = 7.0f;
    device.SetWorldMatrix(world);
    device.SetViewMatrix(FromRows(viewRows));
    // A reference, not a copy, so the last check sees the change bits as GetWorldViewMatrix left
    // them.
    const GfxDeviceState& state = device.GetState();
    ExpectMatrixEq(state.builtins.matrices[kBuiltinMatrixView], FromRows(viewRows), "view");
    ExpectMatrixEq(state.builtins.matrices[kBuiltinMatrixInverseView], FromRows(inverseRows), "inverse view");
    ExpectMatrixEq(device.GetWorldMatrix(), Matrix4x4f(), "world reset to identity");
    // View-projection = device projection x view.
    const float vpRows[16] = {4, 0, 0.5f, 3.5f, 0, 3, 0.25f, 6.75f, 0, 0, -1.25f, -5.75f, 0, 0, -1, -3};
    // Last column by hand: 2 * 1 + 0.5 * 3 = 3.5, 3 * 2 + 0.25 * 3 = 6.75 and -1.25 * 3 - 2 =
    // -5.75. With the projection as passed, the third value would be -1.5 * 3 - 4 = -8.5.
    ExpectMatrixEq(state.builtins.matrices[kBuiltinMatrixViewProjection], FromRows(vpRows), "view-projection");
    // World-view is recomputed once, then the change bits are clear.
    ExpectMatrixEq(device.GetWorldViewMatrix(), FromRows(viewRows), "world-view");
    EXPECT_EQ(state.transformChanges & (kWorldChanged | kViewChanged), 0u);
}

TEST(GfxDeviceMatrices, SingularViewGivesZeroInverse)
{
    GfxDeviceNull device;
    // The second column is twice the first, so the determinant is zero. The inverse must then be
    // all zeros instead of infinities or NaNs from a division.
    const float singularRows[16] = {1, 2, 3, 4, 2, 4, 6, 5, 0, 0, 0, 6, 0, 0, 0, 1};
    device.SetViewMatrix(FromRows(singularRows));
    // A new matrix is the identity, so the zeros have to be written one by one.
    Matrix4x4f zero;
    for (int i = 0; i < 16; ++i)
        zero[i] = 0.0f;
    ExpectMatrixEq(device.GetState().builtins.matrices[kBuiltinMatrixInverseView], zero, "singular view");
}

TEST(GfxDeviceMatrices, InvertingTwiceRestoresTheBits)
{
    GfxDeviceNull device;
    device.SetProjectionMatrix(FromRows(kProjectionRows));
    // Rotation terms of 0.6 and 0.8 and fractional offsets make the products round. Restoring them
    // bit for bit then takes an exact operation such as a sign change, not a result that is merely
    // close.
    const float viewRows[16] = {1, 0, 0, 0.3f, 0, 0.8f, -0.6f, 1.7f, 0, 0.6f, 0.8f, -2.1f, 0, 0, 0, 1};
    device.SetViewMatrix(FromRows(viewRows));
    // This one is a copy, while state below is a reference that follows the device through both
    // changes.
    const GfxDeviceState before = device.GetState();

    device.SetInvertProjectionMatrix(true);
    const GfxDeviceState& state = device.GetState();
    EXPECT_EQ(state.builtins.vectors[kBuiltinVectorProjectionParams][0], -1.0f);
    // Elements 5 and 13 lie in the second row, at columns 1 and 3; the flip negates that row.
    EXPECT_EQ(state.builtins.matrices[0][5], -before.builtins.matrices[0][5]);
    EXPECT_EQ(state.builtins.matrices[0][13], -before.builtins.matrices[0][13]);
    device.SetInvertProjectionMatrix(true);  // unchanged: nothing happens
    EXPECT_EQ(state.builtins.vectors[kBuiltinVectorProjectionParams][0], -1.0f);

    device.SetInvertProjectionMatrix(false);
    EXPECT_EQ(state.builtins.vectors[kBuiltinVectorProjectionParams][0], 1.0f);
    for (int m = 0; m < 4; ++m)
        EXPECT_EQ(std::memcmp(&state.builtins.matrices[m], &before.builtins.matrices[m], sizeof(Matrix4x4f)), 0) << m;
}

TEST(GfxDeviceMatrices, BuiltinBlockAtConstruction)
{
    GfxDeviceNull device;
    const BuiltinShaderParams& b = device.GetState().builtins;
    // Vectors 8 to 15 start with 1 in their first component and the others with 0. The check of
    // vectors[9][1] below shows that the 1 does not fill the whole vector.
    for (int v = 0; v < kBuiltinVectorCount; ++v)
        EXPECT_EQ(b.vectors[v][0], (v >= 8 && v <= 15) ? 1.0f : 0.0f) << v;
    EXPECT_EQ(b.vectors[9][1], 0.0f);
    EXPECT_EQ(b.matrices[18][0], 0.0f);
    EXPECT_EQ(b.textures[24].dimension, 6);
    EXPECT_EQ(b.textures[24].samplerIndex, -1);
    EXPECT_EQ(device.GetState().forceCullMode, -1);
    EXPECT_EQ(device.GetState().activeCubeFace, -1);
}

TEST(GfxDeviceMatrices, CopyStateFromClientCopiesTheListedFieldsOnly)
{
    GfxDeviceNull client;
    Matrix4x4f world;
    world[12] = 5.0f;
    client.SetProjectionMatrix(FromRows(kProjectionRows));
    client.SetViewMatrix(world);
    // Has to follow SetViewMatrix, which would otherwise reset the world matrix to identity and
    // leave little for the comparison to find.
    client.SetWorldMatrix(world);
    client.SetInvertProjectionMatrix(true);
    client.SetUserFrontFaceFlip(true);
    client.SetForceCullMode(1);
    client.SetGlobalDepthBias(1.5f, 2.5f);
    GfxDeviceState& from = client.GetState();
    from.builtins.vectors[100][2] = 9.0f;
    from.builtins.textures[3].texture = 77;
    from.insideFrame = true;
    from.activeCubeFace = 4;
    from.activeDepthSlice = 2;
    from.stereoModeWord = 0xABCD;
    // Not copied.
    from.stencilRefBits = 0x30;
    // The fields left out get values other than zero because a new worker holds zero in them; with
    // zeros here a wrongly copied field would go unnoticed.
    from.deviceStateWord = 0x99;
    from.stats.counters.drawCalls = 12;

    GfxDeviceNull worker;
    worker.CopyStateFromClient(client);
    const GfxDeviceState& to = worker.GetState();
    // Comparing the whole block by bytes also covers the vector and texture entries written
    // directly above.
    EXPECT_EQ(std::memcmp(&to.builtins, &from.builtins, sizeof(BuiltinShaderParams)), 0);
    EXPECT_EQ(std::memcmp(&to.worldMatrix, &from.worldMatrix, sizeof(Matrix4x4f)), 0);
    EXPECT_EQ(std::memcmp(&to.projectionMatrix, &from.projectionMatrix, sizeof(Matrix4x4f)), 0);
    // The change bits must travel with the matrices. Without them the worker could take a derived
    // matrix for current that the client had already marked as out of date.
    EXPECT_EQ(to.transformChanges, from.transformChanges);
    EXPECT_TRUE(to.invertProjectionMatrix);
    EXPECT_TRUE(to.userFrontFaceFlip);
    EXPECT_EQ(to.forceCullMode, 1);
    EXPECT_EQ(to.globalDepthBias, 1.5f);
    EXPECT_EQ(to.globalSlopeDepthBias, 2.5f);
    EXPECT_TRUE(to.insideFrame);
    EXPECT_EQ(to.activeCubeFace, 4);
    EXPECT_EQ(to.activeDepthSlice, 2);
    EXPECT_EQ(to.stereoModeWord, 0xABCDu);
    EXPECT_EQ(to.stencilRefBits, 0u);
    EXPECT_EQ(to.deviceStateWord, 0u);
    EXPECT_EQ(to.stats.counters.drawCalls, 0u);
}
} // namespace
