#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
struct Table
{
    const char* name;
    int count;
    const char* (*nameAt)(int);
    bool (*find)(const char*, int&);
};

const Table kTables[] = {
    {"draw matrices", kBuiltinDrawMatrixCount, &GetBuiltinMatrixParamName, &FindBuiltinMatrixParam},
    {"vectors", kBuiltinVectorParamCount, &GetBuiltinVectorParamName, &FindBuiltinVectorParam},
    {"camera matrices", kBuiltinCameraMatrixParamCount, &GetBuiltinCameraMatrixParamName,
     &FindBuiltinCameraMatrixParam},
    {"textures", kBuiltinTextureParamCount, &GetBuiltinTextureParamName, &FindBuiltinTextureParam},
};

class BuiltinShaderParamNamesTest : public testing::Test
{
protected:
    void SetUp() override { InitBuiltinParamNames(); }
};

TEST_F(BuiltinShaderParamNamesTest, EveryNameResolvesToItsIndex)
{
    for (const Table& table : kTables)
    {
        for (int index = 0; index < table.count; ++index)
        {
            const char* name = table.nameAt(index);
            ASSERT_NE(name, nullptr) << table.name << " " << index;
            int found = -1;
            EXPECT_TRUE(table.find(name, found)) << table.name << " " << name;
            EXPECT_EQ(found, index) << table.name << " " << name;
        }
        EXPECT_EQ(table.nameAt(table.count), nullptr) << table.name;
        EXPECT_EQ(table.nameAt(-1), nullptr) << table.name;
    }
}

TEST_F(BuiltinShaderParamNamesTest, NamesAtTheirDefinedIndices)
{
    struct Case
    {
        const char* (*nameAt)(int);
        int index;
        const char* name;
    };
    const Case kCases[] = {
        {&GetBuiltinMatrixParamName, 0, "glstate_matrix_mvp"},
        {&GetBuiltinMatrixParamName, 5, "glstate_matrix_invtrans_modelview0"},
        {&GetBuiltinVectorParamName, 38, "_ProjectionParams"},
        {&GetBuiltinVectorParamName, 45, "_ShadowOffsets0"},
        {&GetBuiltinVectorParamName, 53, "orvan_ShadowSplitSpheres0"},
        {&GetBuiltinVectorParamName, 70, "_Time"},
        {&GetBuiltinVectorParamName, 88, "orvan_CameraWorldClipPlanes0"},
        {&GetBuiltinVectorParamName, 122, "orvan_StereoEyeIndex"},
        {&GetBuiltinCameraMatrixParamName, 15, "orvan_WorldToLight"},
        {&GetBuiltinCameraMatrixParamName, 18, "orvan_ProbeVolumeWorldToObject"},
        {&GetBuiltinTextureParamName, 7, "bump"},
        {&GetBuiltinTextureParamName, 24, "orvan_ProbeVolumeSH"},
    };
    for (const Case& c : kCases)
        EXPECT_STREQ(c.nameAt(c.index), c.name) << c.name;
}

TEST_F(BuiltinShaderParamNamesTest, AliasesAndArrayNames)
{
    struct Case
    {
        bool (*find)(const char*, int&);
        const char* name;
        int index;
    };
    const Case kCases[] = {
        {&FindBuiltinMatrixParam, "_Object2World", 2},
        {&FindBuiltinMatrixParam, "_World2Object", 3},
        {&FindBuiltinVectorParam, "glstate_light0_diffuse", 0},
        {&FindBuiltinVectorParam, "glstate_light3_diffuse", 3},
        {&FindBuiltinVectorParam, "glstate_light2_position", 10},
        {&FindBuiltinVectorParam, "glstate_light1_attenuation", 25},
        {&FindBuiltinVectorParam, "glstate_light3_spotDirection", 19},
        {&FindBuiltinVectorParam, "orvan_LightColor", 0},
        {&FindBuiltinVectorParam, "orvan_LightPosition", 8},
        {&FindBuiltinVectorParam, "orvan_SpotDirection", 16},
        {&FindBuiltinVectorParam, "orvan_LightAtten", 24},
        {&FindBuiltinVectorParam, "_ShadowOffsets", 45},
        {&FindBuiltinVectorParam, "orvan_ShadowSplitSpheres", 53},
        {&FindBuiltinVectorParam, "orvan_CameraWorldClipPlanes", 88},
        {&FindBuiltinCameraMatrixParam, "_World2Shadow", 6},
        {&FindBuiltinCameraMatrixParam, "_World2Shadow0", 6},
        {&FindBuiltinCameraMatrixParam, "_World2Shadow3", 9},
        {&FindBuiltinCameraMatrixParam, "orvan_World2Shadow", 6},
        {&FindBuiltinCameraMatrixParam, "orvan_World2Shadow2", 8},
        {&FindBuiltinCameraMatrixParam, "_WorldToCamera", 4},
        {&FindBuiltinCameraMatrixParam, "_CameraToWorld", 5},
        {&FindBuiltinCameraMatrixParam, "_GUIClipTextureMatrix", 14},
        {&FindBuiltinCameraMatrixParam, "_LightMatrix0", 15},
        {&FindBuiltinCameraMatrixParam, "_Projector", 11},
        {&FindBuiltinCameraMatrixParam, "_ProjectorDistance", 12},
        {&FindBuiltinCameraMatrixParam, "_ProjectorClip", 13},
        {&FindBuiltinCameraMatrixParam, "orvan_WorldToShadow", 6},
    };
    for (const Case& c : kCases)
    {
        int index = -1;
        EXPECT_TRUE(c.find(c.name, index)) << c.name;
        EXPECT_EQ(index, c.index) << c.name;
    }

    // Array lengths start where the arrays start.
    EXPECT_EQ(GetBuiltinVectorParamArraySize(0), 8);
    EXPECT_EQ(GetBuiltinVectorParamArraySize(1), 1);
    EXPECT_EQ(GetBuiltinVectorParamArraySize(24), 8);
    EXPECT_EQ(GetBuiltinVectorParamArraySize(45), 4);
    EXPECT_EQ(GetBuiltinVectorParamArraySize(53), 4);
    EXPECT_EQ(GetBuiltinVectorParamArraySize(88), 6);
    EXPECT_EQ(GetBuiltinVectorParamArraySize(70), 1);
    EXPECT_EQ(GetBuiltinCameraMatrixParamArraySize(6), 4);
    EXPECT_EQ(GetBuiltinCameraMatrixParamArraySize(7), 1);
    EXPECT_EQ(GetBuiltinCameraMatrixParamArraySize(19), 0);
}

TEST_F(BuiltinShaderParamNamesTest, PropertyIDsEncodeTheKind)
{
    struct Case
    {
        const char* name;
        bool found;
        std::uint32_t id;
    };
    const Case kCases[] = {
        {"_Time", true, 70u | 0x40000000u},
        {"glstate_light0_position", true, 8u | 0x40000000u},
        {"glstate_matrix_projection", true, 0u | 0x80000000u},
        {"_World2Shadow1", true, 7u | 0x80000000u},
        {"white", true, 0u | 0xC0000000u},
        {"orvan_ProbeVolumeSH", true, 24u | 0xC0000000u},
        // The matrices of the draw are no shader properties.
        {"glstate_matrix_mvp", false, 0},
        {"_MainTex", false, 0},
        {"_Tim", false, 0},
        {"", false, 0},
    };
    for (const Case& c : kCases)
    {
        std::int32_t id = -1;
        EXPECT_EQ(FindBuiltinShaderPropertyID(c.name, id), c.found) << c.name;
        if (c.found)
        {
            EXPECT_EQ(std::uint32_t(id), c.id) << c.name;
        }
    }
}

TEST_F(BuiltinShaderParamNamesTest, NothingIsFoundWhileTheTablesAreDown)
{
    CleanupBuiltinParamNames();
    int index = -1;
    EXPECT_FALSE(FindBuiltinVectorParam("_Time", index));
    std::int32_t id = -1;
    EXPECT_FALSE(FindBuiltinShaderPropertyID("white", id));
    // The names by index stay: they are the defining lists.
    EXPECT_STREQ(GetBuiltinVectorParamName(70), "_Time");
    InitBuiltinParamNames();
    InitBuiltinParamNames();
    EXPECT_TRUE(FindBuiltinVectorParam("_Time", index));
    EXPECT_EQ(index, 70);
}
} // namespace
