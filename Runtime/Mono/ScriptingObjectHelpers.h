#pragma once
// Managed wrappers of engine objects and the engine-side rules of the
// managed operations that find and destroy engine objects.
//
// Every engine object that scripts can see has a managed wrapper whose
// first field holds the object's address. It is made on first use
// (Object::GetCachedScriptingObject) and bound under the object mutex, so
// racing binders end with one wrapper; the object keeps it through a strong
// GC handle until it is destroyed, which clears the wrapper's field. Script
// behaviours (class 114) get theirs when their script instance is made.
//
// The binding is installed while a scripting manager is loaded
// (InstallScriptingObjectBinding). Wrappers may be asked for from any
// attached thread; the other operations run on the main thread. Failures are
// logged and give null; none raises a managed exception.

#include "Platform/ManagedRuntime/Forward.h"
#include "Runtime/Objects/Forward.h"

class Object;

// The managed class for wrappers of the class id: its own, else its nearest
// base's, walking up to class id 0. Null without a scripting manager.
ScriptingClassPtr ScriptingClassForClassID(int classID);
// The scripting manager's entry for the id, without a walk of its own.
ScriptingClassPtr ClassIDToScriptingClass(int classID);
// Binds wrapper to object unless the object has one already; returns the
// wrapper bound afterwards.
ScriptingObjectPtr ConnectScriptingWrapperToObject(ScriptingObjectPtr wrapper, Object* object);
// A new instance of klass bound to the object; the wrapper bound afterwards
// (another thread's when it bound first), null when allocation fails.
ScriptingObjectPtr NewScriptingObjectBound(ScriptingClassPtr klass, Object* object);
// As above, then the parameterless constructor runs on a wrapper made by
// this call; a thrown exception lands in exceptionOut (may be null).
ScriptingObjectPtr NewScriptingObjectBoundAndConstructed(ScriptingClassPtr klass, Object* object,
                                                         ScriptingExceptionPtr* exceptionOut);
// The script API's GetComponent by name: a native component class (or a
// class derived from it), else the script class of that name, else the
// script class whose full name a script behaviour of the game object has;
// the first script behaviour whose wrapper derives from that class. Null
// when none.
ScriptingObjectPtr GetComponentByClassName(GameObject& gameObject, const char* name);
// 0 for null and for a wrapper whose object is gone.
int GetInstanceIDFromScriptingWrapper(ScriptingObjectPtr wrapper);
// The wrapper of the object with that id (loaded on demand); null for 0.
ScriptingObjectPtr InstanceIDToScriptingObject(int instanceID);
// The wrapper of a native record that is not an engine object: the record's
// first field is a GC handle to its wrapper, the wrapper's first field the
// record's address. Made when the record has none alive; null for null.
ScriptingObjectPtr GetOrCreateCompanionWrapper(void* record, ScriptingClassPtr klass);
// The native class id a managed class stands for, or -1. Classes deriving
// from the script bases stand for class 114 whatever their names.
int ScriptingClassToNativeClassID(ScriptingClassPtr klass);

// OrvanEngine.Object::Destroy: behaviours are disabled at once when delay is
// 0 or less (of a game object: its own and its direct children's), the
// destruction itself is queued.
void DestroyObjectFromScripting(int instanceID, float delay);
// OrvanEngine.Object::DestroyImmediate.
void DestroyObjectFromScriptingImmediate(Object* object, bool allowDestroyingAssets);

// Search modes of FindAllObjectsOfType.
enum class FindObjectsMode : int
{
    // Everything but objects whose hide flags include 4.
    Default = 0,
    // Scene objects only: no assets, no inactive game objects or their
    // components (ScriptableObject instances stay).
    SceneObjects = 1,
    Everything = 2,
};
// A managed array of the type's class holding the wrappers of the live
// objects of that type, by instance id; null (logged) for an invalid type.
ScriptingArrayPtr FindAllObjectsOfType(ScriptingObjectPtr systemType, FindObjectsMode mode);
// A managed array of klass holding the wrappers in order.
ScriptingArrayPtr NewScriptingArrayFromObjects(ScriptingObjectPtr* wrappers, int count, ScriptingClassPtr klass);

// The wrapper operations of the object model (IScriptingObjectBinding),
// backed by the script runtime. Installing twice is harmless.
void InstallScriptingObjectBinding();
void RemoveScriptingObjectBinding();
