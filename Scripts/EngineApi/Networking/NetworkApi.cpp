/*
 * Carries the script-side network types to the engine: a property or stream call becomes an
 * internal call named by class and method, and its raw result is turned back into a StringRef,
 * Ref, bool or struct. NetworkPlayer first compares its index with the local one to choose which
 * call to make. View ids and streamed values travel by address, so the engine can fill them in
 * place. NetworkMessageInfo checks its id against the unassigned one before looking up the view.
 * RegisterNetworkClasses describes these types to the scripting runtime, class by class.
 */
#include "Scripts/EngineApi/Networking/NetworkApi.h"

#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Runtime/Mono/EngineInternalCallSites.h"
#include "Scripts/EngineApi/Core/Debug.h"
#include "Scripts/EngineApi/Core/WrapperCalls.h"
#include "Scripts/EngineApi/Math/ScriptFloat.h"

#include <string>

// Fixes the class part of the name so that each use gives only the method. The type in Call<...>
// and the arguments passed make up the signature, so both must agree with the native function.
#define PLAYER_ICALL(method) ORVAN_ENGINE_ICALL("OrvanEngine.NetworkPlayer", method)
#define VIEWID_ICALL(method) ORVAN_ENGINE_ICALL("OrvanEngine.NetworkViewID", method)
#define STREAM_ICALL(method) ORVAN_ENGINE_ICALL("OrvanEngine.BitStream", method)

namespace OrvanEngine
{
    using Scripting::Ref;
    using Scripting::StringRef;
    using WrapperCalls::As;
    using WrapperCalls::Raw;

    namespace
    {
        // The static_cast does no runtime check, so only results of calls that return a string may
        // be passed here.
        StringRef AsString(ScriptingStringPtr text) { return StringRef(static_cast<System::String*>(text)); }

        void LogScriptError(const char* text)
        {
            // A new managed string is made for each message, since LogError takes an object.
            Debug::LogError(Ref<System::Object>(Scripting::NewString(text)));
        }

        bool IsLocal(const NetworkPlayer& player)
        {
            // The local index is asked for on each call and not cached, so a change of it shows at
            // once; the price is one extra internal call per property read. With local index 2,
            // player 2 is local and player 3 is remote.
            return player.index == PLAYER_ICALL("Internal_GetPlayerIndex").Call<std::int32_t>();
        }
    }

    // ---- NetworkPlayer ----

    void NetworkPlayer::Construct(StringRef, std::int32_t)
    {
        LogScriptError("Not yet implemented");
        // LogScriptError returns normally, so the field still needs a value. 0 does not compare
        // equal to get_unassigned, whose index is -1.
        index = 0;
    }

    StringRef NetworkPlayer::get_ipAddress() const
    {
        // The local form takes no index, while the remote form passes it on. The index is not
        // range-checked here, so an unassigned player's -1 goes to the engine unless the local
        // index is -1 too.
        if (IsLocal(*this))
            return AsString(PLAYER_ICALL("Internal_GetLocalIP").Call<ScriptingStringPtr>());
        return AsString(PLAYER_ICALL("Internal_GetIPAddress").Call<ScriptingStringPtr>(index));
    }

    std::int32_t NetworkPlayer::get_port() const
    {
        if (IsLocal(*this))
            return PLAYER_ICALL("Internal_GetLocalPort").Call<std::int32_t>();
        return PLAYER_ICALL("Internal_GetPort").Call<std::int32_t>(index);
    }

    StringRef NetworkPlayer::get_guid() const
    {
        if (IsLocal(*this))
            return AsString(PLAYER_ICALL("Internal_GetLocalGUID").Call<ScriptingStringPtr>());
        return AsString(PLAYER_ICALL("Internal_GetGUID").Call<ScriptingStringPtr>(index));
    }

    // Static, and the call takes no index: the external address and port do not depend on a
    // particular player.
    StringRef NetworkPlayer::get_externalIP()
    {
        return AsString(PLAYER_ICALL("Internal_GetExternalIP").Call<ScriptingStringPtr>());
    }

    std::int32_t NetworkPlayer::get_externalPort()
    {
        return PLAYER_ICALL("Internal_GetExternalPort").Call<std::int32_t>();
    }

    bool NetworkPlayer::Equals(Ref<System::Object> other) const
    {
        // A null or an object of another type yields a null pointer, which has to be tested before
        // index is read.
        const NetworkPlayer* value = UnboxExactly<NetworkPlayer>(other);
        return value != nullptr && value->index == index;
    }

    StringRef NetworkPlayer::ToString() const
    {
        // Decimal text, so player 3 gives "3" and the unassigned player "-1". The temporary
        // std::string lives until the full expression ends, which keeps c_str() valid during
        // NewString.
        return Scripting::NewString(std::to_string(index).c_str());
    }

    // ---- NetworkViewID ----

    NetworkViewID NetworkViewID::get_unassigned()
    {
        NetworkViewID value{};
        // The engine decides which id means unassigned and writes it into value; script code
        // should compare with this result and not assume zeros.
        VIEWID_ICALL("INTERNAL_get_unassigned").Call<void>(&value);
        return value;
    }

    NetworkPlayer NetworkViewID::get_owner() const
    {
        // Starts at index 0, which is what the caller gets if the engine writes nothing.
        NetworkPlayer player{0};
        Internal_GetOwner(*this, player);
        return player;
    }

    bool NetworkViewID::Equals(Ref<System::Object> other) const
    {
        const NetworkViewID* value = UnboxExactly<NetworkViewID>(other);
        // The null test must come first, because the second operand dereferences value.
        return value != nullptr && Internal_Compare(*this, *value);
    }

    bool NetworkViewID::Internal_IsMine(NetworkViewID value)
    {
        // The address passed is that of this function's own copy, so the caller's id cannot
        // change. The answer comes back as a 32-bit integer, and a nonzero one means true.
        return VIEWID_ICALL("INTERNAL_CALL_Internal_IsMine").Call<std::int32_t>(&value) != 0;
    }

    void NetworkViewID::Internal_GetOwner(NetworkViewID value, NetworkPlayer& player)
    {
        // The id is a local copy, but player is the caller's variable, and the engine writes the
        // owner straight into it.
        VIEWID_ICALL("INTERNAL_CALL_Internal_GetOwner").Call<void>(&value, &player);
    }

    StringRef NetworkViewID::Internal_GetString(NetworkViewID value)
    {
        return AsString(VIEWID_ICALL("INTERNAL_CALL_Internal_GetString").Call<ScriptingStringPtr>(&value));
    }

    bool NetworkViewID::Internal_Compare(NetworkViewID a, NetworkViewID b)
    {
        // op_Equality, op_Inequality and Equals all end here, while GetHashCode xors the three
        // fields itself. Ids that compare equal must hash equal for hashed collections to work, so
        // the two have to be kept in step.
        return VIEWID_ICALL("INTERNAL_CALL_Internal_Compare").Call<std::int32_t>(&a, &b) != 0;
    }

    // ---- NetworkView and NetworkMessageInfo ----

    Ref<NetworkView> NetworkView::Find(NetworkViewID viewID)
    {
        return As<NetworkView>(
            ORVAN_ENGINE_ICALL("OrvanEngine.NetworkView", "INTERNAL_CALL_Find").Call<ScriptingObjectPtr>(&viewID));
    }

    Ref<NetworkView> NetworkMessageInfo::get_networkView() const
    {
        // Tested before Find so that a message without a view is reported instead of passing as a
        // failed lookup. The test takes two internal calls, one for the unassigned id and one to
        // compare.
        if (NetworkViewID::op_Equality(m_ViewID, NetworkViewID::get_unassigned()))
        {
            LogScriptError("No NetworkView is assigned to this NetworkMessageInfo object. Note that this is expected "
                           "in OnNetworkInstantiate().");
            // The log call does not leave the method, so this return keeps the unassigned id from
            // reaching Find.
            return NullNetworkView();
        }
        return NetworkView::Find(m_ViewID);
    }

    Ref<NetworkView> NetworkMessageInfo::NullNetworkView()
    {
        return As<NetworkView>(
            ORVAN_ENGINE_ICALL("OrvanEngine.NetworkMessageInfo", "NullNetworkView").Call<ScriptingObjectPtr>());
    }

    // ---- BitStream ----

    void BitStream::Serializeb(std::int32_t& value) { STREAM_ICALL("Serializeb").Call<void>(Raw(this), &value); }
    // The value goes by address in both directions: a writing stream takes it from there, and a
    // reading stream stores into it. The pointed-to type must therefore have the width the engine
    // expects, two bytes for this one.
    void BitStream::Serializec(char16_t& value) { STREAM_ICALL("Serializec").Call<void>(Raw(this), &value); }
    void BitStream::Serializes(std::int16_t& value) { STREAM_ICALL("Serializes").Call<void>(Raw(this), &value); }
    void BitStream::Serializei(std::int32_t& value) { STREAM_ICALL("Serializei").Call<void>(Raw(this), &value); }

    void BitStream::Serializef(float& value, float maxDelta)
    {
        // Only value is passed by address; maxDelta goes by copy and cannot come back changed. The
        // one-argument Serialize overloads supply kDefaultMaxDelta for it.
        STREAM_ICALL("Serializef").Call<void>(Raw(this), &value, maxDelta);
    }

    void BitStream::Serializeq(Quaternion& value, float maxDelta)
    {
        STREAM_ICALL("INTERNAL_CALL_Serializeq").Call<void>(Raw(this), &value, maxDelta);
    }

    void BitStream::Serializev(Vector3& value, float maxDelta)
    {
        // The engine accesses the three floats through this pointer, which relies on the 12-byte
        // layout asserted in Vectors.h.
        STREAM_ICALL("INTERNAL_CALL_Serializev").Call<void>(Raw(this), &value, maxDelta);
    }

    void BitStream::Serializen(NetworkViewID& value)
    {
        STREAM_ICALL("INTERNAL_CALL_Serializen").Call<void>(Raw(this), &value);
    }

    void BitStream::Serialize(bool& value)
    {
        // Serializeb works on a 32-bit integer, while a bool is usually one byte; handing over the
        // bool's own address could overwrite what lies next to it.
        std::int32_t word = value ? 1 : 0;
        Serializeb(word);
        // Runs for both directions. If the engine leaves word alone, true became 1 and becomes
        // true again, so a write does not disturb the caller's value.
        value = word != 0;
    }

    void BitStream::Serialize(NetworkPlayer& value)
    {
        // A player is streamed as its bare index, through the same call as an int.
        std::int32_t word = value.index;
        Serializei(word);
        value.index = word;
    }

    void BitStream::Serialize(StringRef& value)
    {
        // The engine gets the address of this local pointer, so it can put a different string
        // there; the caller's reference follows only through the assignment below.
        ScriptingStringPtr text = value.Get();
        STREAM_ICALL("Serialize").Call<void>(Raw(this), &text);
        value = AsString(text);
    }

    // The first argument is the managed stream object itself, as in the other BitStream calls.
    bool BitStream::get_isReading() { return STREAM_ICALL("get_isReading").Call<std::int32_t>(Raw(this)) != 0; }
    bool BitStream::get_isWriting() { return STREAM_ICALL("get_isWriting").Call<std::int32_t>(Raw(this)) != 0; }

    // ---- Registration ----

    void RegisterNetworkClasses(ScriptingImagePtr image)
    {
        using Scripting::ClassBuilder;
        using Scripting::ClassKind;
        constexpr const char* kNamespace = "OrvanEngine";
        {
            // Each class has its own block, so the name builder can be reused and no builder
            // outlives its class's registration.
            ClassBuilder<NetworkPlayer> builder(image, kNamespace, "NetworkPlayer", nullptr, ClassKind::ValueType);
            // States that the struct holds no managed references, here a single integer. Adding a
            // string or object field would make this untrue, and the collector could then miss
            // what the field refers to.
            builder.HasReferences(false);
            ORVAN_SCRIPTING_FIELD(builder, index);
            // Construct is an ordinary method registered under the constructor's name: C++ cannot
            // take the address of a constructor, and without one the struct stays an aggregate
            // that NetworkPlayer{-1} can initialise.
            builder.Method<&NetworkPlayer::Construct>(".ctor");
            ORVAN_SCRIPTING_METHOD(builder, get_ipAddress);
            ORVAN_SCRIPTING_METHOD(builder, get_port);
            ORVAN_SCRIPTING_METHOD(builder, get_guid);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, get_externalIP);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, get_externalPort);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, get_unassigned);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, op_Equality);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, op_Inequality);
            ORVAN_SCRIPTING_METHOD(builder, GetHashCode);
            ORVAN_SCRIPTING_METHOD(builder, Equals);
            ORVAN_SCRIPTING_METHOD(builder, ToString);
            // Properties refer to their getters by text, so these names must match methods
            // registered above. Only getters are given.
            builder.Property("ipAddress", "get_ipAddress")
                .Property("port", "get_port")
                .Property("guid", "get_guid")
                .Property("externalIP", "get_externalIP")
                .Property("externalPort", "get_externalPort")
                .Property("unassigned", "get_unassigned");
            // Comes last in the block, once the fields, methods and properties have been
            // described.
            builder.Register();
        }
        {
            ClassBuilder<NetworkViewID> builder(image, kNamespace, "NetworkViewID", nullptr, ClassKind::ValueType);
            builder.HasReferences(false);
            // Fields are listed in the order the struct declares them; the same three values are
            // handed to the engine by address.
            ORVAN_SCRIPTING_FIELD(builder, m_LevelPrefix);
            ORVAN_SCRIPTING_FIELD(builder, m_Id);
            ORVAN_SCRIPTING_FIELD(builder, m_Type);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, get_unassigned);
            ORVAN_SCRIPTING_METHOD(builder, get_isMine);
            ORVAN_SCRIPTING_METHOD(builder, get_owner);
            ORVAN_SCRIPTING_METHOD(builder, ToString);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, op_Equality);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, op_Inequality);
            ORVAN_SCRIPTING_METHOD(builder, Equals);
            ORVAN_SCRIPTING_METHOD(builder, GetHashCode);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, Internal_IsMine);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, Internal_GetOwner);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, Internal_GetString);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, Internal_Compare);
            builder.Property("unassigned", "get_unassigned").Property("isMine", "get_isMine").Property("owner",
                                                                                                       "get_owner");
            builder.Register();
        }
        {
            // The parent is looked up by name in the same image, so Behaviour has to be available
            // there before this function runs.
            const ScriptingClassPtr behaviour = ScriptingClassFromName(image, kNamespace, "Behaviour");
            ClassBuilder<NetworkView> builder(image, kNamespace, "NetworkView", behaviour);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, Find);
            builder.Register();
        }
        {
            ClassBuilder<NetworkMessageInfo> builder(image, kNamespace, "NetworkMessageInfo", nullptr,
                                                     ClassKind::ValueType);
            // Holds although two fields are structs: NetworkPlayer and NetworkViewID are embedded
            // by value and contain only integers. Both are registered earlier in this function.
            builder.HasReferences(false);
            ORVAN_SCRIPTING_FIELD(builder, m_TimeStamp);
            ORVAN_SCRIPTING_FIELD(builder, m_Sender);
            ORVAN_SCRIPTING_FIELD(builder, m_ViewID);
            ORVAN_SCRIPTING_METHOD(builder, get_timestamp);
            ORVAN_SCRIPTING_METHOD(builder, get_sender);
            ORVAN_SCRIPTING_METHOD(builder, get_networkView);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, NullNetworkView);
            builder.Property("timestamp", "get_timestamp")
                .Property("sender", "get_sender")
                .Property("networkView", "get_networkView");
            builder.Register();
        }
        {
            // BitStream derives directly from System::Object, so the parent comes from the core
            // library classes and not from the image.
            ClassBuilder<BitStream> builder(image, kNamespace, "BitStream", GetScriptingCorlibClasses().m_Object);
            // A native-sized integer holding the address of the engine's packer, not a managed
            // reference.
            ORVAN_SCRIPTING_FIELD(builder, m_Ptr);
            ORVAN_SCRIPTING_METHOD(builder, Serializeb);
            ORVAN_SCRIPTING_METHOD(builder, Serializec);
            ORVAN_SCRIPTING_METHOD(builder, Serializes);
            ORVAN_SCRIPTING_METHOD(builder, Serializei);
            ORVAN_SCRIPTING_METHOD(builder, Serializef);
            ORVAN_SCRIPTING_METHOD(builder, Serializeq);
            ORVAN_SCRIPTING_METHOD(builder, Serializev);
            ORVAN_SCRIPTING_METHOD(builder, Serializen);
            // The cast picks one C++ overload, whose address would otherwise be ambiguous. These
            // registrations share one managed name and differ only in parameter types, so a new
            // overload needs its own line here as well as its declaration.
            builder.Method<static_cast<void (BitStream::*)(bool&)>(&BitStream::Serialize)>("Serialize");
            builder.Method<static_cast<void (BitStream::*)(char16_t&)>(&BitStream::Serialize)>("Serialize");
            builder.Method<static_cast<void (BitStream::*)(std::int16_t&)>(&BitStream::Serialize)>("Serialize");
            builder.Method<static_cast<void (BitStream::*)(std::int32_t&)>(&BitStream::Serialize)>("Serialize");
            // The forms with and without maxDelta are registered as separate methods, so the
            // default value stays on the C++ side.
            builder.Method<static_cast<void (BitStream::*)(float&)>(&BitStream::Serialize)>("Serialize");
            builder.Method<static_cast<void (BitStream::*)(float&, float)>(&BitStream::Serialize)>("Serialize");
            builder.Method<static_cast<void (BitStream::*)(Quaternion&)>(&BitStream::Serialize)>("Serialize");
            builder.Method<static_cast<void (BitStream::*)(Quaternion&, float)>(&BitStream::Serialize)>("Serialize");
            builder.Method<static_cast<void (BitStream::*)(Vector3&)>(&BitStream::Serialize)>("Serialize");
            builder.Method<static_cast<void (BitStream::*)(Vector3&, float)>(&BitStream::Serialize)>("Serialize");
            builder.Method<static_cast<void (BitStream::*)(NetworkPlayer&)>(&BitStream::Serialize)>("Serialize");
            builder.Method<static_cast<void (BitStream::*)(NetworkViewID&)>(&BitStream::Serialize)>("Serialize");
            builder.Method<static_cast<void (BitStream::*)(StringRef&)>(&BitStream::Serialize)>("Serialize");
            ORVAN_SCRIPTING_METHOD(builder, get_isReading);
            ORVAN_SCRIPTING_METHOD(builder, get_isWriting);
            builder.Property("isReading", "get_isReading").Property("isWriting", "get_isWriting");
            builder.Register();
        }
    }
}
