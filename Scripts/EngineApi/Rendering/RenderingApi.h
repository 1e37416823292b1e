#pragma once
// The rendering script classes of "OrvanEngine.dll": shaders, materials,
// lights, renderers, textures, sprites and the screen. Nearly every member is
// one internal call; the script side adds the name-to-id conversion of
// material properties, the overloads' defaults and the value-type packing.
// Main thread only.

#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Math/Color.h"
#include "Scripts/EngineApi/Math/Rect.h"
#include "Scripts/EngineApi/Math/Vectors.h"

#include <cstdint>

namespace OrvanEngine
{
    class Texture;

    class Shader : public Object
    {
        ORVAN_SCRIPTING_CLASS(Shader)
    public:
        // Null when no shader has that name.
        static Scripting::Ref<Shader> Find(Scripting::StringRef name);
        // The same id for the same name for the whole run.
        static std::int32_t PropertyToID(Scripting::StringRef name);
    };

    class Material : public Object
    {
        ORVAN_SCRIPTING_CLASS(Material)
    public:
        // The properties the renderers draw with as their main colour and
        // texture.
        static constexpr char kMainColorName[] = "_Color";
        static constexpr char kMainTextureName[] = "_MainTex";

        // Constructors: a null or destroyed shader or source raises
        // System.NullReferenceException and creates nothing.
        void Construct(Scripting::Ref<Shader> shader);
        void Construct(Scripting::Ref<Material> source);
        static Scripting::Ref<Material> New(Scripting::Ref<Shader> shader);
        static Scripting::Ref<Material> New(Scripting::Ref<Material> source);

        Scripting::Ref<Shader> get_shader();
        void set_shader(Scripting::Ref<Shader> shader);
        Color get_color();
        void set_color(Color value);
        // Each name form converts the name on every call.
        Color GetColor(Scripting::StringRef name);
        Color GetColor(std::int32_t nameID);
        void SetColor(Scripting::StringRef name, Color value);
        void SetColor(std::int32_t nameID, Color value);
        // A vector travels as the colour (x, y, z, w).
        void SetVector(Scripting::StringRef name, Vector4 value);
        void SetVector(std::int32_t nameID, Vector4 value);
        Scripting::Ref<Texture> get_mainTexture();
        void set_mainTexture(Scripting::Ref<Texture> texture);
        Scripting::Ref<Texture> GetTexture(Scripting::StringRef name);
        Scripting::Ref<Texture> GetTexture(std::int32_t nameID);
        void SetTexture(Scripting::StringRef name, Scripting::Ref<Texture> texture);
        void SetTexture(std::int32_t nameID, Scripting::Ref<Texture> texture);
        // These two pass the name itself: native code converts it.
        void set_mainTextureOffset(Vector2 value);
        void set_mainTextureScale(Vector2 value);
        void SetTextureOffset(Scripting::StringRef name, Vector2 value);
        void SetTextureScale(Scripting::StringRef name, Vector2 value);
        void SetFloat(Scripting::StringRef name, float value);
        void SetFloat(std::int32_t nameID, float value);
        // There is no integer property: the nearest float is stored.
        void SetInt(Scripting::StringRef name, std::int32_t value);
        void SetInt(std::int32_t nameID, std::int32_t value);
        bool HasProperty(Scripting::StringRef name);
        bool HasProperty(std::int32_t nameID);
        // A negative queue restores the shader's.
        std::int32_t get_renderQueue();
        void set_renderQueue(std::int32_t value);
        void CopyPropertiesFromMaterial(Scripting::Ref<Material> other);
        void EnableKeyword(Scripting::StringRef keyword);
        void DisableKeyword(Scripting::StringRef keyword);
        Scripting::ArrayRef<Scripting::StringRef> get_shaderKeywords();
    };

    class Light : public Behaviour
    {
        ORVAN_SCRIPTING_CLASS(Light)
    public:
        Color get_color();
        void set_color(Color value);
    };

    class Renderer : public Component
    {
        ORVAN_SCRIPTING_CLASS(Renderer)
    public:
        // The renderer's own copy of its first material, made on first use.
        Scripting::Ref<Material> get_material();
        Scripting::Ref<Material> get_sharedMaterial();
        void set_sharedMaterials(Scripting::ArrayRef<Scripting::Ref<Material>> materials);
        std::int32_t get_sortingLayerID();
        // Kept in 16 bits natively: read back sign-extended.
        std::int32_t get_sortingOrder();
        void set_sortingOrder(std::int32_t value);
    };

    // A renderer that draws the mesh of its object's mesh filter.
    class MeshRenderer : public Renderer
    {
        ORVAN_SCRIPTING_CLASS(MeshRenderer)
    };

    class Texture : public Object
    {
        ORVAN_SCRIPTING_CLASS(Texture)
    public:
        static std::int32_t Internal_GetWidth(Scripting::Ref<Texture> texture);
        static std::int32_t Internal_GetHeight(Scripting::Ref<Texture> texture);
        virtual std::int32_t get_width();
        virtual std::int32_t get_height();
        Vector2 get_texelSize();
    };

    class RenderTexture : public Texture
    {
        ORVAN_SCRIPTING_CLASS(RenderTexture)
    public:
        static std::int32_t Internal_GetWidth(Scripting::Ref<RenderTexture> texture);
        static std::int32_t Internal_GetHeight(Scripting::Ref<RenderTexture> texture);
        std::int32_t get_width() override;
        std::int32_t get_height() override;
    };

    class Texture2D : public Texture
    {
        ORVAN_SCRIPTING_CLASS(Texture2D)
    public:
        // The two-argument form: 32-bit RGBA (format 5), mipmaps, not linear.
        static constexpr std::int32_t kDefaultFormat = 5;

        void Construct(std::int32_t width, std::int32_t height);
        void Construct(std::int32_t width, std::int32_t height, std::int32_t format, bool mipmap);
        static Scripting::Ref<Texture2D> New(std::int32_t width, std::int32_t height);

        static Scripting::Ref<Texture2D> get_whiteTexture();
        void SetPixel(std::int32_t x, std::int32_t y, Color color);
        Color GetPixelBilinear(float u, float v);
        // Fills the whole mip level: the size shifted by the level, at least 1.
        void SetPixels(Scripting::ArrayRef<Color> colors) { SetPixels(colors, 0); }
        void SetPixels(Scripting::ArrayRef<Color> colors, std::int32_t miplevel);
        bool LoadImage(Scripting::ArrayRef<std::uint8_t> data) { return LoadImage(data, false); }
        bool LoadImage(Scripting::ArrayRef<std::uint8_t> data, bool markNonReadable);
        void Apply() { Apply(true, false); }
        void Apply(bool updateMipmaps, bool makeNoLongerReadable);
    };

    class Sprite : public Object
    {
        ORVAN_SCRIPTING_CLASS(Sprite)
    public:
        Rect get_rect();
        float get_pixelsPerUnit();
        Scripting::Ref<Texture2D> get_texture();
        Scripting::Ref<Texture2D> get_associatedAlphaSplitTexture();
        Rect get_textureRect();
        Vector2 get_textureRectOffset();
        // (left, bottom, right, top) in pixels.
        Vector4 get_border();
    };

    class SpriteRenderer : public Renderer
    {
        ORVAN_SCRIPTING_CLASS(SpriteRenderer)
    public:
        void set_sprite(Scripting::Ref<Sprite> sprite);
        Color get_color();
        void set_color(Color value);
    };

    namespace Sprites
    {
        class DataUtility : public System::Object
        {
            ORVAN_SCRIPTING_CLASS(DataUtility)
        public:
            static Vector4 GetInnerUV(Scripting::Ref<Sprite> sprite);
            static Vector4 GetOuterUV(Scripting::Ref<Sprite> sprite);
            static Vector4 GetPadding(Scripting::Ref<Sprite> sprite);
            // (left + right, bottom + top) of the border.
            static Vector2 GetMinSize(Scripting::Ref<Sprite> sprite);
        };
    }

    class Screen : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(Screen)
    public:
        static std::int32_t get_width();
        static std::int32_t get_height();
        static float get_dpi();
        static std::int32_t get_orientation();
        // -1 keeps the screen on.
        static void set_sleepTimeout(std::int32_t value);
    };
}
