#pragma once
// Strings as script code uses them: Scripting::StringRef is a reference to
// a System.String (null checks as for every Ref), made from and turned into
// UTF-8 with the runtime's converters.

#include "Platform/ManagedRuntime/ManagedObject.h"

#include <string>
#include <string_view>

namespace Scripting
{
    using StringRef = Ref<System::String>;

    // Null only when the thread may not allocate.
    StringRef NewString(std::string_view utf8);
    // The UTF-16 units as they are (unpaired surrogates kept).
    StringRef NewString(std::u16string_view units);
    // "" for null.
    std::string ToUTF8(const StringRef& string);
}
