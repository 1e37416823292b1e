#pragma once
// Script fields of the engine's wrapper classes that hold a native record:
// AnimationCurve (a float curve), Gradient, RectOffset and GUIStyle. A field is
// transferred by copying the record out of or into the wrapper's companion
// and transferring the record with its own routine; the field walk's
// families take their routines for them from here.
//
// The thread that runs the command list.

#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Mono/ManagedFieldCommands.h"

#include <cstdint>

struct ManagedFieldFamily;
class Gradient;
template <class T>
class AnimationCurveTpl;
using AnimationCurve = AnimationCurveTpl<float>;

// Copies between a wrapper and a record; a null slot first receives a new
// default wrapper (its constructor's exception logged).
template <class Record>
void CopyManagedRecordToNative(ScriptingClassPtr wrapperClass, ScriptingObjectPtr& slot, Record& record);
template <class Record>
void CopyNativeRecordToManaged(ScriptingClassPtr wrapperClass, const Record& record, ScriptingObjectPtr& slot);

inline void CopyManagedCurveToNative(ScriptingClassPtr klass, ScriptingObjectPtr& slot, AnimationCurve& curve)
{
    CopyManagedRecordToNative(klass, slot, curve);
}
inline void CopyManagedGradientToNative(ScriptingClassPtr klass, ScriptingObjectPtr& slot, Gradient& gradient)
{
    CopyManagedRecordToNative(klass, slot, gradient);
}
inline void CopyManagedRectOffsetToNative(ScriptingClassPtr klass, ScriptingObjectPtr& slot, RectOffset& offset)
{
    CopyManagedRecordToNative(klass, slot, offset);
}
inline void CopyNativeCurveToManaged(ScriptingClassPtr klass, const AnimationCurve& curve, ScriptingObjectPtr& slot)
{
    CopyNativeRecordToManaged(klass, curve, slot);
}
inline void CopyNativeGradientToManaged(ScriptingClassPtr klass, const Gradient& gradient, ScriptingObjectPtr& slot)
{
    CopyNativeRecordToManaged(klass, gradient, slot);
}
inline void CopyNativeRectOffsetToManaged(ScriptingClassPtr klass, const RectOffset& offset, ScriptingObjectPtr& slot)
{
    CopyNativeRecordToManaged(klass, offset, slot);
}

inline void CopyManagedGUIStyleToNative(ScriptingClassPtr klass, ScriptingObjectPtr& slot, GUIStyle& style)
{
    CopyManagedRecordToNative(klass, slot, style);
}
inline void CopyNativeGUIStyleToManaged(ScriptingClassPtr klass, const GUIStyle& style, ScriptingObjectPtr& slot)
{
    CopyNativeRecordToManaged(klass, style, slot);
}
// Runs the style's "InternalOnAfterDeserialize" (found on its class or a
// base class) when it has one.
void CallGUIStyleAfterDeserialize(ScriptingObjectPtr style);

// Puts the value and element routines of the wrapper kinds into the
// family of the given code (stream write and read, byte-swapped read,
// type-tree build, safe read, and for styles the reference remap).
void SetManagedEngineTypeRoutines(ManagedFieldFamily& family);
