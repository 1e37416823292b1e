/*
 * Draws one textured rectangle, plain or nine-sliced, as a chunk of the device's dynamic vertex
 * buffer. The two short DrawGUITexture overloads fill in defaults and forward to the full one,
 * which rounds the rectangle, fills and releases the chunk, puts the texture into the material
 * through SetGUIMainTexture and then draws the same chunk for each pass. The built-in material's
 * id, the property id and the vertex format are file statics kept between calls. The format must
 * be registered and created first, or nothing is drawn.
 */
#include "Runtime/RenderLoops/GUILayer/GUITexture.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/ChannelAssignments.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Textures/GLTextureSettings.h"
#include "Runtime/Textures/Texture.h"

#include <cmath>

namespace
{
// Position, colour and the first texture coordinates.
constexpr std::uint32_t kGUITextureChannels = 13;
constexpr int kHiddenHideFlags = 61;
constexpr int kTexture2DDimension = 2;
// Textures in this usage mode keep their stored size as they are.
constexpr int kUnscaledUsageMode = 6;

// Filled through the registration at the end of the file; while its format is null, DrawGUITexture
// returns before it takes a chunk.
StaticVertexFormat s_VertexFormat;
std::int32_t s_MainTexID = -1;
// Kept by id: an object-model restart (tests, reloads) takes the object away.
std::int32_t s_BuiltinMaterialID = 0;

std::int32_t MainTexID()
{
    if (s_MainTexID < 0)
        ShaderPropertyID::Init(s_MainTexID, "_MainTex");
    return s_MainTexID;
}

// Looks the material up by its remembered id and builds a new one when the id no longer resolves
// to a material. If creation gives null, the id goes back to 0 and the next call tries again.
Material* BuiltinMaterial()
{
    if (auto* material = dynamic_cast<Material*>(FindObjectInIDMap(s_BuiltinMaterialID)))
        return material;
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/Internal-GUITexture") : nullptr;
    Material* material = Material::CreateMaterial(shader, kHiddenHideFlags);
    s_BuiltinMaterialID = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

// A power of two has one bit set: 64 & 63 is 0, but 100 & 99 is 96. Zero and negative values are
// refused before that test.
bool IsPowerOfTwoSize(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

// The share of the stored size that holds data, with both sizes reduced by the same mip shift: 100
// stored as 128 gives 0.78125, and shift 1 gives 50 / 64, the same. A stored size that shifts down
// to 0 returns 1 instead of dividing by it.
float StoredRatio(int size, int stored, int shift)
{
    const int storedShifted = stored >> shift;
    return storedShifted <= 0 ? 1.0f : float(size >> shift) / float(storedShifted);
}
} // namespace

const std::uint16_t kGUITextureNineSliceIndices[54] = {
    0, 4, 1, 1, 4, 5,   1, 5, 2,  2, 5, 6,   2, 6, 3,   3, 6, 7,
    4, 8, 5, 5, 8, 9,   5, 9, 6,  6, 9, 10,  6, 10, 7,  7, 10, 11,
    8, 12, 9, 9, 12, 13, 9, 13, 10, 10, 13, 14, 10, 14, 11, 11, 14, 15,
};

void SetGUIMainTexture(ShaderPropertySheet& sheet, Texture* texture)
{
    const std::int32_t id = MainTexID();
    sheet.SetTexture(id, texture);
    // Without an entry for the texture no scale or offset is written.
    if (sheet.FindTexture(id) == nullptr)
        return;
    float scale[2] = {1.0f, 1.0f};
    const float offset[2] = {0.0f, 0.0f};
    if (texture != nullptr)
    {
        const int width = texture->GetDataWidth();
        const int height = texture->GetDataHeight();
        // The scale leaves 1 only for a 2D texture with a side that is no power of two, which
        // cannot be sampled at that size and whose usage mode allows scaling.
        if ((!IsPowerOfTwoSize(width) || !IsPowerOfTwoSize(height)) && texture->GetDimension() == kTexture2DDimension &&
            !texture->CanUseNonPowerOfTwoSize() && texture->GetUsageMode() != kUnscaledUsageMode)
        {
            const int shift = texture->HasMipMap() ? GetMasterTextureLimit() : 0;
            scale[0] = StoredRatio(width, texture->GetGPUWidth(), shift);
            scale[1] = StoredRatio(height, texture->GetGPUHeight(), shift);
        }
    }
    sheet.SetTextureScaleOffset(id, scale, offset);
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int leftBorder,
                    int rightBorder, int topBorder, int bottomBorder, std::uint32_t color, float borderScale,
                    Material* material)
{
    Material* builtin = BuiltinMaterial();
    if (texture == nullptr)
    {
        ReportLogEntry("DrawGUITexture: texture is null", 0, __FILE__, __LINE__, kLogModeError, 0);
        return;
    }
    // The edges are rounded, not the width, so rectangles with a common edge value meet without a
    // gap: x 10.4 and width 20.2 give 10 and 31. Halves go up, also below zero: -0.5 becomes 0.
    const float xMin = std::floor(screenRect.x + 0.5f);
    const float xMax = std::floor(screenRect.x + screenRect.width + 0.5f);
    const float yMin = std::floor(screenRect.y + 0.5f);
    const float yMax = std::floor(screenRect.y + screenRect.height + 0.5f);
    const float uMin = sourceRect.x;
    const float vMin = sourceRect.y;
    const float uMax = sourceRect.x + sourceRect.width;
    const float vMax = sourceRect.y + sourceRect.height;
    // Texture coordinates per border pixel: at borderScale 1, a 4 pixel border on a 64 wide
    // texture cuts at 4 / 64 = 0.0625, whatever the rectangle's size.
    const float du = borderScale / float(texture->GetDataWidth());
    const float dv = borderScale / float(texture->GetDataHeight());

    if (material == nullptr)
        material = builtin;
    if (material == nullptr || s_VertexFormat.format == nullptr)
        return;
    GfxDevice& device = *GetGfxDevice();
    DynamicVBO* vbo = device.GetDynamicVBO();
    const bool sliced = leftBorder != 0 || rightBorder != 0 || topBorder != 0 || bottomBorder != 0;
    const std::uint32_t vertexCount = sliced ? 16 : 4;
    const std::uint32_t indexCount = sliced ? 54 : 6;
    DynamicVBOChunkHandle chunk;
    if (vbo == nullptr ||
        !vbo->GetChunk(sizeof(GUITextureVertex), vertexCount, indexCount, kPrimitiveTriangles, &chunk))
        return;
    auto* vertices = static_cast<GUITextureVertex*>(chunk.vertexPointer);
    if (sliced)
    {
        const float xs[4] = {xMin, xMin + float(leftBorder), xMax - float(rightBorder), xMax};
        const float us[4] = {uMin, uMin + float(leftBorder) * du, uMax - float(rightBorder) * du, uMax};
        // Rows start at yMax, which takes vMin and the bottom border, so y falls while v grows.
        const float ys[4] = {yMax, yMax - float(bottomBorder), yMin + float(topBorder), yMin};
        const float vs[4] = {vMin, vMin + float(bottomBorder) * dv, vMax - float(topBorder) * dv, vMax};
        for (int r = 0; r < 4; ++r)
        {
            for (int c = 0; c < 4; ++c)
                vertices[4 * r + c] = GUITextureVertex{xs[c], ys[r], 0.0f, color, us[c], vs[r]};
        }
        for (int i = 0; i < 54; ++i)
            chunk.indexPointer[i] = kGUITextureNineSliceIndices[i];
    }
    else
    {
        vertices[0] = GUITextureVertex{xMin, yMax, 0.0f, color, uMin, vMin};
        vertices[1] = GUITextureVertex{xMax, yMax, 0.0f, color, uMax, vMin};
        vertices[2] = GUITextureVertex{xMin, yMin, 0.0f, color, uMin, vMax};
        vertices[3] = GUITextureVertex{xMax, yMin, 0.0f, color, uMax, vMax};
        const std::uint16_t quad[6] = {0, 2, 1, 1, 2, 3};
        for (int i = 0; i < 6; ++i)
            chunk.indexPointer[i] = quad[i];
    }
    // The chunk has to be complete and released before it is drawn; the handle then serves all
    // passes.
    vbo->ReleaseChunk(chunk, vertexCount, indexCount);

    Material& drawn = *material;
    const SharedMaterialData* shared = drawn.GetSharedMaterialData();
    if (shared == nullptr || !shared->IsBuilt())
        drawn.BuildProperties();
    // The texture goes into the material's own data, so materials that shared it do not pick it
    // up. The pointer is fetched again below because unsharing can replace the data.
    drawn.UnshareMaterialData();
    SetGUIMainTexture(const_cast<SharedMaterialData*>(drawn.GetSharedMaterialData())->properties, texture);

    ShaderPassContext& context = *GetGlobalShaderPassContext();
    const Shader* shader = drawn.GetShader();
    if (shader == nullptr)
        return;
    const int subShaderIndex = shader->GetActiveSubShaderIndex();
    const int passCount = drawn.GetPassCount();
    for (int pass = 0; pass < passCount; ++pass)
    {
        // The channels can differ from pass to pass, so the vertex declaration is looked up for
        // each one; a pass without channels is skipped.
        const ChannelAssignments* channels = drawn.SetPass(pass, context, subShaderIndex);
        if (channels != nullptr)
            vbo->DrawChunk(chunk, channels, kGUITextureChannels,
                           s_VertexFormat.format->GetVertexDeclaration(channels->m_SourceMask));
    }
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, std::uint32_t color, Material* material)
{
    DrawGUITexture(screenRect, texture, Rectf(0.0f, 0.0f, 1.0f, 1.0f), 0, 0, 0, 0, color, 1.0f, material);
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, int leftBorder, int rightBorder, int topBorder,
                    int bottomBorder, std::uint32_t color, Material* material)
{
    DrawGUITexture(screenRect, texture, Rectf(0.0f, 0.0f, 1.0f, 1.0f), leftBorder, rightBorder, topBorder,
                   bottomBorder, color, 1.0f, material);
}

void RegisterGUITextureVertexFormat()
{
    StaticObjectRegistry::Register(&s_VertexFormat, kGUITextureChannels);
}
