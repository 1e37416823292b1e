/*
 * Builds, reads, changes and prints a tree of JSON nodes, where one node type serves every kind
 * and its kind field tells which of the other fields count. Text enters through ParseInto, which
 * settles scalars itself and hands each piece of a container to a fresh child; ToText walks the
 * same tree back into text, and Clone is simply the two in a row. An object's names and items are
 * parallel lists, so edits to its members touch both at the same index. The factories allocate a
 * node and then run the matching Construct, which has to come before other use of the node.
 * Lookups, merges and typed reads all rest on Member and its linear search.
 */
#include "App/Scripts/Ads/RBJsonNode.h"

#include "App/Scripts/Ads/AdText.h"
#include "App/Scripts/Ads/RBScriptLogger.h"
#include "Platform/ManagedRuntime/ManagedArithmetic.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Scripts/EngineApi/Core/WWW.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace AdScripts
{
    using Scripting::Ref;
    using Scripting::StringRef;
    using std::u16string;
    using NodeRef = RBJsonNode::NodeRef;
    using Kind = RBJsonNode::Kind;

    namespace
    {
        bool IsWhite(char16_t c)
        {
            return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
        }

        // The base library's white space for number parsing.
        bool IsNumberWhite(char16_t c)
        {
            // Wider than IsWhite by vertical tab (0x0B) and form feed (0x0C), so the two are not
            // interchangeable.
            return c == u' ' || (c >= 0x09 && c <= 0x0D);
        }

        u16string Trimmed(const u16string& text)
        {
            std::size_t begin = 0;
            std::size_t end = text.size();
            // The begin < end test comes first, so text that is all white space ends with begin ==
            // end and gives an empty string.
            while (begin < end && IsWhite(text[begin]))
                ++begin;
            while (end > begin && IsWhite(text[end - 1]))
                --end;
            return text.substr(begin, end - begin);
        }

        // Works on its own copy and touches ASCII letters only, so ParseInto can still compare the
        // source with its case kept.
        u16string Lowered(u16string text)
        {
            for (char16_t& c : text)
            {
                if (c >= u'A' && c <= u'Z')
                    c = char16_t(c - u'A' + u'a');
            }
            return text;
        }

        // The invariant float parse with white space around, a leading sign,
        // group separators in the integral part, a decimal point and an
        // exponent. False for anything else; a value past the float range
        // raises, as the managed parser does.
        bool ParseFloat(const u16string& text, float& value)
        {
            // Copies the accepted characters into plain ASCII, dropping signs of plus and group
            // commas, and converts only once the whole text has matched. The output value is
            // untouched when the result is false.
            std::size_t i = 0;
            const std::size_t n = text.size();
            while (i < n && IsNumberWhite(text[i]))
                ++i;
            std::string ascii;
            if (i < n && (text[i] == u'+' || text[i] == u'-'))
            {
                if (text[i] == u'-')
                    ascii.push_back('-');
                ++i;
            }
            std::size_t digits = 0;
            // A comma counts only after a first digit: "1,234.5" becomes "1234.5", while ",5"
            // stops here with no digits and is refused.
            while (i < n && ((text[i] >= u'0' && text[i] <= u'9') || (text[i] == u',' && digits > 0)))
            {
                if (text[i] != u',')
                {
                    ascii.push_back(char(text[i]));
                    ++digits;
                }
                ++i;
            }
            // Digits may be missing on one side of the point but not on both: ".5" and "5." pass,
            // "." fails the digit count below.
            if (i < n && text[i] == u'.')
            {
                ascii.push_back('.');
                ++i;
                while (i < n && text[i] >= u'0' && text[i] <= u'9')
                {
                    ascii.push_back(char(text[i++]));
                    ++digits;
                }
            }
            if (digits == 0)
                return false;
            if (i < n && (text[i] == u'e' || text[i] == u'E'))
            {
                std::size_t j = i + 1;
                std::string exponent = "e";
                if (j < n && (text[j] == u'+' || text[j] == u'-'))
                    exponent.push_back(char(text[j++]));
                std::size_t exponentDigits = 0;
                while (j < n && text[j] >= u'0' && text[j] <= u'9')
                {
                    exponent.push_back(char(text[j++]));
                    ++exponentDigits;
                }
                // An exponent mark without digits, such as "1e" or "1e+", refuses the whole text.
                if (exponentDigits == 0)
                    return false;
                ascii += exponent;
                i = j;
            }
            while (i < n && IsNumberWhite(text[i]))
                ++i;
            // Anything left over refuses the text, so "12abc" is not read as 12.
            if (i != n)
                return false;
            // Made once and kept for the life of the process. Converting under the "C" locale
            // keeps the point as the decimal separator whatever locale the process has set.
            static const locale_t s_C = newlocale(LC_ALL_MASK, "C", locale_t(0));
            const float parsed = strtof_l(ascii.c_str(), nullptr, s_C);
            // Infinity can only come from overflow here, as words never get past the digit check:
            // "1e39" raises.
            if (std::isinf(parsed))
            {
                ThrowScriptingException(
                    NewScriptingException(System::OverflowException::s_ScriptingClass, "Value was either too large or too small for a Single."));
            }
            value = parsed;
            return true;
        }

        // The three special names are the ones ParseInto recognises, so such values survive
        // printing and parsing again.
        u16string NumberText(float value)
        {
            if (std::isnan(value))
                return RBJsonNode::kNaN;
            if (std::isinf(value))
                return value > 0 ? RBJsonNode::kPositiveInfinity : RBJsonNode::kNegativeInfinity;
            return GeneralNumberText(double(value), 7);
        }

        void Log(const char16_t* message, const u16string& tail = u16string())
        {
            RBJsonNode::get_logger()->LogWarning(Text(message + tail));
        }

        Ref<RBJsonNode::NodeList> NewNodes()
        {
            return Scripting::NewList<NodeRef>();
        }

        Ref<RBJsonNode::NameList> NewNames()
        {
            return Scripting::NewList<StringRef>();
        }

        void AppendText(u16string& out, const StringRef& text)
        {
            if (text != nullptr)
                out.append(text->GetChars(), std::size_t(text->GetLength()));
        }
    }

    // ---- Making ----

    void RBJsonNode::Construct()
    {
        // Sets only the kind and the text; lists, number and flag stay as they were, and the other
        // overloads fill in what their kind needs.
        kind = Kind::Null;
        text = Text(u"");
    }

    void RBJsonNode::Construct(Kind nodeKind)
    {
        Construct();
        kind = nodeKind;
        // An array gets items alone and an object gets both lists, which is what the member
        // methods count on.
        if (nodeKind == Kind::Object || nodeKind == Kind::Array)
            items = NewNodes();
        if (nodeKind == Kind::Object)
            names = NewNames();
    }

    void RBJsonNode::Construct(bool value)
    {
        Construct();
        kind = Kind::Bool;
        flag = value;
    }

    void RBJsonNode::Construct(float value)
    {
        Construct();
        kind = Kind::Number;
        number = value;
    }

    void RBJsonNode::Construct(Ref<TextMap> members)
    {
        Construct(Kind::Object);
        // MakeText turns a null value into empty text, so each entry of the map becomes a member.
        members->ForEach([this](const StringRef& name, const StringRef& value) { AddMember(name, MakeText(value)); });
    }

    void RBJsonNode::Construct(Ref<NodeMap> members)
    {
        Construct(Kind::Object);
        // AddMember ignores a null child, so entries without a node do not reach the object.
        members->ForEach([this](const StringRef& name, const NodeRef& child) { AddMember(name, child); });
    }

    void RBJsonNode::Construct(Scripting::ArrayRef<NodeRef> children)
    {
        Construct(Kind::Array);
        // Adds to the list directly and not through Append, so null entries are kept and the
        // indexes match those of the source array.
        for (std::int32_t i = 0; i < children.Length(); ++i)
            items->Add(children[i]);
    }

    void RBJsonNode::Construct(Fill fill)
    {
        // The callback receives a node of the null kind; its first Append or AddMember turns the
        // node into an array or an object.
        Construct();
        fill->Invoke(NodeRef(this));
    }

    void RBJsonNode::Construct(StringRef json, bool strict)
    {
        // The plain constructor runs first because ParseInto returns early on bad input and leaves
        // the node as it finds it.
        Construct();
        ParseInto(json, strict, 0);
    }

    namespace
    {
        // A new node through the managed constructor of those arguments.
        template <class... A>
        NodeRef Made(const A&... arguments)
        {
            // The argument types pick the Construct overload, so a bool and a float must arrive
            // here with their exact types.
            NodeRef node(static_cast<RBJsonNode*>(NewScriptingObject(RBJsonNode::s_ScriptingClass)));
            node->Construct(arguments...);
            return node;
        }
    }

    NodeRef RBJsonNode::New()
    {
        return Made();
    }

    NodeRef RBJsonNode::New(Kind nodeKind)
    {
        return Made(nodeKind);
    }

    NodeRef RBJsonNode::NewBool(bool value)
    {
        return Made(value);
    }

    NodeRef RBJsonNode::NewNumber(float value)
    {
        return Made(value);
    }

    NodeRef RBJsonNode::NewFilled(Fill fill)
    {
        return Made(fill);
    }

    NodeRef RBJsonNode::Parse(StringRef json, bool strict)
    {
        return Made(json, strict);
    }

    NodeRef RBJsonNode::MakeText(StringRef value)
    {
        NodeRef node = New(Kind::String);
        // A null string is stored as empty text.
        node->text = value != nullptr ? value : Text(u"");
        return node;
    }

    // Expects a freshly constructed node. The tests run from the narrowest form to the widest:
    // literals, special numbers, quoted text, plain numbers, then containers, and the first match
    // returns.
    void RBJsonNode::ParseInto(StringRef json, bool strict, std::int32_t depth)
    {
        if (json == nullptr)
            return;
        const u16string source = Trimmed(Units(json));
        // Strict looks only at the first character, which must open a container; what follows is
        // parsed as leniently as ever.
        if (strict && (source.empty() || (source[0] != u'[' && source[0] != u'{')))
        {
            Log(kStrictFormat);
            return;
        }
        if (source.empty())
            return;
        const u16string lowered = Lowered(source);
        // Literals match in any ASCII case, so "True" and "NULL" are accepted.
        if (lowered == u"true" || lowered == u"false")
        {
            kind = Kind::Bool;
            flag = lowered == u"true";
            return;
        }
        if (lowered == u"null")
            return;
        // Compared with the case as written, unlike the literals above. Without this step the
        // names would fail ParseFloat, having no digits, and end up logged as improper.
        if (source == kPositiveInfinity || source == kNegativeInfinity || source == kNaN)
        {
            kind = Kind::Number;
            number = source == kNaN ? std::nanf("") : source == kPositiveInfinity ? INFINITY : -INFINITY;
            return;
        }
        if (source[0] == u'"')
        {
            kind = Kind::String;
            // Drops the first and the last character, so a source of four characters keeps the
            // middle two; a lone quote gives empty text.
            text = Text(source.size() > 1 ? source.substr(1, source.size() - 2) : u16string());
            return;
        }
        float value = 0.0f;
        if (ParseFloat(source, value))
        {
            kind = Kind::Number;
            number = value;
            return;
        }
        // What is neither a literal, a quoted text nor a number has to open a container; otherwise
        // the node keeps its null kind.
        if (source[0] != u'[' && source[0] != u'{')
        {
            Log(kImproperFormat, source);
            return;
        }
        // The root has depth 0, so containers at depths 0 to 999 are split and one at 1000 is not.
        // Scalars at depth 1000 still parse, since they returned above.
        if (depth >= kMaxDepth)
        {
            // Deeper than any tree prints: the rest stays null.
            get_logger()->Log(Text(kTooDeep));
            return;
        }
        const bool isObject = source[0] == u'{';
        kind = isObject ? Kind::Object : Kind::Array;
        items = NewNodes();
        if (isObject)
            names = NewNames();

        // Splitting {"a":1,"b":[2,3]}: the comma at index 6 closes the piece "1" named a; the
        // comma at 13 is passed over because level is 1; the final brace takes level to -1 and
        // closes "[2,3]" named b.
        std::size_t start = 1;
        u16string name;
        bool afterColon = false;
        std::int32_t level = 0;
        for (std::size_t o = 1; o < source.size(); ++o)
        {
            const char16_t c = source[o];
            if (IsWhite(c))
                continue;
            if (c == u'"')
            {
                // A quoted stretch; a backslash takes the character after it
                // along, so an escaped quote does not end the stretch.
                std::size_t close = o + 1;
                // The step of two can carry close past the end of the source, hence the size tests
                // here and before the name is taken.
                while (close < source.size() && source[close] != u'"')
                    close += source[close] == u'\\' ? 2 : 1;
                if (level == 0 && isObject)
                {
                    // Moves the start of the piece to the quote; for a name, the colon that
                    // follows moves it on again to the value.
                    start = o;
                    // Only a stretch before the colon is a name, so in {"a":"b"} the value does
                    // not overwrite a.
                    if (!afterColon && close < source.size())
                        name = source.substr(o + 1, close - o - 1);
                }
                // Jumps to the closing quote, so commas, colons and brackets inside quotes never
                // reach the tests below.
                o = close;
                continue;
            }
            // Colons of nested objects belong to their piece and are left for the child to
            // interpret.
            if (c == u':' && level == 0 && isObject)
            {
                start = o + 1;
                afterColon = true;
            }
            else if (c == u'[' || c == u'{')
                ++level;
            else if (c == u']' || c == u'}')
                --level;
            // The container's own closing bracket is the only way for a balanced text to take
            // level below zero; it closes the last piece, which no comma follows.
            if ((c == u',' && level == 0) || level < 0)
            {
                const u16string piece = Trimmed(source.substr(start, o - std::min(start, o)));
                // An empty piece adds nothing, so "[]" has no children and "[1,]" has one.
                if (!piece.empty())
                {
                    // The name goes in only together with a child, which keeps the two lists in
                    // step.
                    if (isObject)
                        names->Add(Text(name));
                    NodeRef child = New();
                    // Children are never strict, as a scalar is a legal piece.
                    child->ParseInto(Text(piece), false, depth + 1);
                    items->Add(child);
                }
                start = o + 1;
                afterColon = false;
            }
        }
    }

    // ---- Inspecting ----

    std::int32_t RBJsonNode::IndexOfName(const StringRef& name) const
    {
        // Needs a names list, which callers must check first.
        for (std::int32_t i = 0; i < names->Count(); ++i)
        {
            if (System::String::Equals((*names)[i].Get(), name.Get()))
                return i;
        }
        return -1;
    }

    bool RBJsonNode::HasMember(StringRef name) const
    {
        return kind == Kind::Object && names != nullptr && IndexOfName(name) >= 0;
    }

    bool RBJsonNode::HasAllMembers(Scripting::ArrayRef<StringRef> memberNames) const
    {
        // Asks for the list, not for the kind, and raises without one even when no names are
        // requested. With a list, an empty request is true.
        if (names == nullptr)
            ThrowScriptingNullReference();
        for (std::int32_t i = 0; i < memberNames.Length(); ++i)
        {
            if (IndexOfName(memberNames[i]) < 0)
                return false;
        }
        return true;
    }

    NodeRef RBJsonNode::Member(StringRef name) const
    {
        if (kind != Kind::Object || names == nullptr)
            return nullptr;
        const std::int32_t index = IndexOfName(name);
        // The second bound covers a names list longer than items; such a name reads as absent.
        return index >= 0 && index < items->Count() ? (*items)[index] : nullptr;
    }

    NodeRef RBJsonNode::Item(std::int32_t index) const
    {
        // Only the upper end is answered with null; a negative index goes on to the list itself.
        // The node must have an items list.
        if (index >= items->Count())
            return nullptr;
        return (*items)[index];
    }

    void RBJsonNode::set_Item(std::int32_t index, NodeRef child)
    {
        // Past the end the call does nothing, so it replaces children but never grows the list.
        if (index >= items->Count())
            return;
        (*items)[index] = child;
    }

    // ---- Changing ----

    void RBJsonNode::Append(NodeRef child)
    {
        if (child == nullptr)
            return;
        // Any other kind becomes an array without asking. Children of a former object stay in
        // front of the new one, and its names list stays behind unused.
        if (kind != Kind::Array)
        {
            kind = Kind::Array;
            if (items == nullptr)
                items = NewNodes();
        }
        items->Add(child);
    }

    void RBJsonNode::AddMember(StringRef name, NodeRef child)
    {
        if (child == nullptr)
            return;
        if (kind != Kind::Object)
        {
            // A node that was no object starts a new names list. Children of a former array are
            // named by position first, so an array of two that takes a member "x" becomes an
            // object with "0", "1" and "x".
            names = NewNames();
            if (kind == Kind::Array && items != nullptr)
            {
                for (std::int32_t i = 0; i < items->Count(); ++i)
                    names->Add(Text(IntText(i)));
            }
            // Must follow the naming above, which relies on the old kind and the old items.
            if (items == nullptr)
                items = NewNodes();
            kind = Kind::Object;
        }
        names->Add(name);
        items->Add(child);
    }

    void RBJsonNode::ReplaceMember(StringRef name, NodeRef child)
    {
        // Removes the first match and adds at the end, so the member changes place: replacing a in
        // {a:1,b:2} with 3 gives {b:2,a:3}. Further members of the same name stay. With a null
        // child the member is removed and nothing takes its place.
        if (HasMember(name))
        {
            const std::int32_t index = IndexOfName(name);
            items->RemoveAt(index);
            names->RemoveAt(index);
        }
        AddMember(name, child);
    }

    void RBJsonNode::DeleteMember(StringRef name)
    {
        // Raises when the node has no names list, whereas a name that is merely absent is ignored.
        if (names == nullptr)
            ThrowScriptingNullReference();
        const std::int32_t index = IndexOfName(name);
        if (index < 0)
            return;
        items->RemoveAt(index);
        names->RemoveAt(index);
    }

    // Adds the other node's children behind any already here and overwrites the scalar fields and
    // the kind. The children are shared, not cloned, so a later change to one shows in both trees.
    void RBJsonNode::TakeOver(NodeRef other)
    {
        if (other->items != nullptr)
        {
            if (items == nullptr)
                items = NewNodes();
            for (std::int32_t i = 0; i < other->items->Count(); ++i)
                items->Add((*other->items)[i]);
        }
        if (other->names != nullptr)
        {
            if (names == nullptr)
                names = NewNames();
            for (std::int32_t i = 0; i < other->names->Count(); ++i)
                names->Add((*other->names)[i]);
        }
        text = other->text;
        number = other->number;
        flag = other->flag;
        kind = other->kind;
    }

    void RBJsonNode::Reset()
    {
        kind = Kind::Null;
        // Empties the lists but keeps them, so the node can be filled again without new ones.
        if (items != nullptr)
            items->Clear();
        if (names != nullptr)
            names->Clear();
        text = Text(u"");
        number = 0.0f;
        flag = false;
    }

    // A null node takes over the other whole, objects merge by name and arrays by position; any
    // other pairing leaves this node as it is.
    void RBJsonNode::Merge(NodeRef other)
    {
        if (kind == Kind::Null)
        {
            TakeOver(other);
            return;
        }
        if (kind == Kind::Object && other->kind == Kind::Object)
        {
            // Merging {b:{d:3},a:5,e:6} into {a:1,b:{c:2}}: b exists and the incoming child is a
            // container, so the call recurses; a is replaced and moves behind b; e is new and is
            // added. The result is {b:{c:2,d:3},a:5,e:6}.
            for (std::int32_t i = 0; i < other->items->Count(); ++i)
            {
                const StringRef name = (*other->names)[i];
                const NodeRef child = (*other->items)[i];
                const NodeRef mine = Member(name);
                // The recursion decides by kind again, so an incoming container does not displace
                // a string or a number already here.
                if (child != nullptr && child->IsContainer() && mine != nullptr)
                    mine->Merge(child);
                else if (child != nullptr && !child->IsContainer() && mine != nullptr)
                    ReplaceMember(name, child);
                else
                    AddMember(name, child);
            }
            return;
        }
        if (kind == Kind::Array && other->kind == Kind::Array)
        {
            // Checked before the loop, so a refused merge has changed nothing and the indexing
            // below stays within both lists.
            if (other->items->Count() > items->Count())
            {
                get_logger()->LogError(Text(kArrayMerge));
                return;
            }
            for (std::int32_t i = 0; i < other->items->Count(); ++i)
            {
                const NodeRef mine = (*items)[i];
                const NodeRef theirs = (*other->items)[i];
                // Positions whose kinds differ keep what they had: [1,2,3] merged with [9,"x"]
                // becomes [9,2,3].
                if (mine == nullptr || theirs == nullptr || mine->kind != theirs->kind)
                    continue;
                if (mine->IsContainer())
                    mine->Merge(theirs);
                else
                    (*items)[i] = theirs;
            }
        }
    }

    // ---- Typed reads ----

    NodeRef RBJsonNode::Found_(const StringRef& name) const
    {
        // A stored null child also comes out as null, so typed reads treat that member as missing.
        return kind == Kind::Object && names != nullptr ? Member(name) : nullptr;
    }

    namespace
    {
        // On a miss the value keeps what the caller put there and only the callback, if given,
        // hears of it. True means that the member exists; its kind is not compared with the type
        // asked for.
        template <class T, class Read>
        bool ReadWith(NodeRef found, T& value, const RBJsonNode::Missing& missing, const StringRef& name, Read read)
        {
            if (found == nullptr)
            {
                if (missing != nullptr)
                    missing->Invoke(name);
                return false;
            }
            value = read(*found);
            return true;
        }

        // Unlike ReadWith, always assigns the value: the fallback on a miss, the member's field
        // otherwise.
        template <class T, class Read>
        bool ReadOr(NodeRef found, T& value, const T& fallback, Read read)
        {
            if (found == nullptr)
            {
                value = fallback;
                return false;
            }
            value = read(*found);
            return true;
        }

        Scripting::Bool FlagOf(const RBJsonNode& node)
        {
            return node.flag;
        }
        float NumberOf(const RBJsonNode& node)
        {
            return node.number;
        }
        std::int32_t IntegerOf(const RBJsonNode& node)
        {
            return Scripting::ConvertToInt32(double(node.number));
        }
        std::uint32_t UnsignedOf(const RBJsonNode& node)
        {
            const double value = double(node.number);
            // Written as a negated test so that NaN gives 0 along with zero and negative numbers.
            if (!(value > 0.0))
                return 0;
            // Clamping comes before the cast, which is undefined for values out of range: 3.9
            // gives 3 and 5e9 gives 4294967295. The double holds that limit exactly, which a float
            // could not.
            return value >= 4294967295.0 ? 4294967295u : std::uint32_t(value);
        }
        StringRef TextOf(const RBJsonNode& node)
        {
            return node.text;
        }
    }

    bool RBJsonNode::TryRead(StringRef name, Scripting::Bool& value, Missing missing) const
    {
        return ReadWith(Found_(name), value, missing, name, FlagOf);
    }
    bool RBJsonNode::TryRead(StringRef name, float& value, Missing missing) const
    {
        return ReadWith(Found_(name), value, missing, name, NumberOf);
    }
    bool RBJsonNode::TryRead(StringRef name, std::int32_t& value, Missing missing) const
    {
        return ReadWith(Found_(name), value, missing, name, IntegerOf);
    }
    bool RBJsonNode::TryRead(StringRef name, std::uint32_t& value, Missing missing) const
    {
        return ReadWith(Found_(name), value, missing, name, UnsignedOf);
    }
    bool RBJsonNode::TryRead(StringRef name, StringRef& value, Missing missing) const
    {
        return ReadWith(Found_(name), value, missing, name, TextOf);
    }
    bool RBJsonNode::TryRead(StringRef name, Scripting::Bool& value, bool fallback) const
    {
        // The fallback is converted first because ReadOr deduces one type from both value and
        // fallback.
        return ReadOr(Found_(name), value, Scripting::Bool(fallback), FlagOf);
    }
    bool RBJsonNode::TryRead(StringRef name, float& value, float fallback) const
    {
        return ReadOr(Found_(name), value, fallback, NumberOf);
    }
    bool RBJsonNode::TryRead(StringRef name, std::int32_t& value, std::int32_t fallback) const
    {
        return ReadOr(Found_(name), value, fallback, IntegerOf);
    }
    bool RBJsonNode::TryRead(StringRef name, std::uint32_t& value, std::uint32_t fallback) const
    {
        return ReadOr(Found_(name), value, fallback, UnsignedOf);
    }
    bool RBJsonNode::TryRead(StringRef name, StringRef& value, StringRef fallback) const
    {
        return ReadOr(Found_(name), value, fallback, TextOf);
    }

    void RBJsonNode::VisitMember(StringRef name, Found found, Missing missing) const
    {
        const NodeRef member = Found_(name);
        // A member that exists while no found callback is given also falls through to the missing
        // callback.
        if (found != nullptr && member != nullptr)
        {
            found->Invoke(member);
            return;
        }
        if (missing != nullptr)
            missing->Invoke(name);
    }

    // ---- Converting ----

    StringRef RBJsonNode::ToText(std::int32_t depth, bool pretty) const
    {
        // Depth 1000 is still printed; 1001 is the first level cut. The depth counts nesting and
        // also sets the indentation of pretty output.
        if (depth > kMaxDepth)
        {
            get_logger()->Log(Text(kTooDeep));
            return Text(u"");
        }
        u16string out;
        switch (kind)
        {
        case Kind::Null:
            return Text(u"null");
        case Kind::Bool:
            return Text(flag ? u"true" : u"false");
        case Kind::String:
            out = u"\"";
            // Written exactly as stored, with no escaping added. This mirrors ParseInto, which
            // keeps escapes as they stand, so parsed text prints unchanged.
            AppendText(out, text);
            out += u"\"";
            return Text(out);
        case Kind::Number:
            return Text(NumberText(number));
        case Kind::Object:
        case Kind::Array:
            break;
        }
        const bool isObject = kind == Kind::Object;
        out = isObject ? u"{" : u"[";
        if (items != nullptr && items->Count() > 0)
        {
            if (pretty)
                out += u"\n";
            for (std::int32_t i = 0; i < items->Count(); ++i)
            {
                const NodeRef child = (*items)[i];
                // A null child is left out together with its name, unlike a node of the null kind,
                // which prints as null.
                if (child == nullptr)
                    continue;
                if (pretty)
                    out.append(std::size_t(depth + 1), u'\t');
                if (isObject)
                {
                    out += u"\"";
                    // A child beyond the end of the names list prints under an empty name.
                    if (names != nullptr && i < names->Count())
                        AppendText(out, (*names)[i]);
                    out += u"\":";
                }
                AppendText(out, child->ToText(depth + 1, pretty));
                // Each child writes its own comma, and the surplus last one is taken off after the
                // loop.
                out += u",";
                if (pretty)
                    out += u"\n";
            }
            // The line break goes first because it hides the comma. For pretty [1,2], the ending
            // "2,\n" shrinks to "2" and then gets its line break back before the bracket. The
            // opening bracket guarantees that back() has a character to look at.
            if (pretty && out.back() == u'\n')
                out.pop_back();
            if (out.back() == u',')
                out.pop_back();
            if (pretty)
            {
                out += u"\n";
                out.append(std::size_t(depth), u'\t');
            }
        }
        out += isObject ? u"}" : u"]";
        return Text(out);
    }

    NodeRef RBJsonNode::Clone() const
    {
        // Going through text gives a tree that shares no nodes with this one. It also takes on the
        // limits of printing: numbers keep the digits that NumberText writes, and null children
        // disappear.
        return Parse(ToText(0, false), false);
    }

    Ref<RBJsonNode::TextMap> RBJsonNode::ToTextMap() const
    {
        // A wrong kind is answered with a warning and null, not with an empty map, so callers have
        // to test the result.
        if (kind != Kind::Object)
        {
            Log(kNotAnObject);
            return nullptr;
        }
        const Ref<TextMap> map = Scripting::NewDictionary<StringRef, StringRef>();
        for (std::int32_t i = 0; i < items->Count(); ++i)
        {
            const StringRef name = (*names)[i];
            const NodeRef child = (*items)[i];
            // A missing child counts as the null kind and, like nested containers, is reported and
            // left out.
            const Kind childKind = child != nullptr ? child->kind : Kind::Null;
            if (childKind == Kind::String)
                map->Add(name, child->text);
            else if (childKind == Kind::Number)
                map->Add(name, Text(NumberText(child->number)));
            else if (childKind == Kind::Bool)
                map->Add(name, Text(BoolText(child->flag)));
            else
                Log(kOmittedStart, Units(name) + kOmittedEnd);
        }
        return map;
    }

    // Needs a node with an items list whose children are not null. Fields of an array are named by
    // position, "0", "1" and so on.
    Ref<OrvanEngine::WWWForm> RBJsonNode::ToForm(NodeRef node)
    {
        const Ref<OrvanEngine::WWWForm> form = OrvanEngine::WWWForm::New();
        for (std::int32_t i = 0; i < node->items->Count(); ++i)
        {
            const NodeRef child = (*node->items)[i];
            const StringRef name = node->kind == Kind::Object ? (*node->names)[i] : Text(IntText(i));
            // Nested containers are sent as compact JSON text.
            u16string value = Units(child->ToText(0, false));
            // ToText puts quotes around a string; this takes them off, along with any quotes
            // inside the text.
            if (child->kind == Kind::String)
                std::erase(value, u'"');
            form->AddField(name, Text(value));
        }
        return form;
    }

    // Creates the logger on first use and fills the whitespace set in the same step, so that set
    // does not exist until a logger has been asked for.
    Ref<RBScriptLogger> RBJsonNode::get_logger()
    {
        if (logger == nullptr)
        {
            logger = RBScriptLogger::Create(Text(kLoggerPrefix));
            whitespace = Scripting::ArrayRef<char16_t>::New(4);
            const char16_t set[] = {u' ', u'\t', u'\n', u'\r'};
            for (std::int32_t i = 0; i < 4; ++i)
                whitespace[i] = set[i];
        }
        return logger;
    }

    void RBJsonNode::ResetStatics()
    {
        // Both are dropped together because get_logger tests only the logger and rebuilds both
        // when it is null.
        logger = nullptr;
        whitespace = nullptr;
    }
}
