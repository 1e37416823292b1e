#pragma once
// Script-side call sites of the engine's internal calls, named by class and
// method: the entry's index in the internal-call table is found while
// compiling, so a name the table lacks fails the build and a call costs one
// indexed load. Include only from script code that makes such calls.
//
//     ORVAN_ENGINE_ICALL("OrvanEngine.Quaternion", "INTERNAL_CALL_Inverse").Call<void>(&q, &result);

#include "Runtime/Mono/InternalCalls.h"

#include <iterator>
#include <string_view>

namespace EngineInternalCallTable
{
    struct Entry
    {
        std::string_view m_ClassName;
        std::string_view m_MethodName;
    };

#define ORVAN_ICALL_PARAMS_UNKNOWN ""
#define ORVAN_ICALL(className, methodName, parameters) {className, methodName},
    inline constexpr Entry kEntries[] = {
#include "Runtime/Mono/InternalCallTable.def"
    };
#undef ORVAN_ICALL
#undef ORVAN_ICALL_PARAMS_UNKNOWN

    // -1 when the table has no such entry.
    constexpr int IndexOf(std::string_view className, std::string_view methodName)
    {
        int index = 0;
        for (const Entry& entry : kEntries)
        {
            if (entry.m_ClassName == className && entry.m_MethodName == methodName)
                return index;
            ++index;
        }
        return -1;
    }
}

// With its count the array can be indexed while compiling, so a site can
// bind a reference that needs no code at startup.
extern InternalCallSite g_EngineInternalCallSites[std::size(EngineInternalCallTable::kEntries)];

namespace EngineInternalCallTable
{
    template <int Index>
    constexpr InternalCallSite& SiteAt()
    {
        static_assert(Index >= 0, "no such entry in the internal-call table");
        static_assert(Index < int(std::size(kEntries)));
        return g_EngineInternalCallSites[Index];
    }
}

#define ORVAN_ENGINE_ICALL(className, methodName) \
    EngineInternalCallTable::SiteAt<EngineInternalCallTable::IndexOf(className, methodName)>()
