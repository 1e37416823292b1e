/*
 * Describes the rendering classes to the script runtime, so that scripts can find them by
 * namespace and name and call the C++ methods behind them. Each class gets a ClassBuilder that is
 * given its parent, then its methods, then the properties that name those methods, and ends with
 * Register. Where later classes derive from one registered here, the handle that Register returns
 * is kept in a local and passed on as their parent. The other parents come from the engine's base
 * classes and the core library, whose handles must be filled in before the entry point at the
 * bottom runs.
 */
#include "Scripts/EngineApi/Rendering/RenderingRegistration.h"

#include "Platform/ManagedRuntime/ManagedCorlib.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Scripts/EngineApi/Rendering/Mesh.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"

namespace
{
    using namespace OrvanEngine;
    using Scripting::ClassBuilder;
    using Scripting::Ref;
    using Scripting::StringRef;

    // Shared by all the builders except the one for DataUtility, which spells out its own nested
    // namespace.
    constexpr char kNamespace[] = "OrvanEngine";
    // These three flag sets go to Method calls that spell out their attributes. Public is repeated
    // in each one because the value passed is the complete set of flags.
    constexpr std::uint32_t kStatic = kMethodAttributePublic | kMethodAttributeStatic;
    constexpr std::uint32_t kVirtual = kMethodAttributePublic | kMethodAttributeVirtual;
    // Goes with the name ".ctor", under which the runtime looks up instance constructors. The C++
    // side is an ordinary Construct method that runs on an object already allocated.
    constexpr std::uint32_t kConstructor = kMethodAttributePublic | kMethodAttributeSpecialName;

    // Shader and Material derive directly from the engine's Object, Light from Behaviour. No
    // handle is kept, because no class registered here derives from these three.
    void RegisterMaterials(ScriptingImagePtr image)
    {
        // Read when the function runs, not at static initialisation, so Object must have been
        // registered by then. This is the engine's Object, not the core library's System.Object
        // that Screen uses.
        const ScriptingClassPtr object = Object::s_ScriptingClass;
        {
            // Each class has its own block, so the name builder can be reused and one class's
            // builder is gone before the next begins.
            ClassBuilder<Shader> builder(image, kNamespace, "Shader", object);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, Find);
            // The ids returned here are what the std::int32_t overloads of Material take. A script
            // can convert a name once, keep the id and skip the conversion that the name overloads
            // repeat.
            ORVAN_SCRIPTING_STATIC_METHOD(builder, PropertyToID);
            builder.Register();
        }
        {
            using M = Material;
            ClassBuilder<Material> builder(image, kNamespace, "Material", object);
            // Construct is overloaded, so its bare address would be ambiguous as a template
            // argument. The cast picks one overload at compile time, and a signature that no
            // longer matches the header fails to build. Both constructors share the name ".ctor"
            // and differ only in their parameter type.
            builder.Method<static_cast<void (M::*)(Ref<Shader>)>(&M::Construct)>(".ctor", kConstructor);
            builder.Method<static_cast<void (M::*)(Ref<Material>)>(&M::Construct)>(".ctor", kConstructor);
            ORVAN_SCRIPTING_METHOD(builder, get_shader);
            ORVAN_SCRIPTING_METHOD(builder, set_shader);
            ORVAN_SCRIPTING_METHOD(builder, get_color);
            ORVAN_SCRIPTING_METHOD(builder, set_color);
            // From here on, a property accessor with a name form and an id form is registered
            // twice under one script name. Adding an overload in the header does not expose it: it
            // needs its own line here.
            builder.Method<static_cast<Color (M::*)(StringRef)>(&M::GetColor)>("GetColor");
            builder.Method<static_cast<Color (M::*)(std::int32_t)>(&M::GetColor)>("GetColor");
            builder.Method<static_cast<void (M::*)(StringRef, Color)>(&M::SetColor)>("SetColor");
            builder.Method<static_cast<void (M::*)(std::int32_t, Color)>(&M::SetColor)>("SetColor");
            builder.Method<static_cast<void (M::*)(StringRef, Vector4)>(&M::SetVector)>("SetVector");
            builder.Method<static_cast<void (M::*)(std::int32_t, Vector4)>(&M::SetVector)>("SetVector");
            ORVAN_SCRIPTING_METHOD(builder, get_mainTexture);
            ORVAN_SCRIPTING_METHOD(builder, set_mainTexture);
            builder.Method<static_cast<Ref<Texture> (M::*)(StringRef)>(&M::GetTexture)>("GetTexture");
            builder.Method<static_cast<Ref<Texture> (M::*)(std::int32_t)>(&M::GetTexture)>("GetTexture");
            builder.Method<static_cast<void (M::*)(StringRef, Ref<Texture>)>(&M::SetTexture)>("SetTexture");
            builder.Method<static_cast<void (M::*)(std::int32_t, Ref<Texture>)>(&M::SetTexture)>("SetTexture");
            ORVAN_SCRIPTING_METHOD(builder, set_mainTextureOffset);
            ORVAN_SCRIPTING_METHOD(builder, set_mainTextureScale);
            // These two have only a name form, so no cast is needed to choose between overloads.
            ORVAN_SCRIPTING_METHOD(builder, SetTextureOffset);
            ORVAN_SCRIPTING_METHOD(builder, SetTextureScale);
            builder.Method<static_cast<void (M::*)(StringRef, float)>(&M::SetFloat)>("SetFloat");
            builder.Method<static_cast<void (M::*)(std::int32_t, float)>(&M::SetFloat)>("SetFloat");
            // SetInt stays separate from SetFloat for scripts although the value ends up as a
            // float. Integers beyond 24 bits can therefore change: 16777217 is stored as 16777216.
            builder.Method<static_cast<void (M::*)(StringRef, std::int32_t)>(&M::SetInt)>("SetInt");
            builder.Method<static_cast<void (M::*)(std::int32_t, std::int32_t)>(&M::SetInt)>("SetInt");
            builder.Method<static_cast<bool (M::*)(StringRef)>(&M::HasProperty)>("HasProperty");
            builder.Method<static_cast<bool (M::*)(std::int32_t)>(&M::HasProperty)>("HasProperty");
            ORVAN_SCRIPTING_METHOD(builder, get_renderQueue);
            ORVAN_SCRIPTING_METHOD(builder, set_renderQueue);
            ORVAN_SCRIPTING_METHOD(builder, CopyPropertiesFromMaterial);
            ORVAN_SCRIPTING_METHOD(builder, EnableKeyword);
            ORVAN_SCRIPTING_METHOD(builder, DisableKeyword);
            ORVAN_SCRIPTING_METHOD(builder, get_shaderKeywords);
            // The accessor strings repeat method names registered above, and the compiler does not
            // compare them, so a rename has to be made in both places. The class declares no
            // getters for mainTextureOffset and mainTextureScale, so scripts can only write those
            // two.
            builder.Property("shader", "get_shader", "set_shader")
                .Property("color", "get_color", "set_color")
                .Property("mainTexture", "get_mainTexture", "set_mainTexture")
                .Property("mainTextureOffset", "", "set_mainTextureOffset")
                .Property("mainTextureScale", "", "set_mainTextureScale")
                .Property("renderQueue", "get_renderQueue", "set_renderQueue")
                .Property("shaderKeywords", "get_shaderKeywords");
            // Comes last in each block, once the methods and properties have been added to the
            // builder.
            builder.Register();
        }
        {
            // The parent handle has to agree with the C++ base class in the header, here
            // Behaviour. Nothing in this call ties the two together, so a change of base must be
            // made in both.
            ClassBuilder<Light> builder(image, kNamespace, "Light", Behaviour::s_ScriptingClass);
            ORVAN_SCRIPTING_METHOD(builder, get_color);
            ORVAN_SCRIPTING_METHOD(builder, set_color);
            builder.Property("color", "get_color", "set_color");
            builder.Register();
        }
    }

    // Registers Renderer and the two classes derived from it, then Screen, which is unrelated to
    // them by inheritance.
    void RegisterRenderers(ScriptingImagePtr image)
    {
        // Has no value until the first block assigns it, so the Renderer block must stay ahead of
        // the two that pass it as their parent.
        ScriptingClassPtr renderer;
        {
            ClassBuilder<Renderer> builder(image, kNamespace, "Renderer", Component::s_ScriptingClass);
            ORVAN_SCRIPTING_METHOD(builder, get_material);
            ORVAN_SCRIPTING_METHOD(builder, get_sharedMaterial);
            ORVAN_SCRIPTING_METHOD(builder, set_sharedMaterials);
            ORVAN_SCRIPTING_METHOD(builder, get_sortingLayerID);
            // The order survives a round trip only from -32768 to 32767. Setting 40000 keeps the
            // low 16 bits, which read back as 40000 - 65536 = -25536.
            ORVAN_SCRIPTING_METHOD(builder, get_sortingOrder);
            ORVAN_SCRIPTING_METHOD(builder, set_sortingOrder);
            // material, sharedMaterial and sortingLayerID can only be read and sharedMaterials
            // only written; sortingOrder alone has both accessors.
            builder.Property("material", "get_material")
                .Property("sharedMaterial", "get_sharedMaterial")
                .Property("sharedMaterials", "", "set_sharedMaterials")
                .Property("sortingLayerID", "get_sortingLayerID")
                .Property("sortingOrder", "get_sortingOrder", "set_sortingOrder");
            renderer = builder.Register();
        }
        {
            // Adds no members of its own. It is registered so that scripts have a distinct type to
            // name, with everything it offers inherited from Renderer.
            ClassBuilder<MeshRenderer> builder(image, kNamespace, "MeshRenderer", renderer);
            builder.Register();
        }
        {
            ClassBuilder<SpriteRenderer> builder(image, kNamespace, "SpriteRenderer", renderer);
            ORVAN_SCRIPTING_METHOD(builder, set_sprite);
            ORVAN_SCRIPTING_METHOD(builder, get_color);
            ORVAN_SCRIPTING_METHOD(builder, set_color);
            builder.Property("sprite", "", "set_sprite").Property("color", "get_color", "set_color");
            builder.Register();
        }
        {
            // Derives from the core library's object, matching System::Object in the header,
            // because it is not an engine object. All of its members are static.
            ClassBuilder<Screen> builder(image, kNamespace, "Screen", GetScriptingCorlibClasses().m_Object);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, get_width);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, get_height);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, get_dpi);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, get_orientation);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, set_sleepTimeout);
            builder.Property("width", "get_width")
                .Property("height", "get_height")
                .Property("dpi", "get_dpi")
                .Property("orientation", "get_orientation")
                .Property("sleepTimeout", "", "set_sleepTimeout");
            builder.Register();
        }
    }

    // Registers Texture before the two classes derived from it, then Sprite and its helper
    // DataUtility, which do not derive from Texture.
    void RegisterTextures(ScriptingImagePtr image)
    {
        // Assigned by the Texture block and used as the parent of RenderTexture and Texture2D, so
        // that block must stay first.
        ScriptingClassPtr texture;
        {
            ClassBuilder<Texture> builder(image, kNamespace, "Texture", Object::s_ScriptingClass);
            // Static, with the texture passed as an ordinary argument in place of an instance.
            builder.Method<&Texture::Internal_GetWidth>("Internal_GetWidth", kStatic);
            builder.Method<&Texture::Internal_GetHeight>("Internal_GetHeight", kStatic);
            // Marked virtual because RenderTexture overrides both size getters. The flag has to
            // follow the virtual declaration in the header, or a script call made through a
            // Texture reference could miss the override.
            builder.Method<&Texture::get_width>("get_width", kVirtual);
            builder.Method<&Texture::get_height>("get_height", kVirtual);
            ORVAN_SCRIPTING_METHOD(builder, get_texelSize);
            builder.Property("width", "get_width").Property("height", "get_height").Property("texelSize", "get_texelSize");
            texture = builder.Register();
        }
        {
            ClassBuilder<RenderTexture> builder(image, kNamespace, "RenderTexture", texture);
            // Not an overload of the Texture version: this one takes a RenderTexture and belongs
            // to a separate class, so both can carry the same name.
            builder.Method<&RenderTexture::Internal_GetWidth>("Internal_GetWidth", kStatic);
            builder.Method<&RenderTexture::Internal_GetHeight>("Internal_GetHeight", kStatic);
            // Same names, signatures and virtual flag as in Texture, which is what lets the
            // runtime match them as overrides. Texture2D registers no size getters and inherits
            // Texture's.
            builder.Method<&RenderTexture::get_width>("get_width", kVirtual);
            builder.Method<&RenderTexture::get_height>("get_height", kVirtual);
            builder.Property("width", "get_width").Property("height", "get_height");
            builder.Register();
        }
        {
            using T = Texture2D;
            ClassBuilder<Texture2D> builder(image, kNamespace, "Texture2D", texture);
            // The short constructor stands for the long one with kDefaultFormat and mipmaps on, so
            // a script asking for 64 by 32 gets a mipmapped 32-bit RGBA texture.
            builder.Method<static_cast<void (T::*)(std::int32_t, std::int32_t)>(&T::Construct)>(".ctor", kConstructor);
            builder.Method<static_cast<void (T::*)(std::int32_t, std::int32_t, std::int32_t, bool)>(&T::Construct)>(
                ".ctor", kConstructor);
            builder.Method<&T::get_whiteTexture>("get_whiteTexture", kStatic);
            ORVAN_SCRIPTING_METHOD(builder, SetPixel);
            ORVAN_SCRIPTING_METHOD(builder, GetPixelBilinear);
            // The short form forwards to the long one with level 0. For the long form the array
            // must cover the whole level: level 2 of a 64 by 32 texture is 16 by 8, so 128
            // colours.
            builder.Method<static_cast<void (T::*)(Scripting::ArrayRef<Color>)>(&T::SetPixels)>("SetPixels");
            builder.Method<static_cast<void (T::*)(Scripting::ArrayRef<Color>, std::int32_t)>(&T::SetPixels)>(
                "SetPixels");
            // The one-argument form passes false for markNonReadable. The default lives in the C++
            // forwarder and not in the script signature, which is why both forms are registered.
            builder.Method<static_cast<bool (T::*)(Scripting::ArrayRef<std::uint8_t>)>(&T::LoadImage)>("LoadImage");
            builder.Method<static_cast<bool (T::*)(Scripting::ArrayRef<std::uint8_t>, bool)>(&T::LoadImage)>(
                "LoadImage");
            // Equivalent to Apply(true, false): mipmaps are updated and the texture stays
            // readable.
            builder.Method<static_cast<void (T::*)()>(&T::Apply)>("Apply");
            builder.Method<static_cast<void (T::*)(bool, bool)>(&T::Apply)>("Apply");
            builder.Property("whiteTexture", "get_whiteTexture");
            builder.Register();
        }
        {
            // Exposes getters only, and no constructor, so through these members a script can
            // inspect a sprite but not alter it.
            ClassBuilder<Sprite> builder(image, kNamespace, "Sprite", Object::s_ScriptingClass);
            ORVAN_SCRIPTING_METHOD(builder, get_rect);
            ORVAN_SCRIPTING_METHOD(builder, get_pixelsPerUnit);
            ORVAN_SCRIPTING_METHOD(builder, get_texture);
            ORVAN_SCRIPTING_METHOD(builder, get_associatedAlphaSplitTexture);
            ORVAN_SCRIPTING_METHOD(builder, get_textureRect);
            ORVAN_SCRIPTING_METHOD(builder, get_textureRectOffset);
            ORVAN_SCRIPTING_METHOD(builder, get_border);
            builder.Property("rect", "get_rect")
                .Property("pixelsPerUnit", "get_pixelsPerUnit")
                .Property("texture", "get_texture")
                .Property("associatedAlphaSplitTexture", "get_associatedAlphaSplitTexture")
                .Property("textureRect", "get_textureRect")
                .Property("textureRectOffset", "get_textureRectOffset")
                .Property("border", "get_border");
            builder.Register();
        }
        {
            using Sprites::DataUtility;
            // Lives in the nested script namespace that mirrors the C++ namespace Sprites, so
            // kNamespace cannot be used here.
            ClassBuilder<DataUtility> builder(image, "OrvanEngine.Sprites", "DataUtility",
                                              GetScriptingCorlibClasses().m_Object);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, GetInnerUV);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, GetOuterUV);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, GetPadding);
            // With a border of left 4, bottom 6, right 8 and top 2 the result is (4 + 8, 6 + 2) =
            // (12, 8).
            ORVAN_SCRIPTING_STATIC_METHOD(builder, GetMinSize);
            builder.Register();
        }
    }

    // Registers Mesh, the two enums declared inside it, and MeshFilter, the component whose mesh a
    // MeshRenderer draws.
    void RegisterMeshes(ScriptingImagePtr image)
    {
        // Kept for the enum registrations below, not as a parent class.
        ScriptingClassPtr mesh;
        {
            using M = Mesh;
            ClassBuilder<Mesh> builder(image, kNamespace, "Mesh", Object::s_ScriptingClass);
            builder.Method<&M::Construct>(".ctor", kConstructor);
            // Both Clear overloads are exposed under one name, and the cast tells the bool form
            // from the one without arguments.
            builder.Method<static_cast<void (M::*)(bool)>(&M::Clear)>("Clear");
            builder.Method<static_cast<void (M::*)()>(&M::Clear)>("Clear");
            ORVAN_SCRIPTING_METHOD(builder, get_vertices);
            ORVAN_SCRIPTING_METHOD(builder, set_vertices);
            ORVAN_SCRIPTING_METHOD(builder, get_normals);
            ORVAN_SCRIPTING_METHOD(builder, set_normals);
            ORVAN_SCRIPTING_METHOD(builder, get_tangents);
            ORVAN_SCRIPTING_METHOD(builder, set_tangents);
            ORVAN_SCRIPTING_METHOD(builder, get_uv);
            ORVAN_SCRIPTING_METHOD(builder, set_uv);
            ORVAN_SCRIPTING_METHOD(builder, get_uv2);
            ORVAN_SCRIPTING_METHOD(builder, get_colors32);
            ORVAN_SCRIPTING_METHOD(builder, set_colors32);
            ORVAN_SCRIPTING_METHOD(builder, SetVertices);
            ORVAN_SCRIPTING_METHOD(builder, SetNormals);
            ORVAN_SCRIPTING_METHOD(builder, SetTangents);
            ORVAN_SCRIPTING_METHOD(builder, SetColors);
            ORVAN_SCRIPTING_METHOD(builder, SetTexCoords);
            ORVAN_SCRIPTING_METHOD(builder, set_triangles);
            // ListOf is an alias declared inside Mesh, hence the M:: in the cast. The two
            // overloads differ only in the trailing bool.
            builder.Method<static_cast<void (M::*)(M::ListOf<std::int32_t>, std::int32_t)>(&M::SetTriangles)>(
                "SetTriangles");
            builder.Method<static_cast<void (M::*)(M::ListOf<std::int32_t>, std::int32_t, bool)>(&M::SetTriangles)>(
                "SetTriangles");
            ORVAN_SCRIPTING_METHOD(builder, GetIndices);
            ORVAN_SCRIPTING_METHOD(builder, RecalculateBounds);
            ORVAN_SCRIPTING_METHOD(builder, get_vertexCount);
            ORVAN_SCRIPTING_METHOD(builder, get_subMeshCount);
            ORVAN_SCRIPTING_METHOD(builder, MarkDynamic);
            // The one method here registered with the private attribute. It goes through Method so
            // that the flag can be given explicitly, and the canAccess property below still refers
            // to it by name.
            builder.Method<&M::get_canAccess>("get_canAccess", kMethodAttributePrivate);
            // uv2, vertexCount, subMeshCount and canAccess are registered without a setter, and
            // triangles without a getter; index data is read through GetIndices instead.
            builder.Property("vertices", "get_vertices", "set_vertices")
                .Property("normals", "get_normals", "set_normals")
                .Property("tangents", "get_tangents", "set_tangents")
                .Property("uv", "get_uv", "set_uv")
                .Property("uv2", "get_uv2")
                .Property("colors32", "get_colors32", "set_colors32")
                .Property("triangles", "", "set_triangles")
                .Property("vertexCount", "get_vertexCount")
                .Property("subMeshCount", "get_subMeshCount")
                .Property("canAccess", "get_canAccess");
            mesh = builder.Register();
        }
        // The C++ enums are nested in Mesh and the calls take its class handle, so they must come
        // after the Mesh block has assigned it.
        Scripting::RegisterEnum<Mesh::InternalShaderChannel>(image, kNamespace, "InternalShaderChannel", mesh);
        Scripting::RegisterEnum<Mesh::InternalVertexChannelType>(image, kNamespace, "InternalVertexChannelType", mesh);
        {
            ClassBuilder<MeshFilter> builder(image, kNamespace, "MeshFilter", Component::s_ScriptingClass);
            ORVAN_SCRIPTING_METHOD(builder, get_mesh);
            ORVAN_SCRIPTING_METHOD(builder, set_mesh);
            builder.Property("mesh", "get_mesh", "set_mesh");
            builder.Register();
        }
    }
}

// Entry point for the whole group. Object, Component, Behaviour and the core library classes must
// be registered before it is called, since their handles are read as parents.
void RegisterEngineApiRenderingClasses(ScriptingImagePtr image)
{
    // No step takes a parent class from another of the four. Signatures do cross between them,
    // though: Material's texture methods name Texture, which is registered two calls later.
    RegisterMaterials(image);
    RegisterRenderers(image);
    RegisterTextures(image);
    RegisterMeshes(image);
}
