#pragma once
// Engine messages: the 72 named notifications that engine objects send each
// other ("OnTriggerEnter", "OnTransformChanged", ...), and the argument of
// one send.
//
// Each message is one static MessageIdentifier. At start-up every message
// that takes part in dispatch gets an index by name order
// (MessageHandler::Initialize); until then, and for "OnDestroyedComponent",
// the index is -1. The records are filled at compile time and their indexes
// are written on the main thread during start-up only.

#include "Runtime/Objects/Forward.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// Bits of MessageIdentifier::options.
constexpr int kMessageSendToScripts = 1;       // a class-wide handler (scripts) receives it
constexpr int kMessageNotDispatched = 2;       // takes no part in indexing and dispatch
constexpr int kMessageSkipDisabledScripts = 4; // disabled script behaviours do not receive it

struct MessageIdentifier
{
    const char* messageName;
    // For arguments of a script-side type: the type's name in the
    // "OrvanEngine" script namespace; null otherwise.
    const char* parameterClassName;
    int messageIndex;
    // The argument kind (MessageData::kind).
    int parameterClassID;
    int options;
};

// Argument kinds. Any other value is a pointer to an engine object of that
// class id or a class derived from it.
constexpr int kMessageArgNone = 0;
constexpr int kMessageArgInt = 100000;
constexpr int kMessageArgBool = 100001; // an int32, non-zero = true
constexpr int kMessageArgFloat = 100002;
constexpr int kMessageArgScriptObject = 100003;
constexpr int kMessageArgCollision = 100004;
// 100005, 100006, 100008, 100009 and 100010 are native records of the
// sending subsystem (for messages that scripts never receive).
constexpr int kMessageArgRootMotion = 100006;
constexpr int kMessageArgCollision2D = 100007;

// The argument of one message send; a message without argument is sent with
// all three zero.
struct MessageData
{
    int kind = kMessageArgNone;
    // One word: the int32, bool, float or object pointer.
    std::uintptr_t value = 0;
    ScriptingObjectPtr scriptObject = nullptr;

    static MessageData FromInt(int number) { return {kMessageArgInt, static_cast<std::uintptr_t>(static_cast<std::uint32_t>(number)), nullptr}; }
    static MessageData FromBool(bool flag) { return {kMessageArgBool, flag ? 1u : 0u, nullptr}; }
    static MessageData FromFloat(float number)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &number, sizeof(bits));
        return {kMessageArgFloat, bits, nullptr};
    }
    static MessageData FromPointer(int kind, const void* pointer)
    {
        return {kind, reinterpret_cast<std::uintptr_t>(pointer), nullptr};
    }
    static MessageData FromScriptObject(ScriptingObjectPtr object) { return {kMessageArgScriptObject, 0, object}; }

    int GetInt() const { return static_cast<int>(static_cast<std::uint32_t>(value)); }
    bool GetBool() const { return static_cast<std::uint32_t>(value) != 0; }
    float GetFloat() const
    {
        const std::uint32_t bits = static_cast<std::uint32_t>(value);
        float number;
        std::memcpy(&number, &bits, sizeof(number));
        return number;
    }
    void* GetPointer() const { return reinterpret_cast<void*>(value); }
};

// The messages in the order of the message list: X(name, argument kind,
// options, script-side parameter type). Kinds that are class ids: 56
// Collider, 53 Collider2D, 1 GameObject, 2 Component, 43 Mesh; 226 and 230
// name classes this system does not register.
#define ORVAN_ENGINE_MESSAGES(X) \
    X(OnTriggerEnter, 56, kMessageSendToScripts, nullptr) \
    X(OnTriggerExit, 56, kMessageSendToScripts, nullptr) \
    X(OnTriggerStay, 56, kMessageSendToScripts, nullptr) \
    X(OnCollisionEnter, kMessageArgCollision, kMessageSendToScripts, nullptr) \
    X(OnCollisionExit, kMessageArgCollision, kMessageSendToScripts, nullptr) \
    X(OnCollisionStay, kMessageArgCollision, kMessageSendToScripts, nullptr) \
    X(OnCollisionEnter2D, kMessageArgCollision2D, kMessageSendToScripts, nullptr) \
    X(OnCollisionExit2D, kMessageArgCollision2D, kMessageSendToScripts, nullptr) \
    X(OnCollisionStay2D, kMessageArgCollision2D, kMessageSendToScripts, nullptr) \
    X(OnTriggerEnter2D, 53, kMessageSendToScripts, nullptr) \
    X(OnTriggerExit2D, 53, kMessageSendToScripts, nullptr) \
    X(OnTriggerStay2D, 53, kMessageSendToScripts, nullptr) \
    X(OnJointBreak2D, 230, kMessageSendToScripts, nullptr) \
    X(OnJointBreak, kMessageArgFloat, kMessageSendToScripts, nullptr) \
    X(OnTransformChanged, kMessageArgInt, 0, nullptr) \
    X(OnBeforeTransformParentChanged, kMessageArgNone, kMessageSendToScripts, nullptr) \
    X(OnTransformParentChanged, kMessageArgNone, kMessageSendToScripts, nullptr) \
    X(OnTransformChildrenChanged, kMessageArgNone, kMessageSendToScripts, nullptr) \
    X(OnParticleCollision, 1, kMessageSendToScripts, nullptr) \
    X(OnParticleTrigger, kMessageArgNone, kMessageSendToScripts, nullptr) \
    X(OnDidModifyMeshValidity, kMessageArgNone, 0, nullptr) \
    X(OnDidModifyMeshDelete, 43, 0, nullptr) \
    X(OnDidModifyMeshBounds, kMessageArgNone, 0, nullptr) \
    X(OnDidModifyMesh, kMessageArgNone, 0, nullptr) \
    X(OnLayersChanged, kMessageArgNone, 0, nullptr) \
    X(OnDestroyedComponent, kMessageArgNone, kMessageNotDispatched, nullptr) \
    X(OnDidAddComponent, 2, 0, nullptr) \
    X(OnDidRemoveComponent, 2, 0, nullptr) \
    X(OnBecameVisible, kMessageArgNone, kMessageSendToScripts, nullptr) \
    X(OnBecameInvisible, kMessageArgNone, kMessageSendToScripts, nullptr) \
    X(OnWillRenderObject, kMessageArgNone, kMessageSendToScripts | kMessageSkipDisabledScripts, nullptr) \
    X(OnPreCull, kMessageArgNone, kMessageSendToScripts | kMessageSkipDisabledScripts, nullptr) \
    X(OnPostRender, kMessageArgNone, kMessageSendToScripts | kMessageSkipDisabledScripts, nullptr) \
    X(OnPreRender, kMessageArgNone, kMessageSendToScripts | kMessageSkipDisabledScripts, nullptr) \
    X(OnControllerColliderHit, kMessageArgScriptObject, kMessageSendToScripts, nullptr) \
    X(OnAnimatorMove, kMessageArgNone, kMessageSendToScripts | kMessageSkipDisabledScripts, nullptr) \
    X(OnAnimatorMoveBuiltin, kMessageArgRootMotion, 0, nullptr) \
    X(OnAnimatorIK, kMessageArgInt, kMessageSendToScripts | kMessageSkipDisabledScripts, nullptr) \
    X(ForceRecreateCollider, kMessageArgNone, 0, nullptr) \
    X(OnServerInitialized, kMessageArgInt, kMessageSendToScripts, "NetworkPlayer") \
    X(OnPlayerConnected, kMessageArgInt, kMessageSendToScripts, "NetworkPlayer") \
    X(OnConnectedToServer, kMessageArgNone, kMessageSendToScripts, nullptr) \
    X(OnPlayerDisconnected, kMessageArgInt, kMessageSendToScripts, "NetworkPlayer") \
    X(OnDisconnectedFromServer, kMessageArgInt, kMessageSendToScripts, "NetworkDisconnection") \
    X(OnFailedToConnect, kMessageArgInt, kMessageSendToScripts, "NetworkConnectionError") \
    X(OnFailedToConnectToMasterServer, kMessageArgInt, kMessageSendToScripts, "NetworkConnectionError") \
    X(OnDisconnectedFromMasterServer, kMessageArgInt, kMessageSendToScripts, "NetworkDisconnection") \
    X(OnMasterServerEvent, kMessageArgInt, kMessageSendToScripts, "MasterServerEvent") \
    X(OnLevelWasLoaded, kMessageArgInt, kMessageSendToScripts, nullptr) \
    X(OnApplicationPause, kMessageArgBool, kMessageSendToScripts, nullptr) \
    X(OnApplicationFocus, kMessageArgBool, kMessageSendToScripts, nullptr) \
    X(OnApplicationQuit, kMessageArgNone, kMessageSendToScripts, nullptr) \
    X(OnTerrainChanged, kMessageArgInt, kMessageSendToScripts, "TerrainChangedFlags") \
    X(OnDidModifyAnimatorController, kMessageArgNone, 0, nullptr) \
    X(OnDidModifyMotion, kMessageArgNone, 0, nullptr) \
    X(OnDidDeleteMotion, kMessageArgNone, 0, nullptr) \
    X(OnDidVelocityChange, 100005, kMessageSkipDisabledScripts, nullptr) \
    X(OnDidModifyAvatar, kMessageArgNone, 0, nullptr) \
    X(OnRectTransformRemoved, kMessageArgNone, kMessageSendToScripts, nullptr) \
    X(OnDidModifyAudioMixer, kMessageArgNone, 0, nullptr) \
    X(OnChangeAudioMixerFloat, 100008, 0, nullptr) \
    X(OnChangeAudioMixerMute, 100009, 0, nullptr) \
    X(OnChangeAudioMixerSolo, 100009, 0, nullptr) \
    X(OnChangeAudioMixerBypassGroupEffects, 100009, 0, nullptr) \
    X(OnChangeAudioMixerBypassSingleEffect, 100009, 0, nullptr) \
    X(OnRectTransformDimensionsChange, kMessageArgNone, kMessageSendToScripts, nullptr) \
    X(OnMovieEvent, kMessageArgInt, kMessageSendToScripts, nullptr) \
    X(OnCanvasGroupChanged, kMessageArgNone, kMessageSendToScripts, nullptr) \
    X(OnCanvasHierarchyChanged, kMessageArgNone, kMessageSendToScripts, nullptr) \
    X(OnDidDeleteBillboard, 226, 0, nullptr) \
    X(OnDidModifyBillboardBounds, 226, 0, nullptr) \
    X(OnSetPolygon2D, 100010, 0, nullptr)

#define ORVAN_DECLARE_MESSAGE(name, kind, options, parameterClassName) extern MessageIdentifier k##name;
ORVAN_ENGINE_MESSAGES(ORVAN_DECLARE_MESSAGE)
#undef ORVAN_DECLARE_MESSAGE

constexpr int kEngineMessageCount = 72;

// The message list: pointers to the 72 records in list order.
MessageIdentifier* const* GetMessageIdentifierList();
