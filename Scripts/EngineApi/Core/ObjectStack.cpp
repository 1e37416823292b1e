/*
 * Creates the engine's stack objects from native code and registers their class with the script
 * runtime, as a sealed class derived from the runtime's Stack.
 */
#include "Scripts/EngineApi/Core/ObjectStack.h"

#include "Platform/ManagedRuntime/ScriptingRegistration.h"

namespace OrvanEngine
{
    Scripting::Ref<ObjectStack> ObjectStack::New()
    {
        Scripting::Ref<ObjectStack> stack(static_cast<ObjectStack*>(NewScriptingObject(s_ScriptingClass)));
        // Allocation alone does not run the constructor, so Construct must come before the stack
        // is handed out.
        stack->Construct();
        return stack;
    }

    void RegisterObjectStackClass(ScriptingImagePtr image)
    {
        Scripting::ClassBuilder<ObjectStack> builder(image, "OrvanEngine", "ObjectStack",
                                                     System::Collections::Stack::s_ScriptingClass);
        builder.Flags(kTypeAttributePublic | kTypeAttributeSealed);
        builder.Method<&ObjectStack::Construct>(".ctor", kMethodAttributePublic | kMethodAttributeSpecialName);
        builder.Register();
    }
}
