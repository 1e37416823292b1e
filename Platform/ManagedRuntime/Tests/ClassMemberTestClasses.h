/*
 * Declares the sample script types the member tests work on, all light on behaviour so that what
 * is tested is how the runtime sees them. Square gathers most field kinds in one class and
 * inherits from Shape, so inherited fields and overridden methods are covered too. Recorder and
 * RecordStatic are the targets for delegates of the Handler types, and their calls end up in the
 * list that Calls returns.
 */
#pragma once
// Classes with fields, methods, properties, attributes, nesting, enums,
// delegates and coroutines, for the member, delegate and coroutine tests.

#include "Platform/ManagedRuntime/ManagedCoroutine.h"
#include "Platform/ManagedRuntime/ManagedCorlib.h"
#include "Platform/ManagedRuntime/ManagedDelegate.h"
#include "Platform/ManagedRuntime/ManagedList.h"
#include "Platform/ManagedRuntime/Tests/ManagedRuntimeTestSupport.h"

#include <string>
#include <vector>

namespace MemberTests
{
    using Scripting::ArrayRef;
    using Scripting::Ref;

    // The 16-bit underlying type differs from the usual int, so code that assumes four bytes for
    // an enum would overwrite the field next to it.
    enum class Mood : std::int16_t
    {
        Calm = 0,
        Angry = 1,
    };

    // A value type: it has no base class and no object header, so Square holds its two floats
    // directly instead of a reference.
    struct Point
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;
        float x;
        float y;
    };

    class SerializeFieldAttribute final : public System::Attribute
    {
        ORVAN_SCRIPTING_CLASS(SerializeFieldAttribute)
    };

    class RenamedAttribute final : public System::Attribute
    {
        ORVAN_SCRIPTING_CLASS(RenamedAttribute)
    public:
        void Construct(const char* oldName, std::int32_t version);

        Ref<System::String> m_OldName;
        std::int32_t m_Version;
    };

    class Shape : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(Shape)
    public:
        // Square overrides this, so the result of a call through a Shape shows whether it was
        // dispatched on the real class: a square of side 3 gives 9, a plain Shape 0.
        virtual float Area() { return 0.0f; }
        std::int32_t GetSides() const { return m_Sides; }

        std::int32_t m_Sides;
    };

    class Square final : public Shape
    {
        ORVAN_SCRIPTING_CLASS(Square)
    public:
        float Area() override { return m_Side * m_Side; }
        void Construct();
        std::int32_t Scale(std::int32_t factor, Ref<System::String> label);
        static Ref<System::String> Describe(Ref<Square> square, bool loud);
        void Fail();
        // Passes both values back.
        void Swap(Ref<System::String>& label, std::int32_t& count)
        {
            label = m_Name;
            count *= 2;
        }

        // An odd byte between wider members, so padding is exercised.
        float m_Side;
        Scripting::Bool m_Filled;
        // A two-byte value needs an even offset, so one padding byte falls between m_Filled and
        // this field.
        Mood m_Mood;
        Ref<System::String> m_Name;
        Point m_Corner;
        ArrayRef<std::int32_t> m_Tags;
        Ref<System::Collections::Generic::List<std::int32_t>> m_Numbers;

        // Static, so it takes no room in an instance. Its value outlives a single test and stays
        // until it is set again.
        inline static Ref<Square> s_Last;
    };

    class Outer final : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(Outer)
    public:
        class Inner final : public System::Object
        {
            ORVAN_SCRIPTING_CLASS(Inner)
        public:
            std::int32_t m_Depth;
        };
    };

    // Records its handlers' calls; handler 2 of a recorder with m_Throws
    // raises.
    class Recorder final : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(Recorder)
    public:
        void OnEvent(std::int32_t value);

        std::int32_t m_Id;
        Scripting::Bool m_Throws;
    };

    class Handler final : public Scripting::Delegate<void(std::int32_t)>
    {
        ORVAN_SCRIPTING_CLASS(Handler)
    };

    // Has the same signature as Handler but is a separate class, so the two can be told apart only
    // by class, not by parameters.
    class OtherHandler final : public Scripting::Delegate<void(std::int32_t)>
    {
        ORVAN_SCRIPTING_CLASS(OtherHandler)
    };

    // "id:value" per call, in call order.
    std::vector<std::string>& Calls();
    // A handler without a receiver, so unlike Recorder::OnEvent it has no m_Id of its own to
    // record.
    void RecordStatic(std::int32_t value);

    ScriptingClassPtr GetDrawableInterface();
}
