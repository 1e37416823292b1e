#pragma once
// RBJson ("Assembly-CSharp.dll"): the ad client's JSON codec. Deserialize
// reads JSON text into dynamically typed values: null, a boxed
// System.Boolean, a boxed System.Double for every number, a text, a
// List<object> for an array and a Dictionary<string, object> for an object
// (unordered: a repeated member replaces the earlier one). Serialize writes
// such a tree back as compact JSON, and PrettyPrint lays JSON text out on
// lines for people.
//
// The reader is lenient where the client's files always were (commas are
// optional, characters after the first value are not examined) and reports
// malformed input only through its success flag, never by raising. The
// writer gives null for a value it cannot write. Nesting deeper than
// kMaxDepth fails both ways instead of exhausting the stack. Control
// characters without a short escape are written as \u00XX, so strict
// readers accept the text. Stateless; any thread.

#include "Platform/ManagedRuntime/ManagedDictionary.h"
#include "Platform/ManagedRuntime/ManagedList.h"
#include "Platform/ManagedRuntime/ManagedString.h"

#include <cstdint>

namespace AdScripts
{
    using JsonObject = System::Collections::Generic::Dictionary<Scripting::StringRef, Scripting::Ref<System::Object>>;
    using JsonArray = System::Collections::Generic::List<Scripting::Ref<System::Object>>;

    enum class RBJsonToken : std::int32_t
    {
        None = 0,
        ObjectOpen = 1,
        ObjectClose = 2,
        ArrayOpen = 3,
        ArrayClose = 4,
        Colon = 5,
        Comma = 6,
        String = 7,
        Number = 8,
        True = 9,
        False = 10,
        Null = 11,
    };

    class RBJson final : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(RBJson)
    public:
        static constexpr std::int32_t kBuilderCapacity = 2000;
        static constexpr std::int32_t kMaxDepth = 512;
        static constexpr char16_t kIndent[] = u"  ";

        void Construct() {}

        static Scripting::Ref<System::Object> Deserialize(Scripting::StringRef json, Scripting::Bool& success);
        static Scripting::Ref<System::Object> Deserialize(Scripting::StringRef json);
        static Scripting::StringRef Serialize(Scripting::Ref<System::Object> value);
        // A null text raises System.ArgumentNullException; a closing bracket
        // with nothing open System.ArgumentException.
        static Scripting::StringRef PrettyPrint(Scripting::StringRef json);

        // Helpers of the readers of decoded trees: the value as an object or
        // array (null when it is none), a boxed boolean or number.
        static Scripting::Ref<JsonObject> AsObject(const Scripting::Ref<System::Object>& value);
        static Scripting::Ref<JsonArray> AsArray(const Scripting::Ref<System::Object>& value);
        static Scripting::Ref<System::Object> BoxBool(bool value);
        static Scripting::Ref<System::Object> BoxNumber(double value);
        static Scripting::Ref<JsonObject> NewObject();
        static Scripting::Ref<JsonArray> NewArray();
    };
}
