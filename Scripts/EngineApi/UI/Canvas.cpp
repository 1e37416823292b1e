/*
 * Carries script calls on canvases, canvas groups and canvas renderers to the engine through
 * internal calls looked up by class and method name, and registers these classes with the script
 * runtime. Instance wrappers pass the object as the first argument and turn booleans, enums and
 * object pointers into types the runtime can carry. The one piece of state kept here is the static
 * handler list of Canvas: scripts add to it and remove from it, and SendWillRenderCanvases invokes
 * it. RegisterCanvasClasses must run after the base classes are registered, since it reads their
 * class handles.
 */
#include "Scripts/EngineApi/UI/Canvas.h"

#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Runtime/Mono/EngineInternalCallSites.h"
#include "Scripts/EngineApi/Core/Camera.h"
#include "Scripts/EngineApi/Core/WrapperCalls.h"
#include "Scripts/EngineApi/Math/Mathf.h"
#include "Scripts/EngineApi/Rendering/Mesh.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"

// These macros fix the class half of an internal call's name, so a wrapper gives the method half
// alone. The two halves must match the registered name exactly: "OrvanEngine.CanvasRenderer" with
// "get_materialCount" reaches the entry "OrvanEngine.CanvasRenderer::get_materialCount".
#define CANVAS_ICALL(method) ORVAN_ENGINE_ICALL("OrvanEngine.Canvas", method)
#define GROUP_ICALL(method) ORVAN_ENGINE_ICALL("OrvanEngine.CanvasGroup", method)
#define RENDERER_ICALL(method) ORVAN_ENGINE_ICALL("OrvanEngine.CanvasRenderer", method)

namespace OrvanEngine
{
    using Scripting::Ref;
    using WrapperCalls::As;
    using WrapperCalls::Raw;

    namespace
    {
        // Native booleans cross as 32-bit words.
        std::int32_t Flag(bool value) { return value ? 1 : 0; }
    }

    // ---- Canvas

    void Canvas::add_willRenderCanvases(Ref<WillRenderCanvases> handler)
    {
        // Combine hands back the joined delegate, so the result has to be stored; otherwise
        // SendWillRenderCanvases would go on reading the old list. For the first handler the left
        // operand is null.
        willRenderCanvases = Scripting::Combine(willRenderCanvases, handler);
    }

    void Canvas::remove_willRenderCanvases(Ref<WillRenderCanvases> handler)
    {
        // The result replaces the field for the same reason as in add_willRenderCanvases.
        willRenderCanvases = Scripting::Remove(willRenderCanvases, handler);
    }

    void Canvas::SendWillRenderCanvases()
    {
        // The field is null until a first handler is added and again after ResetStatics, and
        // invoking through a null reference must be avoided.
        if (willRenderCanvases != nullptr)
            willRenderCanvases->Invoke();
    }

    // The mode crosses as a 32-bit integer, the underlying type of RenderMode, and is cast without
    // a range check: 2 becomes WorldSpace, and a value outside 0 to 2 would reach the caller as it
    // is.
    RenderMode Canvas::get_renderMode() { return RenderMode(CANVAS_ICALL("get_renderMode").Call<std::int32_t>(Raw(this))); }
    // Read as a 32-bit word and compared with zero, so a non-zero word other than 1 also counts as
    // true. The other boolean getters do the same.
    bool Canvas::get_isRootCanvas() { return CANVAS_ICALL("get_isRootCanvas").Call<std::int32_t>(Raw(this)) != 0; }

    Ref<Camera> Canvas::get_worldCamera()
    {
        // The internal call returns an untyped object pointer; As gives it the type that the
        // property exposes.
        return As<Camera>(CANVAS_ICALL("get_worldCamera").Call<ScriptingObjectPtr>(Raw(this)));
    }

    float Canvas::get_scaleFactor() { return CANVAS_ICALL("get_scaleFactor").Call<float>(Raw(this)); }
    // The value goes on unchanged; a limit on the scale, if one is needed, has to come from the
    // caller or the engine.
    void Canvas::set_scaleFactor(float value) { CANVAS_ICALL("set_scaleFactor").Call<void>(Raw(this), value); }

    float Canvas::get_referencePixelsPerUnit()
    {
        return CANVAS_ICALL("get_referencePixelsPerUnit").Call<float>(Raw(this));
    }

    void Canvas::set_referencePixelsPerUnit(float value)
    {
        CANVAS_ICALL("set_referencePixelsPerUnit").Call<void>(Raw(this), value);
    }

    bool Canvas::get_pixelPerfect() { return CANVAS_ICALL("get_pixelPerfect").Call<std::int32_t>(Raw(this)) != 0; }
    std::int32_t Canvas::get_renderOrder() { return CANVAS_ICALL("get_renderOrder").Call<std::int32_t>(Raw(this)); }
    bool Canvas::get_overrideSorting() { return CANVAS_ICALL("get_overrideSorting").Call<std::int32_t>(Raw(this)) != 0; }
    // Flag widens the boolean to 1 or 0 so that the argument fills the 32-bit word the internal
    // call takes, the counterpart of the comparison with zero in the getter.
    void Canvas::set_overrideSorting(bool value) { CANVAS_ICALL("set_overrideSorting").Call<void>(Raw(this), Flag(value)); }
    std::int32_t Canvas::get_sortingOrder() { return CANVAS_ICALL("get_sortingOrder").Call<std::int32_t>(Raw(this)); }
    void Canvas::set_sortingOrder(std::int32_t value) { CANVAS_ICALL("set_sortingOrder").Call<void>(Raw(this), value); }
    std::int32_t Canvas::get_targetDisplay() { return CANVAS_ICALL("get_targetDisplay").Call<std::int32_t>(Raw(this)); }
    std::int32_t Canvas::get_sortingLayerID() { return CANVAS_ICALL("get_sortingLayerID").Call<std::int32_t>(Raw(this)); }
    void Canvas::set_sortingLayerID(std::int32_t value) { CANVAS_ICALL("set_sortingLayerID").Call<void>(Raw(this), value); }

    Ref<Canvas> Canvas::get_rootCanvas()
    {
        return As<Canvas>(CANVAS_ICALL("get_rootCanvas").Call<ScriptingObjectPtr>(Raw(this)));
    }

    Ref<Material> Canvas::GetDefaultCanvasMaterial()
    {
        // A static internal call: no object is passed, because an extra first argument would not
        // fit the signature of the native function.
        return As<Material>(CANVAS_ICALL("GetDefaultCanvasMaterial").Call<ScriptingObjectPtr>());
    }

    Ref<Material> Canvas::GetETC1SupportedCanvasMaterial()
    {
        return As<Material>(CANVAS_ICALL("GetETC1SupportedCanvasMaterial").Call<ScriptingObjectPtr>());
    }

    // ---- CanvasGroup

    float CanvasGroup::get_alpha() { return GROUP_ICALL("get_alpha").Call<float>(Raw(this)); }
    // No clamping to 0 to 1 happens in this wrapper.
    void CanvasGroup::set_alpha(float value) { GROUP_ICALL("set_alpha").Call<void>(Raw(this), value); }
    bool CanvasGroup::get_interactable() { return GROUP_ICALL("get_interactable").Call<std::int32_t>(Raw(this)) != 0; }
    bool CanvasGroup::get_blocksRaycasts() { return GROUP_ICALL("get_blocksRaycasts").Call<std::int32_t>(Raw(this)) != 0; }

    bool CanvasGroup::get_ignoreParentGroups()
    {
        return GROUP_ICALL("get_ignoreParentGroups").Call<std::int32_t>(Raw(this)) != 0;
    }

    // Reads the flag anew on each call, so a changed setting counts from the next hit test on. A
    // null camera is accepted because neither argument is read.
    bool CanvasGroup::IsRaycastLocationValid(Vector2, Ref<Camera>) { return get_blocksRaycasts(); }

    // ---- CanvasRenderer

    void CanvasRenderer::SetColor(Color color) { RENDERER_ICALL("INTERNAL_CALL_SetColor").Call<void>(Raw(this), &color); }

    // The colour comes back through a pointer instead of a return value, as the INTERNAL_CALL_
    // entries used here take structures by address. The local is value-initialised first and then
    // filled by the call.
    Color CanvasRenderer::GetColor()
    {
        Color color{};
        RENDERER_ICALL("INTERNAL_CALL_GetColor").Call<void>(Raw(this), &color);
        return color;
    }

    void CanvasRenderer::EnableRectClipping(Rect rect)
    {
        // The address is that of the by-value parameter and ends with this method, so the callee
        // may use it only during the call.
        RENDERER_ICALL("INTERNAL_CALL_EnableRectClipping").Call<void>(Raw(this), &rect);
    }

    void CanvasRenderer::DisableRectClipping() { RENDERER_ICALL("DisableRectClipping").Call<void>(Raw(this)); }

    void CanvasRenderer::set_hasPopInstruction(bool value)
    {
        // Scripts can set this but not read it back, as the class has no getter for it.
        RENDERER_ICALL("set_hasPopInstruction").Call<void>(Raw(this), Flag(value));
    }

    std::int32_t CanvasRenderer::get_materialCount()
    {
        return RENDERER_ICALL("get_materialCount").Call<std::int32_t>(Raw(this));
    }

    void CanvasRenderer::set_materialCount(std::int32_t value)
    {
        RENDERER_ICALL("set_materialCount").Call<void>(Raw(this), value);
    }

    void CanvasRenderer::SetMaterial(Ref<Material> material, std::int32_t index)
    {
        // The index is not compared with the material count here, so a caller has to make room
        // with set_materialCount first. The texture overload below does this for slot 0.
        RENDERER_ICALL("SetMaterial").Call<void>(Raw(this), Raw(material.Get()), index);
    }

    void CanvasRenderer::SetMaterial(Ref<Material> material, Ref<Texture> texture)
    {
        // Room for slot 0 has to exist before the material is stored. A count of 0 gives Max(1, 0)
        // = 1, while 3 gives Max(1, 3) = 3 and loses no slot. The setter is called even when the
        // count stays the same.
        set_materialCount(Mathf::Max(1, get_materialCount()));
        // The integer literal is an exact match for the index overload, so this does not call the
        // texture overload again.
        SetMaterial(material, 0);
        SetTexture(texture);
    }

    void CanvasRenderer::set_popMaterialCount(std::int32_t value)
    {
        // Has to be set before SetPopMaterial uses a slot, because that method does not raise the
        // count itself.
        RENDERER_ICALL("set_popMaterialCount").Call<void>(Raw(this), value);
    }

    void CanvasRenderer::SetPopMaterial(Ref<Material> material, std::int32_t index)
    {
        RENDERER_ICALL("SetPopMaterial").Call<void>(Raw(this), Raw(material.Get()), index);
    }

    void CanvasRenderer::SetTexture(Ref<Texture> texture)
    {
        // Touches neither the materials nor their count, which is why SetMaterial with a texture
        // calls it as a separate last step.
        RENDERER_ICALL("SetTexture").Call<void>(Raw(this), Raw(texture.Get()));
    }

    void CanvasRenderer::SetAlphaTexture(Ref<Texture> texture)
    {
        RENDERER_ICALL("SetAlphaTexture").Call<void>(Raw(this), Raw(texture.Get()));
    }

    void CanvasRenderer::SetMesh(Ref<Mesh> mesh) { RENDERER_ICALL("SetMesh").Call<void>(Raw(this), Raw(mesh.Get())); }
    void CanvasRenderer::Clear() { RENDERER_ICALL("Clear").Call<void>(Raw(this)); }
    bool CanvasRenderer::get_cull() { return RENDERER_ICALL("get_cull").Call<std::int32_t>(Raw(this)) != 0; }
    void CanvasRenderer::set_cull(bool value) { RENDERER_ICALL("set_cull").Call<void>(Raw(this), Flag(value)); }

    std::int32_t CanvasRenderer::get_absoluteDepth()
    {
        return RENDERER_ICALL("get_absoluteDepth").Call<std::int32_t>(Raw(this));
    }

    bool CanvasRenderer::get_hasMoved() { return RENDERER_ICALL("get_hasMoved").Call<std::int32_t>(Raw(this)) != 0; }

    void CanvasRenderer::SplitUIVertexStreams(ListRef<UIVertex> vertices, ListRef<Vector3> positions,
                                              ListRef<Color32> colors, ListRef<Vector2> uv0s, ListRef<Vector2> uv1s,
                                              ListRef<Vector3> normals, ListRef<Vector4> tangents,
                                              ListRef<std::int32_t> indices)
    {
        // The attribute lists are filled by the same path as AddUIVertexStream; the index list
        // needs a second internal call, which takes the vertices again. A change to
        // AddUIVertexStream therefore also changes this method.
        AddUIVertexStream(vertices, positions, colors, uv0s, uv1s, normals, tangents);
        // The method name is looked up letter by letter, so its spelling must stay equal to the
        // registered one.
        RENDERER_ICALL("SplitIndiciesStreamsInternal").Call<void>(Raw(vertices.Get()), Raw(indices.Get()));
    }

    void CanvasRenderer::CreateUIVertexStream(ListRef<UIVertex> vertices, ListRef<Vector3> positions,
                                              ListRef<Color32> colors, ListRef<Vector2> uv0s, ListRef<Vector2> uv1s,
                                              ListRef<Vector3> normals, ListRef<Vector4> tangents,
                                              ListRef<std::int32_t> indices)
    {
        // All eight lists cross as plain object pointers, so the compiler cannot notice two that
        // are swapped, such as uv0s and uv1s. The order here has to follow the parameter order of
        // the native function.
        RENDERER_ICALL("CreateUIVertexStreamInternal")
            .Call<void>(Raw(vertices.Get()), Raw(positions.Get()), Raw(colors.Get()), Raw(uv0s.Get()), Raw(uv1s.Get()),
                        Raw(normals.Get()), Raw(tangents.Get()), Raw(indices.Get()));
    }

    void CanvasRenderer::AddUIVertexStream(ListRef<UIVertex> vertices, ListRef<Vector3> positions,
                                           ListRef<Color32> colors, ListRef<Vector2> uv0s, ListRef<Vector2> uv1s,
                                           ListRef<Vector3> normals, ListRef<Vector4> tangents)
    {
        // The seven lists follow the same order as in CreateUIVertexStream, without the indices. A
        // caller that needs indices has to fill them itself or use SplitUIVertexStreams.
        RENDERER_ICALL("SplitUIVertexStreamsInternal")
            .Call<void>(Raw(vertices.Get()), Raw(positions.Get()), Raw(colors.Get()), Raw(uv0s.Get()), Raw(uv1s.Get()),
                        Raw(normals.Get()), Raw(tangents.Get()));
    }

    // Registers each class in its own block, in dependency order: Canvas before the delegate
    // nested in it, and the raycast filter interface before CanvasGroup, which implements it. The
    // bases Behaviour, Component and MulticastDelegate must already have their class handles.
    // Names and signatures given here are what scripts bind to, so renaming a C++ method must not
    // change its string.
    void RegisterCanvasClasses(ScriptingImagePtr image)
    {
        constexpr char kNamespace[] = "OrvanEngine";
        constexpr std::uint32_t kStatic = kMethodAttributePublic | kMethodAttributeStatic;
        Scripting::RegisterEnum<RenderMode>(image, kNamespace, "RenderMode");
        // Declared outside the block because the handle is needed after the Canvas builder is
        // gone, as the declaring type of WillRenderCanvases.
        ScriptingClassPtr canvas;
        {
            Scripting::ClassBuilder<Canvas> builder(image, kNamespace, "Canvas", Behaviour::s_ScriptingClass);
            builder.Flags(kTypeAttributePublic | kTypeAttributeSealed);
            // The builder gets the address of the C++ static that add, remove and send work on.
            // The field is private to scripts, which change it through the two accessors.
            builder.StaticField("willRenderCanvases", &Canvas::willRenderCanvases, kFieldAttributePrivate);
            builder.Method<&Canvas::add_willRenderCanvases>("add_willRenderCanvases", kStatic);
            builder.Method<&Canvas::remove_willRenderCanvases>("remove_willRenderCanvases", kStatic);
            // Private, yet it must keep this name and take no parameters, because the engine finds
            // it by name. Scripts reach the same notification through ForceUpdateCanvases.
            builder.Method<&Canvas::SendWillRenderCanvases>("SendWillRenderCanvases",
                                                             kMethodAttributePrivate | kMethodAttributeStatic);
            builder.Method<&Canvas::ForceUpdateCanvases>("ForceUpdateCanvases", kStatic);
            ORVAN_SCRIPTING_METHOD(builder, get_renderMode);
            ORVAN_SCRIPTING_METHOD(builder, get_isRootCanvas);
            ORVAN_SCRIPTING_METHOD(builder, get_worldCamera);
            ORVAN_SCRIPTING_METHOD(builder, get_scaleFactor);
            ORVAN_SCRIPTING_METHOD(builder, set_scaleFactor);
            ORVAN_SCRIPTING_METHOD(builder, get_referencePixelsPerUnit);
            ORVAN_SCRIPTING_METHOD(builder, set_referencePixelsPerUnit);
            ORVAN_SCRIPTING_METHOD(builder, get_pixelPerfect);
            ORVAN_SCRIPTING_METHOD(builder, get_renderOrder);
            ORVAN_SCRIPTING_METHOD(builder, get_overrideSorting);
            ORVAN_SCRIPTING_METHOD(builder, set_overrideSorting);
            ORVAN_SCRIPTING_METHOD(builder, get_sortingOrder);
            ORVAN_SCRIPTING_METHOD(builder, set_sortingOrder);
            ORVAN_SCRIPTING_METHOD(builder, get_targetDisplay);
            ORVAN_SCRIPTING_METHOD(builder, get_sortingLayerID);
            ORVAN_SCRIPTING_METHOD(builder, set_sortingLayerID);
            ORVAN_SCRIPTING_METHOD(builder, get_rootCanvas);
            builder.Method<&Canvas::GetDefaultCanvasMaterial>("GetDefaultCanvasMaterial", kStatic);
            builder.Method<&Canvas::GetETC1SupportedCanvasMaterial>("GetETC1SupportedCanvasMaterial", kStatic);
            // The strings name accessors registered above and have to match them. A property with
            // one name is read-only, such as renderMode; scaleFactor has two and can also be
            // written.
            builder.Property("renderMode", "get_renderMode")
                .Property("isRootCanvas", "get_isRootCanvas")
                .Property("worldCamera", "get_worldCamera")
                .Property("scaleFactor", "get_scaleFactor", "set_scaleFactor")
                .Property("referencePixelsPerUnit", "get_referencePixelsPerUnit", "set_referencePixelsPerUnit")
                .Property("pixelPerfect", "get_pixelPerfect")
                .Property("renderOrder", "get_renderOrder")
                .Property("overrideSorting", "get_overrideSorting", "set_overrideSorting")
                .Property("sortingOrder", "get_sortingOrder", "set_sortingOrder")
                .Property("targetDisplay", "get_targetDisplay")
                .Property("sortingLayerID", "get_sortingLayerID", "set_sortingLayerID")
                .Property("rootCanvas", "get_rootCanvas");
            canvas = builder.Register();
        }
        {
            Scripting::ClassBuilder<Canvas::WillRenderCanvases> builder(image, kNamespace, "WillRenderCanvases",
                                                                        System::MulticastDelegate::s_ScriptingClass);
            // Makes the delegate a nested type of Canvas, as it is in C++; without this it would
            // be registered directly in the namespace.
            builder.DeclaringType(canvas);
            builder.Register();
        }
        {
            // An interface has no base class, hence the null parent.
            Scripting::ClassBuilder<ICanvasRaycastFilter> builder(image, kNamespace, "ICanvasRaycastFilter", nullptr);
            builder.Flags(kTypeAttributePublic | kTypeAttributeInterface | kTypeAttributeAbstract);
            builder.Method<&ICanvasRaycastFilter::IsRaycastLocationValid>(
                "IsRaycastLocationValid", kMethodAttributePublic | kMethodAttributeVirtual | kMethodAttributeAbstract);
            const ScriptingClassPtr filter = builder.Register();
            // The interface declares a single method, so the first entry is
            // IsRaycastLocationValid. A second method added above would make this choice depend on
            // the order of the list. The lookup needs the handle that Register returns, and an
            // empty list leaves s_Method null.
            std::vector<ScriptingMethodPtr> methods;
            GetScriptingClassMethods(filter, methods);
            ICanvasRaycastFilter::s_Method = methods.empty() ? nullptr : methods.front();
        }
        {
            Scripting::ClassBuilder<CanvasGroup> builder(image, kNamespace, "CanvasGroup", Behaviour::s_ScriptingClass);
            // Reads the handle of the interface, so the block above has to run first.
            builder.Flags(kTypeAttributePublic | kTypeAttributeSealed).Interface(ICanvasRaycastFilter::s_ScriptingClass);
            ORVAN_SCRIPTING_METHOD(builder, get_alpha);
            ORVAN_SCRIPTING_METHOD(builder, set_alpha);
            ORVAN_SCRIPTING_METHOD(builder, get_interactable);
            ORVAN_SCRIPTING_METHOD(builder, get_blocksRaycasts);
            ORVAN_SCRIPTING_METHOD(builder, get_ignoreParentGroups);
            // Virtual but not abstract: name and signature match the interface method, so a call
            // through ICanvasRaycastFilter arrives at the group's own body.
            builder.Method<&CanvasGroup::IsRaycastLocationValid>("IsRaycastLocationValid",
                                                                 kMethodAttributePublic | kMethodAttributeVirtual);
            builder.Property("alpha", "get_alpha", "set_alpha")
                .Property("interactable", "get_interactable")
                .Property("blocksRaycasts", "get_blocksRaycasts")
                .Property("ignoreParentGroups", "get_ignoreParentGroups");
            builder.Register();
        }
        {
            using R = CanvasRenderer;
            Scripting::ClassBuilder<R> builder(image, kNamespace, "CanvasRenderer", Component::s_ScriptingClass);
            builder.Flags(kTypeAttributePublic | kTypeAttributeSealed);
            ORVAN_SCRIPTING_METHOD(builder, SetColor);
            ORVAN_SCRIPTING_METHOD(builder, GetColor);
            ORVAN_SCRIPTING_METHOD(builder, EnableRectClipping);
            ORVAN_SCRIPTING_METHOD(builder, DisableRectClipping);
            ORVAN_SCRIPTING_METHOD(builder, set_hasPopInstruction);
            ORVAN_SCRIPTING_METHOD(builder, get_materialCount);
            ORVAN_SCRIPTING_METHOD(builder, set_materialCount);
            // SetMaterial is overloaded, so a bare member address would be ambiguous; each cast
            // selects one overload. Both are registered under the same name, and their parameter
            // types tell them apart.
            builder.Method<static_cast<void (R::*)(Ref<Material>, std::int32_t)>(&R::SetMaterial)>("SetMaterial");
            builder.Method<static_cast<void (R::*)(Ref<Material>, Ref<Texture>)>(&R::SetMaterial)>("SetMaterial");
            ORVAN_SCRIPTING_METHOD(builder, set_popMaterialCount);
            ORVAN_SCRIPTING_METHOD(builder, SetPopMaterial);
            ORVAN_SCRIPTING_METHOD(builder, SetTexture);
            ORVAN_SCRIPTING_METHOD(builder, SetAlphaTexture);
            ORVAN_SCRIPTING_METHOD(builder, SetMesh);
            ORVAN_SCRIPTING_METHOD(builder, Clear);
            ORVAN_SCRIPTING_METHOD(builder, get_cull);
            ORVAN_SCRIPTING_METHOD(builder, set_cull);
            ORVAN_SCRIPTING_METHOD(builder, get_absoluteDepth);
            ORVAN_SCRIPTING_METHOD(builder, get_hasMoved);
            // The three stream helpers are static member functions and need the static flag, since
            // without it the runtime would expect an object to call them on.
            builder.Method<&R::SplitUIVertexStreams>("SplitUIVertexStreams", kStatic);
            builder.Method<&R::CreateUIVertexStream>("CreateUIVertexStream", kStatic);
            builder.Method<&R::AddUIVertexStream>("AddUIVertexStream", kStatic);
            // hasPopInstruction and popMaterialCount offer a setter only, matching the members of
            // the C++ class.
            builder.Property("hasPopInstruction", "", "set_hasPopInstruction")
                .Property("materialCount", "get_materialCount", "set_materialCount")
                .Property("popMaterialCount", "", "set_popMaterialCount")
                .Property("cull", "get_cull", "set_cull")
                .Property("absoluteDepth", "get_absoluteDepth")
                .Property("hasMoved", "get_hasMoved");
            builder.Register();
        }
    }
}
