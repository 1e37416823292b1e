#pragma once
// The transfer of a script instance's own fields with one of the transfer
// visitors, after the native fields of the object that hosts it. The
// stream write and stream read run the class's command lists; the other
// visitors transfer no script fields yet, so for them the native fields
// alone make the stored form.
//
// Main thread, or the loading thread for the reading visitors.

#include "Platform/ManagedRuntime/Forward.h"

class ScriptingMethodCache;
class StreamWriteTransfer;
class StreamReadTransfer;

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

template <>
void TransferScriptingObject(StreamWriteTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                             ScriptingMethodCache* cache);
template <>
void TransferScriptingObject(StreamReadTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                             ScriptingMethodCache* cache);
