/*
 * Makes or looks up the GUI's fallback texture, materials, font and skin on demand, and remembers
 * each by instance id rather than by pointer. A getter first resolves its id and goes on to create
 * or load only when that finds nothing, so a destroyed object is replaced at the next request.
 * Making a clip material also makes sure of the clip texture its shader samples.
 */
#include "Runtime/IMGUI/GUIResources.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Player/BuiltinResourceManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Text/CachedTextMesh.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
    // Hidden and not saved.
    constexpr int kRuntimeHideFlags = 61;
    // SetGUIClipRect's constants are built on this size: 1 / 16 = 0.0625 for the border and 14 /
    // 16 = 0.875 for the inside. Changing one without the other moves the clip edges off the texel
    // borders.
    constexpr int kClipTextureSize = 16;
    constexpr int kSkinClassID = 114;

    // By instance id: an object-model restart (tests, reloads) takes the
    // objects away, and the next request makes them again.
    std::int32_t s_ClipTexture = 0;
    std::int32_t s_ClipMaterial = 0;
    std::int32_t s_ClipTextMaterial = 0;
    std::int32_t s_DefaultFont = 0;
    std::int32_t s_DefaultSkin = 0;
    // The resource manager that had no skin: every GUI pass asks for it,
    // and the manager logs each miss, so a data folder without one is
    // reported once.
    const BuiltinResourceManager* s_ManagerWithoutSkin = nullptr;
    std::int32_t s_ScriptDefaultFont = 0;

    template <class T>
    T* Resolve(std::int32_t id)
    {
        // The cast also gives null when the id names an object of another type, which callers
        // treat like a missing one.
        return dynamic_cast<T*>(DereferenceInstanceID(id));
    }

    void FillClipPixel(Texture*, std::uint8_t* pixel, int x, int y, int width, int height)
    {
        // At 16 x 16, columns and rows 0 and 15 get 0 and the 14 x 14 inside gets 255, one byte a
        // pixel as Alpha8 needs.
        const bool border = x == 0 || x == width - 1 || y == 0 || y == height - 1;
        *pixel = border ? 0 : 255;
    }

    Material* ClipMaterial(std::int32_t& cache, const char* shaderName)
    {
        if (Material* material = Resolve<Material>(cache))
            return material;
        ScriptMapper* mapper = GetScriptMapper();
        Shader* shader = mapper != nullptr ? mapper->FindShader(shaderName) : nullptr;
        if (shader == nullptr)
            return nullptr;
        Material* material = Material::CreateMaterial(shader, kRuntimeHideFlags);
        if (material == nullptr)
            return nullptr;
        // Stored only on success, so a shader that is not there yet is searched for again at the
        // next call.
        cache = material->GetInstanceID();
        // Called for its effect, not its result: creating the texture also sets it as a global
        // shader property.
        GetGUIClipTexture();
        return material;
    }
}

Texture2D* CreateTextureFromCallback(const char* name, int width, int height, TextureFormat format,
                                     TextureFillCallback fill, int value, bool mipMaps)
{
    // The texture code makes its built-in textures the same way.
    return CreateBuiltinTexture2D(name, width, height, format, fill, value, mipMaps);
}

Texture2D* GetGUIClipTexture()
{
    if (Texture2D* texture = Resolve<Texture2D>(s_ClipTexture))
        return texture;
    Texture2D* texture = CreateTextureFromCallback("OrvanGUIClip", kClipTextureSize, kClipTextureSize,
                                                   TextureFormat::Alpha8, &FillClipPixel, 0, false);
    if (texture == nullptr)
        return nullptr;
    texture->SetFilterMode(0);
    texture->SetWrapMode(1);
    s_ClipTexture = texture->GetInstanceID();
    if (ShaderPassContext* context = GetGlobalShaderPassContext())
        context->properties.SetTexture(ShaderPropertyID::Lookup("_GUIClipTexture"), texture);
    return texture;
}

Material* GetGUIClipMaterial() { return ClipMaterial(s_ClipMaterial, "Hidden/Internal-GUITextureClip"); }

Material* GetGUIClipTextMaterial() { return ClipMaterial(s_ClipTextMaterial, "Hidden/Internal-GUITextureClipText"); }

TextRenderingPrivate::Font* GetBuiltinGUIFont()
{
    using TextRenderingPrivate::Font;
    if (Font* font = Resolve<Font>(s_DefaultFont))
        return font;
    if (BuiltinResourceManager* resources = GetBuiltinResourceManagerPointer())
    {
        if (Object* found = resources->GetResource(Font::kClassID, "Arial.ttf"))
            s_DefaultFont = found->GetInstanceID();
    }
    // Resolved again rather than returning the found object, so that a resource that is not a Font
    // ends in the log message.
    if (Font* font = Resolve<Font>(s_DefaultFont))
        return font;
    ReportLogEntry("Couldn't load default font or font material!", 0, "", 0, kLogModeLog, 0);
    return nullptr;
}

void GUIStyle::SetDefaultFont(TextRenderingPrivate::Font* font)
{
    s_ScriptDefaultFont = font != nullptr ? font->GetInstanceID() : 0;
}

// An id, not a pointer, so it may name a font that has since gone; the caller has to resolve it.
std::int32_t GetGUIDefaultFont() { return s_ScriptDefaultFont; }

Object* GetDefaultGUISkin()
{
    if (Object* skin = DereferenceInstanceID(s_DefaultSkin))
        return skin;
    BuiltinResourceManager* resources = GetBuiltinResourceManagerPointer();
    if (resources != nullptr && resources != s_ManagerWithoutSkin)
    {
        // A miss is remembered only once the manager is initialized, so a request made too early
        // does not rule the skin out for good. The manager is remembered by address and only
        // compared, so a different one is asked afresh.
        if (Object* found = resources->GetResource(kSkinClassID, "GameSkin/GameSkin.guiskin"))
            s_DefaultSkin = found->GetInstanceID();
        else if (resources->IsInitialized())
            s_ManagerWithoutSkin = resources;
    }
    return DereferenceInstanceID(s_DefaultSkin);
}

void SetDefaultGUISkin(Object* skin)
{
    s_DefaultSkin = skin != nullptr ? skin->GetInstanceID() : 0;
    // Forgets the recorded miss as well; otherwise going back to null would never ask the same
    // manager again.
    s_ManagerWithoutSkin = nullptr;
}

Vector2f GetTextAnchorPosition(const CachedTextMesh& generator, const Rectf& rect)
{
    // The text code places its caret queries the same way.
    return GetTextOffsetInRect(generator, rect);
}
