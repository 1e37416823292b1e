#pragma once
// What a clip's runtime curves drive and what it announces while it plays:
// the binding constant (one GenericBinding per runtime curve, and the
// objects its reference curves pick from) and the clip's events. Stored
// records of AnimationClip; main thread, like the clip.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Player/AnimationBinding.h"

#include <cstdint>
#include <string>

class Object;

// A binding is stored as "path", "attribute", "script", "classID",
// "customType", "isPPtrCurve": 24 bytes in streams.
struct AnimationClipBindingConstant
{
    dynamic_array<GenericBinding> genericBindings{kMemDynamicArray};
    dynamic_array<PPtr<Object>> pptrCurveMapping{kMemDynamicArray};

    static const char* GetTypeString() { return "AnimationClipBindingConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct AnimationEvent
{
    float time = 0.0f;
    std::string functionName;
    std::string data;
    PPtr<Object> objectReferenceParameter;
    float floatParameter = 0.0f;
    std::int32_t intParameter = 0;
    // Passed to the dispatch as it is.
    std::int32_t messageOptions = 0;

    static const char* GetTypeString() { return "AnimationEvent"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

namespace rotavex
{
struct ValueArrayConstant;
}
// Appends to bindings the records that an older clip's value array names:
// three position, four rotation or three scale entries make one transform
// binding (class 4, attribute 1, 2 or 3, path the entry's id), any other
// entry one Animator value (class 95, attribute the id).
void AppendBindingsFromValueArray(const rotavex::ValueArrayConstant& values,
                                  dynamic_array<GenericBinding>& bindings);
