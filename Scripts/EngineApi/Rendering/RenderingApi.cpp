/*
 * Implements script-side calls for shaders, materials, lights, renderers, textures, sprites and
 * the screen as thin forwards to native calls named by class and method. Structs cross by address:
 * setters pass a pointer to their own parameter, and getters pass a zeroed local and return it.
 * By-name material access turns the name into an id with Shader::PropertyToID and then calls the
 * by-id overload, except for texture offset and scale, which pass the name itself. The New
 * functions allocate the script object first and then run Construct on it.
 */
#include "Scripts/EngineApi/Rendering/RenderingApi.h"

#include "Runtime/Mono/EngineInternalCallSites.h"
#include "Scripts/EngineApi/Core/WrapperCalls.h"

#include <cstdint>

namespace OrvanEngine
{
    using Scripting::Ref;
    using Scripting::StringRef;
    using WrapperCalls::As;
    using WrapperCalls::Raw;

    namespace
    {
        // Booleans go out as 1 or 0 in 32 bits; boolean answers are read back as 32-bit integers
        // and compared with zero.
        std::int32_t Flag(bool value) { return value ? 1 : 0; }

        // A value-type getter: the native side fills a zeroed local.
        template <class T>
        T ReadValue(InternalCallSite& site, const System::Object* object)
        {
            // Zeroed so that a native call which writes nothing yields zero fields rather than
            // whatever the stack held.
            T value{};
            // The object goes first and the result address last, with nothing between, so this
            // helper fits only natives of that shape. GetColor and GetPixelBilinear take further
            // arguments and fill their local themselves. The site comes from the caller because
            // one instantiation serves several natives: ReadValue<Vector4> reads both a sprite's
            // border and its UVs.
            site.Call<void>(Raw(object), &value);
            return value;
        }
    }

    // Shader

    Ref<Shader> Shader::Find(StringRef name)
    {
        return As<Shader>(ORVAN_ENGINE_ICALL("OrvanEngine.Shader", "Find").Call<ScriptingObjectPtr>(name.Get()));
    }

    // Gives the id that the by-id Material overloads take. Each by-name call that uses ids repeats
    // this lookup; calling the by-id overload with the result reaches the same native call without
    // it.
    std::int32_t Shader::PropertyToID(StringRef name)
    {
        return ORVAN_ENGINE_ICALL("OrvanEngine.Shader", "PropertyToID").Call<std::int32_t>(name.Get());
    }

    // Material

#define MATERIAL_ICALL(name) ORVAN_ENGINE_ICALL("OrvanEngine.Material", name)

    void Material::Construct(Ref<Shader> shader)
    {
        MATERIAL_ICALL("Internal_CreateWithShader").Call<void>(Raw(this), Raw(shader.Get()));
    }

    void Material::Construct(Ref<Material> source)
    {
        MATERIAL_ICALL("Internal_CreateWithMaterial").Call<void>(Raw(this), Raw(source.Get()));
    }

    Ref<Material> Material::New(Ref<Shader> shader)
    {
        // The allocation asks for Material's own s_ScriptingClass, so the static_cast needs no
        // run-time check. Construct then runs before the reference is returned, and the type of
        // the argument decides which native creator it reaches.
        Ref<Material> material(static_cast<Material*>(NewScriptingObject(s_ScriptingClass)));
        material->Construct(shader);
        return material;
    }

    Ref<Material> Material::New(Ref<Material> source)
    {
        Ref<Material> material(static_cast<Material*>(NewScriptingObject(s_ScriptingClass)));
        material->Construct(source);
        return material;
    }

    Ref<Shader> Material::get_shader()
    {
        return As<Shader>(MATERIAL_ICALL("get_shader").Call<ScriptingObjectPtr>(Raw(this)));
    }

    void Material::set_shader(Ref<Shader> shader)
    {
        MATERIAL_ICALL("set_shader").Call<void>(Raw(this), Raw(shader.Get()));
    }

    // Takes three steps per call: a script string is made from kMainColorName, PropertyToID looks
    // it up, and the by-id overload reads the value. In a tight loop the by-id overload saves the
    // first two.
    Color Material::get_color() { return GetColor(Scripting::NewString(kMainColorName)); }
    void Material::set_color(Color value) { SetColor(Scripting::NewString(kMainColorName), value); }
    Color Material::GetColor(StringRef name) { return GetColor(Shader::PropertyToID(name)); }

    Color Material::GetColor(std::int32_t nameID)
    {
        Color color{};
        MATERIAL_ICALL("INTERNAL_CALL_GetColor").Call<void>(Raw(this), nameID, &color);
        return color;
    }

    void Material::SetColor(StringRef name, Color value) { SetColor(Shader::PropertyToID(name), value); }

    void Material::SetColor(std::int32_t nameID, Color value)
    {
        // value is this function's own copy, so its address is good only until the function
        // returns; native code must read it during the call, not keep it.
        MATERIAL_ICALL("INTERNAL_CALL_SetColor").Call<void>(Raw(this), nameID, &value);
    }

    // Vectors share the colour path: x, y, z and w go into Color's four fields in order, so (1, 2,
    // 3, 4) arrives as a colour with those four numbers. No clamping or conversion happens here,
    // and SetColor then looks up the name.
    void Material::SetVector(StringRef name, Vector4 value) { SetColor(name, Color{value.x, value.y, value.z, value.w}); }

    void Material::SetVector(std::int32_t nameID, Vector4 value)
    {
        SetColor(nameID, Color{value.x, value.y, value.z, value.w});
    }

    Ref<Texture> Material::get_mainTexture() { return GetTexture(Scripting::NewString(kMainTextureName)); }

    void Material::set_mainTexture(Ref<Texture> texture)
    {
        // The offset and scale setters below use the same kMainTextureName, so all three act on
        // one property.
        SetTexture(Scripting::NewString(kMainTextureName), texture);
    }

    Ref<Texture> Material::GetTexture(StringRef name) { return GetTexture(Shader::PropertyToID(name)); }

    Ref<Texture> Material::GetTexture(std::int32_t nameID)
    {
        return As<Texture>(MATERIAL_ICALL("GetTexture").Call<ScriptingObjectPtr>(Raw(this), nameID));
    }

    void Material::SetTexture(StringRef name, Ref<Texture> texture) { SetTexture(Shader::PropertyToID(name), texture); }

    void Material::SetTexture(std::int32_t nameID, Ref<Texture> texture)
    {
        MATERIAL_ICALL("SetTexture").Call<void>(Raw(this), nameID, Raw(texture.Get()));
    }

    void Material::set_mainTextureOffset(Vector2 value) { SetTextureOffset(Scripting::NewString(kMainTextureName), value); }
    void Material::set_mainTextureScale(Vector2 value) { SetTextureScale(Scripting::NewString(kMainTextureName), value); }

    void Material::SetTextureOffset(StringRef name, Vector2 value)
    {
        // The name goes down as a string, with no PropertyToID step, so an id kept for this
        // property can't be used here. value is passed by address like a colour.
        MATERIAL_ICALL("INTERNAL_CALL_SetTextureOffset").Call<void>(Raw(this), name.Get(), &value);
    }

    void Material::SetTextureScale(StringRef name, Vector2 value)
    {
        MATERIAL_ICALL("INTERNAL_CALL_SetTextureScale").Call<void>(Raw(this), name.Get(), &value);
    }

    void Material::SetFloat(StringRef name, float value) { SetFloat(Shader::PropertyToID(name), value); }

    void Material::SetFloat(std::int32_t nameID, float value)
    {
        MATERIAL_ICALL("SetFloat").Call<void>(Raw(this), nameID, value);
    }

    void Material::SetInt(StringRef name, std::int32_t value) { SetInt(Shader::PropertyToID(name), value); }
    // Integers are sent through SetFloat. A float holds every integer exactly only up to 16777216
    // in magnitude; 16777217 becomes 16777216, so larger values may arrive rounded.
    void Material::SetInt(std::int32_t nameID, std::int32_t value) { SetFloat(nameID, static_cast<float>(value)); }
    bool Material::HasProperty(StringRef name) { return HasProperty(Shader::PropertyToID(name)); }

    bool Material::HasProperty(std::int32_t nameID)
    {
        // Any nonzero answer counts as true.
        return MATERIAL_ICALL("HasProperty").Call<std::int32_t>(Raw(this), nameID) != 0;
    }

    std::int32_t Material::get_renderQueue() { return MATERIAL_ICALL("get_renderQueue").Call<std::int32_t>(Raw(this)); }
    void Material::set_renderQueue(std::int32_t value) { MATERIAL_ICALL("set_renderQueue").Call<void>(Raw(this), value); }

    void Material::CopyPropertiesFromMaterial(Ref<Material> other)
    {
        MATERIAL_ICALL("CopyPropertiesFromMaterial").Call<void>(Raw(this), Raw(other.Get()));
    }

    void Material::EnableKeyword(StringRef keyword)
    {
        MATERIAL_ICALL("EnableKeyword").Call<void>(Raw(this), keyword.Get());
    }

    void Material::DisableKeyword(StringRef keyword)
    {
        MATERIAL_ICALL("DisableKeyword").Call<void>(Raw(this), keyword.Get());
    }

    Scripting::ArrayRef<StringRef> Material::get_shaderKeywords()
    {
        return Scripting::ArrayRef<StringRef>(MATERIAL_ICALL("get_shaderKeywords").Call<System::Array*>(Raw(this)));
    }

#undef MATERIAL_ICALL

    // Light

    Color Light::get_color() { return ReadValue<Color>(ORVAN_ENGINE_ICALL("OrvanEngine.Light", "INTERNAL_get_color"), this); }

    void Light::set_color(Color value)
    {
        ORVAN_ENGINE_ICALL("OrvanEngine.Light", "INTERNAL_set_color").Call<void>(Raw(this), &value);
    }

    // Renderer

    Ref<Material> Renderer::get_material()
    {
        return As<Material>(ORVAN_ENGINE_ICALL("OrvanEngine.Renderer", "get_material").Call<ScriptingObjectPtr>(Raw(this)));
    }

    Ref<Material> Renderer::get_sharedMaterial()
    {
        return As<Material>(
            ORVAN_ENGINE_ICALL("OrvanEngine.Renderer", "get_sharedMaterial").Call<ScriptingObjectPtr>(Raw(this)));
    }

    void Renderer::set_sharedMaterials(Scripting::ArrayRef<Ref<Material>> materials)
    {
        // Passes the script array itself, with no separate count, so its length and order are
        // whatever the array holds at the time of the call.
        ORVAN_ENGINE_ICALL("OrvanEngine.Renderer", "set_sharedMaterials").Call<void>(Raw(this), materials.Get());
    }

    std::int32_t Renderer::get_sortingLayerID()
    {
        return ORVAN_ENGINE_ICALL("OrvanEngine.Renderer", "get_sortingLayerID").Call<std::int32_t>(Raw(this));
    }

    std::int32_t Renderer::get_sortingOrder()
    {
        return ORVAN_ENGINE_ICALL("OrvanEngine.Renderer", "get_sortingOrder").Call<std::int32_t>(Raw(this));
    }

    void Renderer::set_sortingOrder(std::int32_t value)
    {
        ORVAN_ENGINE_ICALL("OrvanEngine.Renderer", "set_sortingOrder").Call<void>(Raw(this), value);
    }

    // Textures

    std::int32_t Texture::Internal_GetWidth(Ref<Texture> texture)
    {
        return ORVAN_ENGINE_ICALL("OrvanEngine.Texture", "Internal_GetWidth").Call<std::int32_t>(Raw(texture.Get()));
    }

    std::int32_t Texture::Internal_GetHeight(Ref<Texture> texture)
    {
        return ORVAN_ENGINE_ICALL("OrvanEngine.Texture", "Internal_GetHeight").Call<std::int32_t>(Raw(texture.Get()));
    }

    // The native takes the texture as an argument, so this is wrapped in a Ref and passed back in.
    // RenderTexture has the same pair, but with native calls named under its own class.
    std::int32_t Texture::get_width() { return Internal_GetWidth(Ref<Texture>(this)); }
    std::int32_t Texture::get_height() { return Internal_GetHeight(Ref<Texture>(this)); }

    Vector2 Texture::get_texelSize()
    {
        return ReadValue<Vector2>(ORVAN_ENGINE_ICALL("OrvanEngine.Texture", "INTERNAL_get_texelSize"), this);
    }

    std::int32_t RenderTexture::Internal_GetWidth(Ref<RenderTexture> texture)
    {
        return ORVAN_ENGINE_ICALL("OrvanEngine.RenderTexture", "Internal_GetWidth").Call<std::int32_t>(Raw(texture.Get()));
    }

    std::int32_t RenderTexture::Internal_GetHeight(Ref<RenderTexture> texture)
    {
        return ORVAN_ENGINE_ICALL("OrvanEngine.RenderTexture", "Internal_GetHeight")
            .Call<std::int32_t>(Raw(texture.Get()));
    }

    std::int32_t RenderTexture::get_width() { return Internal_GetWidth(Ref<RenderTexture>(this)); }
    std::int32_t RenderTexture::get_height() { return Internal_GetHeight(Ref<RenderTexture>(this)); }

#define TEXTURE2D_ICALL(name) ORVAN_ENGINE_ICALL("OrvanEngine.Texture2D", name)

    void Texture2D::Construct(std::int32_t width, std::int32_t height)
    {
        // The short form turns mipmaps on and uses kDefaultFormat; callers wanting either changed
        // use the longer one.
        Construct(width, height, kDefaultFormat, true);
    }

    // The wrapper must already be allocated, since Internal_Create receives it first. The cast on
    // the null handle gives that argument a pointer type; a bare nullptr has type std::nullptr_t.
    void Texture2D::Construct(std::int32_t width, std::int32_t height, std::int32_t format, bool mipmap)
    {
        // Not linear, and no native texture handle to adopt.
        TEXTURE2D_ICALL("Internal_Create")
            .Call<void>(Raw(this), width, height, format, Flag(mipmap), Flag(false), static_cast<void*>(nullptr));
    }

    Ref<Texture2D> Texture2D::New(std::int32_t width, std::int32_t height)
    {
        Ref<Texture2D> texture(static_cast<Texture2D*>(NewScriptingObject(s_ScriptingClass)));
        texture->Construct(width, height);
        return texture;
    }

    Ref<Texture2D> Texture2D::get_whiteTexture()
    {
        return As<Texture2D>(TEXTURE2D_ICALL("get_whiteTexture").Call<ScriptingObjectPtr>());
    }

    void Texture2D::SetPixel(std::int32_t x, std::int32_t y, Color color)
    {
        // Apply isn't called here, nor in SetPixels; a caller that needs it calls it separately,
        // for instance once after many pixels.
        TEXTURE2D_ICALL("INTERNAL_CALL_SetPixel").Call<void>(Raw(this), x, y, &color);
    }

    Color Texture2D::GetPixelBilinear(float u, float v)
    {
        Color color{};
        TEXTURE2D_ICALL("INTERNAL_CALL_GetPixelBilinear").Call<void>(Raw(this), u, v, &color);
        return color;
    }

    // Writes one whole mip level, starting at 0, 0, with a size worked out from the full texture
    // by halving it once per level. For a 256 by 64 texture, level 2 is 64 by 16.
    void Texture2D::SetPixels(Scripting::ArrayRef<Color> colors, std::int32_t miplevel)
    {
        // The shift count is taken modulo 32, as the runtime's shift does.
        const std::uint32_t shift = std::uint32_t(miplevel) & 31u;
        // In C++ a shift by 32 or more on a 32-bit value is undefined, so the mask has to be
        // applied first; level 33 shifts by 1.
        std::int32_t width = get_width() >> shift;
        // Keeps the size at one pixel once the shift reaches zero: at level 7, 256 by 64 gives 2
        // by 0, and the height becomes 1.
        if (width <= 0)
            width = 1;
        std::int32_t height = get_height() >> shift;
        if (height <= 0)
            height = 1;
        TEXTURE2D_ICALL("SetPixels")
            .Call<void>(Raw(this), std::int32_t(0), std::int32_t(0), width, height, colors.Get(), miplevel);
    }

    bool Texture2D::LoadImage(Scripting::ArrayRef<std::uint8_t> data, bool markNonReadable)
    {
        return TEXTURE2D_ICALL("LoadImage").Call<std::int32_t>(Raw(this), data.Get(), Flag(markNonReadable)) != 0;
    }

    void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable)
    {
        TEXTURE2D_ICALL("Apply").Call<void>(Raw(this), Flag(updateMipmaps), Flag(makeNoLongerReadable));
    }

#undef TEXTURE2D_ICALL

    // Sprites

    Rect Sprite::get_rect() { return ReadValue<Rect>(ORVAN_ENGINE_ICALL("OrvanEngine.Sprite", "INTERNAL_get_rect"), this); }

    float Sprite::get_pixelsPerUnit()
    {
        return ORVAN_ENGINE_ICALL("OrvanEngine.Sprite", "get_pixelsPerUnit").Call<float>(Raw(this));
    }

    Ref<Texture2D> Sprite::get_texture()
    {
        return As<Texture2D>(ORVAN_ENGINE_ICALL("OrvanEngine.Sprite", "get_texture").Call<ScriptingObjectPtr>(Raw(this)));
    }

    Ref<Texture2D> Sprite::get_associatedAlphaSplitTexture()
    {
        return As<Texture2D>(ORVAN_ENGINE_ICALL("OrvanEngine.Sprite", "get_associatedAlphaSplitTexture")
                                 .Call<ScriptingObjectPtr>(Raw(this)));
    }

    Rect Sprite::get_textureRect()
    {
        return ReadValue<Rect>(ORVAN_ENGINE_ICALL("OrvanEngine.Sprite", "INTERNAL_get_textureRect"), this);
    }

    Vector2 Sprite::get_textureRectOffset()
    {
        return ReadValue<Vector2>(ORVAN_ENGINE_ICALL("OrvanEngine.Sprite", "Internal_GetTextureRectOffset"), this);
    }

    Vector4 Sprite::get_border()
    {
        return ReadValue<Vector4>(ORVAN_ENGINE_ICALL("OrvanEngine.Sprite", "INTERNAL_get_border"), this);
    }

    void SpriteRenderer::set_sprite(Ref<Sprite> sprite)
    {
        ORVAN_ENGINE_ICALL("OrvanEngine.SpriteRenderer", "SetSprite_INTERNAL").Call<void>(Raw(this), Raw(sprite.Get()));
    }

    Color SpriteRenderer::get_color()
    {
        return ReadValue<Color>(ORVAN_ENGINE_ICALL("OrvanEngine.SpriteRenderer", "INTERNAL_get_color"), this);
    }

    void SpriteRenderer::set_color(Color value)
    {
        ORVAN_ENGINE_ICALL("OrvanEngine.SpriteRenderer", "INTERNAL_set_color").Call<void>(Raw(this), &value);
    }

    namespace Sprites
    {
        // These static helpers have no instance, so the sprite takes the object's place in
        // ReadValue and the result address still follows it.
        Vector4 DataUtility::GetInnerUV(Ref<Sprite> sprite)
        {
            return ReadValue<Vector4>(ORVAN_ENGINE_ICALL("OrvanEngine.Sprites.DataUtility", "INTERNAL_CALL_GetInnerUV"),
                                        sprite.Get());
        }

        Vector4 DataUtility::GetOuterUV(Ref<Sprite> sprite)
        {
            return ReadValue<Vector4>(ORVAN_ENGINE_ICALL("OrvanEngine.Sprites.DataUtility", "INTERNAL_CALL_GetOuterUV"),
                                        sprite.Get());
        }

        Vector4 DataUtility::GetPadding(Ref<Sprite> sprite)
        {
            return ReadValue<Vector4>(ORVAN_ENGINE_ICALL("OrvanEngine.Sprites.DataUtility", "INTERNAL_CALL_GetPadding"),
                                        sprite.Get());
        }

        Vector2 DataUtility::GetMinSize(Ref<Sprite> sprite)
        {
            // T has to match the struct the native writes, here a Vector2, since only an address
            // is passed and its size isn't.
            return ReadValue<Vector2>(ORVAN_ENGINE_ICALL("OrvanEngine.Sprites.DataUtility", "Internal_GetMinSize"),
                                        sprite.Get());
        }
    }

    // Screen

    std::int32_t Screen::get_width() { return ORVAN_ENGINE_ICALL("OrvanEngine.Screen", "get_width").Call<std::int32_t>(); }
    // Screen calls pass no object, as there is no instance to name.
    std::int32_t Screen::get_height() { return ORVAN_ENGINE_ICALL("OrvanEngine.Screen", "get_height").Call<std::int32_t>(); }
    float Screen::get_dpi() { return ORVAN_ENGINE_ICALL("OrvanEngine.Screen", "get_dpi").Call<float>(); }

    std::int32_t Screen::get_orientation()
    {
        // The orientation is returned as the native integer, with no enum mapping or range check.
        return ORVAN_ENGINE_ICALL("OrvanEngine.Screen", "get_orientation").Call<std::int32_t>();
    }

    void Screen::set_sleepTimeout(std::int32_t value)
    {
        ORVAN_ENGINE_ICALL("OrvanEngine.Screen", "set_sleepTimeout").Call<void>(value);
    }
}
