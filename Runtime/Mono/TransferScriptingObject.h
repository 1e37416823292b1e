#pragma once
// The transfer of a script instance's own fields with one of the transfer
// visitors, after the native fields of the object that hosts it: each
// visitor runs the class's command list of its family.
//
// Main thread, or the loading thread for the reading visitors.

#include "Platform/ManagedRuntime/Forward.h"

class ScriptingMethodCache;
class StreamWriteTransfer;
class StreamReadTransfer;
class StreamReadSwapTransfer;
class TypeTreeBuildTransfer;
class ReferenceRemapTransfer;
class TypeTreeReadTransfer;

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
template <>
void TransferScriptingObject(StreamReadSwapTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                             ScriptingMethodCache* cache);
template <>
void TransferScriptingObject(TypeTreeBuildTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                             ScriptingMethodCache* cache);
template <>
void TransferScriptingObject(ReferenceRemapTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                             ScriptingMethodCache* cache);
template <>
void TransferScriptingObject(TypeTreeReadTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                             ScriptingMethodCache* cache);
