#pragma once
// OrvanEngine.FormatHelper: composite formatting for the value types'
// ToString, "{index[,alignment][:format]}" with "{{" and "}}" for braces, in
// the invariant culture (the runtime's only one). An argument is formatted
// by its class: the primitive numbers (format texts F, N, G, D, X and their
// precision; none gives the shortest text of the type's significant digits),
// strings as they are, a value type through the formatter registered for
// its class, anything else by its full class name. A malformed format, or an
// index outside the arguments, raises System.ArgumentException (the base
// library here has no FormatException); a null format or argument array
// raises System.ArgumentNullException. Any attached thread.

#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Platform/ManagedRuntime/ManagedString.h"

#include <string>
#include <string_view>

namespace OrvanEngine
{
    // Appends the text of the value at address (the class's value layout)
    // with the given format text (possibly empty).
    using ValueFormatter = void (*)(const void* value, std::string_view format, std::string& out);

    class FormatHelper
    {
    public:
        static Scripting::StringRef Format(Scripting::StringRef format, Scripting::ArrayRef<Scripting::Ref<System::Object>> args);

        // The same over UTF-8, for script code that builds its arguments in
        // place.
        static std::string FormatUTF8(std::string_view format, Scripting::ArrayRef<Scripting::Ref<System::Object>> args);

        // Registration time only (main thread).
        static void RegisterValueFormatter(ScriptingClassPtr klass, ValueFormatter formatter);

        // A float as the base library writes it: format is F<n>, N<n>, G<n>
        // or empty (the shortest round-trip text of 7 significant digits).
        static void AppendSingle(float value, std::string_view format, std::string& out);
        static void AppendDouble(double value, std::string_view format, std::string& out);
    };
}
