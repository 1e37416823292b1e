#pragma once
// Keeps two members of two components in step without code. A
// PropertyReference names a component and one of its public fields or
// properties (found once through the runtime's reflection and cached); a
// PropertyBinding copies one side into the other at start or on every
// update, late update or fixed update, converting text, int and float where
// the member types differ. Main thread only.

#include "Platform/ManagedRuntime/ManagedRef.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"

#include <cstdint>

class PropertyReference : public System::Object
{
    ORVAN_SCRIPTING_CLASS(PropertyReference)
public:
    static Scripting::Ref<PropertyReference> New();
    static Scripting::Ref<PropertyReference> New(Scripting::Ref<OrvanEngine::Component> target,
                                                 Scripting::Ref<System::String> name);

    Scripting::Ref<OrvanEngine::Component> get_target() { return mTarget; }
    void set_target(Scripting::Ref<OrvanEngine::Component> value);
    Scripting::Ref<System::String> get_name() { return mName; }
    void set_name(Scripting::Ref<System::String> value);
    bool get_isValid();
    bool get_isEnabled();

    // The member's class; void when nothing is found.
    ScriptingClassPtr GetPropertyType();
    Scripting::Ref<System::Type> GetPropertyTypeObject();
    Scripting::Ref<System::Object> Get();
    bool Set(Scripting::Ref<System::Object> value);
    // Stores both without touching the cached members (nothing here calls
    // it; the setters above drop the cache).
    void SetTargetAndName(Scripting::Ref<OrvanEngine::Component> target, Scripting::Ref<System::String> name);
    void Reset();
    void Clear();
    bool CacheMember();

    bool Equals(Scripting::Ref<System::Object> other);
    std::int32_t GetHashCode();
    Scripting::Ref<System::String> ToString() { return GetLabel(mTarget, mName); }
    static Scripting::Ref<System::String> GetLabel(Scripting::Ref<OrvanEngine::Component> c,
                                                   Scripting::Ref<System::String> name);

    bool ConvertForTarget(Scripting::Ref<System::Object>& value);
    // value is converted in place; see the conversion rules in the source.
    static bool Convert(Scripting::Ref<System::Object>& value, ScriptingClassPtr from, ScriptingClassPtr to);
    static bool CanConvert(ScriptingClassPtr from, ScriptingClassPtr to);
    static bool CanConvertValue(Scripting::Ref<System::Object> value, ScriptingClassPtr to);

    // Stored.
    Scripting::Ref<OrvanEngine::Component> mTarget;
    Scripting::Ref<System::String> mName;
    // Run-time: the cached field and property records.
    Scripting::NativeInt mField;
    Scripting::NativeInt mProperty;
};

class PropertyBinding : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(PropertyBinding)
public:
    enum class Direction : std::int32_t
    {
        SourceToTarget = 0,
        TargetToSource = 1,
        BothWays = 2,
    };
    enum class UpdateCondition : std::int32_t
    {
        AtStart = 0,
        EveryUpdate = 1,
        EveryLateUpdate = 2,
        EveryFixedUpdate = 3,
    };

    void Construct();

    void UpdateTarget();
    void Start();
    void Update();
    void LateUpdate();
    void FixedUpdate();
    void OnValidate();

    // Stored.
    Scripting::Ref<PropertyReference> source;
    Scripting::Ref<PropertyReference> target;
    Direction direction;
    UpdateCondition update;
    bool editMode;
    // Run-time: the value last copied both ways.
    Scripting::Ref<System::Object> mLastValue;
};

void RegisterPropertyBindingClasses(ScriptingImagePtr image);
