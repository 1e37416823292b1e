// Stored type names of event constants come from scene files: arbitrary text
// through tidying and qualifying. Tidying keeps a prefix and is idempotent;
// qualifying either keeps the text or appends the engine's assembly once.

#include "Scripts/EngineApi/Events/Events.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view name(reinterpret_cast<const char*>(data), size);
    const std::string tidy = OrvanEngine::Events::TidyAssemblyTypeName(name);
    if (name.substr(0, tidy.size()) != tidy || OrvanEngine::Events::TidyAssemblyTypeName(tidy) != tidy)
        std::abort();
    const std::string qualified = OrvanEngine::Events::QualifyTypeName(name);
    if (qualified != name)
    {
        if (qualified.substr(0, name.size()) != name ||
            OrvanEngine::Events::QualifyTypeName(qualified) != qualified)
            std::abort();
    }
    return 0;
}
