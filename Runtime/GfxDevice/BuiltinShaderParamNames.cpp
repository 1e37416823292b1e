/*
 * Maps shader parameter names to fixed slot numbers and back, through four tables: draw matrices,
 * vectors, camera matrices and textures. A slot number is simply the position of a name in its
 * defining list; further rows add aliases and array names that lead to the same slots.
 * InitBuiltinParamNames sorts each table once, after which lookups by name are binary searches
 * without a lock. Until then, and again after CleanupBuiltinParamNames, those searches find
 * nothing and array lengths read 0, while the way from index to name works at any time.
 */
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"

#include "Runtime/GfxDevice/GfxDeviceState.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace
{
// Serves both as a row of the alias lists and as an entry of the sorted table. Only the pointer to
// the name is kept, so the text must outlive the table; the string literals used here do.
struct NamedIndex
{
    const char* name;
    int index;
    // The length of the array this name opens; 0 for a plain name or alias.
    int arrayLength;
};

// The order must match the kBuiltinDrawMatrix constants, since the position is the index; the
// count check further down does not notice two swapped names.
const char* const kDrawMatrixNames[] = {
    "glstate_matrix_mvp", "glstate_matrix_modelview0", "orvan_ObjectToWorld", "orvan_WorldToObject",
    "glstate_matrix_transpose_modelview0", "glstate_matrix_invtrans_modelview0",
};

const NamedIndex kDrawMatrixExtras[] = {
    {"_Object2World", kBuiltinDrawMatrixObjectToWorld, 0},
    {"_World2Object", kBuiltinDrawMatrixWorldToObject, 0},
};

// The position is the slot, and kVectorExtras refers to these positions by number. Inserting or
// moving a name therefore means renumbering the rows there: _ShadowOffsets0 stands at 45,
// orvan_ShadowSplitSpheres0 at 53 and orvan_CameraWorldClipPlanes0 at 88.
const char* const kVectorNames[] = {
    "orvan_LightColor0", "orvan_LightColor1", "orvan_LightColor2", "orvan_LightColor3", "orvan_LightColor4",
    "orvan_LightColor5", "orvan_LightColor6", "orvan_LightColor7", "orvan_LightPosition0", "orvan_LightPosition1",
    "orvan_LightPosition2", "orvan_LightPosition3", "orvan_LightPosition4", "orvan_LightPosition5",
    "orvan_LightPosition6", "orvan_LightPosition7", "orvan_SpotDirection0", "orvan_SpotDirection1",
    "orvan_SpotDirection2", "orvan_SpotDirection3", "orvan_SpotDirection4", "orvan_SpotDirection5",
    "orvan_SpotDirection6", "orvan_SpotDirection7", "orvan_LightAtten0", "orvan_LightAtten1", "orvan_LightAtten2",
    "orvan_LightAtten3", "orvan_LightAtten4", "orvan_LightAtten5", "orvan_LightAtten6", "orvan_LightAtten7",
    "orvan_VertexLightParams", "glstate_lightmodel_ambient", "_WorldSpaceLightPos0", "_LightColor0",
    "_WorldSpaceCameraPos", "orvan_WorldTransformParams", "_ProjectionParams", "_ScreenParams", "_ZBufferParams",
    "orvan_OrthoParams", "_LightPositionRange", "orvan_Ambient", "orvan_LightmapFade", "_ShadowOffsets0",
    "_ShadowOffsets1", "_ShadowOffsets2", "_ShadowOffsets3", "_LightShadowData", "orvan_LightShadowBias",
    "_LightSplitsNear", "_LightSplitsFar", "orvan_ShadowSplitSpheres0", "orvan_ShadowSplitSpheres1",
    "orvan_ShadowSplitSpheres2", "orvan_ShadowSplitSpheres3", "orvan_ShadowSplitSqRadii",
    "orvan_ShadowCascadeScales", "orvan_ShadowFadeCenterAndType", "orvan_LODFade", "orvan_LightmapST",
    "orvan_DynamicLightmapST", "orvan_SHAr", "orvan_SHAg", "orvan_SHAb", "orvan_SHBr", "orvan_SHBg", "orvan_SHBb",
    "orvan_SHC", "_Time", "_SinTime", "_CosTime", "_PiTime", "orvan_DeltaTime", "orvan_4LightPosX0",
    "orvan_4LightPosY0", "orvan_4LightPosZ0", "orvan_4LightAtten0", "orvan_FogStart", "orvan_FogEnd",
    "orvan_FogDensity", "orvan_FogColor", "orvan_FogParams", "orvan_ColorSpaceGrey", "orvan_ColorSpaceDouble",
    "orvan_ColorSpaceLuminance", "orvan_NPOTScale", "orvan_CameraWorldClipPlanes0", "orvan_CameraWorldClipPlanes1",
    "orvan_CameraWorldClipPlanes2", "orvan_CameraWorldClipPlanes3", "orvan_CameraWorldClipPlanes4",
    "orvan_CameraWorldClipPlanes5", "orvan_AmbientSky", "orvan_AmbientEquator", "orvan_AmbientGround",
    "orvan_ColorSpaceDielectricSpec", "_PlanarReflection0", "_PlanarReflection1", "_PlanarReflection2",
    "_PlanarReflectionTangent0", "_PlanarReflectionTangent1", "_PlanarReflectionTangent2",
    "_PlanarReflectionBiTangent0", "_PlanarReflectionBiTangent1", "_PlanarReflectionBiTangent2",
    "orvan_IndirectSpecColor", "orvan_SpecCube0_HDR", "orvan_SpecCube0_BoxMax", "orvan_SpecCube0_BoxMin",
    "orvan_SpecCube0_ProbePosition", "orvan_SpecCube1_HDR", "orvan_SpecCube1_BoxMax", "orvan_SpecCube1_BoxMin",
    "orvan_SpecCube1_ProbePosition", "orvan_BillboardNormal", "orvan_BillboardTangent",
    "orvan_BillboardCameraParams", "orvan_ProbeVolumeMin", "orvan_ProbeVolumeSizeInv", "orvan_ProbeVolumeParams",
    "orvan_StereoEyeIndex",
};

// A row with length 0 is a second name for one slot. A row with a length names a run of slots by
// its first one: orvan_SpotDirection covers 16 to 23, and glstate_light2_spotDirection is slot 18
// within that run.
const NamedIndex kVectorExtras[] = {
    {"glstate_light0_diffuse", 0, 0}, {"glstate_light1_diffuse", 1, 0},
    {"glstate_light2_diffuse", 2, 0}, {"glstate_light3_diffuse", 3, 0},
    {"glstate_light0_position", 8, 0}, {"glstate_light1_position", 9, 0},
    {"glstate_light2_position", 10, 0}, {"glstate_light3_position", 11, 0},
    {"glstate_light0_attenuation", 24, 0}, {"glstate_light1_attenuation", 25, 0},
    {"glstate_light2_attenuation", 26, 0}, {"glstate_light3_attenuation", 27, 0},
    {"glstate_light0_spotDirection", 16, 0}, {"glstate_light1_spotDirection", 17, 0},
    {"glstate_light2_spotDirection", 18, 0}, {"glstate_light3_spotDirection", 19, 0},
    {"orvan_LightColor", 0, 8}, {"orvan_LightPosition", 8, 8},
    {"orvan_SpotDirection", 16, 8}, {"orvan_LightAtten", 24, 8},
    {"_ShadowOffsets", 45, 4}, {"orvan_ShadowSplitSpheres", 53, 4},
    {"orvan_CameraWorldClipPlanes", 88, 6},
};

const char* const kCameraMatrixNames[] = {
    "glstate_matrix_projection", "orvan_MatrixV", "orvan_MatrixInvV", "orvan_MatrixVP", "orvan_WorldToCamera",
    "orvan_CameraToWorld", "orvan_WorldToShadow0", "orvan_WorldToShadow1", "orvan_WorldToShadow2",
    "orvan_WorldToShadow3", "orvan_LightmapMatrix", "orvan_Projector", "orvan_ProjectorDistance",
    "orvan_ProjectorClip", "orvan_GUIClipTextureMatrix", "orvan_WorldToLight", "orvan_CameraProjection",
    "orvan_CameraInvProjection", "orvan_ProbeVolumeWorldToObject",
};

// The numbers are positions in kCameraMatrixNames. Only orvan_WorldToShadow carries a length, but
// lengths are stored per slot, so _World2Shadow, which also leads to slot 6, reports 4 as well.
const NamedIndex kCameraMatrixExtras[] = {
    {"_World2Shadow", 6, 0}, {"_World2Shadow0", 6, 0}, {"_World2Shadow1", 7, 0},
    {"_World2Shadow2", 8, 0}, {"_World2Shadow3", 9, 0}, {"orvan_World2Shadow", 6, 0},
    {"orvan_World2Shadow0", 6, 0}, {"orvan_World2Shadow1", 7, 0}, {"orvan_World2Shadow2", 8, 0},
    {"orvan_World2Shadow3", 9, 0}, {"_WorldToCamera", 4, 0}, {"_CameraToWorld", 5, 0},
    {"_GUIClipTextureMatrix", 14, 0}, {"_LightMatrix0", 15, 0}, {"_Projector", 11, 0},
    {"_ProjectorDistance", 12, 0}, {"_ProjectorClip", 13, 0},
    {"orvan_WorldToShadow", 6, 4},
};

// Textures have no alias rows, so both spellings of a name take slots of their own: gray is 3 and
// grey is 4.
const char* const kTextureNames[] = {
    "white", "black", "red", "gray", "grey", "grayscaleRamp", "greyscaleRamp", "bump", "blackCube", "lightmap",
    "orvan_Lightmap", "orvan_LightmapInd", "orvan_DynamicLightmap", "orvan_DynamicDirectionality",
    "orvan_DynamicNormal", "_DitherMaskLOD", "_DitherMaskLOD2D", "orvan_RandomRotation16", "orvan_NHxRoughness",
    "orvan_SpecCube0", "orvan_SpecCube1", "_PlanarReflectionTex0", "_PlanarReflectionTex1", "_PlanarReflectionTex2",
    "orvan_ProbeVolumeSH",
};

template <typename T, std::size_t N>
constexpr int CountOf(const T (&)[N])
{
    return int(N);
}

// The lists are declared without a size, so these checks see the real number of entries. A missing
// name, or a missing comma that joins two literals into one, stops the build instead of shifting
// the slots behind it.
static_assert(CountOf(kDrawMatrixNames) == kBuiltinDrawMatrixCount);
static_assert(CountOf(kVectorNames) == kBuiltinVectorParamCount);
static_assert(CountOf(kCameraMatrixNames) == kBuiltinCameraMatrixParamCount);
static_assert(CountOf(kTextureNames) == kBuiltinTextureParamCount);
// The device's built-in block has one slot per name.
static_assert(kBuiltinVectorParamCount == kBuiltinVectorCount);
static_assert(kBuiltinCameraMatrixParamCount == kBuiltinMatrixCount);
static_assert(kBuiltinTextureParamCount == kBuiltinTextureCount);

// One table: its defining list, its aliases and array names, and, once
// built, every name sorted with strcmp plus the array length per index.
template <int Count, int ExtraCount>
struct NameTable
{
    const char* const* names;
    const NamedIndex* extras;
    NamedIndex sorted[Count + ExtraCount];
    int arrayLengths[Count];
    std::atomic<bool> built;

    // Rewrites the table in place, so no lookup may be running meanwhile. It starts from scratch
    // each time, which makes building again after a cleanup give the same result. Names must be
    // unique within a table, because the sort leaves the order of equal names open.
    void Build()
    {
        int n = 0;
        for (int i = 0; i < Count; ++i)
        {
            sorted[n++] = NamedIndex{names[i], i, 0};
            // Each slot counts as a single value until an array row raises it.
            arrayLengths[i] = 1;
        }
        for (int i = 0; i < ExtraCount; ++i)
        {
            sorted[n++] = extras[i];
            // Only the first slot of a run gets the length: orvan_ShadowSplitSpheres sets slot 53
            // to 4, while 54 to 56 keep 1.
            if (extras[i].arrayLength > 0)
                arrayLengths[extras[i].index] = extras[i].arrayLength;
        }
        std::sort(sorted, sorted + n,
                  [](const NamedIndex& a, const NamedIndex& b) { return std::strcmp(a.name, b.name) < 0; });
        built.store(true, std::memory_order_release);  // pairs with the acquire in Find
    }

    // Leaves index untouched when it answers false. The comparison must order names exactly as the
    // sort in Build does, or the binary search would miss entries.
    bool Find(const char* name, int& index) const
    {
        if (name == nullptr || !built.load(std::memory_order_acquire))
            return false;
        const NamedIndex* end = sorted + Count + ExtraCount;
        const NamedIndex* it = std::lower_bound(
            sorted, end, name, [](const NamedIndex& entry, const char* key) { return std::strcmp(entry.name, key) < 0; });
        // The search yields the first entry not below the key, which need not be equal to it:
        // orvan_Fog lands on orvan_FogColor and has to be refused here.
        if (it == end || std::strcmp(it->name, name) != 0)
            return false;
        index = it->index;
        return true;
    }

    const char* Name(int index) const { return index >= 0 && index < Count ? names[index] : nullptr; }

    // Answers 0 for an index out of range or an unbuilt table, so a valid slot of a built table
    // can be told apart by its length of at least 1.
    int ArrayLength(int index) const
    {
        if (index < 0 || index >= Count || !built.load(std::memory_order_acquire))
            return 0;
        return arrayLengths[index];
    }
};

// Constant initialization fills in the list pointers and leaves the built flags false before any
// dynamic initializer runs, so a lookup from another static's constructor gets a plain false.
constinit NameTable<kBuiltinDrawMatrixCount, CountOf(kDrawMatrixExtras)> s_DrawMatrices{kDrawMatrixNames, kDrawMatrixExtras};
constinit NameTable<kBuiltinVectorParamCount, CountOf(kVectorExtras)> s_Vectors{kVectorNames, kVectorExtras};
constinit NameTable<kBuiltinCameraMatrixParamCount, CountOf(kCameraMatrixExtras)> s_CameraMatrices{kCameraMatrixNames,
                                                                                         kCameraMatrixExtras};
// An array cannot have zero elements, hence the literal 0 and the null list; the alias loop in
// Build then never touches the pointer.
constinit NameTable<kBuiltinTextureParamCount, 0> s_Textures{kTextureNames, nullptr};
} // namespace

void InitBuiltinParamNames()
{
    // The flag of the vector table stands for all four, which is why that table is built last:
    // whoever sees it set also sees the other three complete.
    if (s_Vectors.built.load(std::memory_order_acquire))
        return;
    s_DrawMatrices.Build();
    s_CameraMatrices.Build();
    s_Textures.Build();
    s_Vectors.Build();
}

// Clears only the flags, as the tables own no memory. The next InitBuiltinParamNames sorts them
// anew.
void CleanupBuiltinParamNames()
{
    s_DrawMatrices.built.store(false);
    s_Vectors.built.store(false);
    s_CameraMatrices.built.store(false);
    s_Textures.built.store(false);
}

const char* GetBuiltinMatrixParamName(int index)
{
    return s_DrawMatrices.Name(index);
}

const char* GetBuiltinVectorParamName(int index)
{
    return s_Vectors.Name(index);
}

const char* GetBuiltinCameraMatrixParamName(int index)
{
    return s_CameraMatrices.Name(index);
}

const char* GetBuiltinTextureParamName(int index)
{
    return s_Textures.Name(index);
}

bool FindBuiltinMatrixParam(const char* name, int& index)
{
    return s_DrawMatrices.Find(name, index);
}

bool FindBuiltinVectorParam(const char* name, int& index)
{
    return s_Vectors.Find(name, index);
}

bool FindBuiltinCameraMatrixParam(const char* name, int& index)
{
    return s_CameraMatrices.Find(name, index);
}

bool FindBuiltinTextureParam(const char* name, int& index)
{
    return s_Textures.Find(name, index);
}

int GetBuiltinVectorParamArraySize(int index)
{
    return s_Vectors.ArrayLength(index);
}

int GetBuiltinCameraMatrixParamArraySize(int index)
{
    return s_CameraMatrices.ArrayLength(index);
}

// Packs the slot and the kind of parameter into one number: _ShadowOffsets2 becomes 47 combined
// with the vector bit, and the array name _ShadowOffsets becomes 45 with the same bit. Tables are
// tried in a fixed order, so a name present in two would resolve to the earlier one. Draw matrices
// are not searched, so orvan_ObjectToWorld answers false. On failure id keeps its value.
bool FindBuiltinShaderPropertyID(const char* name, std::int32_t& id)
{
    int index = 0;
    std::uint32_t bit = 0;
    if (s_Vectors.Find(name, index))
        bit = kBuiltinVectorPropertyBit;
    else if (s_CameraMatrices.Find(name, index))
        bit = kBuiltinCameraMatrixPropertyBit;
    else if (s_Textures.Find(name, index))
        bit = kBuiltinTexturePropertyBit;
    else
        return false;
    // The kind can be separated from the slot again only while the kind bits lie above the largest
    // index of each table.
    id = std::int32_t(std::uint32_t(index) | bit);
    return true;
}
