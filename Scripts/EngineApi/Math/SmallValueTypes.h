#pragma once
// The small records beside the math types: OrvanEngine.Hash128 (four words
// handed to native code as they are), OrvanEngine.Keyframe (the key layout
// of the curve internal calls), OrvanEngine.LayerMask, OrvanEngine.HumanBone
// and the record class OrvanEngine.HostData. Hash128::ToString and
// LayerMask::NameToLayer are internal calls (an unbound one raises
// System.MissingMethodException); nothing else raises. Any thread.

#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Math/Vectors.h"

#include <cstdint>

namespace OrvanEngine
{
    struct Hash128
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;

        std::uint32_t u32_0;
        std::uint32_t u32_1;
        std::uint32_t u32_2;
        std::uint32_t u32_3;

        static bool op_Equality(Hash128 a, Hash128 b)
        {
            return a.u32_0 == b.u32_0 && a.u32_1 == b.u32_1 && a.u32_2 == b.u32_2 && a.u32_3 == b.u32_3;
        }
        std::int32_t GetHashCode() const { return static_cast<std::int32_t>(u32_0 ^ u32_1 ^ u32_2 ^ u32_3); }
        bool Equals(Scripting::Ref<System::Object> other) const;
        // 32 lower-case hex digits of the words laid out little-endian.
        Scripting::StringRef ToString() const;
    };

    struct Keyframe
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;

        float time;
        float value;
        float inSlope;
        float outSlope;

        Keyframe() = default;
        constexpr Keyframe(float inTime, float inValue) : time(inTime), value(inValue), inSlope(0.0f), outSlope(0.0f) {}
        constexpr Keyframe(float inTime, float inValue, float inInSlope, float inOutSlope)
            : time(inTime), value(inValue), inSlope(inInSlope), outSlope(inOutSlope)
        {
        }

        float get_time() const { return time; }
        void set_time(float newTime) { time = newTime; }
        float get_value() const { return value; }
        void set_value(float newValue) { value = newValue; }
        float get_inTangent() const { return inSlope; }
        void set_inTangent(float newSlope) { inSlope = newSlope; }
        float get_outTangent() const { return outSlope; }
        void set_outTangent(float newSlope) { outSlope = newSlope; }
        // tangentMode: the player keeps no tangent mode, so it reads 0 and
        // stores nothing.
        std::int32_t get_tangentMode() const { return 0; }
        void set_tangentMode(std::int32_t) {}
    };

    struct LayerMask
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;

        std::int32_t mask;

        static std::int32_t op_Implicit(LayerMask layerMask) { return layerMask.mask; }
        static LayerMask op_Implicit(std::int32_t value) { return LayerMask{value}; }
        std::int32_t get_value() const { return mask; }
        void set_value(std::int32_t newMask) { mask = newMask; }
        // The index 0..31 of the layer named exactly layerName, -1 for none.
        static std::int32_t NameToLayer(Scripting::StringRef layerName);
    };

    // The limit record a human bone carries; scripts do not reach it.
    struct HumanLimit
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;

        Vector3 m_Min;
        Vector3 m_Max;
        Vector3 m_Center;
        float m_AxisLength;
        std::int32_t m_UseDefaultValues;
    };

    struct HumanBone
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;

        Scripting::StringRef m_BoneName;
        Scripting::StringRef m_HumanName;
        HumanLimit limit;

        Scripting::StringRef get_boneName() const { return m_BoneName; }
        void set_boneName(Scripting::StringRef value) { m_BoneName = value; }
        Scripting::StringRef get_humanName() const { return m_HumanName; }
        void set_humanName(Scripting::StringRef value) { m_HumanName = value; }
    };

    // The record of one game host; native marshalling cannot convert m_IP
    // (an array of texts), so native code never fills it.
    class HostData final : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(HostData)
    public:
        void Construct() {}

        bool get_useNat() const { return m_Nat; }
        void set_useNat(bool value) { m_Nat = value; }
        Scripting::StringRef get_gameType() const { return m_GameType; }
        void set_gameType(Scripting::StringRef value) { m_GameType = value; }
        Scripting::StringRef get_gameName() const { return m_GameName; }
        void set_gameName(Scripting::StringRef value) { m_GameName = value; }
        std::int32_t get_connectedPlayers() const { return m_ConnectedPlayers; }
        void set_connectedPlayers(std::int32_t value) { m_ConnectedPlayers = value; }
        std::int32_t get_playerLimit() const { return m_PlayerLimit; }
        void set_playerLimit(std::int32_t value) { m_PlayerLimit = value; }
        Scripting::ArrayRef<Scripting::StringRef> get_ip() const { return m_IP; }
        void set_ip(Scripting::ArrayRef<Scripting::StringRef> value) { m_IP = value; }
        std::int32_t get_port() const { return m_Port; }
        void set_port(std::int32_t value) { m_Port = value; }
        bool get_passwordProtected() const { return m_PasswordProtected; }
        void set_passwordProtected(bool value) { m_PasswordProtected = value; }
        Scripting::StringRef get_comment() const { return m_Comment; }
        void set_comment(Scripting::StringRef value) { m_Comment = value; }
        Scripting::StringRef get_guid() const { return m_GUID; }
        void set_guid(Scripting::StringRef value) { m_GUID = value; }

        Scripting::Bool m_Nat;
        Scripting::StringRef m_GameType;
        Scripting::StringRef m_GameName;
        std::int32_t m_ConnectedPlayers;
        std::int32_t m_PlayerLimit;
        Scripting::ArrayRef<Scripting::StringRef> m_IP;
        std::int32_t m_Port;
        Scripting::Bool m_PasswordProtected;
        Scripting::StringRef m_Comment;
        Scripting::StringRef m_GUID;
    };

    static_assert(sizeof(Hash128) == 16 && sizeof(Keyframe) == 16 && sizeof(LayerMask) == 4, "exchange layouts");
    static_assert(offsetof(Keyframe, outSlope) == 12 && offsetof(Hash128, u32_3) == 12, "fields in order");
    static_assert(sizeof(HumanLimit) == 44 && offsetof(HumanBone, limit) == 2 * sizeof(void*), "two texts, then the limit");
}
