// The canvas UI's graphic classes as scripts see them: the vertex helper,
// the graphic and its registry, stencil masks and materials, and the mesh
// effects. The field order is the stored order of scene data.

#include "Scripts/EngineUI/UI/RegistrationFlags.h"
#include "Scripts/EngineApi/Core/EngineAttributes.h"
#include "Runtime/Serialization/TypeConversions.h"
#include "Scripts/EngineApi/Core/Camera.h"
#include "Scripts/EngineUI/UI/Graphic.h"
#include "Scripts/EngineUI/UI/Masking.h"
#include "Scripts/EngineUI/UI/MeshEffects.h"
#include "Scripts/EngineUI/UI/UIRegistration.h"

namespace OrvanEngine::UI
{
    namespace
    {
        // Describes the graphic, masking and mesh effect classes to the scripting runtime so that
        // scripts can derive from them, call them and reach their stored fields. Each class gets a
        // builder that takes its flags, fields, methods and properties, then a final registering
        // call that yields the class handle. Later classes use those handles as parent, interface
        // or declaring type, so the order runs from base to derived, within a function and between
        // them. RegisterGraphicClasses drives the registration, and ResetGraphicStatics clears the
        // state these classes share.
        constexpr const char* kNamespace = "OrvanEngine.UI";
        using namespace Registration;

        // Registers the interfaces first because later functions implement them: MaskableGraphic
        // takes IMaskable and IMaterialModifier, and BaseMeshEffect takes IMeshModifier. The
        // handle of UIBehaviour is read when the builder is made, so that class must already be
        // registered when this runs.
        void RegisterGraphic(ScriptingImagePtr image)
        {
            // An interface has no parent class, hence the null where the other registrations pass
            // a base handle.
            Scripting::RegisterClass<IMeshModifier>(image, kNamespace, "IMeshModifier", nullptr, {kInterfaceFlags});
            Scripting::RegisterClass<IMaterialModifier>(image, kNamespace, "IMaterialModifier", nullptr, {kInterfaceFlags});
            Scripting::RegisterClass<IMaskable>(image, kNamespace, "IMaskable", nullptr, {kInterfaceFlags});
            using C = Graphic;
            Scripting::ClassBuilder<C> builder(image, kNamespace, "Graphic", EventSystems::UIBehaviour::s_ScriptingClass);
            // Abstract, yet a constructor follows: no script can create a plain Graphic, but a
            // derived class still runs this constructor as part of its own.
            builder.Flags(kTypeAttributePublic | kTypeAttributeAbstract);
            builder.Method<&C::Construct>(".ctor", kConstructor);
            // The three fields marked SerializeField come first, although the C++ class declares
            // m_RectTransform, m_CanvasRenderer and m_Canvas ahead of them. Each field is found
            // through its member pointer, so the C++ layout can be rearranged without touching
            // this order, and this order must not be changed to match the layout.
            builder.Field("m_Material", &C::m_Material, kFieldAttributePrivate).Attribute<SerializeField>();
            builder.Field("m_Color", &C::m_Color, kFieldAttributePrivate).Attribute<SerializeField>();
            builder.Field("m_RaycastTarget", &C::m_RaycastTarget, kFieldAttributePrivate).Attribute<SerializeField>();
            // From here down are cached components, dirty flags, callbacks and the tween runner:
            // state of a live graphic, so none of it carries SerializeField.
            builder.Field("m_RectTransform", &C::m_RectTransform, kRunTime);
            builder.Field("m_CanvasRenderer", &C::m_CanvasRenderer, kRunTime);
            builder.Field("m_Canvas", &C::m_Canvas, kRunTime);
            builder.Field("m_VertsDirty", &C::m_VertsDirty, kRunTime);
            builder.Field("m_MaterialDirty", &C::m_MaterialDirty, kRunTime);
            builder.Field("m_OnDirtyLayoutCallback", &C::m_OnDirtyLayoutCallback, kRunTime);
            builder.Field("m_OnDirtyVertsCallback", &C::m_OnDirtyVertsCallback, kRunTime);
            builder.Field("m_OnDirtyMaterialCallback", &C::m_OnDirtyMaterialCallback, kRunTime);
            builder.Field("m_ColorTweenRunner", &C::m_ColorTweenRunner, kRunTime);
            builder.Field("useLegacyMeshGeneration", &C::useLegacyMeshGeneration, kRunTime);
            // One copy of each serves all graphics. The worker mesh and vertex helper are reused
            // from one rebuild to the next, so their contents belong to a graphic only while it is
            // being rebuilt.
            builder.StaticField("s_DefaultUI", &C::s_DefaultUI, kFieldAttributePrivate);
            builder.StaticField("s_WhiteTexture", &C::s_WhiteTexture, kFieldAttributePrivate);
            builder.StaticField("s_Mesh", &C::s_Mesh, kFieldAttributePrivate);
            builder.StaticField("s_VertexHelper", &C::s_VertexHelper, kFieldAttributePrivate);
            // kVirtual follows the virtual keyword in the header, so a script class can override
            // these accessors. The depth, rectTransform, canvas and canvasRenderer getters are not
            // virtual in C++ and go through the plain macro instead.
            builder.Method<&C::get_color>("get_color", kVirtual);
            builder.Method<&C::set_color>("set_color", kVirtual);
            builder.Method<&C::get_raycastTarget>("get_raycastTarget", kVirtual);
            builder.Method<&C::set_raycastTarget>("set_raycastTarget", kVirtual);
            ORVAN_SCRIPTING_METHOD(builder, get_depth);
            ORVAN_SCRIPTING_METHOD(builder, get_rectTransform);
            ORVAN_SCRIPTING_METHOD(builder, get_canvas);
            ORVAN_SCRIPTING_METHOD(builder, get_canvasRenderer);
            builder.Method<&C::get_material>("get_material", kVirtual);
            builder.Method<&C::set_material>("set_material", kVirtual);
            builder.Method<&C::get_materialForRendering>("get_materialForRendering", kVirtual);
            builder.Method<&C::get_mainTexture>("get_mainTexture", kVirtual);
            builder.Method<&C::SetAllDirty>("SetAllDirty", kVirtual);
            builder.Method<&C::SetLayoutDirty>("SetLayoutDirty", kVirtual);
            builder.Method<&C::SetVerticesDirty>("SetVerticesDirty", kVirtual);
            builder.Method<&C::SetMaterialDirty>("SetMaterialDirty", kVirtual);
            builder.Method<&C::Rebuild>("Rebuild", kVirtual);
            builder.Method<&C::SetNativeSize>("SetNativeSize", kVirtual);
            builder.Method<&C::Raycast>("Raycast", kVirtual);
            // The name CrossFadeColor alone is ambiguous, so the cast picks the overload by
            // signature. Both are registered under one name and differ for scripts only by
            // parameters: four here, and a fifth, useRGB, in the next.
            builder.Method<static_cast<void (C::*)(Color, float, bool, bool)>(&C::CrossFadeColor)>("CrossFadeColor", kVirtual);
            builder.Method<static_cast<void (C::*)(Color, float, bool, bool, bool)>(&C::CrossFadeColor)>("CrossFadeColor",
                                                                                                        kVirtual);
            builder.Method<&C::CrossFadeAlpha>("CrossFadeAlpha", kVirtual);
            // A property ties a name to accessors given as strings, which must match the method
            // names registered above; the compiler does not check them. With one accessor the
            // property is read only: color has a getter and a setter, depth only get_depth.
            builder.Property("color", "get_color", "set_color")
                .Property("raycastTarget", "get_raycastTarget", "set_raycastTarget")
                .Property("depth", "get_depth")
                .Property("rectTransform", "get_rectTransform")
                .Property("canvas", "get_canvas")
                .Property("canvasRenderer", "get_canvasRenderer")
                .Property("material", "get_material", "set_material")
                .Property("materialForRendering", "get_materialForRendering")
                .Property("mainTexture", "get_mainTexture");
            // Adds the interface and also completes the class, which is why no Register call
            // follows. Anything meant for this builder has to come before this line.
            RegisterImplementing<ICanvasElement>(builder);
            // Links the field name m_Mat to m_Material for the class named Graphic. All three are
            // plain strings, so renaming the class or the field means changing them here too.
            RegisterFieldRename("Graphic", "m_Mat", "m_Material");
            {
                using R = GraphicRegistry;
                Scripting::ClassBuilder<R> registry(image, kNamespace, "GraphicRegistry", GetScriptingCorlibClasses().m_Object);
                registry.StaticField("s_Instance", &R::s_Instance, kFieldAttributePrivate);
                registry.StaticField("s_EmptyList", &R::s_EmptyList, kFieldAttributePrivate);
                // Both lists are registered alike because neither means anything alone: the canvas
                // at index 2 has its graphics in the set at index 2 of m_Graphics.
                registry.Field("m_Canvases", &R::m_Canvases, kFieldAttributePrivate).Attribute<SerializeField>();
                registry.Field("m_Graphics", &R::m_Graphics, kFieldAttributePrivate).Attribute<SerializeField>();
                ORVAN_SCRIPTING_STATIC_METHOD(registry, get_instance);
                ORVAN_SCRIPTING_STATIC_METHOD(registry, GetGraphicsForCanvas);
                registry.Register();
            }
        }

        // Needs RegisterGraphic to have run, since MaskableGraphic takes its parent from
        // Graphic::s_ScriptingClass and implements interfaces registered there.
        void RegisterMasking(ScriptingImagePtr image)
        {
            {
                using C = MaskableGraphic;
                Scripting::ClassBuilder<C> builder(image, kNamespace, "MaskableGraphic", Graphic::s_ScriptingClass);
                builder.Flags(kTypeAttributePublic | kTypeAttributeAbstract);
                builder.Method<&C::Construct>(".ctor", kConstructor);
                builder.Field("m_ShouldRecalculateStencil", &C::m_ShouldRecalculateStencil, kRunTime);
                builder.Field("m_MaskMaterial", &C::m_MaskMaterial, kRunTime);
                builder.Field("m_ParentMask", &C::m_ParentMask, kRunTime);
                builder.Field("m_Maskable", &C::m_Maskable, kRunTime);
                builder.Field("m_OnCullStateChanged", &C::m_OnCullStateChanged, kFieldAttributePrivate);
                builder.Field("m_StencilValue", &C::m_StencilValue, kRunTime);
                builder.Field("m_Corners", &C::m_Corners, kRunTime);
                ORVAN_SCRIPTING_METHOD(builder, get_maskable);
                ORVAN_SCRIPTING_METHOD(builder, set_maskable);
                ORVAN_SCRIPTING_METHOD(builder, get_onCullStateChanged);
                ORVAN_SCRIPTING_METHOD(builder, set_onCullStateChanged);
                builder.Method<&C::GetModifiedMaterial>("GetModifiedMaterial", kVirtual);
                builder.Method<&C::RecalculateMasking>("RecalculateMasking", kVirtual);
                builder.Method<&C::RecalculateClipping>("RecalculateClipping", kVirtual);
                builder.Method<&C::Cull>("Cull", kVirtual);
                builder.Method<&C::SetClipRect>("SetClipRect", kVirtual);
                builder.Property("maskable", "get_maskable", "set_maskable")
                    .Property("onCullStateChanged", "get_onCullStateChanged", "set_onCullStateChanged");
                // The handle is kept because the event class below is nested in MaskableGraphic
                // and can name it as declaring type only once it exists.
                const ScriptingClassPtr maskable = RegisterImplementing<IClippable, IMaskable, IMaterialModifier>(builder);
                // The parent is the one-argument event instantiated for bool, so listeners receive
                // a single flag.
                Scripting::ClassBuilder<C::CullStateChangedEvent> event(
                    image, kNamespace, "CullStateChangedEvent", Scripting::ClassOf<Events::OrvanEvent<bool>>::Get());
                event.Flags(kTypeAttributePublic | kTypeAttributeSerializable).DeclaringType(maskable);
                event.Register();
            }
            {
                using C = Mask;
                Scripting::ClassBuilder<C> builder(image, kNamespace, "Mask", EventSystems::UIBehaviour::s_ScriptingClass);
                builder.Method<&C::Construct>(".ctor", kConstructor);
                builder.Field("m_RectTransform", &C::m_RectTransform, kRunTime);
                builder.Field("m_ShowMaskGraphic", &C::m_ShowMaskGraphic, kFieldAttributePrivate).Attribute<SerializeField>();
                builder.Field("m_Graphic", &C::m_Graphic, kRunTime);
                builder.Field("m_MaskMaterial", &C::m_MaskMaterial, kRunTime);
                builder.Field("m_UnmaskMaterial", &C::m_UnmaskMaterial, kRunTime);
                ORVAN_SCRIPTING_METHOD(builder, get_rectTransform);
                ORVAN_SCRIPTING_METHOD(builder, get_showMaskGraphic);
                ORVAN_SCRIPTING_METHOD(builder, set_showMaskGraphic);
                ORVAN_SCRIPTING_METHOD(builder, get_graphic);
                builder.Method<&C::MaskEnabled>("MaskEnabled", kVirtual);
                builder.Method<&C::IsRaycastLocationValid>("IsRaycastLocationValid", kVirtual);
                builder.Method<&C::GetModifiedMaterial>("GetModifiedMaterial", kVirtual);
                builder.Property("rectTransform", "get_rectTransform")
                    .Property("showMaskGraphic", "get_showMaskGraphic", "set_showMaskGraphic")
                    .Property("graphic", "get_graphic");
                // This interface is added by its class handle, and it must precede the next call,
                // which completes the class.
                builder.Interface(ICanvasRaycastFilter::s_ScriptingClass);
                RegisterImplementing<IMaterialModifier>(builder);
                RegisterFieldRename("Mask", "m_ShowGraphic", "m_ShowMaskGraphic");
            }
            {
                using S = StencilMaterial;
                Scripting::ClassBuilder<S> builder(image, kNamespace, "StencilMaterial", GetScriptingCorlibClasses().m_Object);
                // Abstract and sealed together are how the runtime marks a static class: it can be
                // neither created nor derived from. That is why only static members and no
                // constructor are registered.
                builder.Flags(kTypeAttributePublic | kTypeAttributeAbstract | kTypeAttributeSealed);
                builder.StaticField("m_List", &S::m_List, kFieldAttributePrivate);
                ORVAN_SCRIPTING_STATIC_METHOD(builder, Remove);
                ORVAN_SCRIPTING_STATIC_METHOD(builder, ClearAll);
                const ScriptingClassPtr stencil = builder.Register();
                using E = S::MatEntry;
                Scripting::ClassBuilder<E> entry(image, kNamespace, "MatEntry", GetScriptingCorlibClasses().m_Object);
                // Nested in StencilMaterial through the handle returned just above, so the outer
                // class has to be registered first.
                entry.DeclaringType(stencil).Flags(kTypeAttributeSealed);
                entry.Method<&E::Construct>(".ctor", kConstructor);
                ORVAN_SCRIPTING_FIELD(entry, baseMat);
                ORVAN_SCRIPTING_FIELD(entry, customMat);
                ORVAN_SCRIPTING_FIELD(entry, count);
                ORVAN_SCRIPTING_FIELD(entry, stencilId);
                ORVAN_SCRIPTING_FIELD(entry, operation);
                ORVAN_SCRIPTING_FIELD(entry, compareFunction);
                ORVAN_SCRIPTING_FIELD(entry, readMask);
                ORVAN_SCRIPTING_FIELD(entry, writeMask);
                ORVAN_SCRIPTING_FIELD(entry, useAlphaClip);
                ORVAN_SCRIPTING_FIELD(entry, colorMask);
                entry.Register();
            }
            Scripting::RegisterClass<Misc>(image, kNamespace, "Misc", GetScriptingCorlibClasses().m_Object);
        }

        // Builds a small hierarchy: BaseMeshEffect at the root, Shadow and PositionAsUV1 under it,
        // and Outline under Shadow.
        void RegisterEffects(ScriptingImagePtr image)
        {
            const ScriptingClassPtr behaviour = EventSystems::UIBehaviour::s_ScriptingClass;
            // Declared outside the block so that the handle outlives the builder; Shadow and
            // PositionAsUV1 both use it as their parent.
            ScriptingClassPtr base;
            {
                using C = BaseMeshEffect;
                Scripting::ClassBuilder<C> builder(image, kNamespace, "BaseMeshEffect", behaviour);
                builder.Flags(kTypeAttributePublic | kTypeAttributeAbstract);
                builder.Field("m_Graphic", &C::m_Graphic, kRunTime);
                ORVAN_SCRIPTING_METHOD(builder, get_graphic);
                builder.Method<static_cast<void (C::*)(Scripting::Ref<Mesh>)>(&C::ModifyMesh)>("ModifyMesh", kVirtual);
                // Only the VertexHelper overload is abstract, so each concrete effect must supply
                // it, while the Mesh overload above has a body that effects inherit.
                builder.Method<static_cast<void (C::*)(Scripting::Ref<VertexHelper>)>(&C::ModifyMesh)>(
                    "ModifyMesh", kVirtual | kMethodAttributeAbstract);
                builder.Property("graphic", "get_graphic");
                base = RegisterImplementing<IMeshModifier>(builder);
            }
            ScriptingClassPtr shadow;
            {
                using C = Shadow;
                Scripting::ClassBuilder<C> builder(image, kNamespace, "Shadow", base);
                builder.Method<&C::Construct>(".ctor", kConstructor);
                // Outline derives from Shadow, so these three fields and their properties are part
                // of an outline as well. A change to their order affects both classes.
                builder.Field("m_EffectColor", &C::m_EffectColor, kFieldAttributePrivate).Attribute<SerializeField>();
                builder.Field("m_EffectDistance", &C::m_EffectDistance, kFieldAttributePrivate).Attribute<SerializeField>();
                builder.Field("m_UseGraphicAlpha", &C::m_UseGraphicAlpha, kFieldAttributePrivate).Attribute<SerializeField>();
                ORVAN_SCRIPTING_METHOD(builder, get_effectColor);
                ORVAN_SCRIPTING_METHOD(builder, set_effectColor);
                ORVAN_SCRIPTING_METHOD(builder, get_effectDistance);
                ORVAN_SCRIPTING_METHOD(builder, set_effectDistance);
                ORVAN_SCRIPTING_METHOD(builder, get_useGraphicAlpha);
                ORVAN_SCRIPTING_METHOD(builder, set_useGraphicAlpha);
                ORVAN_SCRIPTING_METHOD(builder, ApplyShadowZeroAlloc);
                ORVAN_SCRIPTING_METHOD(builder, ApplyShadow);
                builder.Property("effectColor", "get_effectColor", "set_effectColor")
                    .Property("effectDistance", "get_effectDistance", "set_effectDistance")
                    .Property("useGraphicAlpha", "get_useGraphicAlpha", "set_useGraphicAlpha");
                shadow = builder.Register();
            }
            // Takes the Shadow handle rather than base, which gives it the colour, distance and
            // alpha settings without listing them again.
            Scripting::RegisterClass<Outline>(image, kNamespace, "Outline", shadow);
            Scripting::RegisterClass<PositionAsUV1>(image, kNamespace, "PositionAsUV1", base);
        }
    }

    // RegisterGraphic has to come before the last two calls, as masking derives from Graphic and
    // the effects implement IMeshModifier. The vertex helper goes first, being a parameter type of
    // ModifyMesh.
    void RegisterGraphicClasses(ScriptingImagePtr image)
    {
        RegisterVertexHelper(image);
        RegisterGraphic(image);
        RegisterMasking(image);
        RegisterEffects(image);
    }

    // Resets shared objects, not class registrations. The registry, for one, sets its instance and
    // its empty set to null, so a reference taken from it earlier no longer refers to the current
    // registry.
    void ResetGraphicStatics()
    {
        Graphic::ResetStatics();
        GraphicRegistry::ResetStatics();
        StencilMaterial::ResetStatics();
    }
}
