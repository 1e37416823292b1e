#pragma once
// Script fields of the engine's wrapper classes that hold a native record:
// AnimationCurve (a float curve), Gradient and RectOffset. A field is
// transferred by copying the record out of or into the wrapper's companion
// and transferring the record with its own routine; the field walk's
// families take their routines for them from here.
//
// The thread that runs the command list.

#include "Runtime/Mono/ManagedFieldCommands.h"

#include <cstdint>

struct ManagedFieldFamily;

// Four integer edges, the companion of a script's RectOffset.
struct RectOffset
{
    std::int32_t m_Left = 0;
    std::int32_t m_Right = 0;
    std::int32_t m_Top = 0;
    std::int32_t m_Bottom = 0;

    static const char* GetTypeString() { return "RectOffset"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Left, "m_Left");
        transfer.Transfer(m_Right, "m_Right");
        transfer.Transfer(m_Top, "m_Top");
        transfer.Transfer(m_Bottom, "m_Bottom");
    }
};

// Copies between a wrapper and a record; a null slot first receives a new
// default wrapper (its constructor's exception logged).
template <class Record>
void CopyManagedRecordToNative(ScriptingClassPtr wrapperClass, ScriptingObjectPtr& slot, Record& record);
template <class Record>
void CopyNativeRecordToManaged(ScriptingClassPtr wrapperClass, const Record& record, ScriptingObjectPtr& slot);

// Puts the value and element routines of the wrapper kinds into the
// family of the given code (stream write and read, byte-swapped read,
// type-tree build and safe read; the remap visits none of them).
void SetManagedEngineTypeRoutines(ManagedFieldFamily& family);
