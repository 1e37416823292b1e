#pragma once
// The transfer of a script instance's own fields with one of the transfer
// visitors, after the native fields of the object that hosts it. The
// script's fields take no part in any transfer yet, so every visitor
// transfers nothing here and the native fields alone make the stored form.
//
// Main thread, or the loading thread for the reading visitors.

#include "Platform/ManagedRuntime/Forward.h"

class ScriptingMethodCache;

// cache is the class's method record (may be null).
template <class TransferFunction>
void TransferScriptingObject(TransferFunction& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                             ScriptingMethodCache* cache)
{
    (void)transfer;
    (void)instance;
    (void)klass;
    (void)cache;
}
