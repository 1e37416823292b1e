#pragma once
// The base class library's regular-expression replace, as far as the app's
// scripts use it: a pattern of one set, an escape (\w \s \d and their
// negations) or a literal character, optionally followed by "+". A set is
// "[...]" with an optional leading "^", ranges ("a-z"), escapes and
// literals. Matching is one pass over the text, so its time is linear in
// the text whatever the text holds (titles come from outside). Characters
// outside ASCII count as word characters (there are no Unicode tables
// here); white space is the base library's set.
//
// The replacement is taken literally (no "$" substitutions). A null
// argument raises System.ArgumentNullException; a pattern outside this
// subset raises System.ArgumentException rather than matching something
// else. Any attached thread.

#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ManagedRef.h"

namespace System::Text::RegularExpressions
{
    class Regex final : public Object
    {
        ORVAN_SCRIPTING_CLASS(Regex)
    public:
        static Scripting::Ref<String> Replace(Scripting::Ref<String> input, Scripting::Ref<String> pattern,
                                              Scripting::Ref<String> replacement);
    };
}
