#pragma once
// The attributes and the interface that the scripting bridge looks for on
// script classes, fields and methods ("OrvanEngine.dll"): markers without
// data, and the serialization callbacks a script class may implement.

#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Platform/ManagedRuntime/ManagedCorlib.h"

#include <cstdint>

namespace OrvanEngine
{
    // A private field that is stored all the same.
    class SerializeField : public System::Attribute
    {
        ORVAN_SCRIPTING_CLASS(SerializeField)
    };
    // Every private field of the class is stored.
    class SerializePrivateVariables : public System::Attribute
    {
        ORVAN_SCRIPTING_CLASS(SerializePrivateVariables)
    };
    class HideInInspector : public System::Attribute
    {
        ORVAN_SCRIPTING_CLASS(HideInInspector)
    };
    // A method that remote calls may reach.
    class RPC : public System::Attribute
    {
        ORVAN_SCRIPTING_CLASS(RPC)
    };
    class SharedBetweenAnimatorsAttribute : public System::Attribute
    {
        ORVAN_SCRIPTING_CLASS(SharedBetweenAnimatorsAttribute)
    };
    class AssemblyIsEditorAssembly : public System::Attribute
    {
        ORVAN_SCRIPTING_CLASS(AssemblyIsEditorAssembly)
    };
    class ImageEffectOpaque : public System::Attribute
    {
        ORVAN_SCRIPTING_CLASS(ImageEffectOpaque)
    };
    class ImageEffectTransformsToLDR : public System::Attribute
    {
        ORVAN_SCRIPTING_CLASS(ImageEffectTransformsToLDR)
    };

    // Inspector layout hints; each constructor stores its arguments.
    class SpaceAttribute : public System::Attribute
    {
        ORVAN_SCRIPTING_CLASS(SpaceAttribute)
    public:
        void Construct() { height = 8.0f; }
        void Construct(float value) { height = value; }
        float height;
    };
    class TextAreaAttribute : public System::Attribute
    {
        ORVAN_SCRIPTING_CLASS(TextAreaAttribute)
    public:
        void Construct(std::int32_t minimum, std::int32_t maximum)
        {
            minLines = minimum;
            maxLines = maximum;
        }
        std::int32_t minLines;
        std::int32_t maxLines;
    };
    class TooltipAttribute : public System::Attribute
    {
        ORVAN_SCRIPTING_CLASS(TooltipAttribute)
    public:
        void Construct(Scripting::Ref<System::String> text) { tooltip = text; }
        Scripting::Ref<System::String> tooltip;
    };
    class ThreadAndSerializationSafeAttribute : public System::Attribute
    {
        ORVAN_SCRIPTING_CLASS(ThreadAndSerializationSafeAttribute)
    };
    class WrapperlessIcall : public System::Attribute
    {
        ORVAN_SCRIPTING_CLASS(WrapperlessIcall)
    };
    class WritableAttribute : public System::Attribute
    {
        ORVAN_SCRIPTING_CLASS(WritableAttribute)
    };

    // The attributes native code asks about when a script component is
    // added: at most one per game object, what it requires, whether it runs
    // in edit mode.
    class DisallowMultipleComponent : public System::Attribute
    {
        ORVAN_SCRIPTING_CLASS(DisallowMultipleComponent)
    };
    class ExecuteInEditMode : public System::Attribute
    {
        ORVAN_SCRIPTING_CLASS(ExecuteInEditMode)
    };
    class RequireComponent : public System::Attribute
    {
        ORVAN_SCRIPTING_CLASS(RequireComponent)
    public:
        void Construct(Scripting::Ref<System::Type> first) { m_Type0 = first; }
        void Construct(Scripting::Ref<System::Type> first, Scripting::Ref<System::Type> second)
        {
            m_Type0 = first;
            m_Type1 = second;
        }
        void Construct(Scripting::Ref<System::Type> first, Scripting::Ref<System::Type> second,
                       Scripting::Ref<System::Type> third)
        {
            m_Type0 = first;
            m_Type1 = second;
            m_Type2 = third;
        }
        Scripting::Ref<System::Type> m_Type0;
        Scripting::Ref<System::Type> m_Type1;
        Scripting::Ref<System::Type> m_Type2;
    };

    // Places a script class in the component menu.
    class ComponentMenuAttribute : public System::Attribute
    {
        ORVAN_SCRIPTING_CLASS(ComponentMenuAttribute)
    public:
        void Construct(Scripting::Ref<System::String> menu) { Construct(menu, 0); }
        void Construct(Scripting::Ref<System::String> menu, std::int32_t order)
        {
            m_AddComponentMenu = menu;
            m_Ordering = order;
        }
        Scripting::Ref<System::String> m_AddComponentMenu;
        std::int32_t m_Ordering;
    };

    // Native code asks these about a script class when one of its components
    // is added. The script base (MonoBehaviour) is never examined, and
    // attributes are read from each class itself, not inherited.
    class AttributeHelperEngine : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(AttributeHelperEngine)
    public:
        using TypeArray = Scripting::ArrayRef<Scripting::Ref<System::Type>>;

        // The class nearest the script base that disallows a second
        // component of its kind, or null.
        static Scripting::Ref<System::Type> GetParentTypeDisallowingMultipleInclusion(Scripting::Ref<System::Type> type);
        // A class right below the script base with a single requirement gets
        // that attribute's three slots as they are; otherwise the set types
        // of every requirement, the derived class's first; null for none.
        static TypeArray GetRequiredComponents(Scripting::Ref<System::Type> type);
        static bool CheckIsEditorScript(Scripting::Ref<System::Type> type);

        // One of each queried attribute kind, made by the class initializer
        // and never filled.
        static Scripting::ArrayRef<Scripting::Ref<DisallowMultipleComponent>> _disallowMultipleComponentArray;
        static Scripting::ArrayRef<Scripting::Ref<ExecuteInEditMode>> _executeInEditModeArray;
        static Scripting::ArrayRef<Scripting::Ref<RequireComponent>> _requireComponentArray;
        static void InitializeStatics();
    };

    // The interface: its two methods, which implementations override.
    class ISerializationCallbackReceiver : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(ISerializationCallbackReceiver)
    public:
        void OnBeforeSerialize() {}
        void OnAfterDeserialize() {}
    };
}
