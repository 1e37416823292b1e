// Registration of the transform classes into "OrvanEngine.dll".

#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Scripts/EngineApi/Core/Camera.h"
#include "Scripts/EngineApi/Core/RectTransform.h"
#include "Scripts/EngineApi/Math/Matrix4x4.h"
#include "Scripts/EngineApi/Math/Quaternion.h"
#include "Scripts/EngineApi/Math/Rect.h"

namespace OrvanEngine
{
    namespace
    {
        constexpr char kNamespace[] = "OrvanEngine";
        using Scripting::Ref;

        ScriptingClassPtr RegisterTransform(ScriptingImagePtr image, ScriptingClassPtr component)
        {
            Scripting::ClassBuilder<Transform> builder(image, kNamespace, "Transform", component);
            ORVAN_SCRIPTING_METHOD(builder, get_position);
            ORVAN_SCRIPTING_METHOD(builder, set_position);
            ORVAN_SCRIPTING_METHOD(builder, get_localPosition);
            ORVAN_SCRIPTING_METHOD(builder, set_localPosition);
            ORVAN_SCRIPTING_METHOD(builder, get_rotation);
            ORVAN_SCRIPTING_METHOD(builder, set_rotation);
            ORVAN_SCRIPTING_METHOD(builder, get_localRotation);
            ORVAN_SCRIPTING_METHOD(builder, set_localRotation);
            ORVAN_SCRIPTING_METHOD(builder, get_localScale);
            ORVAN_SCRIPTING_METHOD(builder, set_localScale);
            ORVAN_SCRIPTING_METHOD(builder, get_lossyScale);
            ORVAN_SCRIPTING_METHOD(builder, get_worldToLocalMatrix);
            ORVAN_SCRIPTING_METHOD(builder, get_localToWorldMatrix);
            ORVAN_SCRIPTING_METHOD(builder, get_forward);
            ORVAN_SCRIPTING_METHOD(builder, TransformDirection);
            ORVAN_SCRIPTING_METHOD(builder, InverseTransformDirection);
            builder.Method<static_cast<Vector3 (Transform::*)(Vector3)>(&Transform::TransformPoint)>("TransformPoint");
            builder.Method<static_cast<Vector3 (Transform::*)(float, float, float)>(&Transform::TransformPoint)>(
                "TransformPoint");
            ORVAN_SCRIPTING_METHOD(builder, InverseTransformPoint);
            ORVAN_SCRIPTING_METHOD(builder, get_parent);
            ORVAN_SCRIPTING_METHOD(builder, set_parent);
            builder.Method<static_cast<void (Transform::*)(Ref<Transform>)>(&Transform::SetParent)>("SetParent");
            builder.Method<static_cast<void (Transform::*)(Ref<Transform>, bool)>(&Transform::SetParent)>("SetParent");
            ORVAN_SCRIPTING_METHOD(builder, get_childCount);
            ORVAN_SCRIPTING_METHOD(builder, GetChild);
            ORVAN_SCRIPTING_METHOD(builder, SetAsFirstSibling);
            ORVAN_SCRIPTING_METHOD(builder, Find);
            ORVAN_SCRIPTING_METHOD(builder, FindChild);
            ORVAN_SCRIPTING_METHOD(builder, IsChildOf);
            ORVAN_SCRIPTING_METHOD(builder, get_hasChanged);
            ORVAN_SCRIPTING_METHOD(builder, set_hasChanged);
            builder.Method<&Transform::GetEnumerator>("GetEnumerator", kMethodAttributePublic | kMethodAttributeVirtual)
                .ReturnsEnumerator();
            builder.Property("position", "get_position", "set_position")
                .Property("localPosition", "get_localPosition", "set_localPosition")
                .Property("rotation", "get_rotation", "set_rotation")
                .Property("localRotation", "get_localRotation", "set_localRotation")
                .Property("localScale", "get_localScale", "set_localScale")
                .Property("lossyScale", "get_lossyScale")
                .Property("worldToLocalMatrix", "get_worldToLocalMatrix")
                .Property("localToWorldMatrix", "get_localToWorldMatrix")
                .Property("forward", "get_forward")
                .Property("parent", "get_parent", "set_parent")
                .Property("childCount", "get_childCount")
                .Property("hasChanged", "get_hasChanged", "set_hasChanged");
            const ScriptingClassPtr transform = builder.Register();

            Scripting::ClassBuilder<Transform::Enumerator> enumerator(image, kNamespace, "Enumerator",
                                                                      GetScriptingCorlibClasses().m_Object);
            enumerator.DeclaringType(transform).Interface(GetScriptingEnumeratorInterface());
            enumerator.Flags(0x3 /* nested private */ | kTypeAttributeSealed);
            enumerator.Field("outer", &Transform::Enumerator::outer, kFieldAttributePrivate);
            enumerator.Field("currentIndex", &Transform::Enumerator::currentIndex, kFieldAttributePrivate);
            constexpr std::uint32_t kVirtual = kMethodAttributePublic | kMethodAttributeVirtual;
            enumerator.Method<&Transform::Enumerator::MoveNext>("MoveNext", kVirtual);
            enumerator.Method<&Transform::Enumerator::get_Current>("get_Current", kVirtual);
            enumerator.Method<&Transform::Enumerator::Reset>("Reset", kVirtual);
            enumerator.Property("Current", "get_Current");
            enumerator.Register();
            return transform;
        }

        void RegisterRectTransform(ScriptingImagePtr image, ScriptingClassPtr transform)
        {
            Scripting::ClassBuilder<RectTransform> builder(image, kNamespace, "RectTransform", transform);
            builder.StaticField("reapplyDrivenProperties", &RectTransform::reapplyDrivenProperties,
                                kFieldAttributePrivate);
            ORVAN_SCRIPTING_METHOD(builder, get_rect);
            ORVAN_SCRIPTING_METHOD(builder, get_anchorMin);
            ORVAN_SCRIPTING_METHOD(builder, set_anchorMin);
            ORVAN_SCRIPTING_METHOD(builder, get_anchorMax);
            ORVAN_SCRIPTING_METHOD(builder, set_anchorMax);
            ORVAN_SCRIPTING_METHOD(builder, get_anchoredPosition);
            ORVAN_SCRIPTING_METHOD(builder, set_anchoredPosition);
            ORVAN_SCRIPTING_METHOD(builder, get_sizeDelta);
            ORVAN_SCRIPTING_METHOD(builder, set_sizeDelta);
            ORVAN_SCRIPTING_METHOD(builder, get_pivot);
            ORVAN_SCRIPTING_METHOD(builder, set_pivot);
            ORVAN_SCRIPTING_METHOD(builder, set_offsetMin);
            ORVAN_SCRIPTING_METHOD(builder, set_offsetMax);
            ORVAN_SCRIPTING_METHOD(builder, GetLocalCorners);
            ORVAN_SCRIPTING_METHOD(builder, GetWorldCorners);
            ORVAN_SCRIPTING_METHOD(builder, SetInsetAndSizeFromParentEdge);
            ORVAN_SCRIPTING_METHOD(builder, SetSizeWithCurrentAnchors);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, add_reapplyDrivenProperties);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, remove_reapplyDrivenProperties);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, SendReapplyDrivenProperties);
            builder.Property("rect", "get_rect")
                .Property("anchorMin", "get_anchorMin", "set_anchorMin")
                .Property("anchorMax", "get_anchorMax", "set_anchorMax")
                .Property("anchoredPosition", "get_anchoredPosition", "set_anchoredPosition")
                .Property("sizeDelta", "get_sizeDelta", "set_sizeDelta")
                .Property("pivot", "get_pivot", "set_pivot")
                .Property("offsetMin", "", "set_offsetMin")
                .Property("offsetMax", "", "set_offsetMax");
            const ScriptingClassPtr rectTransform = builder.Register();
            Scripting::RegisterEnum<RectTransform::Edge>(image, kNamespace, "Edge", rectTransform);
            Scripting::RegisterEnum<RectTransform::Axis>(image, kNamespace, "Axis", rectTransform);
            Scripting::RegisterClass<ReapplyDrivenProperties>(image, kNamespace, "ReapplyDrivenProperties",
                                                              ScriptingClassFromName(GetCorlibImage(), "System",
                                                                                     "MulticastDelegate"),
                                                              {kTypeAttributeNestedPublic | kTypeAttributeSealed, true,
                                                               rectTransform, {}, {}});
        }

        void RegisterRectHelpers(ScriptingImagePtr image)
        {
            const ScriptingClassPtr root = GetScriptingCorlibClasses().m_Object;
            {
                Scripting::ClassBuilder<RectTransformUtility> builder(image, kNamespace, "RectTransformUtility", root);
                builder.StaticField("s_Corners", &RectTransformUtility::s_Corners, kFieldAttributePrivate);
                ORVAN_SCRIPTING_STATIC_METHOD(builder, ScreenPointToRay);
                ORVAN_SCRIPTING_STATIC_METHOD(builder, RectangleContainsScreenPoint);
                ORVAN_SCRIPTING_STATIC_METHOD(builder, PixelAdjustPoint);
                ORVAN_SCRIPTING_STATIC_METHOD(builder, PixelAdjustRect);
                ORVAN_SCRIPTING_STATIC_METHOD(builder, FlipLayoutOnAxis);
                ORVAN_SCRIPTING_STATIC_METHOD(builder, FlipLayoutAxes);
                builder.Register();
                RectTransformUtility::s_Corners = Scripting::ArrayRef<Vector3>::New(4);
            }
            {
                Scripting::ClassBuilder<RectOffset> builder(image, kNamespace, "RectOffset", root);
                ORVAN_SCRIPTING_FIELD(builder, m_Ptr);
                ORVAN_SCRIPTING_FIELD(builder, m_SourceStyle);
                builder.Method<static_cast<void (RectOffset::*)()>(&RectOffset::Construct)>(".ctor");
                builder.Method<static_cast<void (RectOffset::*)(std::int32_t, std::int32_t, std::int32_t, std::int32_t)>(
                    &RectOffset::Construct)>(".ctor");
                builder.Method<static_cast<void (RectOffset::*)(Ref<System::Object>, Scripting::NativeInt)>(
                    &RectOffset::Construct)>(".ctor");
                ORVAN_SCRIPTING_METHOD(builder, get_left);
                ORVAN_SCRIPTING_METHOD(builder, set_left);
                ORVAN_SCRIPTING_METHOD(builder, get_right);
                ORVAN_SCRIPTING_METHOD(builder, set_right);
                ORVAN_SCRIPTING_METHOD(builder, get_top);
                ORVAN_SCRIPTING_METHOD(builder, set_top);
                ORVAN_SCRIPTING_METHOD(builder, get_bottom);
                ORVAN_SCRIPTING_METHOD(builder, set_bottom);
                ORVAN_SCRIPTING_METHOD(builder, get_horizontal);
                ORVAN_SCRIPTING_METHOD(builder, get_vertical);
                ORVAN_SCRIPTING_METHOD(builder, Add);
                builder.Method<&RectOffset::ToString>("ToString", kMethodAttributePublic | kMethodAttributeVirtual);
                builder.Property("left", "get_left", "set_left")
                    .Property("right", "get_right", "set_right")
                    .Property("top", "get_top", "set_top")
                    .Property("bottom", "get_bottom", "set_bottom")
                    .Property("horizontal", "get_horizontal")
                    .Property("vertical", "get_vertical");
                builder.Register();
            }
        }
    }

    void Transform::RegisterClasses(ScriptingImagePtr image, ScriptingClassPtr component)
    {
        RegisterRectTransform(image, RegisterTransform(image, component));
        RegisterRectHelpers(image);
    }
}
