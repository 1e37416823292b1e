#pragma once
// OrvanEngine.ObjectStack: the engine's last-in, first-out stack of object
// references (the open layout containers of the GUI). Popping or peeking an
// empty stack raises the runtime's invalid-operation error. Main thread.

#include "Platform/ManagedRuntime/ManagedCollections.h"

namespace OrvanEngine
{
    class ObjectStack final : public System::Collections::Stack
    {
        ORVAN_SCRIPTING_CLASS(ObjectStack)
    public:
        static Scripting::Ref<ObjectStack> New();
    };

    void RegisterObjectStackClass(ScriptingImagePtr image);
}
