#pragma once
// RBJsonNode ("Assembly-CSharp.dll"): the ad client's mutable JSON tree.
// Members keep their insertion order and names may repeat (a lookup takes
// the first); numbers are 32-bit floats. Parse splits a container's text at
// its top-level commas and parses each piece again; quoted stretches may
// hold escaped quotes. A string node keeps its text raw, escapes as
// written. Printing stops at a depth of 1000 (the cut part prints empty,
// one message each), and so does parsing (the deeper part stays null).
//
// Parse failures leave the node null with a warning; only a number past
// the float range raises (System.OverflowException). Operations that need
// a list the node lacks raise as the managed originals do. Messages go
// through the class's own logger. Not synchronised: a tree belongs to one
// thread at a time.

#include "App/Scripts/Ads/RBJson.h"

#include "Platform/ManagedRuntime/ManagedDelegate.h"
#include "Platform/ManagedRuntime/ManagedDictionary.h"
#include "Platform/ManagedRuntime/ManagedList.h"
#include "Platform/ManagedRuntime/ManagedString.h"

#include <cstdint>

namespace OrvanEngine
{
    class WWWForm;
}

namespace AdScripts
{
    class RBScriptLogger;

    class RBJsonNode final : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(RBJsonNode)
    public:
        enum class Kind : std::int32_t
        {
            Null = 0,
            String = 1,
            Number = 2,
            Object = 3,
            Array = 4,
            Bool = 5,
        };

        using NodeRef = Scripting::Ref<RBJsonNode>;
        using NodeList = System::Collections::Generic::List<NodeRef>;
        using NameList = System::Collections::Generic::List<Scripting::StringRef>;
        using TextMap = System::Collections::Generic::Dictionary<Scripting::StringRef, Scripting::StringRef>;
        using NodeMap = System::Collections::Generic::Dictionary<Scripting::StringRef, NodeRef>;

        class FillCallback final : public Scripting::Delegate<void(NodeRef)>
        {
            ORVAN_SCRIPTING_CLASS(FillCallback)
        };
        class MissingCallback final : public Scripting::Delegate<void(Scripting::StringRef)>
        {
            ORVAN_SCRIPTING_CLASS(MissingCallback)
        };
        class FoundCallback final : public Scripting::Delegate<void(NodeRef)>
        {
            ORVAN_SCRIPTING_CLASS(FoundCallback)
        };
        using Fill = Scripting::Ref<FillCallback>;
        using Missing = Scripting::Ref<MissingCallback>;
        using Found = Scripting::Ref<FoundCallback>;

        static constexpr std::int32_t kMaxDepth = 1000;
        static constexpr char16_t kPositiveInfinity[] = u"Infinity";
        static constexpr char16_t kNegativeInfinity[] = u"-Infinity";
        static constexpr char16_t kNaN[] = u"NaN";
        static constexpr char16_t kLoggerPrefix[] = u"[RBJsonNode] ";
        static constexpr char16_t kStrictFormat[] = u"A strict parse wants an object or an array";
        static constexpr char16_t kImproperFormat[] = u"Improper JSON: ";
        static constexpr char16_t kTooDeep[] = u"The tree is nested deeper than 1000 levels";
        static constexpr char16_t kArrayMerge[] = u"An array cannot take a longer array's children";
        static constexpr char16_t kOmittedStart[] = u"The member ";
        static constexpr char16_t kOmittedEnd[] = u" holds no value a text map keeps and is left out";
        static constexpr char16_t kNotAnObject[] = u"Only an object makes a text map";

        // The managed constructors.
        void Construct();
        void Construct(Kind nodeKind);
        void Construct(bool value);
        void Construct(float value);
        void Construct(Scripting::Ref<TextMap> members);
        void Construct(Scripting::Ref<NodeMap> members);
        void Construct(Scripting::ArrayRef<NodeRef> children);
        void Construct(Fill fill);
        void Construct(Scripting::StringRef json, bool strict);

        static NodeRef New();
        static NodeRef New(Kind nodeKind);
        static NodeRef NewBool(bool value);
        static NodeRef NewNumber(float value);
        static NodeRef NewFilled(Fill fill);
        static NodeRef Parse(Scripting::StringRef json, bool strict);
        static NodeRef MakeNull() { return New(Kind::Null); }
        static NodeRef MakeObject() { return New(Kind::Object); }
        static NodeRef MakeArray() { return New(Kind::Array); }
        static NodeRef MakeText(Scripting::StringRef value);

        bool IsContainer() const { return kind == Kind::Object || kind == Kind::Array; }
        std::int32_t Count() const { return items == nullptr ? -1 : items->Count(); }
        float AsFloat() const { return number; }
        bool IsNullKind() const { return kind == Kind::Null; }
        bool IsTextKind() const { return kind == Kind::String; }
        bool IsNumberKind() const { return kind == Kind::Number; }
        bool IsObjectKind() const { return kind == Kind::Object; }
        bool IsArrayKind() const { return kind == Kind::Array; }
        bool IsBoolKind() const { return kind == Kind::Bool; }
        static bool IsPresent(NodeRef node) { return node != nullptr; }
        bool HasMember(Scripting::StringRef name) const;
        bool HasAllMembers(Scripting::ArrayRef<Scripting::StringRef> memberNames) const;
        NodeRef Member(Scripting::StringRef name) const;
        NodeRef Item(std::int32_t index) const;
        // The indexers.
        NodeRef get_Item(Scripting::StringRef name) const { return Member(name); }
        void set_Item(Scripting::StringRef name, NodeRef child) { ReplaceMember(name, child); }
        NodeRef get_Item(std::int32_t index) const { return Item(index); }
        void set_Item(std::int32_t index, NodeRef child);

        void Append(NodeRef child);
        void Append(bool value) { Append(NewBool(value)); }
        void Append(float value) { Append(NewNumber(value)); }
        void Append(std::int32_t value) { Append(NewNumber(float(value))); }
        void Append(Scripting::StringRef value) { Append(MakeText(value)); }
        void Append(Fill fill) { Append(NewFilled(fill)); }
        void AddMember(Scripting::StringRef name, NodeRef child);
        void AddMember(Scripting::StringRef name, bool value) { AddMember(name, NewBool(value)); }
        void AddMember(Scripting::StringRef name, float value) { AddMember(name, NewNumber(value)); }
        void AddMember(Scripting::StringRef name, std::int32_t value) { AddMember(name, NewNumber(float(value))); }
        void AddMember(Scripting::StringRef name, Scripting::StringRef value) { AddMember(name, MakeText(value)); }
        void AddMember(Scripting::StringRef name, Fill fill) { AddMember(name, NewFilled(fill)); }
        void ReplaceMember(Scripting::StringRef name, NodeRef child);
        void ReplaceMember(Scripting::StringRef name, bool value) { ReplaceMember(name, NewBool(value)); }
        void ReplaceMember(Scripting::StringRef name, float value) { ReplaceMember(name, NewNumber(value)); }
        void ReplaceMember(Scripting::StringRef name, std::int32_t value) { ReplaceMember(name, NewNumber(float(value))); }
        void DeleteMember(Scripting::StringRef name);
        void TakeOver(NodeRef other);
        void Reset();
        void Merge(NodeRef other);

        // The typed reads: false when the node is no object or has no such
        // member, which the callback hears or the fallback answers.
        bool TryRead(Scripting::StringRef name, Scripting::Bool& value, Missing missing = nullptr) const;
        bool TryRead(Scripting::StringRef name, float& value, Missing missing = nullptr) const;
        bool TryRead(Scripting::StringRef name, std::int32_t& value, Missing missing = nullptr) const;
        bool TryRead(Scripting::StringRef name, std::uint32_t& value, Missing missing = nullptr) const;
        bool TryRead(Scripting::StringRef name, Scripting::StringRef& value, Missing missing = nullptr) const;
        bool TryRead(Scripting::StringRef name, Scripting::Bool& value, bool fallback) const;
        bool TryRead(Scripting::StringRef name, float& value, float fallback) const;
        bool TryRead(Scripting::StringRef name, std::int32_t& value, std::int32_t fallback) const;
        bool TryRead(Scripting::StringRef name, std::uint32_t& value, std::uint32_t fallback) const;
        bool TryRead(Scripting::StringRef name, Scripting::StringRef& value, Scripting::StringRef fallback) const;
        void VisitMember(Scripting::StringRef name, Found found, Missing missing = nullptr) const;

        Scripting::StringRef ToText(std::int32_t depth, bool pretty) const;
        Scripting::StringRef ToText(bool pretty) const { return ToText(0, pretty); }
        Scripting::StringRef ToText() const { return ToText(0, false); }
        NodeRef Clone() const;
        Scripting::Ref<TextMap> ToTextMap() const;
        static Scripting::Ref<OrvanEngine::WWWForm> ToForm(NodeRef node);

        static Scripting::Ref<RBScriptLogger> get_logger();
        static void ResetStatics();

        Kind kind;
        Scripting::Ref<NodeList> items;
        Scripting::Ref<NameList> names;
        Scripting::StringRef text;
        float number;
        Scripting::Bool flag;

        inline static Scripting::Ref<RBScriptLogger> logger;
        inline static Scripting::ArrayRef<char16_t> whitespace;

    private:
        void ParseInto(Scripting::StringRef json, bool strict, std::int32_t depth);
        // The first member of that name: its index, -1 when absent.
        std::int32_t IndexOfName(const Scripting::StringRef& name) const;
        // The child found for a typed read, null when not found.
        NodeRef Found_(const Scripting::StringRef& name) const;
    };
}
