#pragma once
// The attributes and the interface that the scripting bridge looks for on
// script classes, fields and methods ("OrvanEngine.dll"): markers without
// data, and the serialization callbacks a script class may implement.

#include "Platform/ManagedRuntime/ManagedCorlib.h"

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

    // The interface: its two methods, which implementations override.
    class ISerializationCallbackReceiver : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(ISerializationCallbackReceiver)
    public:
        void OnBeforeSerialize() {}
        void OnAfterDeserialize() {}
    };
}
