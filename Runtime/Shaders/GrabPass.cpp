/*
 * Supports grab passes on two paths that share one default texture and a list of named ones.
 * Immediate drawing acquires a texture already filled and binds it at once; collected drawing
 * acquires it unfilled, keeps it in a record with its own property sheet, and copies when a draw
 * asks for it. Cameras and textures are reached through the installed host. The textures stay
 * listed here until ReleaseGrabTextures hands them back, and records point at their surfaces, so
 * records have to be applied before that.
 */
#include "Runtime/Shaders/GrabPass.h"

#include "Runtime/Core/Containers/ThreadSharedObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/Shaders/QuillmarkRuntime.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <algorithm>
#include <utility>

namespace
{
// Render texture formats of the grab copy.
constexpr int kGrabFormatLDR = 7;
constexpr int kGrabFormatHDR = 9;

GrabPassHost* s_Host = nullptr;
Texture* s_DefaultGrabTexture = nullptr;
LabelledVector<std::pair<std::int32_t, Texture*>, kMemDynamicArray> s_NamedGrabTextures;

std::int32_t DefaultGrabName()
{
    // Looked up on the first call and kept, so later calls cost no name lookup.
    static const std::int32_t s_Name = ShaderPropertyID::Lookup("_GrabTexture");
    return s_Name;
}

std::int32_t GrabNameOf(std::int32_t grabName)
{
    // -1 marks a grab pass without a texture name.
    return grabName == -1 ? DefaultGrabName() : grabName;
}

// The texture with scale (1, 1) and offset (0, 0).
void BindGrabTexture(ShaderPropertySheet& sheet, std::int32_t id, const Texture* texture)
{
    // Uses the host unchecked, so callers must have ruled out a null one.
    const int width = s_Host->GetWidth(texture);
    const int height = s_Host->GetHeight(texture);
    // The last two arguments are the texel size: a width of 200 gives 0.005, and a width of 0
    // gives 0 instead of a division by zero.
    sheet.SetTextureFromID(id, s_Host->GetTextureID(texture), width, height, width > 0 ? 1.0f / float(width) : 0.0f,
                           height > 0 ? 1.0f / float(height) : 0.0f);
    const float scale[2] = {1.0f, 1.0f};
    const float offset[2] = {0.0f, 0.0f};
    sheet.SetTextureScaleOffset(id, scale, offset);
}
} // namespace

void SetGrabPassHost(GrabPassHost* host)
{
    s_Host = host;
}

Texture* GetGrabTexture(std::int32_t id, bool isDefault, bool grabNow, bool& reused)
{
    reused = false;
    if (s_Host == nullptr)
        return nullptr;
    const RectInt rect = s_Host->GetGrabRectangle();
    const int format = s_Host->IsCameraHDR() ? kGrabFormatHDR : kGrabFormatLDR;
    if (isDefault)
    {
        if (s_DefaultGrabTexture != nullptr)
            s_Host->ReleaseGrabTexture(s_DefaultGrabTexture);
        // Stored even when null, so a failed acquire leaves no pointer that would be released a
        // second time.
        s_DefaultGrabTexture = s_Host->AcquireGrabTexture(rect.width, rect.height, format, grabNow ? &rect : nullptr);
        return s_DefaultGrabTexture;
    }
    for (const auto& [name, texture] : s_NamedGrabTextures)
    {
        // A match is returned whatever the rectangle and format are by now, and grabNow has no
        // effect on it.
        if (name == id)
        {
            reused = true;
            return texture;
        }
    }
    Texture* texture = s_Host->AcquireGrabTexture(rect.width, rect.height, format, grabNow ? &rect : nullptr);
    // A failed acquire is not listed, so the next request for the name tries again.
    if (texture != nullptr)
        s_NamedGrabTextures.emplace_back(id, texture);
    return texture;
}

void ApplyImmediateGrab(std::int32_t grabName, ShaderPassContext& context)
{
    if (s_Host == nullptr || !s_Host->HasCurrentCamera())
        return;
    const std::int32_t id = GrabNameOf(grabName);
    bool reused = false;
    Texture* texture = GetGrabTexture(id, id == DefaultGrabName(), true, reused);
    if (texture != nullptr)
        BindGrabTexture(context.properties, id, texture);
}

bool PrepareGrabPass(GrabRecordMap& records, const Quillmark::Pass& pass)
{
    const std::int32_t id = GrabNameOf(pass.m_GrabTextureName);
    // Checked before GetGrabTexture, which would release the default texture an existing record
    // still points to.
    if (records.records.count(id) != 0)
        return true;
    const bool isDefault = id == DefaultGrabName();
    bool reused = false;
    Texture* texture = GetGrabTexture(id, isDefault, false, reused);
    RenderSurfaceBase* surface = texture != nullptr ? s_Host->GetColorSurface(texture) : nullptr;
    if (surface == nullptr)
        return false;
    RectInt rect = s_Host->GetRenderRectangle();
    // Cuts off the part left of the target: x -10 with width 100 becomes x 0 with width 90. The
    // same is done for y.
    if (rect.x < 0)
    {
        rect.width += rect.x;
        rect.x = 0;
    }
    if (rect.y < 0)
    {
        rect.height += rect.y;
        rect.y = 0;
    }
    // Keeps the copied area within the destination texture.
    rect.width = std::min(rect.width, s_Host->GetWidth(texture));
    rect.height = std::min(rect.height, s_Host->GetHeight(texture));

    auto* record = Quillmark::NewShaderRecord<GrabRecord>();
    record->sheet = NewThreadSharedObject<ShaderPropertySheet>(kMemSTL, kMemSTL);
    BindGrabTexture(*record->sheet, id, texture);
    record->surface = surface;
    record->rect = rect;
    // A reused named texture starts out as grabbed, so ApplyDeferredGrab binds it without copying.
    record->flags = (isDefault ? kGrabRecordDefault : 0) | (reused ? kGrabRecordGrabbed : 0);
    records.records.emplace(id, record);
    if (ShaderPassContext* global = GetGlobalShaderPassContext())
        global->properties.CopyTextureProperty(id, *record->sheet);
    return true;
}

void ApplyDeferredGrab(std::int32_t grabName, ShaderPassContext& context, GrabRecordMap& records)
{
    const std::int32_t id = GrabNameOf(grabName);
    const auto found = records.records.find(id);
    if (found == records.records.end())
        return;
    GrabRecord& record = *found->second;
    // Flags 0 and 1 copy, 2 skips, and 3 copies again: the default texture is refreshed at each
    // grab, a named one is filled once.
    if ((record.flags & 3u) != kGrabRecordGrabbed)
    {
        GfxDevice& device = *GetGfxDevice();
        RenderSurfaceHandle color{record.surface};
        RenderSurfaceHandle depth;
        device.GrabIntoRenderTexture(color, depth, record.rect.x, record.rect.y, record.rect.width,
                                     record.rect.height);
        ++device.GetFrameStats().counters.grabs;
        record.flags |= kGrabRecordGrabbed;
    }
    context.properties.CopyTextureProperty(id, *record.sheet);
}

void ReleaseGrabTextures()
{
    // Without a host nothing can be handed back, but the pointers are still dropped below.
    if (s_Host != nullptr)
    {
        if (s_DefaultGrabTexture != nullptr)
            s_Host->ReleaseGrabTexture(s_DefaultGrabTexture);
        for (const auto& named : s_NamedGrabTextures)
            s_Host->ReleaseGrabTexture(named.second);
    }
    s_DefaultGrabTexture = nullptr;
    s_NamedGrabTextures.clear();
}

void ForgetGrabTextures()
{
    s_DefaultGrabTexture = nullptr;
    s_NamedGrabTextures.clear();
}

void DestroyGrabRecordMap(GrabRecordMap* records)
{
    if (records == nullptr)
        return;
    for (auto& [id, record] : records->records)
    {
        // The sheet is reference counted and the record is not; the surface belongs to the texture
        // and is left alone.
        record->sheet->Release(kMemSTL);
        Quillmark::DeleteShaderRecord(record);
    }
    records->records.clear();
}
