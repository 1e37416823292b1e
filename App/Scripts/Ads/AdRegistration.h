#pragma once
// The ad client's script classes in "Assembly-CSharp.dll".

#include "Platform/ManagedRuntime/Forward.h"

namespace AdScripts
{
    void RegisterAdClasses(ScriptingImagePtr image);
    // Forgets the class-wide state of every ad class, so a test starts clean.
    void ResetAdStatics();
}
