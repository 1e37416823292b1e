#include "App/Scripts/RotaryKnob.h"

#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/UISprite.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Scripts/EngineApi/Core/Debug.h"
#include "Scripts/EngineApi/Core/Transform.h"
#include "Scripts/EngineApi/Math/Mathf.h"
#include "Scripts/EngineApi/Math/Quaternion.h"
#include "Scripts/EngineApi/Physics/Colliders.h"

#include <cmath>

namespace AppScripts
{
    using OrvanEngine::Mathf;
    using Scripting::Ref;

    void RotaryKnob::Construct()
    {
        minAngle = -135.0f;
        maxAngle = 135.0f;
        dragSensitivity = 0.005f;
        colliderScale = 1.0f;
        onChange = Scripting::NewList<Ref<EventDelegate>>();
    }

    void RotaryKnob::Start()
    {
        // The event camera finds the knob through this collider.
        Ref<OrvanEngine::SphereCollider> hit =
            LoomTools::GetOrAddComponent<OrvanEngine::SphereCollider>(get_gameObject());
        if (OrvanEngine::Object::op_Implicit(dial))
        {
            Ref<UISprite> sprite = dial->GetComponent<UISprite>();
            if (OrvanEngine::Object::op_Implicit(sprite))
                hit->set_radius(static_cast<float>(sprite->get_width()) * 0.5f * colliderScale);
        }
        SetValue(startValue);
    }

    void RotaryKnob::SetValue(float v)
    {
        if (!std::isfinite(v))
        {
            OrvanEngine::Debug::LogWarning(Scripting::NewString(kNotFiniteWarning), this);
            return;
        }
        value = Mathf::Clamp01(v);
        SetAngle(minAngle + value * (maxAngle - minAngle));
        NotifyChange();
    }

    void RotaryKnob::SetAngle(float degrees)
    {
        angle = degrees;
        if (OrvanEngine::Object::op_Implicit(dial))
            dial->get_transform()->set_localRotation(OrvanEngine::Quaternion::Euler(0.0f, 0.0f, -degrees));
    }

    void RotaryKnob::OnPress(bool pressed)
    {
        if (pressed && static_cast<InputMode>(inputMode) == InputMode::Around)
            dragVector = OrvanEngine::Vector2(0.0f, 0.0f);
    }

    void RotaryKnob::OnDrag(OrvanEngine::Vector2 delta)
    {
        switch (static_cast<InputMode>(inputMode))
        {
        case InputMode::Horizontal:
            SetValue(value + delta.x * dragSensitivity);
            break;
        case InputMode::Around:
        {
            dragVector.x += delta.x;
            dragVector.y += delta.y;
            // atan2(x, y): 0 straight up, positive towards the right.
            float d = Mathf::Atan2(dragVector.x, dragVector.y) * 57.295776f;
            d = Mathf::Clamp(d, minAngle, maxAngle);
            SetValue((d - minAngle) / (maxAngle - minAngle));
            break;
        }
        default:
            SetValue(value + delta.y * dragSensitivity);
            break;
        }
    }

    void RotaryKnob::ResetValue()
    {
        SetValue(startValue);
    }

    void RotaryKnob::ResetToDefault()
    {
        SetValue(startValue);
    }

    void RotaryKnob::NotifyChange()
    {
        if (EventDelegate::IsValid(onChange))
            EventDelegate::Execute(onChange);
    }

    void RegisterKnobClasses(ScriptingImagePtr image)
    {
        constexpr std::uint32_t kRunTime = kFieldAttributePrivate;
        Scripting::ClassBuilder<RotaryKnob> builder(image, "", "RotaryKnob",
                                                    OrvanEngine::MonoBehaviour::s_ScriptingClass);
        ORVAN_SCRIPTING_FIELD(builder, dial);
        ORVAN_SCRIPTING_FIELD(builder, minAngle);
        ORVAN_SCRIPTING_FIELD(builder, maxAngle);
        ORVAN_SCRIPTING_FIELD(builder, dragSensitivity);
        ORVAN_SCRIPTING_FIELD(builder, startValue);
        ORVAN_SCRIPTING_FIELD(builder, colliderScale);
        ORVAN_SCRIPTING_FIELD(builder, inputMode);
        ORVAN_SCRIPTING_FIELD(builder, onChange);
        builder.Field("value", &RotaryKnob::value, kRunTime);
        builder.Field("angle", &RotaryKnob::angle, kRunTime);
        builder.Field("dragVector", &RotaryKnob::dragVector, kRunTime);
        builder.Method<&RotaryKnob::Construct>(".ctor");
        ORVAN_SCRIPTING_METHOD(builder, Start);
        ORVAN_SCRIPTING_METHOD(builder, GetValue);
        ORVAN_SCRIPTING_METHOD(builder, SetValue);
        ORVAN_SCRIPTING_METHOD(builder, GetAngle);
        ORVAN_SCRIPTING_METHOD(builder, SetAngle);
        ORVAN_SCRIPTING_METHOD(builder, OnPress);
        ORVAN_SCRIPTING_METHOD(builder, OnDrag);
        ORVAN_SCRIPTING_METHOD(builder, ResetValue);
        ORVAN_SCRIPTING_METHOD(builder, ResetToDefault);
        ORVAN_SCRIPTING_METHOD(builder, NotifyChange);
        builder.Register();
    }
}
