#pragma once
// The high-level operations on game objects and components: creating a game
// object with named components, adding a component together with the
// components it requires (refusing conflicting and duplicate ones), removing
// and immediately destroying components and game objects with their guards,
// and the searches and descriptions that scripts and other subsystems use.
//
// Threads: main thread only.
//
// Bad input: refusals return null or false. Operations that take an error
// text describe the reason in it when it is given and stay silent otherwise;
// CreateGameObject, AddComponentFromScript and DestroyObject log it
// themselves. A failed addition leaves the game object unchanged: nothing
// is created before every check of the whole requirement tree has passed.

#include "Runtime/Mono/Forward.h"
#include "Runtime/Objects/Forward.h"

#include <initializer_list>
#include <string>

class GameObject;
namespace Orvan
{
class Component;
}

// Creation -------------------------------------------------------------------

// A new game object (label BaseObject) with the name, reset, awoken with mode
// 4 and activated, then each named component added with AddComponentByName;
// a failed addition is logged as an error and the rest still added.
GameObject& CreateGameObject(const char* name, std::initializer_list<const char*> componentNames = {});
// The same, with the hide flags set right after the instance id, and
// activated only when activate is true.
GameObject& CreateGameObjectWithHideFlags(const char* name, bool activate, int hideFlags,
                                          std::initializer_list<const char*> componentNames = {});
// The script constructor: a game object with a Transform, named "New Game
// Object" when name is null.
GameObject& CreateScriptGameObject(const char* name);

// Adding components ------------------------------------------------------------

// Adds exactly one component of the class, without requirement handling.
// scriptClass binds a script behaviour (class 114) to its script.
Orvan::Component* AddComponent(GameObject& gameObject, int classID, ScriptingClassPtr scriptClass = nullptr,
                               std::string* error = nullptr);
// Checks the whole requirement tree, then adds the missing required
// components followed by the requested one; returns the requested one.
Orvan::Component* AddComponentWithRequirements(GameObject& gameObject, int classID,
                                               ScriptingClassPtr scriptClass = nullptr, std::string* error = nullptr);
// By registered class name (a leading "OrvanEngine." is dropped) or, for a
// name that is no component class, by script class name.
Orvan::Component* AddComponentByName(GameObject& gameObject, const char* name, std::string* error = nullptr);
// The script AddComponent: the managed wrapper of the new component, or null
// (the reason logged).
ScriptingObjectPtr AddComponentFromScript(GameObject& gameObject, ScriptingClassPtr type);

// Removing and destroying -------------------------------------------------------

// Whether the component may be removed from its game object: not a
// Transform, and nothing else there depends on it (unless a second one of
// its kind remains).
bool CanRemoveComponent(Orvan::Component& component, std::string* error = nullptr);
// Immediate destruction of any object with the guards of game objects and
// components; refusals are logged as errors. Null does nothing.
void DestroyObject(Object* object, bool skipDependencyCheck = false);
// Queues DestroyObject for the object after delay seconds (a delay of 0
// included): it runs when the delayed-call manager next runs its due calls,
// and does nothing when the object is gone by then. Without a delayed-call
// manager the object is destroyed at once; null does nothing.
void DestroyObjectDelayed(Object* object, float delay);
// Destroys a game object with its whole hierarchy: children before parents,
// persistent objects detached from their files, deletion in batches.
void DestroyGameObject(GameObject& gameObject);

// Searches and descriptions -------------------------------------------------------

// The oldest active game object with the tag; tag 0 never matches.
GameObject* FindGameObjectWithTag(int tag);
// The first active game object with the name, tagged objects before
// untagged ones, oldest first. A "/"-separated path names a child below it
// ("a/b" is the child "b" of an object "a"); a leading "/" asks for a root
// object. A null or empty name finds nothing.
GameObject* FindGameObjectByName(const char* name);
// The tag id of a name (the script API passes the managed string converted
// to UTF-8, null for a null string); a null or unknown name raises a managed
// null-reference exception ("Tag: tag name is null.", "Tag: %s is not
// defined.") and answers -1.
int TagNameToID(const char* name);
// The oldest active game object tagged "MainCamera" whose Camera is enabled.
GameObject* FindMainCamera();
// Sends the message to every loaded game object that is still alive and
// active in the hierarchy when its turn comes.
void SendMessageToAllGameObjects(const MessageIdentifier& message, MessageData& data);

// "name (type)", "null" for no object.
std::string GetObjectDescription(Object* object);
// The names from the root down to the object's transform joined by "/" for
// a game object or component; empty otherwise.
std::string GetHierarchyPath(Object* object);
// "Scene hierarchy path \"<path>\"", or empty when the path is empty.
std::string GetSceneHierarchyPathText(Object* object);
// A component's or game object's transform; null otherwise.
Transform* GetTransformOfObject(Object* object);
