/*
 * Compares boxed Hash128 values word by word and forwards two operations to internal calls.
 * ToString passes the four words separately and wraps the returned string pointer; NameToLayer
 * passes on the pointer with no null check here.
 */
#include "Scripts/EngineApi/Math/SmallValueTypes.h"

#include "Runtime/Mono/EngineInternalCallSites.h"

namespace OrvanEngine
{
    bool Hash128::Equals(Scripting::Ref<System::Object> other) const
    {
        const Hash128* value = UnboxExactly<Hash128>(other);
        return value != nullptr && op_Equality(*this, *value);
    }

    Scripting::StringRef Hash128::ToString() const
    {
        return Scripting::StringRef(ORVAN_ENGINE_ICALL("OrvanEngine.Hash128", "Internal_Hash128ToString")
                                        .Call<ScriptingStringPtr>(u32_0, u32_1, u32_2, u32_3));
    }

    std::int32_t LayerMask::NameToLayer(Scripting::StringRef layerName)
    {
        return ORVAN_ENGINE_ICALL("OrvanEngine.LayerMask", "NameToLayer").Call<std::int32_t>(layerName.Get());
    }
}
