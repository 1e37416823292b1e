// Regex.Replace over the one-atom patterns the scripts use: the pattern is
// compiled into a set of ranges, then the text is scanned once.

#include "Platform/ManagedRuntime/ManagedRegex.h"

#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Platform/ManagedRuntime/ScriptingRuntimeInternal.h"

#include <string>
#include <string_view>
#include <vector>

namespace System::Text::RegularExpressions
{
    using Scripting::Ref;

    namespace
    {
        // Replaces each match of a very small pattern language in a managed string and exposes
        // that to scripts as a static method. Replace checks its arguments, has Compile turn the
        // pattern into an Atom, then asks Matches about the text one UTF-16 unit at a time while
        // building the result. Compile and Escape share one index into the pattern, so each must
        // leave it where the other expects it. Whatever the grammar does not cover ends in
        // Unsupported, which throws, so a pattern is either fully understood or rejected before
        // any text is read.
        enum class Kind
        {
            Word,
            Space,
            Digit,
        };

        // A single literal is stored as a range with low equal to high. Kind and negated count
        // only when isClass is set, low and high only when it is not.
        struct Item
        {
            // A class escape, or the range [low, high].
            bool isClass = false;
            Kind kind = Kind::Word;
            bool negated = false;
            char16_t low = 0;
            char16_t high = 0;
        };

        struct Atom
        {
            // Alternatives: one matching item is enough. Compile never returns an Atom with this
            // empty.
            std::vector<Item> items;
            // Inverts the whole set, as in "[^a]", independently of Item::negated, which inverts
            // one escape such as \W.
            bool negated = false;
            bool repeated = false;
        };

        bool IsSpace(char16_t c)
        {
            return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
                   (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
                   c == 0x3000;
        }

        // ASCII digits only. Other Unicode digits fail \d but still pass \w through the rule in
        // IsWord.
        bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

        bool IsWord(char16_t c)
        {
            // From 0x80 up, everything that is not white space counts as a word unit, without a
            // Unicode category lookup: U+00E9 passes, U+00A0 does not.
            return IsDigit(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' ||
                   (c >= 0x80 && !IsSpace(c));
        }

        bool InClass(Kind kind, char16_t c)
        {
            switch (kind)
            {
            case Kind::Word:
                return IsWord(c);
            case Kind::Space:
                return IsSpace(c);
            case Kind::Digit:
                return IsDigit(c);
            }
            return false;
        }

        // Callers rely on this never returning: they index the pattern or use a value right after
        // the check, with no fallback path.
        [[noreturn]] void Unsupported(const std::u16string_view pattern, const char* why)
        {
            const std::string message =
                "parsing \"" + Scripting::ToUTF8(Scripting::NewString(pattern)) + "\" - " + why;
            ThrowScriptingException(
                NewScriptingException(System::ArgumentException::s_ScriptingClass, message.c_str()));
        }

        // One escape after the backslash at i; i ends on its last unit.
        Item Escape(std::u16string_view pattern, std::size_t& i)
        {
            // Steps off the backslash first, so a pattern that ends in one is caught before the
            // read below.
            if (++i >= pattern.size())
                Unsupported(pattern, "Illegal \\ at end of pattern.");
            const char16_t c = pattern[i];
            Item item;
            switch (c)
            {
            case u'w': case u'W':
                item.isClass = true;
                item.kind = Kind::Word;
                break;
            case u's': case u'S':
                item.isClass = true;
                item.kind = Kind::Space;
                break;
            case u'd': case u'D':
                item.isClass = true;
                item.kind = Kind::Digit;
                break;
            // Because the test is IsWord, letter escapes such as \n or \t and also \_ are
            // rejected, while \. and \] become literals.
            default:
                // Only escapes of punctuation stand for themselves.
                if (IsWord(c))
                    Unsupported(pattern, "Unrecognized escape sequence.");
                item.low = item.high = c;
                return item;
            }
            // The capital letter selects the complement of the same class.
            item.negated = c == u'W' || c == u'S' || c == u'D';
            return item;
        }

        // Accepts one atom and an optional "+". For "[a-z]+" the index goes from 1 to 3 over the
        // range, to 5 past the bracket and to 6 past the plus, which equals the length.
        Atom Compile(std::u16string_view pattern)
        {
            Atom atom;
            std::size_t i = 0;
            if (pattern.empty())
                Unsupported(pattern, "Empty pattern.");
            if (pattern[0] == u'[')
            {
                i = 1;
                if (i < pattern.size() && pattern[i] == u'^')
                {
                    atom.negated = true;
                    ++i;
                }
                bool closed = false;
                for (; i < pattern.size(); ++i)
                {
                    const char16_t c = pattern[i];
                    // A "]" closes the set only after at least one item. So "[]a]" matches "]" or
                    // "a", while "[]" takes the bracket as a literal and is then reported as
                    // unterminated.
                    if (c == u']' && !atom.items.empty())
                    {
                        closed = true;
                        ++i;
                        break;
                    }
                    Item item;
                    if (c == u'\\')
                        item = Escape(pattern, i);
                    else
                        item.low = item.high = c;
                    // A range: a literal, "-", a literal other than "]".
                    if (!item.isClass && i + 2 < pattern.size() && pattern[i + 1] == u'-' && pattern[i + 2] != u']')
                    {
                        // Moves onto the upper bound; the loop's own increment then steps past it.
                        // In "[a-]" the range test fails at the bracket, so "-" is read as a
                        // literal on the next pass.
                        i += 2;
                        char16_t high = pattern[i];
                        if (high == u'\\')
                        {
                            // An escaped bound leaves the index on its last unit, just as a plain
                            // one does, so "[+-\]]" is the range from "+" to "]".
                            const Item end = Escape(pattern, i);
                            if (end.isClass)
                                Unsupported(pattern, "A class cannot end a range.");
                            high = end.low;
                        }
                        // Equal bounds are allowed and give a range of one unit.
                        if (high < item.low)
                            Unsupported(pattern, "[x-y] range in reverse order.");
                        item.high = high;
                    }
                    atom.items.push_back(item);
                }
                if (!closed)
                    Unsupported(pattern, "Unterminated [] set.");
            }
            else
            {
                const char16_t c = pattern[0];
                // The backslash is not in this list because it is handled below as an escape.
                if (std::u16string_view(u".^$|()*+?{}[]").find(c) != std::u16string_view::npos)
                    Unsupported(pattern, "Unsupported construct.");
                Item item;
                if (c == u'\\')
                    item = Escape(pattern, i);
                else
                    item.low = item.high = c;
                atom.items.push_back(item);
                // Works for both branches: the index stands on the last unit of the atom, 0 for a
                // plain character and 1 for an escape.
                i += 1;
            }
            if (i < pattern.size() && pattern[i] == u'+')
            {
                atom.repeated = true;
                ++i;
            }
            // Leftover units mean a longer pattern, such as "ab" or "a++", which is refused rather
            // than partly applied.
            if (i != pattern.size())
                Unsupported(pattern, "Only one set, escape or character, optionally followed by +, is supported.");
            return atom;
        }

        bool Matches(const Atom& atom, char16_t c)
        {
            bool found = false;
            for (const Item& item : atom.items)
            {
                // Comparing with negated flips the class result, so \D accepts "x" because false
                // differs from true.
                const bool in = item.isClass ? InClass(item.kind, c) != item.negated : c >= item.low && c <= item.high;
                if (in)
                {
                    found = true;
                    break;
                }
            }
            // With "[^a]", "b" matches no item, and false differs from true, so it is accepted.
            return found != atom.negated;
        }

        void RequireNotNull(const Ref<String>& value, const char* name)
        {
            if (value == nullptr)
            {
                const std::string message = std::string("Value cannot be null.\nParameter name: ") + name;
                ThrowScriptingException(
                    NewScriptingException(System::ArgumentNullException::s_ScriptingClass, message.c_str()));
            }
        }
    }

    Ref<String> Regex::Replace(Ref<String> input, Ref<String> pattern, Ref<String> replacement)
    {
        // The null checks come before the first dereference, and their order decides which name is
        // reported when several arguments are null.
        RequireNotNull(input, "input");
        RequireNotNull(pattern, "pattern");
        RequireNotNull(replacement, "replacement");
        // Compiled before the scan, so a bad pattern throws even when the input is empty.
        const Atom atom = Compile(std::u16string_view(pattern->GetChars(), std::size_t(pattern->GetLength())));
        const std::u16string_view text(input->GetChars(), std::size_t(input->GetLength()));
        const std::u16string_view with(replacement->GetChars(), std::size_t(replacement->GetLength()));
        std::u16string result;
        result.reserve(text.size());
        for (std::size_t i = 0; i < text.size();)
        {
            if (!Matches(atom, text[i]))
            {
                result.push_back(text[i++]);
                continue;
            }
            // A match is one unit, or the longest run of them with "+".
            ++i;
            while (atom.repeated && i < text.size() && Matches(atom, text[i]))
                ++i;
            // Added once per match: "a", two spaces, "b" with "_" gives "a_b" for "\s+" but "a__b"
            // for "\s". An empty replacement deletes the match.
            result += with;
        }
        return Scripting::NewString(std::u16string_view(result));
    }
}

void RegisterScriptingRegex(ScriptingImagePtr image)
{
    using System::Text::RegularExpressions::Regex;
    // The parent class is read from the corlib record here, so that record must be filled in
    // before this runs.
    Scripting::ClassBuilder<Regex> builder(image, "System.Text.RegularExpressions", "Regex",
                                           GetScriptingCorlibClasses().m_Object);
    builder.Flags(kTypeAttributePublic | kTypeAttributeSerializable);
    builder.Method<&Regex::Replace>("Replace", kMethodAttributePublic | kMethodAttributeStatic);
    // The calls above only collect the definition; this one hands it to the runtime, so it has to
    // come last.
    builder.Register();
}
