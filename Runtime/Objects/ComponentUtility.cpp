/*
 * Adds components to game objects and destroys components, game objects and other objects. An
 * addition is planned as a whole first: a recursive check collects the missing requirements ahead
 * of the component that needs them, and only a plan that passes entirely is carried out, in that
 * order. Destruction enters through DestroyObject, which picks the route by the kind of object; a
 * game object is deactivated, announced parents first, cut loose from surviving transforms and
 * then queued for deletion children first. Script callbacks can run in between and destroy the
 * very object being handled, so instance IDs are taken early and looked up again afterwards.
 */
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/ClassIDs.h"

#include "Runtime/Core/Logging/Assert.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/Mono/ScriptBehaviourSupport.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/ComponentRequirement.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/PersistentObjectSource.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TransformStorage.h"
#include "Runtime/Player/ObjectDeletionBatch.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace
{
// Hide-flag value that marks a game object generated from a prefab.
constexpr int kGeneratedPrefabHideFlag = 8;
constexpr const char* kEngineNamespace = "OrvanEngine";
// The dot is part of the prefix: "OrvanEngine.Transform" is cut to "Transform", while a name that
// merely begins with the same letters stays whole.
constexpr const char* kEngineNamePrefix = "OrvanEngine.";

// One addition planned while checking a requirement tree.
struct PendingComponent
{
    int classID;
    // Null for a native component. A required script is planned with kMonoBehaviourClassID as its
    // class ID and its type here.
    ScriptingClassPtr scriptClass;
};
using PendingList = dynamic_array<PendingComponent>;

// The error string is optional throughout: with null the message is dropped. An existing text is
// replaced, not extended, which is why AddComponentWithRequirements gives each addition a string
// of its own.
void SetError(std::string* error, std::string message)
{
    if (error != nullptr)
        *error = std::move(message);
}

void LogError(const std::string& message, int instanceID)
{
    ReportLogEntry(message.c_str(), 0, "", 0, kLogModeError, instanceID);
}

// Only the address of the object is used, its memory is never read, so the reference may point to
// an object that is already gone. The ID has to be taken while the object still exists; 0 never
// counts as alive.
bool IsObjectAlive(const Object& object, int instanceID)
{
    return instanceID != 0 && FindObjectInIDMap(instanceID) == &object;
}

std::string GetScriptClassDisplayName(ScriptingClassPtr scriptClass)
{
    return GetScriptBehaviourSupport().ScriptingClassGetName(scriptClass);
}

// A planned class also counts for the classes it derives from, so one planned component can
// satisfy a requirement for its base, or clash with a conflict declared against it.
bool IsPlannedDerivedFrom(const PendingList& planned, int classID)
{
    for (const PendingComponent& entry : planned)
    {
        if (IsClassDerivedFrom(entry.classID, classID))
            return true;
    }
    return false;
}

// "'A' or 'B'": every concrete class derived from the abstract class.
std::string ListConcreteClasses(int abstractClassID)
{
    dynamic_array<int> concrete(kMemTempAlloc);
    CollectDerivedClassIDs(abstractClassID, concrete, ClassFilter::OnlyConcrete);
    std::string text;
    for (int classID : concrete)
    {
        if (!text.empty())
            text += " or ";
        text += Format("'%s'", ClassIDToName(classID));
    }
    return text;
}

// An unknown class ID counts as not abstract.
bool IsAbstractClass(int classID)
{
    const RTTI* rtti = FindRTTIByClassID(classID);
    return rtti != nullptr && rtti->isAbstract;
}

// Declared ahead because the requirement checks below call back into it. toAdd receives the
// components in the order they must be created, planned in the order they are discovered. Nothing
// is added to the game object here, and after a false result both lists may be partly filled and
// are of no use.
bool CanAddComponentRecursive(GameObject& gameObject, int classID, ScriptingClassPtr scriptClass, PendingList& toAdd,
                              PendingList& planned, std::string* error);

// The part shared by native and script requirements: an abstract required
// class fails with the list of concrete ones, anything else is checked like
// a requested addition.
bool CanAddRequiredComponent(GameObject& gameObject, int requiredClassID, ScriptingClassPtr scriptClass,
                             PendingList& toAdd, PendingList& planned, std::string* error)
{
    // The recursive check would refuse an abstract class too, but its message does not list the
    // concrete classes to choose from.
    if (IsAbstractClass(requiredClassID))
    {
        SetError(error, Format("Adding component failed. Add required component of type %s to the game object "
                               "'%s' first.",
                               ListConcreteClasses(requiredClassID).c_str(), gameObject.GetName()));
        return false;
    }
    return CanAddComponentRecursive(gameObject, requiredClassID, scriptClass, toAdd, planned, error);
}

// The first matching case decides the message, so an editor script whose class is also abstract is
// reported as an editor script. The file name mismatch comes before everything else.
bool CheckScriptStatus(ScriptingClassPtr scriptClass, std::string* error)
{
    IScriptBehaviourSupport& scripts = GetScriptBehaviourSupport();
    // A class without a script object has no status to look at and passes.
    Object* script = scripts.FindScriptByClass(scriptClass);
    if (script == nullptr)
        return true;
    const int status = scripts.GetScriptStatus(*script);
    const std::string name = GetScriptClassDisplayName(scriptClass);
    const char* format = nullptr;
    if (status == kScriptStatusFileNameMismatch)
        format = "Can't add script behaviour %s. The scripts file name does not match the name of the class defined "
                 "in the script!";
    else if (scripts.IsEditorScript(*script))
        format = "Can't add script behaviour %s because it is an editor script. To attach a script it needs to be "
                 "outside the 'Editor' folder.";
    else if (status == kScriptStatusInterface)
        format = "Can't add script behaviour %s. The script can't be an interface!";
    else if (status == kScriptStatusAbstract)
        format = "Can't add script behaviour %s. The script class can't be abstract!";
    else if (status == kScriptStatusNotCompiled)
        format = "Script %s has not finished compilation yet. Please wait until compilation of the script has "
                 "finished and try again.";
    else if (status == kScriptStatusGeneric)
        format = "Can't add script behaviour %s. Generic MonoBehaviours are not supported!";
    else if (status != kScriptStatusValid)
        format = "Can't add script behaviour %s. The script needs to derive from MonoBehaviour!";
    if (format == nullptr)
        return true;
    // Each format above takes exactly one string, the display name; a new case has to keep to
    // that.
    SetError(error, Format(format, name.c_str()));
    return false;
}

// The limit applies to the whole family of the class returned by GetSingleInstanceBase, not just
// to scriptClass. If Base carries the limit and A and B derive from it, a present A keeps B from
// being added.
bool CheckSingleInstanceScript(GameObject& gameObject, ScriptingClassPtr scriptClass, std::string* error)
{
    IScriptBehaviourSupport& scripts = GetScriptBehaviourSupport();
    ScriptingClassPtr declaring = scripts.GetSingleInstanceBase(scriptClass);
    if (declaring == nullptr)
        return true;
    for (std::size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (gameObject.GetComponentClassIDAtIndex(i) != kMonoBehaviourClassID)
            continue;
        Orvan::Component* present = gameObject.GetComponentPtrAtIndex(i);
        ScriptingClassPtr presentClass = present != nullptr ? scripts.GetBehaviourScriptClass(*present) : nullptr;
        if (presentClass == nullptr || !scripts.ScriptingClassIsSubclassOf(presentClass, declaring))
            continue;
        const std::string name = GetScriptClassDisplayName(scriptClass);
        const std::string presentName = GetScriptClassDisplayName(presentClass);
        // When the present script is the limiting class itself, its name already explains the
        // refusal. Otherwise, as with A and B under Base, the second sentence names the shared
        // base.
        if (presentClass == declaring)
            SetError(error, Format("Can't add '%s' to %s because a '%s' is already added to the game object!",
                                   name.c_str(), gameObject.GetName(), presentName.c_str()));
        else
            SetError(error, Format("Can't add '%s' to %s because a '%s' is already added to the game object!\nA "
                                   "GameObject can only contain one '%s' component.",
                                   name.c_str(), gameObject.GetName(), presentName.c_str(),
                                   GetScriptClassDisplayName(declaring).c_str()));
        return false;
    }
    return true;
}

// True when a present script behaviour or a planned one has the type or a
// type derived from it.
bool HasScriptOfType(GameObject& gameObject, const PendingList& planned, ScriptingClassPtr type)
{
    IScriptBehaviourSupport& scripts = GetScriptBehaviourSupport();
    // The plan already holds the script whose requirements are being checked, so a script that
    // requires its own type, or two that require each other, find the requirement met and the
    // recursion ends.
    for (const PendingComponent& entry : planned)
    {
        // Native entries carry no script class and can't match.
        if (entry.scriptClass != nullptr && scripts.ScriptingClassIsSubclassOf(entry.scriptClass, type))
            return true;
    }
    for (std::size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Orvan::Component* present = gameObject.GetComponentPtrAtIndex(i);
        if (present == nullptr || gameObject.GetComponentClassIDAtIndex(i) != kMonoBehaviourClassID)
            continue;
        ScriptingClassPtr presentClass = scripts.GetBehaviourScriptClass(*present);
        if (presentClass != nullptr && scripts.ScriptingClassIsSubclassOf(presentClass, type))
            return true;
    }
    return false;
}

// The native class an engine-namespace type names, or -1.
int EngineComponentClassOfType(ScriptingClassPtr type)
{
    IScriptBehaviourSupport& scripts = GetScriptBehaviourSupport();
    // The namespace is compared without regard to case, unlike the prefix in AddComponentByName.
    if (strcasecmp(scripts.ScriptingClassGetNamespace(type).c_str(), kEngineNamespace) != 0)
        return -1;
    const int classID = ClassNameToID(scripts.ScriptingClassGetName(type).c_str());
    // A known engine class that is not a component gives -1 as well, and the caller then goes on
    // to look for a script of that type.
    return classID >= 0 && IsClassDerivedFrom(classID, kComponentClassID) ? classID : -1;
}

// Each required type is tried as a native component first and as a script second. Requirements
// already present or already planned are left out, the rest go through the full recursive check,
// and the first refusal ends the whole addition.
bool CanAddScriptRequirements(GameObject& gameObject, ScriptingClassPtr scriptClass, PendingList& toAdd,
                              PendingList& planned, std::string* error)
{
    IScriptBehaviourSupport& scripts = GetScriptBehaviourSupport();
    dynamic_array<ScriptingClassPtr> requiredTypes(kMemTempAlloc);
    scripts.GetRequiredComponentTypes(scriptClass, requiredTypes);
    for (ScriptingClassPtr type : requiredTypes)
    {
        if (type == nullptr)
            continue;
        const int nativeClassID = EngineComponentClassOfType(type);
        if (nativeClassID >= 0)
        {
            if (gameObject.QueryComponentByClassID(nativeClassID) != nullptr ||
                IsPlannedDerivedFrom(planned, nativeClassID))
                continue;
            if (!CanAddRequiredComponent(gameObject, nativeClassID, nullptr, toAdd, planned, error))
                return false;
            continue;
        }
        // A type that is neither an engine component nor backed by a script object is passed over
        // without an error, so it doesn't stop the script from being added.
        if (HasScriptOfType(gameObject, planned, type) || scripts.FindScriptByClass(type) == nullptr)
            continue;
        if (!CanAddRequiredComponent(gameObject, kMonoBehaviourClassID, type, toAdd, planned, error))
            return false;
    }
    return true;
}

bool CanAddComponentRecursive(GameObject& gameObject, int classID, ScriptingClassPtr scriptClass, PendingList& toAdd,
                              PendingList& planned, std::string* error)
{
    const char* className = ClassIDToName(classID);
    // The refusals run from the state of the game object to the class itself, and each sets its
    // own message. All of them come before the class enters the plan.
    if (gameObject.IsDestroying())
    {
        SetError(error, "Can't add component to object that is being destroyed.");
        return false;
    }
    if (!IsClassDerivedFrom(classID, kComponentClassID))
    {
        SetError(error, Format("Can't add component because '%s' is not derived from Component.", className));
        return false;
    }
    if (Orvan::Component* conflicting = gameObject.FindConflictingComponent(classID))
    {
        SetError(error, Format("Can't add component '%s' to %s because it conflicts with the existing '%s' derived "
                               "component!",
                               className, gameObject.GetName(), ClassIDToName(conflicting->GetClassID())));
        return false;
    }
    // The test above sees only components already on the game object. This one finds conflicts
    // within the plan, such as two requirements of the same component that exclude each other.
    for (int conflictingClassID : GetConflictingComponents(classID))
    {
        if (!IsPlannedDerivedFrom(planned, conflictingClassID))
            continue;
        SetError(error, Format("Can't add component '%s' to %s because it conflicts with the '%s' derived component!",
                               className, gameObject.GetName(), ClassIDToName(conflictingClassID)));
        return false;
    }
    if (gameObject.QueryComponentByClassID(classID) != nullptr && !IsMultipleComponentsAllowed(classID))
    {
        SetError(error, Format("Can't add component '%s' to %s because such a component is already added to the game "
                               "object!",
                               className, gameObject.GetName()));
        return false;
    }
    // The hide flag is tested as a bit: flags of 12 (8 + 4) contain it and are refused if the
    // object is persistent, flags of 4 are not.
    if (gameObject.IsPersistent() && (gameObject.GetHideFlags() & kGeneratedPrefabHideFlag) != 0)
    {
        SetError(error, Format("Can't add component '%s' to %s because the game object is a generated prefab and can "
                               "only be modified through an AssetPostprocessor.",
                               className, gameObject.GetName()));
        return false;
    }
    if (IsAbstractClass(classID))
    {
        SetError(error, Format("Cannot add component of type '%s' because it is abstract. Add component of type that "
                               "is derived from '%s' instead.",
                               className, className));
        return false;
    }

    // Entered before the requirements are walked. If A requires B and B requires A, the check of B
    // finds A planned and skips it; entered later, the two would call each other without end.
    planned.push_back(PendingComponent{classID, scriptClass});
    for (int requiredClassID : GetRequiredComponents(classID))
    {
        if (gameObject.QueryComponentByClassID(requiredClassID) != nullptr ||
            IsPlannedDerivedFrom(planned, requiredClassID))
            continue;
        if (!CanAddRequiredComponent(gameObject, requiredClassID, nullptr, toAdd, planned, error))
            return false;
    }

    // The script is judged after the native requirements of its class. Its status comes first, so
    // the requirements of a script that can't be attached are never walked.
    if (classID == kMonoBehaviourClassID && scriptClass != nullptr)
    {
        if (!CheckScriptStatus(scriptClass, error) || !CheckSingleInstanceScript(gameObject, scriptClass, error) ||
            !CanAddScriptRequirements(gameObject, scriptClass, toAdd, planned, error))
            return false;
    }

    // Entered after the requirements, which puts them first in creation order. If A requires B and
    // B requires C, planned reads A, B, C while toAdd reads C, B, A.
    toAdd.push_back(PendingComponent{classID, scriptClass});
    return true;
}

// The name a removal message gives a component.
std::string GetComponentDisplayName(Orvan::Component& component)
{
    if (component.GetClassID() == kMonoBehaviourClassID)
        return GetScriptBehaviourSupport().GetScriptClassName(component) + " (Script)";
    return ClassIDToName(component.GetClassID());
}

// Shared by the creation functions. hideFlags is a pointer so that null can mean "leave the flags
// alone", which differs from setting them to 0.
GameObject& CreateGameObjectImpl(const char* name, bool activate, const int* hideFlags,
                                 std::initializer_list<const char*> componentNames)
{
    GameObject* gameObject = static_cast<GameObject*>(
        Produce(GameObject::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
    ASSERT(gameObject != nullptr, "the GameObject class is registered with a factory");
    if (hideFlags != nullptr)
        gameObject->SetHideFlags(*hideFlags);
    gameObject->Reset();
    gameObject->SetName(name);
    gameObject->FinishLoad(AwakeFromLoadMode::Created);
    // Activation comes before the components, so they are added to a game object that is already
    // active when activate is set.
    if (activate)
        gameObject->Activate();

    for (const char* componentName : componentNames)
    {
        // A null name ends the list: of {"Transform", nullptr, "Other"} only the Transform is
        // added.
        if (componentName == nullptr)
            break;
        std::string error;
        // A name that fails is logged and the following names are still tried; the game object is
        // returned either way.
        if (AddComponentByName(*gameObject, componentName, &error) == nullptr)
            LogError(error, gameObject->GetInstanceID());
    }
    return *gameObject;
}
} // namespace

// Creation ---------------------------------------------------------------------

GameObject& CreateGameObject(const char* name, std::initializer_list<const char*> componentNames)
{
    return CreateGameObjectImpl(name, true, nullptr, componentNames);
}

GameObject& CreateGameObjectWithHideFlags(const char* name, bool activate, int hideFlags,
                                          std::initializer_list<const char*> componentNames)
{
    return CreateGameObjectImpl(name, activate, &hideFlags, componentNames);
}

GameObject& CreateScriptGameObject(const char* name)
{
    // The Transform has to be asked for by name, since creation adds no component beyond the
    // listed ones and what they require.
    return CreateGameObject(name != nullptr ? name : "New Game Object", {"Transform"});
}

// Adding components ----------------------------------------------------------------

Orvan::Component* AddComponent(GameObject& gameObject, int classID, ScriptingClassPtr scriptClass, std::string* error)
{
    // Looks for the exact class and refuses before anything is produced, so there is nothing to
    // undo. If a RectTransform is present instead, the addition goes on and EnsureSingleTransform
    // settles it below.
    if (classID == kTransformClassID && gameObject.QueryComponentByExactClassID(kTransformClassID) != nullptr)
    {
        SetError(error, Format("Can't add a %s component because one is already added.",
                               ClassIDToName(kTransformClassID)));
        return nullptr;
    }
    // Only components can be listed by a game object: anything else produced
    // here would be attached as a component.
    Object* produced = IsClassDerivedFrom(classID, kComponentClassID)
                           ? Produce(classID, 0, kMemBaseObject, ObjectCreationMode::Default)
                           : nullptr;
    if (produced == nullptr)
    {
        SetError(error, Format("Can't add component because the component '%s' can't be produced.",
                               ClassIDToName(classID)));
        return nullptr;
    }
    Orvan::Component* component = static_cast<Orvan::Component*>(produced);
    // Kept for the liveness checks that follow, when the component itself may no longer be
    // readable.
    const int instanceID = component->GetInstanceID();

    component->Reset();
    gameObject.AddComponentInternal(*component);

    if (classID == kMonoBehaviourClassID && scriptClass != nullptr)
    {
        IScriptBehaviourSupport& scripts = GetScriptBehaviourSupport();
        // With a script object the component is bound to it by instance ID; without one it is
        // bound to the bare class.
        if (Object* script = scripts.FindScriptByClass(scriptClass))
            scripts.SetScriptByInstanceID(*component, script->GetInstanceID());
        else
            scripts.SetScriptByClass(*component, scriptClass);
        // The script's own start-up code may have destroyed it.
        if (!IsObjectAlive(*component, instanceID))
            return nullptr;
    }

    // Reset runs a second time because the component is now attached and has its script, neither
    // of which was so at the first call.
    component->Reset();
    component->OnReset();

    if (classID == kTransformClassID || classID == kRectTransformClassID)
    {
        // The first argument tells the kinds apart: true when a plain Transform was added, false
        // for a RectTransform.
        gameObject.EnsureSingleTransform(classID == kTransformClassID, true);
        // A second transform of the kind already present is merged into the
        // present one and destroyed: report it instead of using it.
        if (!IsObjectAlive(*component, instanceID))
        {
            SetError(error, Format("Can't add a %s component because one is already added.", ClassIDToName(classID)));
            return nullptr;
        }
    }

    // The game object's message goes out before the load is finished, so its receivers meet the
    // component ahead of FinishLoad.
    MessageData data = MessageData::FromPointer(kComponentClassID, component);
    gameObject.SendMessageAny(kOnDidAddComponent, data);
    component->FinishLoad(AwakeFromLoadMode::Created);
    return component;
}

// Checks the whole requirement tree, then creates it. A refusal by the check leaves the game
// object untouched. The requested component is the last entry of the plan, so the result of the
// last addition is the one returned.
Orvan::Component* AddComponentWithRequirements(GameObject& gameObject, int classID, ScriptingClassPtr scriptClass,
                                               std::string* error)
{
    PendingList toAdd(kMemTempAlloc);
    PendingList planned(kMemTempAlloc);
    if (!CanAddComponentRecursive(gameObject, classID, scriptClass, toAdd, planned, error))
        return nullptr;

    // Drops any text the caller's string came with; from here on it gathers the messages of the
    // single additions.
    if (error != nullptr)
        error->clear();
    Orvan::Component* last = nullptr;
    // A failed entry doesn't stop the loop. A requirement may fail while the requested component
    // succeeds, so a non-null result can come with a filled error string.
    for (const PendingComponent& entry : toAdd)
    {
        std::string entryError;
        last = AddComponent(gameObject, entry.classID, entry.scriptClass, error != nullptr ? &entryError : nullptr);
        if (error != nullptr)
            *error += entryError;
    }
    return last;
}

// Native components win over scripts: a script that shares its name with a native component class
// is not reached from here.
Orvan::Component* AddComponentByName(GameObject& gameObject, const char* name, std::string* error)
{
    // The prefix comparison needs a real string, so null is handled as an empty name.
    if (name == nullptr)
        name = "";
    // Only the pointer moves on, past the 12 characters of the prefix, so the messages below show
    // the shortened name.
    if (std::strncmp(name, kEngineNamePrefix, std::strlen(kEngineNamePrefix)) == 0)
        name += std::strlen(kEngineNamePrefix);

    const int classID = ClassNameToID(name);
    if (classID >= 0 && IsClassDerivedFrom(classID, kComponentClassID))
        return AddComponentWithRequirements(gameObject, classID, nullptr, error);

    IScriptBehaviourSupport& scripts = GetScriptBehaviourSupport();
    // Also tried when the name belongs to a native class that is not a component, so such a name
    // can still stand for a script.
    if (Object* script = scripts.FindScriptByClassName(name))
    {
        if (ScriptingClassPtr scriptClass = scripts.GetScriptClass(*script))
            return AddComponentWithRequirements(gameObject, kMonoBehaviourClassID, scriptClass, error);
    }

    // Both lookups have failed: a negative ID means that no native class has the name, any other
    // that one does but is not a component.
    if (classID < 0)
        SetError(error, Format("Can't add component because class '%s' doesn't exist!", name));
    else
        SetError(error, Format("Can't add component because '%s' is not derived from Component.", name));
    return nullptr;
}

// Returns the script wrapper of the new component, or null after logging why there is none. Types
// derived from the behaviour base class are added as scripts, all others are looked up as native
// classes by name.
ScriptingObjectPtr AddComponentFromScript(GameObject& gameObject, ScriptingClassPtr type)
{
    if (type == nullptr)
    {
        ReportLogEntry("AddComponent asking for invalid type", 0, "", 0, kLogModeWarning, 0);
        return nullptr;
    }
    IScriptBehaviourSupport& scripts = GetScriptBehaviourSupport();
    ScriptingClassPtr behaviourBase = scripts.GetScriptBehaviourBaseClass();
    // Taken before any script code can run, so that the failure path can tell whether the game
    // object still exists.
    const int gameObjectID = gameObject.GetInstanceID();
    std::string error;
    Orvan::Component* component = nullptr;

    // Has to come before the subclass test, which can accept the base class itself as well.
    if (behaviourBase != nullptr && type == behaviourBase)
    {
        ReportLogEntry("AddComponent with MonoBehaviour is not allowed. Create a class that derives from "
                       "MonoBehaviour and add it instead.",
                       0, "", 0, kLogModeError, 0);
        return nullptr;
    }
    if (behaviourBase != nullptr && scripts.ScriptingClassIsSubclassOf(type, behaviourBase))
    {
        // Without a script object the check would skip the status tests and AddComponent would
        // bind the component by class only, so one is created first.
        if (scripts.FindScriptByClass(type) == nullptr)
            scripts.CreateMonoScriptForClass(type);
        component = AddComponentWithRequirements(gameObject, kMonoBehaviourClassID, type, &error);
    }
    else
    {
        // The name comes without its namespace. A native class that is not a component passes here
        // and is refused by the check inside AddComponentWithRequirements.
        const std::string name = scripts.ScriptingClassGetName(type);
        const int classID = ClassNameToID(name.c_str());
        if (classID < 0)
        {
            ReportLogEntry(Format("AddComponent asking for \"%s\" which is not a Orvan engine type.", name.c_str())
                               .c_str(),
                           0, "", 0, kLogModeWarning, 0);
            return nullptr;
        }
        component = AddComponentWithRequirements(gameObject, classID, nullptr, &error);
    }

    if (component == nullptr)
    {
        // The additions may have run script code that destroyed the game object.
        const int logID = IsObjectAlive(gameObject, gameObjectID) ? gameObjectID : 0;
        ReportLogEntry(error.c_str(), 0, "", 0, kLogModeLog, logID);
        return nullptr;
    }
    return scripts.GetScriptingWrapper(*component);
}

// Removing and destroying ------------------------------------------------------------

bool CanRemoveComponent(Orvan::Component& component, std::string* error)
{
    // A component that has no game object, or is not in its list, is refused without a message.
    // Callers have to go by the result and can't rely on the error text; DestroyComponent logs
    // only a text that isn't empty.
    GameObject* gameObject = component.GetGameObjectPtr();
    if (gameObject == nullptr || gameObject->GetComponentIndex(&component) < 0)
        return false;

    const int classID = component.GetClassID();
    // Compares the exact class ID, so a RectTransform is not stopped here but by the later test in
    // DestroyComponent.
    if (classID == kTransformClassID)
    {
        SetError(error, Format("Can't destroy Transform component of '%s'. If you want to destroy the game object, "
                               "please call 'Destroy' on the game object instead. Destroying the transform component "
                               "is not allowed.",
                               gameObject->GetName()));
        return false;
    }

    IScriptBehaviourSupport& scripts = GetScriptBehaviourSupport();
    const bool isScript = classID == kMonoBehaviourClassID;
    // All scripts share one native class ID, so two of them count as the same kind only if their
    // script classes match as well.
    ScriptingClassPtr scriptClass = isScript ? scripts.GetBehaviourScriptClass(component) : nullptr;
    std::string dependents;
    int sameKindCount = 0;
    for (std::size_t i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Orvan::Component* other = gameObject->GetComponentPtrAtIndex(i);
        if (other == nullptr)
            continue;
        const int otherClassID = other->GetClassID();
        // The component meets itself in this loop, so the count is at least 1 and a count of 2
        // means that another one of its kind remains.
        if (otherClassID == classID && (!isScript || scripts.GetBehaviourScriptClass(*other) == scriptClass))
            ++sameKindCount;
        if (DoesComponentRequire(otherClassID, classID))
        {
            if (!dependents.empty())
                dependents += ", ";
            dependents += ClassIDToName(otherClassID);
        }
    }

    // Dependents block only the removal of the last one. With two components of the kind, the
    // count is 2 and either may go, since the other still meets the requirement; with one, the
    // count is 1 and the removal is refused.
    if (sameKindCount < 2 && !dependents.empty())
    {
        SetError(error, Format("Can't remove %s because %s depends on it", GetComponentDisplayName(component).c_str(),
                               dependents.c_str()));
        return false;
    }
    // On success a text left over from an earlier call is removed.
    if (error != nullptr)
        error->clear();
    return true;
}

namespace
{
constexpr const char* kDestroyGameObjectWhileActivating =
    "Cannot destroy GameObject while it is being activated or deactivated.";
constexpr const char* kDestroyedMultipleTimes =
    "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";

void DestroyComponent(Orvan::Component& component, bool skipDependencyCheck)
{
    const int instanceID = component.GetInstanceID();
    // Catches a script that asks for its own destruction again from a callback of the destruction
    // already under way.
    if (component.GetClassID() == kMonoBehaviourClassID &&
        GetScriptBehaviourSupport().IsBehaviourBeingDestroyed(component))
    {
        LogError(kDestroyedMultipleTimes, 0);
        return;
    }
    GameObject* gameObject = component.GetGameObjectPtr();
    // A detached component has no list to leave and no dependents or activation to consider: it is
    // told of its end and deleted, unless the callback has already deleted it.
    if (gameObject == nullptr)
    {
        component.WillDestroyComponent();
        if (IsObjectAlive(component, instanceID))
            DestroyObjectHighLevel(&component);
        return;
    }
    if (IsDestroyImmediateDisallowed())
    {
        LogError("Destroying components immediately is not permitted during physics trigger/contact, animation event "
                 "callbacks or OnValidate. You must use Destroy instead.",
                 instanceID);
        return;
    }
    // The game object's own destruction will delete this component along with the others.
    if (gameObject->IsDestroying())
    {
        LogError(kDestroyedMultipleTimes, 0);
        return;
    }
    if (gameObject->IsActivating())
    {
        LogError("Cannot destroy Component while GameObject is being activated or deactivated.",
                 gameObject->GetInstanceID());
        return;
    }
    // Skipping the check waives the dependents and the test that the component is listed. The
    // refusal to destroy transforms below still holds.
    if (!skipDependencyCheck)
    {
        std::string error;
        if (!CanRemoveComponent(component, &error))
        {
            if (!error.empty())
                LogError(error, instanceID);
            return;
        }
    }
    const int classID = component.GetClassID();
    // Needed besides CanRemoveComponent, which lets a RectTransform through and is not called at
    // all when the dependency check is skipped.
    if (classID == kTransformClassID || classID == kRectTransformClassID)
    {
        const char* className = ClassIDToName(classID);
        LogError(Format("Can't destroy %s component of '%s'. If you want to destroy the game object, please call "
                        "'Destroy' on the game object instead. Destroying the %s component is not allowed.",
                        className, gameObject->GetName(), className),
                 instanceID);
        return;
    }

    if (gameObject->IsActiveInHierarchy())
        component.Deactivate(DeactivateMode::ComponentDestroyed);
    // Deactivation can run callbacks that destroy the component. Going on would touch freed
    // memory, so its existence is checked after each such step.
    if (!IsObjectAlive(component, instanceID))
        return;
    component.WillDestroyComponent();
    if (!IsObjectAlive(component, instanceID))
        return;
    // The callbacks may have moved the component: ask its game object again.
    gameObject = component.GetGameObjectPtr();
    const int index = gameObject != nullptr ? gameObject->GetComponentIndex(&component) : -1;
    // A component that is in no list is reported but still deleted. A listed one leaves the list
    // first, so that the game object never holds a pointer to a deleted component.
    if (index < 0)
        LogError("Component Removing internal failure", instanceID);
    else
        gameObject->RemoveComponentAtIndex(static_cast<std::size_t>(index));
    DestroyObjectHighLevel(&component);
}

// A game object without a transform, or a root without a parent, counts as not activating. Only
// the direct parent is looked at, not the ancestors further up.
bool IsParentActivating(GameObject& gameObject)
{
    Transform* transform = gameObject.QueryTransform();
    Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
    GameObject* parentObject = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
    return parentObject != nullptr && parentObject->IsActivating();
}
} // namespace

// Null is ignored. Components and game objects each have their own rules; anything else is deleted
// directly, except an asset bundle, which is refused.
void DestroyObject(Object* object, bool skipDependencyCheck)
{
    if (object == nullptr)
        return;
    if (Orvan::Component* component = ObjectCast<Orvan::Component>(object))
    {
        DestroyComponent(*component, skipDependencyCheck);
        return;
    }
    GameObject* gameObject = ObjectCast<GameObject>(object);
    if (gameObject == nullptr)
    {
        if (object->GetClassID() == kAssetBundleClassID)
        {
            LogError("Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle to destroy an "
                     "AssetBundle.",
                     object->GetInstanceID());
            return;
        }
        DestroyObjectHighLevel(object);
        return;
    }
    if (IsDestroyImmediateDisallowed())
    {
        LogError("Destroying GameObjects immediately is not permitted during physics trigger/contact, animation "
                 "event callbacks or OnValidate. You must use Destroy instead.",
                 gameObject->GetInstanceID());
        return;
    }
    if (gameObject->IsDestroying())
    {
        LogError(kDestroyedMultipleTimes, 0);
        return;
    }
    // A parent in the middle of an activation pass blocks the destruction as well, even if the
    // game object itself is not activating.
    if (gameObject->IsActivating() || IsParentActivating(*gameObject))
    {
        LogError(kDestroyGameObjectWhileActivating, gameObject->GetInstanceID());
        return;
    }
    DestroyGameObject(*gameObject);
}

namespace
{
GameObject* GetChildGameObject(const Transform& transform, std::size_t index)
{
    Transform* child = transform.GetChild(index);
    return child != nullptr ? child->GetGameObjectPtr() : nullptr;
}

// The game objects one destruction reaches, each once: a damaged file can
// list a child under two parents or link a hierarchy into a cycle.
struct DestructionWalk
{
    // In walk order, parents before children: what is done to them in this
    // order is the same for every run of the same data.
    dynamic_array<GameObject*> reached = dynamic_array<GameObject*>(kMemTempAlloc);
    // reached sorted by address, and its queued flags, for lookups.
    dynamic_array<GameObject*> sorted = dynamic_array<GameObject*>(kMemTempAlloc);
    // Runs parallel to sorted: the flag at index i belongs to the game object at index i, 0 until
    // it is taken and 1 afterwards.
    dynamic_array<std::uint8_t> queued = dynamic_array<std::uint8_t>(kMemTempAlloc);

    // Has to run after the last game object is reached and before the first TakeForQueue, which
    // looks only in the sorted copy.
    void Sort()
    {
        sorted = reached;
        std::sort(sorted.begin(), sorted.end());
        queued.resize_initialized(sorted.size(), 0);
    }
    // True the first time a reached game object is asked for.
    bool TakeForQueue(GameObject& gameObject)
    {
        // With {a, b, c} sorted, asking for b finds index 1, sets its flag and returns true;
        // asking again returns false. A game object that was never announced isn't found and also
        // gives false, so it is not deleted.
        GameObject** it = std::lower_bound(sorted.begin(), sorted.end(), &gameObject);
        if (it == sorted.end() || *it != &gameObject || queued[std::size_t(it - sorted.begin())] != 0)
            return false;
        queued[std::size_t(it - sorted.begin())] = 1;
        return true;
    }
};

// Parents before children; a game object in an activation pass is skipped
// with its subtree, one already announced is not announced again. Counts
// the objects to delete.
void AnnounceDestruction(GameObject& gameObject, std::size_t& objectCount, DestructionWalk& walk)
{
    // Leaves before the game object is recorded or counted, so neither it nor anything below it
    // becomes part of this destruction.
    if (gameObject.IsActivating())
    {
        LogError(kDestroyGameObjectWhileActivating, gameObject.GetInstanceID());
        return;
    }
    if (GameObjectHookFunction hook = GetGameObjectDestroyHook())
        hook(gameObject);
    // Comes before the children are walked. The IsDestroying test on each child then keeps a game
    // object from being announced twice, which also ends the walk in a cyclic hierarchy.
    gameObject.WillDestroyGameObject();
    walk.reached.push_back(&gameObject);
    // One for the game object itself on top of its components: with three components it adds 4. A
    // total of 0 therefore means that nothing at all was announced.
    objectCount += gameObject.GetComponentCount() + 1;
    if (Transform* transform = gameObject.QueryTransform())
    {
        // The child count is read anew on each pass, because the callbacks of a child may change
        // the list.
        for (std::size_t i = 0; i < transform->GetChildrenCount(); ++i)
        {
            GameObject* child = GetChildGameObject(*transform, i);
            if (child != nullptr && !child->IsDestroying())
                AnnounceDestruction(*child, objectCount, walk);
        }
    }
}

void QueueForDeletion(Object& object, ObjectDeletionBatch& batch)
{
    // A persistent object is first released from its source and marked there as destroyed; only
    // then is it queued.
    if (object.IsPersistent())
    {
        if (IPersistentObjectSource* source = GetPersistentObjectSource())
            source->MakeObjectUnpersistent(object.GetInstanceID(), UnpersistMode::MarkDestroyed);
    }
    // Makes room before queueing, so the batch may hold fewer objects than the destruction covers.
    // Objects queued earlier can therefore be deleted while the walk is still going on.
    if (batch.IsFull())
        batch.Flush();
    batch.Queue(&object);
}

// Children's subtrees first (in child order), then the game object's
// components in list order, then the game object.
void QueueHierarchyPostOrder(GameObject& gameObject, ObjectDeletionBatch& batch, DestructionWalk& walk)
{
    Transform* transform = gameObject.QueryTransform();
    // Tested again here because this walk follows the transforms, and so meets the children that
    // the announcement skipped.
    if (gameObject.IsActivating())
    {
        LogError(kDestroyGameObjectWhileActivating, gameObject.GetInstanceID());
        // The skipped subtree survives its deleted parent: it becomes a root
        // of its own hierarchy instead of keeping a link to freed memory.
        if (transform != nullptr)
            transform->SetParent(nullptr, TransformParentMode::WorldPositionStays);
        return;
    }
    // The flag is set before the children are visited, so a child reached by two paths, or a cycle
    // back to this game object, is queued once.
    if (!walk.TakeForQueue(gameObject))
        return;
    if (transform != nullptr)
    {
        // A skipped child leaves the children array: walk a copy.
        dynamic_array<Transform*> children(transform->GetChildrenInternal(), kMemTempAlloc);
        for (Transform* child : children)
        {
            if (GameObject* childObject = child != nullptr ? child->GetGameObjectPtr() : nullptr)
                QueueHierarchyPostOrder(*childObject, batch, walk);
        }
    }
    // A full batch is flushed as it goes, and each component it unregisters
    // leaves the list: walk a copy.
    dynamic_array<Orvan::Component*> components(kMemTempAlloc);
    components.reserve(gameObject.GetComponentCount());
    for (std::size_t i = 0; i < gameObject.GetComponentCount(); ++i)
        components.push_back(gameObject.GetComponentPtrAtIndex(i));
    for (Orvan::Component* component : components)
    {
        if (component != nullptr)
            QueueForDeletion(*component, batch);
    }
    // The owner goes last, after its subtree and its components.
    QueueForDeletion(gameObject, batch);
}

// A loaded file may pair game objects and transforms inconsistently, so a
// transform can be deleted as some game object's component while the walk
// never reaches a child of it, or while its father survives. The hierarchy
// is freed with its root transform: such a child leaves it first and
// becomes a root of its own. Then every deleted transform whose father
// survives (the destroyed game object's own among them) leaves that father
// and its hierarchy, so no survivor keeps a link or a run of it. Both happen
// before any run is freed: a run is taken out of a hierarchy that still
// holds it, and its count leaves the surviving ancestors once.
void DetachFromSurvivors(const DestructionWalk& walk)
{
    // Everything about to be deleted, gathered from the component lists rather than from the
    // transform links, as the two may disagree. A component listed by two game objects appears
    // twice.
    dynamic_array<Object*> doomed(kMemTempAlloc);
    for (GameObject* gameObject : walk.reached)
    {
        for (std::size_t i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            if (Orvan::Component* component = gameObject->GetComponentPtrAtIndex(i))
                doomed.push_back(component);
        }
        doomed.push_back(gameObject);
    }
    // Fathers are visited in walk order (the same for every run of the same
    // data); the sorted copy only answers whether a child is doomed.
    dynamic_array<Object*> sorted(doomed, kMemTempAlloc);
    std::sort(sorted.begin(), sorted.end());
    for (Object* object : doomed)
    {
        if (!object->IsDerivedFrom(Transform::kClassID))
            continue;
        Transform& father = *static_cast<Transform*>(object);
        // A copy, because each child that is detached leaves the list being walked.
        const dynamic_array<Transform*> children(father.GetChildrenInternal(), kMemTempAlloc);
        for (Transform* child : children)
        {
            // A child that is deleted too keeps its link, since both ends go together; only
            // survivors have to be cut loose.
            if (child == nullptr || std::binary_search(sorted.begin(), sorted.end(), static_cast<Object*>(child)))
                continue;
            // The regular way is taken only if the child agrees that this is its father. It keeps
            // the child's world position and, on success, leaves nothing more to do.
            if (child->GetParent() == &father && child->GetGameObjectPtr() != nullptr &&
                child->SetParent(nullptr, TransformParentMode::WorldPositionStays))
                continue;
            // Refused (or no game object to tell): the links and the run
            // are taken apart directly.
            dynamic_array<Transform*>& list = father.GetChildrenInternal();
            list.erase(std::find(list.begin(), list.end(), child));
            // The child is listed here but names another father, so only the false entry in this
            // list is removed and its real link stays.
            if (child->GetParent() != &father)
                continue;
            child->SetParentInternal(nullptr);
            // The run is moved only if child and father really share a hierarchy; otherwise there
            // is nothing of the child in the father's to take out.
            if (child->HasHierarchy() &&
                child->GetTransformAccess().hierarchy == father.GetTransformAccess().hierarchy)
                MoveTransformSubtree(*child, &father, nullptr, -1);
        }
    }
    for (Object* object : doomed)
    {
        if (!object->IsDerivedFrom(Transform::kClassID))
            continue;
        Transform& transform = *static_cast<Transform*>(object);
        Transform* father = transform.GetParent();
        // Roots have nothing to leave, and a father that is deleted as well takes the link with
        // it.
        if (father == nullptr || std::binary_search(sorted.begin(), sorted.end(), static_cast<Object*>(father)))
            continue;
        // Listed twice among the doomed: its run is freed once only.
        const dynamic_array<Transform*>& siblings = father->GetChildrenInternal();
        if (std::find(siblings.begin(), siblings.end(), &transform) != siblings.end())
            transform.RemoveFromParent(TransformRemoveMode::WithHierarchy);
    }
}
} // namespace

// The order matters: callbacks run while the whole hierarchy still exists, links to survivors are
// cut next, and only then are objects queued, since a full batch deletes at once.
void DestroyGameObject(GameObject& gameObject)
{
    gameObject.Deactivate(DeactivateMode::GameObjectDestroyed);

    std::size_t objectCount = 0;
    DestructionWalk walk;
    AnnounceDestruction(gameObject, objectCount, walk);
    walk.Sort();

    // Happens only if the game object itself was found activating, as any announced one counts at
    // least 1. Nothing is deleted then; it merely leaves its parent.
    if (objectCount == 0)
    {
        if (Transform* transform = gameObject.QueryTransform())
            transform->RemoveFromParent(TransformRemoveMode::WithHierarchy);
        return;
    }
    DetachFromSurvivors(walk);
    ObjectDeletionBatch batch = ObjectDeletionBatch::Begin(objectCount);
    QueueHierarchyPostOrder(gameObject, batch, walk);
    // Deletes what is left in the last, partly filled batch.
    batch.Flush();
}

namespace
{
// Goes through DestroyObject when the time comes, so the refusals are judged by the state of the
// object at that moment and not at the time of the request.
int DestroyObjectWhenDue(Object* object, void*)
{
    DestroyObject(object);
    return 0;
}
} // namespace

void DestroyObjectDelayed(Object* object, float delay)
{
    if (object == nullptr)
        return;
    DelayedCallManager* calls = GetDelayedCallManager();
    // Without a manager nothing could make the call later, so the object is destroyed at once and
    // the delay is ignored.
    if (calls == nullptr)
    {
        DestroyObject(object);
        return;
    }
    // Both clocks (the earlier one is the start) and a last run on ClearAll.
    constexpr int kMode = kRunFixedFrameRate | kRunDynamicFrameRate | kCallOnClearAll;
    // The object is handed over by its instance ID, so no pointer to it has to stay valid during
    // the wait.
    calls->CallDelayed(&DestroyObjectWhenDue, object->GetInstanceID(), nullptr, nullptr, kMode, delay, 0.0f);
}
