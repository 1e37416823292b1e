#pragma once
// Public types of the object model, for headers that only name them.

struct RTTI;
class UnusedAssetCollector;
struct TypeIndexRange;
struct ClassRegistrationEntry;
struct EventEntry;
struct MessageIdentifier;
struct MessageData;
struct ClassMessageHandlers;
struct ManagerContext;

class Object;
class EditorExtension;
class NamedObject;
class GameManager;
class LevelGameManager;
class GlobalGameManager;
class TimeManager;
class DelayedCallManager;
class InputManager;
class InputAxis;
struct TimeRecord;
struct DelayedCall;
class SharedString;
class MessageHandler;
class EventManager;
class IScriptingObjectBinding;
class IPersistentObjectSource;
class Transform;
class Scene;
class RuntimeSceneManager;
class TransformGameObjectBridge;
class GameObject;
class Behaviour;
class BaseBehaviourManager;
class ActiveGameObjectLists;
struct ComponentPair;
template <class Owner>
struct ListElement;
using BehaviourListNode = ListElement<Behaviour>;
using GameObjectListNode = ListElement<GameObject>;
struct TransformHierarchy;
struct TransformAccess;
namespace UI
{
class RectTransform;
}
namespace Orvan
{
class Component;
}

// The managed wrapper of an engine object: the script runtime's object type,
// declared as the runtime declares it, so a file may include both Forward.h
// headers. The object model only keeps and hands back the pointer.
namespace System
{
class Object;
}
using ScriptingObjectPtr = System::Object*;

template <class T>
class PPtr;

enum class ObjectCreationMode : int;
enum class AwakeFromLoadMode : int;
enum class DeactivateMode : int;
