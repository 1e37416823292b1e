/*
 * Holds the parts of the engine UI's collections that do not depend on an element type, so that
 * the templates in the header can call them without including the exception and logging headers.
 * It also looks up or registers generic class definitions in the UI image, and decides when two
 * references count as equal for SetPropertyUtility.
 */
#include "Scripts/EngineUI/UI/UICollections.h"

#include "Platform/ManagedRuntime/ManagedString.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Scripts/EngineApi/Core/Debug.h"

namespace OrvanEngine::UI
{
    ScriptingImagePtr EngineUIImage()
    {
        return CreateScriptingImage("OrvanEngine.UI.dll");
    }

    ScriptingClassPtr EngineUIGenericDefinition(const char* nameSpace, const char* name, int count)
    {
        // The runtime name of a generic carries its parameter count after a backtick:
        // "TweenRunner" with 1 becomes "TweenRunner`1". Looking that name up first makes a
        // repeated call return the existing definition.
        const std::string generic = std::string(name) + "`" + std::to_string(count);
        if (const ScriptingClassPtr found = ScriptingClassFromName(EngineUIImage(), nameSpace, generic.c_str()))
            return found;
        ScriptingClassDefinition definition;
        definition.m_Namespace = nameSpace;
        definition.m_Name = generic.c_str();
        definition.m_Parent = GetScriptingCorlibClasses().m_Object;
        definition.m_IsGenericDefinition = true;
        // The definition describes no fields of its own, so its size is the object header alone.
        definition.m_InstanceSize = std::uint32_t(kScriptingObjectHeaderSize);
        return RegisterScriptingClass(EngineUIImage(), definition);
    }

    void RaiseIndexedSetDuplicate()
    {
        RaiseArgumentException("An item with the same key has already been added.");
    }

    void RaiseIndexedSetInsert()
    {
        RaiseManagedException("System", "NotSupportedException",
                              "Random Insertion is semantically invalid, since this structure does not guarantee "
                              "ordering.");
    }

    void RaiseIndexedSetEnumeration()
    {
        RaiseManagedException("System", "NotImplementedException", "Enumerating an indexed set is not supported: "
                                                                    "index it by position.");
    }

    void LogPoolDoubleRelease()
    {
        Debug::LogError(Scripting::Ref<System::Object>(
            Scripting::NewString("Internal error. Trying to destroy object that is already released to pool.")));
    }

    bool SetPropertyUtility::ReferencesEqual(System::Object* current, System::Object* value)
    {
        const ScriptingClassPtr engineObject = OrvanEngine::Object::s_ScriptingClass;
        // The class of current is read straight away, so current must not be null; SetClass checks
        // this before calling. A null value is allowed.
        if (ScriptingClassIsSubclassOf(current->GetScriptingClass(), engineObject))
        {
            // A destroyed object equals null; anything else that is no engine
            // object never equals one.
            if (value != nullptr && !ScriptingClassIsSubclassOf(value->GetScriptingClass(), engineObject))
                return false;
            return OrvanEngine::Object::CompareEngineObjects(static_cast<Object*>(current), static_cast<Object*>(value));
        }
        return current == value;
    }
}
