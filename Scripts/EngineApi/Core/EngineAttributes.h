#pragma once
// The attributes and the interface that the scripting bridge looks for on
// script classes, fields and methods ("OrvanEngine.dll"): markers without
// data, and the serialization callbacks a script class may implement.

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

    // The interface: its two methods, which implementations override.
    class ISerializationCallbackReceiver : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(ISerializationCallbackReceiver)
    public:
        void OnBeforeSerialize() {}
        void OnAfterDeserialize() {}
    };
}
