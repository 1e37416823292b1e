#pragma once
// The legacy network script classes ("OrvanEngine.dll", OrvanEngine): the
// BitStream a synchronised script packs its state through, and the value
// types scripts get in network callbacks (NetworkPlayer, NetworkViewID,
// NetworkMessageInfo), with NetworkView.Find. Every fact about a connection
// comes from internal calls; the script side keeps equality, hashing and the
// choice between the local and the remote form of a player's facts.
// Main thread.

#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ManagedRef.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Math/Quaternion.h"
#include "Scripts/EngineApi/Math/Vectors.h"

#include <cstdint>

namespace OrvanEngine
{
    struct NetworkPlayer
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;

        std::int32_t index;

        // Logs an error and stands for player 0: a player cannot be made
        // from an address.
        void Construct(Scripting::StringRef ip, std::int32_t port);
        Scripting::StringRef get_ipAddress() const;
        std::int32_t get_port() const;
        Scripting::StringRef get_guid() const;
        static Scripting::StringRef get_externalIP();
        static std::int32_t get_externalPort();
        static NetworkPlayer get_unassigned() { return NetworkPlayer{-1}; }
        static bool op_Equality(NetworkPlayer a, NetworkPlayer b) { return a.index == b.index; }
        static bool op_Inequality(NetworkPlayer a, NetworkPlayer b) { return a.index != b.index; }
        std::int32_t GetHashCode() const { return index; }
        // Only a boxed NetworkPlayer of the same index.
        bool Equals(Scripting::Ref<System::Object> other) const;
        Scripting::StringRef ToString() const;
    };

    struct NetworkViewID
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;

        std::uint32_t m_LevelPrefix;
        std::uint32_t m_Id;
        std::int32_t m_Type;

        static NetworkViewID get_unassigned();
        bool get_isMine() const { return Internal_IsMine(*this); }
        NetworkPlayer get_owner() const;
        Scripting::StringRef ToString() const { return Internal_GetString(*this); }
        static bool op_Equality(NetworkViewID a, NetworkViewID b) { return Internal_Compare(a, b); }
        static bool op_Inequality(NetworkViewID a, NetworkViewID b) { return !Internal_Compare(a, b); }
        // Only a boxed NetworkViewID, compared natively.
        bool Equals(Scripting::Ref<System::Object> other) const;
        std::int32_t GetHashCode() const
        {
            return static_cast<std::int32_t>(m_LevelPrefix ^ m_Id ^ static_cast<std::uint32_t>(m_Type));
        }

        static bool Internal_IsMine(NetworkViewID value);
        static void Internal_GetOwner(NetworkViewID value, NetworkPlayer& player);
        static Scripting::StringRef Internal_GetString(NetworkViewID value);
        static bool Internal_Compare(NetworkViewID a, NetworkViewID b);
    };

    class NetworkView : public Behaviour
    {
        ORVAN_SCRIPTING_CLASS(NetworkView)
    public:
        // The view with that id; null when none.
        static Scripting::Ref<NetworkView> Find(NetworkViewID viewID);
    };

    struct NetworkMessageInfo
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;

        double m_TimeStamp;
        NetworkPlayer m_Sender;
        NetworkViewID m_ViewID;

        double get_timestamp() const { return m_TimeStamp; }
        NetworkPlayer get_sender() const { return m_Sender; }
        // Logs an error and answers null for a message without a view.
        Scripting::Ref<NetworkView> get_networkView() const;
        static Scripting::Ref<NetworkView> NullNetworkView();
    };

    // The stream a network view hands to "OnSerializeNetworkView": native
    // code points m_Ptr at its packer for the call and detaches it after.
    class BitStream : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(BitStream)
    public:
        static constexpr float kDefaultMaxDelta = 0.00001f;

        void Serializeb(std::int32_t& value);
        void Serializec(char16_t& value);
        void Serializes(std::int16_t& value);
        void Serializei(std::int32_t& value);
        void Serializef(float& value, float maxDelta);
        void Serializeq(Quaternion& value, float maxDelta);
        void Serializev(Vector3& value, float maxDelta);
        void Serializen(NetworkViewID& value);

        void Serialize(bool& value);
        void Serialize(char16_t& value) { Serializec(value); }
        void Serialize(std::int16_t& value) { Serializes(value); }
        void Serialize(std::int32_t& value) { Serializei(value); }
        void Serialize(float& value) { Serializef(value, kDefaultMaxDelta); }
        void Serialize(float& value, float maxDelta) { Serializef(value, maxDelta); }
        void Serialize(Quaternion& value) { Serializeq(value, kDefaultMaxDelta); }
        void Serialize(Quaternion& value, float maxDelta) { Serializeq(value, maxDelta); }
        void Serialize(Vector3& value) { Serializev(value, kDefaultMaxDelta); }
        void Serialize(Vector3& value, float maxDelta) { Serializev(value, maxDelta); }
        void Serialize(NetworkPlayer& value);
        void Serialize(NetworkViewID& value) { Serializen(value); }
        void Serialize(Scripting::StringRef& value);

        bool get_isReading();
        bool get_isWriting();

        Scripting::NativeInt m_Ptr;
    };

    void RegisterNetworkClasses(ScriptingImagePtr image);
}
