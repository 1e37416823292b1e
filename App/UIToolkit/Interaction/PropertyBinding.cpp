/*
 * Copies a named field or property between two components through the scripting runtime's
 * reflection. PropertyReference pairs a component with a member name; CacheMember resolves the
 * name to raw handles, which Get, Set and GetPropertyType look up on first need and then reuse.
 * Set passes a non-null value through ConvertForTarget and Convert, which may replace it with a
 * newly made one of the wanted type. PropertyBinding holds two such references and runs
 * UpdateTarget once at start and then from the engine callback its update condition selects.
 * Two-way binding relies on mLastValue to tell which side changed.
 */
#include "App/UIToolkit/Interaction/PropertyBinding.h"

#include "Platform/ManagedRuntime/ManagedCorlib.h"
#include "Platform/ManagedRuntime/ManagedCoroutine.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Scripts/EngineApi/Core/Application.h"
#include "Scripts/EngineApi/Core/Debug.h"
#include "Scripts/EngineApi/Core/EngineAttributes.h"
#include "Scripts/EngineApi/Math/FormatHelper.h"
#include "Scripts/EngineApi/Math/Mathf.h"
#include "Scripts/EngineApi/Math/ScriptFloat.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using Scripting::Ref;
using namespace OrvanEngine;

namespace
{
    constexpr char kHashText[] = "PropertyBinding";
    constexpr char kNoMemberLabel[] = ".[no member]";
    constexpr char kMemberSeparator[] = ".";
    // Serves both as the name of a missing class in messages and as the text a null value becomes
    // when it is converted to a string.
    constexpr char kNullText[] = "null";
    constexpr char kConvertErrorHead[] = "Unable to convert ";
    constexpr char kConvertErrorMiddle[] = " to ";

    // Null and empty strings both come out as empty text, so a caller that must tell them apart
    // has to test for null itself, as Equals does.
    std::string Text(const Ref<System::String>& s) { return s != nullptr ? Scripting::ToUTF8(s) : std::string(); }
    bool IsEmpty(const Ref<System::String>& s) { return s == nullptr || Text(s).empty(); }

    const ScriptingCorlibClasses& Corlib() { return GetScriptingCorlibClasses(); }

    std::string TypeName(ScriptingClassPtr klass)
    {
        if (klass == nullptr)
            return kNullText;
        // The runtime hands over an allocated name, so it is copied into the std::string before it
        // is freed.
        char* name = ScriptingTypeGetName(ScriptingClassGetType(klass));
        std::string out = name != nullptr ? name : "";
        ScriptingFree(name);
        return out;
    }

    // System.Type.IsAssignableFrom over class records.
    bool IsAssignableFrom(ScriptingClassPtr to, ScriptingClassPtr from)
    {
        // A missing class on either side gives false, even when both are missing, so an unresolved
        // type never counts as a match.
        if (to == nullptr || from == nullptr)
            return false;
        return to == from || ScriptingClassIsSubclassOf(from, to);
    }

    // The value's own text conversion.
    Ref<System::String> TextOf(const Ref<System::Object>& value)
    {
        const ScriptingClassPtr klass = GetScriptingObjectClass(value.Get());
        // The order of the cases matters: a string is returned as it is, value types go through
        // the formatter, and engine objects use their native ToString. Only what is left pays for
        // the search through the class's methods. The value must not be null, since its class is
        // read first.
        if (klass == Corlib().m_String)
            return static_cast<System::String*>(value.Get());
        if (ScriptingClassIsValueType(klass))
        {
            // Numbers, booleans and the value types as the base library
            // writes them.
            auto args = Scripting::ArrayRef<Ref<System::Object>>::New(1);
            args[0] = value;
            return Scripting::NewString(FormatHelper::FormatUTF8("{0}", args));
        }
        if (ScriptingClassIsSubclassOf(klass, OrvanEngine::Object::s_ScriptingClass))
            return static_cast<OrvanEngine::Object*>(value.Get())->ToString();
        // Any other class's ToString, else its full name (the base
        // library's default).
        std::vector<ScriptingMethodPtr> methods;
        // Walks from the value's own class up to its parents, so the most derived ToString without
        // parameters is tried first. One that raises or returns null is passed over and the search
        // goes on.
        for (ScriptingClassPtr current = klass; current != nullptr; current = ScriptingClassGetParent(current))
        {
            methods.clear();
            GetScriptingClassMethods(current, methods);
            for (ScriptingMethodPtr method : methods)
            {
                if (std::strcmp(ScriptingMethodGetName(method), "ToString") != 0 || ScriptingMethodGetParamCount(method) != 0)
                    continue;
                ScriptingExceptionPtr exception = nullptr;
                const ScriptingObjectPtr text = InvokeScriptingMethod(method, value.Get(), nullptr, &exception);
                if (exception == nullptr && text != nullptr)
                    return static_cast<System::String*>(text);
            }
        }
        return Scripting::NewString(TypeName(klass));
    }

    // Equality of two values as their own Equals sees it: strings by text,
    // boxed values of one class by their data (floats by float equality),
    // anything else by identity.
    bool ValueEquals(const Ref<System::Object>& a, const Ref<System::Object>& b)
    {
        if (a.Get() == b.Get())
            return true;
        if (a == nullptr || b == nullptr)
            return false;
        const ScriptingClassPtr ka = GetScriptingObjectClass(a.Get());
        // Boxed values of different classes are unequal whatever they hold: an int 1 does not
        // equal a float 1.
        if (ka != GetScriptingObjectClass(b.Get()))
            return false;
        if (ka == Corlib().m_String)
            return System::String::Equals(static_cast<System::String*>(a.Get()), static_cast<System::String*>(b.Get()));
        if (!ScriptingClassIsValueType(ka))
            return false;
        // Floats are taken out before the byte comparison below, which would call 0 and -0
        // different because their sign bits differ.
        if (ka == Corlib().m_Single)
            return FloatEquals(*static_cast<float*>(UnboxScriptingObject(a.Get())),
                               *static_cast<float*>(UnboxScriptingObject(b.Get())));
        // The array element size is the size of the unboxed value, so the comparison covers the
        // data and not the object around it.
        const std::uint32_t size = ScriptingClassArrayElementSize(ka);
        return std::memcmp(UnboxScriptingObject(a.Get()), UnboxScriptingObject(b.Get()), size) == 0;
    }

    bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

    std::string Trim(const std::string& text)
    {
        std::size_t begin = 0, end = text.size();
        while (begin < end && IsSpace(text[begin]))
            ++begin;
        while (end > begin && IsSpace(text[end - 1]))
            --end;
        return text.substr(begin, end - begin);
    }

    // The integer parse: blanks around, one leading sign, decimal digits;
    // a value outside the int range fails.
    bool ParseInt32(const std::string& raw, std::int32_t& out)
    {
        std::string text = Trim(raw);
        // std::from_chars takes a leading minus but no plus, so the plus has to be removed first.
        // What is left must be non-empty and must not begin with a second plus.
        if (!text.empty() && text[0] == '+')
            text.erase(0, 1);
        if (text.empty() || text[0] == '+')
            return false;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), out);
        // The parse must also end at the last character: "12a" stops after the 2 and fails, and
        // "2147483648" fails as out of range.
        return result.ec == std::errc() && result.ptr == text.data() + text.size();
    }

    // The float parse with every number style in the invariant culture:
    // blanks around, a leading or trailing sign or parentheses, the currency
    // symbol, group separators in the whole part, a decimal point, an
    // exponent, and the invariant names of the non-finite values. A value
    // beyond the float range fails.
    bool ParseSingle(const std::string& raw, float& out)
    {
        std::string text = Trim(raw);
        // The names of the non-finite values are matched exactly, including case, and only after
        // trimming. They must be handled before the digit scan, which would refuse them for having
        // no digits.
        if (text == "NaN")
        {
            out = std::nanf("");
            return true;
        }
        if (text == "Infinity" || text == "-Infinity")
        {
            out = text[0] == '-' ? -INFINITY : INFINITY;
            return true;
        }
        bool negative = false;
        bool signed_ = false;
        // Parentheses mean a negative number and count as its sign, so "(5)" gives -5 while "(-5)"
        // fails at the sign check below.
        if (text.size() >= 2 && text.front() == '(' && text.back() == ')')
        {
            negative = true;
            signed_ = true;
            text = Trim(text.substr(1, text.size() - 2));
        }
        // These two bytes are the UTF-8 form of the generic currency sign, which is why the lambda
        // compares and cuts by the string's size and not by one character.
        const std::string currency = "\xC2\xA4";
        auto dropCurrency = [&](std::string& t) {
            if (t.rfind(currency, 0) == 0)
                t = Trim(t.substr(currency.size()));
            else if (t.size() >= currency.size() && t.compare(t.size() - currency.size(), currency.size(), currency) == 0)
                t = Trim(t.substr(0, t.size() - currency.size()));
        };
        // The symbol is looked for both before and after the sign is removed, since it may stand
        // on either side of it. With "-¤1,234.5" this call finds nothing, the sign is taken off,
        // the second call drops the symbol, and the scan builds "1234.5", giving -1234.5.
        dropCurrency(text);
        if (!text.empty() && (text.front() == '+' || text.front() == '-'))
        {
            if (signed_)
                return false;
            negative = text.front() == '-';
            signed_ = true;
            text = Trim(text.substr(1));
        }
        else if (!text.empty() && (text.back() == '+' || text.back() == '-'))
        {
            if (signed_)
                return false;
            negative = text.back() == '-';
            signed_ = true;
            text = Trim(text.substr(0, text.size() - 1));
        }
        dropCurrency(text);
        // Digits, group separators before the point, the point, digits, and
        // an exponent.
        std::string plain;
        std::size_t i = 0;
        bool digits = false;
        // A comma is accepted only after a digit and is then dropped. The size of the groups is
        // not checked, so "1,2" reads as 12.
        while (i < text.size() && ((text[i] >= '0' && text[i] <= '9') || (text[i] == ',' && digits)))
        {
            if (text[i] != ',')
            {
                plain += text[i];
                digits = true;
            }
            ++i;
        }
        if (i < text.size() && text[i] == '.')
        {
            plain += '.';
            ++i;
            while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            {
                plain += text[i++];
                digits = true;
            }
        }
        // Digits on either side of the point are enough, so ".5" and "5." pass, but a lone "." or
        // an empty text stops here.
        if (!digits)
            return false;
        if (i < text.size() && (text[i] == 'e' || text[i] == 'E'))
        {
            plain += 'e';
            ++i;
            if (i < text.size() && (text[i] == '+' || text[i] == '-'))
                plain += text[i++];
            bool exponentDigits = false;
            while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            {
                plain += text[i++];
                exponentDigits = true;
            }
            // An exponent mark needs at least one digit after it: "5e" and "5e+" fail.
            if (!exponentDigits)
                return false;
        }
        // Anything the scan did not consume, such as a second point or a stray letter, makes the
        // whole text invalid.
        if (i != text.size())
            return false;
        double value = 0.0;
        const auto result = std::from_chars(plain.data(), plain.data() + plain.size(), value);
        if (result.ptr != plain.data() + plain.size() && result.ec != std::errc::result_out_of_range)
            return false;
        if (result.ec == std::errc::result_out_of_range && std::abs(value) > 1.0)
            return false;
        // The text is parsed as a double first, so a value such as 1e39 is still finite there and
        // turns infinite only when narrowed; the next test refuses it.
        const float single = static_cast<float>(value);
        if (std::isinf(single))
            return false;
        out = negative ? -single : single;
        return true;
    }

    ScriptingClassPtr ValueClass(const Ref<System::Object>& value)
    {
        return GetScriptingObjectClass(value.Get());
    }

    ScriptingProperty* AsProperty(const Scripting::NativeInt& slot)
    {
        // The slot holds a raw runtime pointer stored as an integer, and zero means that nothing
        // is cached.
        return reinterpret_cast<ScriptingProperty*>(slot.m_Value);
    }
    ScriptingFieldPtr AsField(const Scripting::NativeInt& slot) { return reinterpret_cast<ScriptingFieldPtr>(slot.m_Value); }

    bool IsPublicMethod(ScriptingMethodPtr method)
    {
        // The low three bits of the flags hold the access level. They are masked out and compared
        // as a whole so that other flags, such as static or virtual, do not disturb the test. A
        // missing accessor counts as not public.
        return method != nullptr && (ScriptingMethodGetFlags(method) & 0x7u) == kMethodAttributePublic;
    }
}

// ---- PropertyReference ----

Ref<PropertyReference> PropertyReference::New()
{
    return Ref<PropertyReference>(static_cast<PropertyReference*>(NewScriptingObject(s_ScriptingClass)));
}

Ref<PropertyReference> PropertyReference::New(Ref<Component> target, Ref<System::String> name)
{
    // Fills in only the target and the name; the member is looked up later, by the first call that
    // needs it.
    Ref<PropertyReference> r = New();
    r->mTarget = target;
    r->mName = name;
    return r;
}

void PropertyReference::set_target(Ref<Component> value)
{
    mTarget = value;
    // The cached handles belong to the old target's class, so they are dropped and the next use
    // resolves the name again.
    Clear();
}

void PropertyReference::set_name(Ref<System::String> value)
{
    mName = value;
    Clear();
}

bool PropertyReference::get_isValid()
{
    // Tests only that there is a live target and a name, not that the class has such a member.
    // CacheMember answers that.
    return OrvanEngine::Object::op_Implicit(mTarget) && !IsEmpty(mName);
}

bool PropertyReference::get_isEnabled()
{
    if (!OrvanEngine::Object::op_Implicit(mTarget))
        return false;
    const Ref<MonoBehaviour> behaviour = CastAs<MonoBehaviour>(mTarget);
    // Only a MonoBehaviour has an enabled state to ask for here; any other live component counts
    // as enabled.
    return behaviour == nullptr || behaviour->get_enabled();
}

void PropertyReference::SetTargetAndName(Ref<Component> target, Ref<System::String> name)
{
    mTarget = target;
    mName = name;
}

void PropertyReference::Reset()
{
    mTarget = nullptr;
    mName = nullptr;
}

void PropertyReference::Clear()
{
    mField.m_Value = 0;
    mProperty.m_Value = 0;
}

bool PropertyReference::CacheMember()
{
    // Clears first, so a failed lookup leaves both handles at zero instead of keeping old ones.
    Clear();
    if (!get_isValid())
        return false;
    const std::string name = Text(mName);
    const ScriptingClassPtr klass = GetScriptingObjectClass(mTarget.Get());
    const ScriptingFieldPtr field = ScriptingClassGetFieldFromName(klass, name.c_str());
    // A field that is not public is ignored, as if the name had not been found.
    if (field != nullptr && IsPublicFieldAccess(ScriptingFieldGetFlags(field)))
        mField.m_Value = reinterpret_cast<std::intptr_t>(field);
    ScriptingProperty* property = ScriptingClassGetPropertyFromName(klass, name.c_str());
    // One public accessor is enough to cache the property, so a cached property may still be
    // unreadable or read-only. Get and Set therefore check their own accessor again.
    if (property != nullptr && (IsPublicMethod(property->m_Getter) || IsPublicMethod(property->m_Setter)))
        mProperty.m_Value = reinterpret_cast<std::intptr_t>(property);
    return mField.m_Value != 0 || mProperty.m_Value != 0;
}

ScriptingClassPtr PropertyReference::GetPropertyType()
{
    // While nothing is cached each call tries the lookup again, so a name that matches no member
    // costs a search every time.
    if (mProperty.m_Value == 0 && mField.m_Value == 0 && get_isValid())
        CacheMember();
    if (ScriptingProperty* p = AsProperty(mProperty))
    {
        // The getter's return type is preferred, whether or not the getter is public. A property
        // without a getter takes its type from the setter's first parameter.
        if (p->m_Getter != nullptr)
            return ScriptingClassFromType(ScriptingMethodGetReturnType(p->m_Getter));
        return ScriptingClassFromType(ScriptingMethodGetParameterType(p->m_Setter, 0));
    }
    if (ScriptingFieldPtr f = AsField(mField))
        return ScriptingClassFromType(ScriptingFieldGetType(f));
    // Void stands for an unresolved member, so callers get a class to compare with and not a null
    // pointer.
    return Corlib().m_Void;
}

Ref<System::Type> PropertyReference::GetPropertyTypeObject()
{
    return Ref<System::Type>(static_cast<System::Type*>(ScriptingClassGetSystemType(GetPropertyType())));
}

Ref<System::Object> PropertyReference::Get()
{
    if (mProperty.m_Value == 0 && mField.m_Value == 0 && get_isValid())
        CacheMember();
    // The property goes before the field here as well as in Set and GetPropertyType. All three
    // must keep the same order, or the type used for converting would not fit the member that is
    // read or written.
    if (ScriptingProperty* p = AsProperty(mProperty))
    {
        // A property with only a public setter reads as null, which a caller cannot tell from a
        // member that holds null.
        if (!IsPublicMethod(p->m_Getter))
            return nullptr;
        return Ref<System::Object>(ScriptingPropertyGetValueBoxed(p, mTarget.Get()));
    }
    if (ScriptingFieldPtr f = AsField(mField))
        return Ref<System::Object>(ScriptingFieldGetValueBoxed(f, mTarget.Get()));
    return nullptr;
}

bool PropertyReference::Set(Ref<System::Object> value)
{
    if (mProperty.m_Value == 0)
    {
        if (mField.m_Value == 0 && get_isValid())
            CacheMember();
        if (mProperty.m_Value == 0 && mField.m_Value == 0)
            return false;
    }
    ScriptingProperty* property = AsProperty(mProperty);
    const bool writable = property != nullptr && IsPublicMethod(property->m_Setter);
    // Null is written directly, without conversion. A property that cannot be written skips this
    // branch and ends in false further down.
    if (value == nullptr && (property == nullptr || writable))
    {
        try
        {
            if (property == nullptr)
            {
                // The field's default value: null for references, zero for
                // value types (the unboxing of null would raise).
                const ScriptingFieldPtr field = AsField(mField);
                const ScriptingClassPtr type = ScriptingClassFromType(ScriptingFieldGetType(field));
                ScriptingObjectPtr none = nullptr;
                if (ScriptingClassIsValueType(type))
                {
                    // The buffer is at least as large as the value and filled with zeros, so
                    // boxing it yields the type's zero value: an int field given null ends up as
                    // 0.
                    const std::vector<std::uint8_t> zeros(ScriptingClassArrayElementSize(type) + 16u, 0);
                    none = BoxScriptingValue(type, zeros.data());
                }
                ScriptingFieldSetValueBoxed(field, mTarget.Get(), none);
            }
            else
                ScriptingPropertySetValueBoxed(property, mTarget.Get(), nullptr);
            return true;
        }
        catch (const ThrownScriptingException&)
        {
            return false;
        }
    }
    Ref<System::Object> converted = value;
    // The conversion works on a local reference, so the original value is still at hand for the
    // error message if it fails.
    if (ConvertForTarget(converted))
    {
        if (property == nullptr)
        {
            ScriptingFieldSetValueBoxed(AsField(mField), mTarget.Get(), converted.Get());
            return true;
        }
        // A value of a fitting type for a read-only property returns false without a log entry;
        // the message below is for failed conversions only.
        if (!writable)
            return false;
        ScriptingPropertySetValueBoxed(property, mTarget.Get(), converted.Get());
        return true;
    }
    // Failed conversions are logged only while the application is playing; otherwise the false
    // result is the only sign.
    if (Application::get_isPlaying() && value != nullptr)
        Debug::LogError(Scripting::NewString(std::string(kConvertErrorHead) + TypeName(ValueClass(value)) +
                                             kConvertErrorMiddle + TypeName(GetPropertyType())));
    return false;
}

bool PropertyReference::ConvertForTarget(Ref<System::Object>& value)
{
    if (!OrvanEngine::Object::op_Implicit(mTarget))
        return false;
    const ScriptingClassPtr to = GetPropertyType();
    ScriptingClassPtr from;
    if (value == nullptr)
    {
        // Null cannot stand for a value type, and a null for an interface is refused as well. For
        // other classes the source type is set to the target type, so Convert accepts the null at
        // its first test and leaves it as it is.
        if (ScriptingClassIsValueType(to) || ScriptingClassIsInterface(to))
            return false;
        from = to;
    }
    else
        from = ValueClass(value);
    return Convert(value, from, to);
}

// Replaces value only when it returns true after a real conversion; an assignable value passes
// through untouched. Any value can become a string, text and floats can become an int, and only
// text can become a float. So a boxed float 2.7 for an int member becomes 3, while a boxed int for
// a float member is refused.
bool PropertyReference::Convert(Ref<System::Object>& value, ScriptingClassPtr from, ScriptingClassPtr to)
{
    if (IsAssignableFrom(to, from))
        return true;
    // Comes before the null test, because null can also be converted to a string and becomes the
    // text "null".
    if (to == Corlib().m_String)
    {
        value = value != nullptr ? Ref<System::Object>(TextOf(value).Get()) : Ref<System::Object>(Scripting::NewString(kNullText).Get());
        return true;
    }
    if (value == nullptr)
        return false;
    if (to == Corlib().m_Int32)
    {
        std::int32_t number = 0;
        if (from == Corlib().m_String)
        {
            if (!ParseInt32(Text(Ref<System::String>(static_cast<System::String*>(value.Get()))), number))
                return false;
        }
        else if (from == Corlib().m_Single)
            number = Mathf::RoundToInt(*static_cast<float*>(UnboxScriptingObject(value.Get())));
        else
            return false;
        value = Scripting::Box(number);
        return true;
    }
    if (to == Corlib().m_Single)
    {
        float number = 0.0f;
        if (from != Corlib().m_String ||
            !ParseSingle(Text(Ref<System::String>(static_cast<System::String*>(value.Get()))), number))
            return false;
        value = Scripting::Box(number);
        return true;
    }
    return false;
}

bool PropertyReference::CanConvert(ScriptingClassPtr from, ScriptingClassPtr to)
{
    Ref<System::Object> none;
    // There is no value to parse or round, so the answer is true only for assignable classes and
    // for a string target. String to int gives false here, although the text "42" would convert.
    return Convert(none, from, to);
}

bool PropertyReference::CanConvertValue(Ref<System::Object> value, ScriptingClassPtr to)
{
    Ref<System::Object> copy = value;
    // A null value is taken to be of the wanted class already, so it passes for any class that is
    // not null. For other values the content matters: "42" fits an int and "abc" does not.
    return Convert(copy, value != nullptr ? ValueClass(value) : to, to);
}

bool PropertyReference::Equals(Ref<System::Object> other)
{
    // A reference that is not valid counts as equal to null.
    if (other == nullptr)
        return !get_isValid();
    if (GetScriptingObjectClass(other.Get()) != s_ScriptingClass)
        return false;
    auto* r = static_cast<PropertyReference*>(other.Get());
    // The targets are compared with the engine's own operator. The extra null test on the names is
    // needed because Text gives the same result for null and for an empty string.
    return OrvanEngine::Object::op_Equality(Ref<OrvanEngine::Object>(mTarget.Get()), Ref<OrvanEngine::Object>(r->mTarget.Get())) &&
           Text(mName) == Text(r->mName) && (mName == nullptr) == (r->mName == nullptr);
}

std::int32_t PropertyReference::GetHashCode()
{
    // All references share this one hash, worked out on the first call. Equal references therefore
    // always hash alike, and changing a target or name cannot misplace a reference in a hash
    // table, but such a table must tell its entries apart through Equals.
    static const std::int32_t hash = [] {
        // The base library's string hash of a fixed text, once.
        std::int32_t h1 = 5381, h2 = h1;
        const std::string text = kHashText;
        for (std::size_t i = 0; i < text.size(); i += 2)
        {
            h1 = ((h1 << 5) + h1) ^ text[i];
            if (i + 1 < text.size())
                h2 = ((h2 << 5) + h2) ^ text[i + 1];
        }
        return h1 + h2 * 1566083941;
    }();
    return hash;
}

Ref<System::String> PropertyReference::GetLabel(Ref<Component> c, Ref<System::String> name)
{
    if (!OrvanEngine::Object::op_Implicit(c))
        return nullptr;
    std::string type = TypeName(GetScriptingObjectClass(c.Get()));
    // Keeps only what follows the last dot, so a component of class "Game.Panel" with the name
    // "alpha" is labelled "Panel.alpha", or "Panel.[no member]" when the name is empty.
    const std::size_t dot = type.rfind('.');
    if (dot != std::string::npos && dot > 0)
        type = type.substr(dot + 1);
    if (IsEmpty(name))
        return Scripting::NewString(type + kNoMemberLabel);
    return Scripting::NewString(type + kMemberSeparator + Text(name));
}

// ---- PropertyBinding ----

void PropertyBinding::Construct()
{
    // These defaults make a new binding copy from source to target on every Update.
    direction = Direction::SourceToTarget;
    update = UpdateCondition::EveryUpdate;
    editMode = true;
}

void PropertyBinding::UpdateTarget()
{
    // Either side may be unset or lose its component while the binding lives, so both are checked
    // on every call, and the call does nothing until both are valid again.
    if (source == nullptr || target == nullptr || !source->get_isValid() || !target->get_isValid())
        return;
    switch (direction)
    {
    case Direction::SourceToTarget:
        target->Set(source->Get());
        return;
    case Direction::TargetToSource:
        source->Set(target->Get());
        return;
    case Direction::BothWays:
        break;
    }
    // The one-way cases let Set convert between types, but here the types must be identical,
    // because one remembered value is compared with both sides.
    if (source->GetPropertyType() != target->GetPropertyType())
        return;
    Ref<System::Object> v = source->Get();
    // The source is checked first, so it wins on the first pass and whenever both sides have
    // changed. With source 5 and target 3, the first pass writes 5 to the target; if the target
    // then becomes 8, the next pass finds the source unchanged and writes 8 back. While the source
    // reads null, mLastValue stays null and the target is never copied back.
    if (mLastValue == nullptr || !ValueEquals(mLastValue, v))
    {
        mLastValue = v;
        target->Set(v);
        return;
    }
    // Reached only when the source still holds the remembered value, so a difference here comes
    // from the target. That includes a target whose setter altered what it was given: if it limits
    // 5 to 3, the next pass carries 3 back to the source.
    v = target->Get();
    if (ValueEquals(mLastValue, v))
        return;
    mLastValue = v;
    source->Set(v);
}

void PropertyBinding::Start()
{
    // Runs for every update condition, so the sides are matched once before the first periodic
    // update. With AtStart the component then disables itself, as no later callback would do any
    // work.
    UpdateTarget();
    if (update == UpdateCondition::AtStart)
        set_enabled(false);
}

void PropertyBinding::Update()
{
    if (update == UpdateCondition::EveryUpdate)
        UpdateTarget();
}

void PropertyBinding::LateUpdate()
{
    if (update == UpdateCondition::EveryLateUpdate)
        UpdateTarget();
}

void PropertyBinding::FixedUpdate()
{
    if (update == UpdateCondition::EveryFixedUpdate)
        UpdateTarget();
}

void PropertyBinding::OnValidate()
{
    // The target and name are serialized fields and can change without going through the setters
    // that drop the cached handles, so both references are made to look up their member again.
    if (source != nullptr)
        source->Clear();
    if (target != nullptr)
        target->Clear();
}

// ---- Registration ----

void RegisterPropertyBindingClasses(ScriptingImagePtr image)
{
    constexpr std::uint32_t kConstructor = kMethodAttributePublic | kMethodAttributeSpecialName;
    // Run-time fields are kept out of the stored data. For the cached handles this is essential,
    // since they are raw pointers that mean nothing once the process has ended.
    constexpr std::uint32_t kRunTime = kFieldAttributePrivate | kFieldAttributeNotSerialized;
    constexpr std::uint32_t kStatic = kMethodAttributePublic | kMethodAttributeStatic;

    using R = PropertyReference;
    Scripting::ClassBuilder<R> reference(image, "", "PropertyReference", System::Object::s_ScriptingClass);
    reference.Flags(kTypeAttributePublic | kTypeAttributeSerializable);
    reference.Field("mTarget", &R::mTarget, kFieldAttributePrivate).Attribute<SerializeField>();
    reference.Field("mName", &R::mName, kFieldAttributePrivate).Attribute<SerializeField>();
    reference.Field("mField", &R::mField, kRunTime);
    reference.Field("mProperty", &R::mProperty, kRunTime);
    ORVAN_SCRIPTING_METHOD(reference, get_target);
    ORVAN_SCRIPTING_METHOD(reference, set_target);
    ORVAN_SCRIPTING_METHOD(reference, get_name);
    ORVAN_SCRIPTING_METHOD(reference, set_name);
    ORVAN_SCRIPTING_METHOD(reference, get_isValid);
    ORVAN_SCRIPTING_METHOD(reference, get_isEnabled);
    // Scripts see the name GetPropertyType but reach the variant that returns a System.Type,
    // because the native one returns a class pointer. The conversion helpers are not registered at
    // all.
    reference.Method<&R::GetPropertyTypeObject>("GetPropertyType");
    ORVAN_SCRIPTING_METHOD(reference, Get);
    ORVAN_SCRIPTING_METHOD(reference, Set);
    ORVAN_SCRIPTING_METHOD(reference, SetTargetAndName);
    ORVAN_SCRIPTING_METHOD(reference, Reset);
    ORVAN_SCRIPTING_METHOD(reference, Clear);
    ORVAN_SCRIPTING_METHOD(reference, CacheMember);
    reference.Method<&R::Equals>("Equals", kMethodAttributePublic | kMethodAttributeVirtual);
    reference.Method<&R::GetHashCode>("GetHashCode", kMethodAttributePublic | kMethodAttributeVirtual);
    reference.Method<&R::ToString>("ToString", kMethodAttributePublic | kMethodAttributeVirtual);
    reference.Method<&R::GetLabel>("GetLabel", kStatic);
    reference.Property("target", "get_target", "set_target")
        .Property("name", "get_name", "set_name")
        .Property("isValid", "get_isValid")
        .Property("isEnabled", "get_isEnabled");
    reference.Register();

    using B = PropertyBinding;
    Scripting::ClassBuilder<B> binding(image, "", "PropertyBinding", MonoBehaviour::s_ScriptingClass);
    binding.ClassAttribute<ComponentMenuAttribute>(Scripting::NewString("Loom/Internal/Property Binding"));
    binding.Method<&B::Construct>(".ctor", kConstructor);
    ORVAN_SCRIPTING_FIELD(binding, source);
    ORVAN_SCRIPTING_FIELD(binding, target);
    ORVAN_SCRIPTING_FIELD(binding, direction);
    ORVAN_SCRIPTING_FIELD(binding, update);
    ORVAN_SCRIPTING_FIELD(binding, editMode);
    binding.Field("mLastValue", &B::mLastValue, kRunTime);
    ORVAN_SCRIPTING_METHOD(binding, UpdateTarget);
    ORVAN_SCRIPTING_METHOD(binding, Start);
    ORVAN_SCRIPTING_METHOD(binding, Update);
    ORVAN_SCRIPTING_METHOD(binding, LateUpdate);
    ORVAN_SCRIPTING_METHOD(binding, FixedUpdate);
    ORVAN_SCRIPTING_METHOD(binding, OnValidate);
    // Register has to come before the enums, which need the finished class as their enclosing
    // type.
    const ScriptingClassPtr bindingClass = binding.Register();
    Scripting::RegisterEnum<B::Direction>(image, "", "Direction", bindingClass);
    Scripting::RegisterEnum<B::UpdateCondition>(image, "", "UpdateCondition", bindingClass);
}
