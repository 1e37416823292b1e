/*
 * Ties a native component to the managed object that carries its script and runs that object's
 * methods. Choosing a script or class acquires a method cache and builds or adopts an instance.
 * Joining the managers links the behaviour into the lists its methods call for, and the calls that
 * come back look methods up by slot, with the first-time start ahead of them. A script may destroy
 * its own object in a call, so the code tests for a live instance before it goes on. Delayed
 * calls, engine messages, serialization and script assets build on the same instance and cache.
 */
#include "Runtime/Mono/MonoBehaviour.h"

#include "Platform/ManagedRuntime/ManagedArithmetic.h"
#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/IMGUI/ControlIdList.h"
#include "Runtime/Mono/MonoBehaviourPropertyBinding.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptBehaviourSupport.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingLookups.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingMethodCache.h"
#include "Runtime/Mono/ScriptingObjectHelpers.h"
#include "Runtime/Mono/TransferScriptingObject.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Serialization/SerializeUtility.h"
#include "Runtime/Serialization/SerializedFileFormat.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Serialization/TypeConversions.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <type_traits>

namespace
{
constexpr const char* kSourceFile = "Runtime/Mono/MonoBehaviour";
constexpr int kDelayedStartMode = kRunFixedFrameRate | kRunDynamicFrameRate | kRunStartupFrame;
constexpr float kDelayedStartTime = -10.0f;
// Tested as a bit in FinishLoad, so it can come combined with other load modes.
constexpr AwakeFromLoadMode kAnimationPropertiesMode = static_cast<AwakeFromLoadMode>(0x10);

// Managed element kinds of a parameter type.
constexpr int kTypeInt32 = 8;
constexpr int kTypeSingle = 12;
constexpr int kTypeDouble = 13;
constexpr int kTypeString = 14;
constexpr int kTypeValueType = 17;
constexpr int kTypeClass = 18;
constexpr int kTypeObject = 28;

void LogWithInstance(const std::string& message, std::uint32_t mode, int instanceID)
{
    ReportLogEntry(message.c_str(), 0, kSourceFile, 0, mode, instanceID);
}

// Text beyond 1023 characters is cut off. The defaults let formats with one or two placeholders
// share the same call, as surplus arguments are ignored.
std::string Format(const char* format, const char* a, const char* b = "", const char* c = "")
{
    char buffer[1024];
    std::snprintf(buffer, sizeof(buffer), format, a, b, c);
    return buffer;
}
} // namespace

// The list nodes are members that point back to this behaviour. They start unlinked and are joined
// in AddToUpdateLists.
MonoBehaviour::MonoBehaviour(MemoryLabel label)
    : Behaviour(label), m_UpdateNode(this), m_FixedUpdateNode(this), m_LateUpdateNode(this), m_GUINode(this),
      m_RenderObjectNode(this)
{
}

// Frees just the GUI state. The list links, audio filter, instance and cache are given up in
// CleanupBeforeDestroy, which has to run first.
MonoBehaviour::~MonoBehaviour()
{
    delete m_GUIState;
}

ScriptingMethod MonoBehaviour::GetMethod(int slot) const
{
    // Without a cache or an instance the result is an empty method, so callers can test IsEmpty
    // and need not check for either.
    return m_ScriptCache != nullptr && GetInstance() != nullptr ? m_ScriptCache->GetMethod(slot) : ScriptingMethod();
}

// A wrapper can outlast its engine object: it is then still non-null, but its native pointer is
// cleared. Both have to be tested, above all after a script call that may have destroyed this
// object.
bool MonoBehaviour::IsInstanceAlive() const
{
    const ScriptingObjectPtr instance = GetInstance();
    return instance != nullptr && GetCachedPtrFromScriptingObject(instance) != nullptr;
}

// True for a persistent state machine behaviour that is not shared between animators. Its instance
// exists and can be serialized, but it gets no Awake, updates or messages; a copy that is not
// persistent does get them.
bool MonoBehaviour::IsSuppressed() const
{
    return m_ScriptCache != nullptr && m_ScriptCache->IsStateMachineBehaviour() &&
           !m_ScriptCache->IsSharedBetweenAnimators() && IsPersistent();
}

bool MonoBehaviour::IsScriptAssetKind() const
{
    if (m_ScriptCache == nullptr)
        return false;
    // For state machine behaviours this is the exact opposite of IsSuppressed: shared ones and
    // those that are not persistent count as script assets.
    if (m_ScriptCache->IsStateMachineBehaviour())
        return m_ScriptCache->IsSharedBetweenAnimators() || !IsPersistent();
    // These kinds can live without a game object, so FinishLoad sends them the calls that
    // AddToManager sends to components.
    const int kind = m_ScriptCache->GetScriptKind();
    return kind == kScriptKindScriptableObject || kind == kScriptKindOther;
}

bool MonoBehaviour::HasActiveGameObject() const
{
    return m_GameObject != nullptr && m_GameObject->IsActiveInHierarchy();
}

// ---- Object operations ----

void MonoBehaviour::CleanupBeforeDestroy()
{
    // The records point back to this behaviour: none may outlive it linked.
    StopAllCoroutines();
    // The nodes are members of this object; one left linked would have a manager walk into freed
    // memory.
    LeaveLists();
    if (IAudio* audio = GetIAudio(); audio != nullptr && m_AudioCustomFilter != nullptr)
        audio->DestroyAudioCustomFilter(m_AudioCustomFilter);
    // Cleared even when the audio module is gone, so no later call can use the old pointer.
    m_AudioCustomFilter = nullptr;
    // Comes after leaving the lists, so that no manager can call in while the cache and the
    // instance are being dropped.
    ReleaseMonoInstance();
    Behaviour::CleanupBeforeDestroy();
}

// On a game object the component goes by that object's name; m_Name counts just for behaviours
// without one. SetName makes the same choice and stores a null name as an empty string.
const char* MonoBehaviour::GetName() const
{
    return m_GameObject != nullptr ? m_GameObject->GetName() : m_Name.c_str();
}

void MonoBehaviour::SetName(const char* name)
{
    if (m_GameObject != nullptr)
        m_GameObject->SetName(name);
    else
        m_Name = name != nullptr ? name : "";
}

void MonoBehaviour::OnReset()
{
    // Reset is a message for editing: it is not sent during play, nor before there is an instance
    // to receive it.
    if (GetInstance() == nullptr || IsPlaying())
        return;
    CallMethodInactive("Reset");
}

// Settles which path sends Awake. An enabled behaviour on an active object is passed straight to
// the base class, because AddToManager sends its Awake and OnEnable. A disabled one on an active
// object gets Awake here, and a script asset gets Awake and OnEnable here.
void MonoBehaviour::FinishLoad(AwakeFromLoadMode mode)
{
    if (m_GameObject != nullptr)
        m_GameObject->UpdateSupportedMessages();
    if (GetInstance() == nullptr)
    {
        Behaviour::FinishLoad(mode);
        return;
    }
    const bool suppressed = IsSuppressed();
    const bool active = HasActiveGameObject();
    // The mode is a set of bits, so the animation flag is masked out and not compared for
    // equality.
    if ((static_cast<int>(mode) & static_cast<int>(kAnimationPropertiesMode)) != 0 && active && !suppressed &&
        HasMethod(kScriptingMethodOnDidApplyAnimationProperties))
        CallSlotLogged(kScriptingMethodOnDidApplyAnimationProperties);
    if (!suppressed && GetEnabled() && active)
    {
        Behaviour::FinishLoad(mode);
        return;
    }
    // The early return above took the enabled case, so when this is true the behaviour is disabled
    // on an active object: it gets Awake but no OnEnable.
    const bool awakeOnActive = !suppressed && m_DidAwake == 0 && active;
    const bool scriptAsset = m_DidAwake == 0 && IsScriptAssetKind();
    if (awakeOnActive || scriptAsset)
    {
        CallAwake();
        // If Awake destroyed the object there is nothing left to finish, so the base class is
        // skipped too.
        if (!IsInstanceAlive())
            return;
        if (scriptAsset && HasMethod(kScriptingMethodOnEnable))
        {
            CallSlotLogged(kScriptingMethodOnEnable);
            if (!IsInstanceAlive())
                return;
        }
    }
    Behaviour::FinishLoad(mode);
}

// ---- Component operations ----

int MonoBehaviour::GetSupportedMessages()
{
    if (GetInstance() == nullptr)
        return 0;
    const MessageHandler& table = GetMessageHandlerTable();
    // Every activation of a script component asks, so the indices of these
    // names are looked up once per table.
    static constexpr const char* kNames[] = {
        "OnCollisionStay",    "OnCollisionEnter",  "OnCollisionExit",   "OnWillRenderObject",
        "OnAnimatorMove",     "OnAnimatorIK",      "OnCollisionEnter2D", "OnCollisionExit2D",
        "OnCollisionStay2D",  "OnTriggerStay",
    };
    struct Indices
    {
        const MessageHandler* table = nullptr;
        std::uint32_t generation = 0;
        int index[std::size(kNames)] = {};
    };
    // A copy per thread needs no lock. It starts with a null table, so the first call fills it,
    // and another table or a new generation makes it fill again.
    thread_local Indices s_Indices;
    if (s_Indices.table != &table || s_Indices.generation != table.GetGeneration())
    {
        for (std::size_t i = 0; i < std::size(kNames); ++i)
            s_Indices.index[i] = table.MessageNameToIndex(kNames[i]);
        s_Indices.table = &table;
        s_Indices.generation = table.GetGeneration();
    }
    // Takes a position in kNames, not a message index. A name the table does not know has a
    // negative index and counts as not handled, which also keeps it from being added to the slot
    // base.
    auto has = [&](int name) {
        const int index = s_Indices.index[name];
        return index >= 0 && HasMethod(kMonoBehaviourMessageSlotBase + index);
    };
    // Related messages share a bit, so one handler of a group is enough to set it. A class with
    // OnCollisionEnter and OnTriggerStay gives 2 | 0x200 = 0x202.
    int mask = 0;
    if (has(0))
        mask |= 1;
    if (has(1) || has(2))
        mask |= 2;
    if (has(3))
        mask |= 0x10;
    if (has(4))
        mask |= 0x40;
    if (has(5))
        mask |= 0x80;
    if (has(6) || has(7) || has(8))
        mask |= 0x100;
    if (has(9))
        mask |= 0x200;
    return mask;
}

void MonoBehaviour::WillDestroyComponent()
{
    if (m_WillDestroy != 0)
    {
        LogWithInstance("DestroyImmediate should not be called on the same game object when destroying a "
                        "MonoBehaviour",
                        kLogModeError, GetInstanceID());
        return;
    }
    // Set before any script runs, so that a script destroying the same object from OnDisable or
    // OnDestroy meets the error above and does not start the teardown a second time.
    m_WillDestroy = 1;
    // A script that never received Awake is not told about its end either.
    if (GetInstance() == nullptr || m_DidAwake == 0)
        return;
    const int kind = GetScriptKind();
    // Objects of these kinds receive their OnDisable here, while components receive it in
    // RemoveFromManager.
    if (kind == kScriptKindScriptableObject || kind == kScriptKindOther)
    {
        CallSlotLogged(kScriptingMethodOnDisable);
        if (IsInstanceAlive())
            CallSlotLogged(kScriptingMethodOnDisableInternal);
    }
    if (IsInstanceAlive() && HasMethod(kScriptingMethodOnDestroy))
        CallSlotLogged(kScriptingMethodOnDestroy);
}

void MonoBehaviour::Deactivate(DeactivateMode mode)
{
    StopAllCoroutines();
    Behaviour::Deactivate(mode);
}

// ---- Joining and leaving the managers ----

void MonoBehaviour::AddToManager()
{
    if (GetInstance() == nullptr || IsSuppressed())
        return;
    // The delayed call makes sure that Start also runs for a script with no update method. If an
    // update comes first, that one runs it through StartOnce, and the delayed call then finds it
    // done.
    if (HasMethod(kScriptingMethodCoroutineStart) || HasMethod(kScriptingMethodCoroutineMain))
    {
        if (DelayedCallManager* delayed = GetDelayedCallManager())
            delayed->CallDelayed(&MonoBehaviour::DelayedStartCall, GetInstanceID(), nullptr, nullptr,
                                 kDelayedStartMode, kDelayedStartTime, 0.0f);
    }
    // The lists are joined before Awake. If Awake disables the behaviour, RemoveFromManager can
    // unlink nodes that are already in place, and the return below keeps anything more from being
    // added.
    AddToUpdateLists();
    if (m_DidAwake == 0)
    {
        CallAwake();
        if (!IsInstanceAlive() || !GetEnabled())
            return;
    }
    // Awake may have deactivated the game object, so activity is tested again before OnEnable.
    if (HasMethod(kScriptingMethodOnEnable) && HasActiveGameObject())
    {
        CallSlotLogged(kScriptingMethodOnEnable);
        if (!IsInstanceAlive() || !GetEnabled())
            return;
    }
    // Image effect and audio filter come last, so a behaviour that switched itself off in Awake or
    // OnEnable does not register them.
    AddImageEffect();
    SetAudioFilterBypass(false);
}

void MonoBehaviour::AddToUpdateLists()
{
    const MonoScript* script = GetScript();
    // A behaviour whose class has no script asset runs at order 0.
    const int order = script != nullptr ? script->GetExecutionOrder() : 0;
    // A list is joined only when the class defines the matching method, so a script with
    // LateUpdate alone costs nothing in the other loops.
    if (HasMethod(kScriptingMethodUpdate))
        GetBehaviourManager().AddBehaviour(m_UpdateNode, order);
    if (HasMethod(kScriptingMethodFixedUpdate))
        GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, order);
    if (HasMethod(kScriptingMethodLateUpdate))
        GetLateBehaviourManager().AddBehaviour(m_LateUpdateNode, order);
    if (HasMethod(kScriptingMethodOnRenderObject))
        GetRenderManager().AddOnRenderObject(m_RenderObjectNode);
    if (HasMethod(kScriptingMethodOnGUI))
    {
        if (IIMGUI* gui = GetIIMGUI())
        {
            // The display mask is fetched before the node is linked, so it is in place when the
            // GUI module first meets this behaviour.
            m_GUITargetDisplay = gui->GetOnGUITargetDisplayMask(GetClass());
            gui->AddGUIBehaviour(m_GUINode);
        }
        else
        {
            ConsolePrint("OnGUI function detected on MonoBehaviour, but not called, because IMGUI module is "
                         "stripped.\n");
        }
    }
}

// Unlinks every node whether or not AddToUpdateLists joined it, so unlinking a node that is in no
// list must stay harmless.
void MonoBehaviour::LeaveLists()
{
    m_UpdateNode.Unlink();
    m_FixedUpdateNode.Unlink();
    m_LateUpdateNode.Unlink();
    m_GUINode.Unlink();
    m_RenderObjectNode.Unlink();
}

void MonoBehaviour::RemoveFromManager()
{
    // Leaving the lists comes ahead of the checks and script calls below, so it also happens for a
    // suppressed behaviour, and OnDisable runs when no manager can call in any more.
    LeaveLists();
    if (GetInstance() != nullptr && HasMethod(kScriptingMethodOnRenderImage))
    {
        ICameraImageFilters* filters = GetCameraImageFilters();
        if (Orvan::Component* camera = FindCamera(); camera != nullptr && filters != nullptr)
            filters->RemoveImageFilter(*camera, ImageFilter{this, &MonoBehaviour::RenderImageFilter, false, false});
    }
    if (IsSuppressed() || GetInstance() == nullptr)
        return;
    // OnDisable mirrors an earlier Awake: without m_DidAwake it is not sent. The live check is
    // repeated before each step because the script call before it may have destroyed the object.
    if (IsInstanceAlive() && HasMethod(kScriptingMethodOnDisable) && m_DidAwake != 0)
        CallSlotLogged(kScriptingMethodOnDisable);
    if (IsInstanceAlive() && HasMethod(kScriptingMethodOnDisableInternal) && m_DidAwake != 0)
        CallSlotLogged(kScriptingMethodOnDisableInternal);
    if (IsInstanceAlive() &&
        (HasMethod(kScriptingMethodCoroutineStart) || HasMethod(kScriptingMethodCoroutineMain)))
    {
        // A Start still waiting must not reach a behaviour that has been taken out. AddToManager
        // queues a new one when it returns.
        if (DelayedCallManager* delayed = GetDelayedCallManager())
            delayed->CancelCallDelayed(GetInstanceID(), &MonoBehaviour::DelayedStartCall, nullptr, nullptr);
    }
    // The filter is bypassed and not destroyed, so that AddToManager can switch it on again;
    // CleanupBeforeDestroy is where it goes away.
    if (IsInstanceAlive())
        SetAudioFilterBypass(true);
}

// ---- The GUI, audio-filter and image-effect modules ----

ControlIdList& MonoBehaviour::GetOrCreateGUIState()
{
    if (m_GUIState == nullptr)
        m_GUIState = new ControlIdList();
    return *m_GUIState;
}

bool MonoBehaviour::DoGUI(bool layout, int skinMode, int displayIndex)
{
    IIMGUI* gui = GetIIMGUI();
    if (gui == nullptr || GetInstance() == nullptr || !HasMethod(kScriptingMethodOnGUI))
        return false;
    // Start runs ahead of the first OnGUI. The method is fetched afterwards, because Start may
    // destroy the instance, in which case GetMethod returns an empty one.
    StartOnce();
    const ScriptingMethod method = GetMethod(kScriptingMethodOnGUI);
    if (method.IsEmpty())
        return false;
    return gui->RunOnGUI(displayIndex, GetOrCreateGUIState(), layout, skinMode, method.m_Method, method.m_Flags,
                         GetInstanceID());
}

AudioKit::DSP* MonoBehaviour::GetOrCreateAudioCustomFilter()
{
    IAudio* audio = GetIAudio();
    if (audio == nullptr)
        return nullptr;
    // The conditions guard creation alone: a filter that exists is still returned after the game
    // object goes inactive, which lets RemoveFromManager find it and bypass it.
    if (m_AudioCustomFilter == nullptr && HasMethod(kScriptingMethodOnAudioFilterRead) && HasActiveGameObject())
        m_AudioCustomFilter = audio->CreateAudioCustomFilter(this);
    return m_AudioCustomFilter != nullptr ? audio->GetOrCreateDSPFromCustomFilter(m_AudioCustomFilter) : nullptr;
}

// Looks up an existing filter and creates nothing, so null can simply mean that none has been made
// yet.
AudioKit::DSP* MonoBehaviour::GetAudioCustomFilter() const
{
    IAudio* audio = GetIAudio();
    if (audio == nullptr || m_AudioCustomFilter == nullptr)
        return nullptr;
    return audio->GetDSPFromAudioCustomFilter(m_AudioCustomFilter);
}

void MonoBehaviour::SetAudioFilterBypass(bool bypass)
{
    // A DSP can come only from the audio module, so a non-null one proves that the module is there
    // and its pointer needs no second check.
    if (AudioKit::DSP* dsp = GetOrCreateAudioCustomFilter())
        GetIAudio()->SetBypassOnDSP(dsp, bypass);
}

Orvan::Component* MonoBehaviour::FindCamera() const
{
    return m_GameObject != nullptr ? m_GameObject->QueryComponentByClassID(kCameraClassID) : nullptr;
}

void MonoBehaviour::AddImageEffect()
{
    if (!HasMethod(kScriptingMethodOnRenderImage))
        return;
    Orvan::Component* camera = FindCamera();
    ICameraImageFilters* filters = GetCameraImageFilters();
    // An image effect on an object without a camera is left out quietly.
    if (camera == nullptr || filters == nullptr)
        return;
    const ScriptingMethodPtr method = GetMethod(kScriptingMethodOnRenderImage).m_Method;
    const ScriptingClassPtr opaque = FindScriptingClassInLoadedAssemblies("OrvanEngine", "ImageEffectOpaque");
    const ScriptingClassPtr toLDR = FindScriptingClassInLoadedAssemblies("OrvanEngine", "ImageEffectTransformsToLDR");
    ImageFilter filter;
    filter.component = this;
    filter.renderFunc = &MonoBehaviour::RenderImageFilter;
    // Both flags come from attributes on the script's method. If the attribute class is not found
    // in the loaded assemblies, the flag stays false.
    filter.transformsToLDR = toLDR != nullptr && ScriptingMethodHasAttribute(method, toLDR);
    filter.afterOpaque = opaque != nullptr && ScriptingMethodHasAttribute(method, opaque);
    filters->AddImageFilter(*camera, filter);
}

// Static because the filter list stores an object and a plain function. The object is cast back
// and tested again, since it may have lost its instance after it was registered.
void MonoBehaviour::RenderImageFilter(Object* behaviour, Object* source, Object* destination)
{
    auto* self = ObjectCast<MonoBehaviour>(behaviour);
    if (self == nullptr || self->IsSuppressed() || self->GetInstance() == nullptr)
        return;
    self->StartOnce();
    const ScriptingMethod method = self->GetMethod(kScriptingMethodOnRenderImage);
    if (method.IsEmpty())
        return;
    ScriptingInvocation invocation(self->GetInstance(), method);
    invocation.m_InstanceIDForExceptionLog = self->GetInstanceID();
    // A missing texture is passed as null and not left out, so the script method still gets its
    // two arguments in order.
    invocation.m_Arguments.AddObject(source != nullptr ? source->GetCachedScriptingObject() : nullptr);
    invocation.m_Arguments.AddObject(destination != nullptr ? destination->GetCachedScriptingObject() : nullptr);
    invocation.InvokeDefault();
}

// ---- Calling the script ----

bool MonoBehaviour::CallMethodLogged(ScriptingMethod method)
{
    ScriptingInvocationNoArgs invocation(GetInstance(), method);
    invocation.m_InstanceIDForExceptionLog = GetInstanceID();
    invocation.InvokeDefault();
    return invocation.m_Exception == nullptr;
}

bool MonoBehaviour::CallSlotLogged(int slot)
{
    const ScriptingMethod method = GetMethod(slot);
    // A slot the class does not fill counts as success; false means that a method ran and raised.
    return method.IsEmpty() || CallMethodLogged(method);
}

void MonoBehaviour::CallAwake()
{
    // Set before the calls, so that anything the script triggers from inside Awake sees it as done
    // and does not run it again.
    m_DidAwake = 1;
    CallSlotLogged(kScriptingMethodInternalAwake);
    if (!HasMethod(kScriptingMethodAwake))
        return;
    // A script whose Awake raised is switched off, and AddToManager then stops at its enabled
    // check. The live test comes first because Awake may also have destroyed the object.
    if (!CallSlotLogged(kScriptingMethodAwake) && IsInstanceAlive())
        SetEnabled(false);
}

void MonoBehaviour::StartFirstTime()
{
    // Set before the calls for the same reason as m_DidAwake in CallAwake: an update triggered
    // from within Start must not start the script again.
    m_DidStart = 1;
    // Both methods may be coroutines, and the coroutine main method goes first. It may destroy the
    // object, hence the check before the second.
    CallMethodOrStartCoroutine(GetMethod(kScriptingMethodCoroutineMain), nullptr);
    if (IsInstanceAlive())
        CallMethodOrStartCoroutine(GetMethod(kScriptingMethodCoroutineStart), nullptr);
}

int MonoBehaviour::DelayedStartCall(Object* object, void* userData)
{
    (void)userData;
    if (MonoBehaviour* behaviour = ObjectCast<MonoBehaviour>(object))
    {
        // The instance may have been released between the queuing and this call; without one there
        // is nothing to start.
        if (behaviour->GetInstance() != nullptr)
            behaviour->StartOnce();
    }
    return 1;
}

void MonoBehaviour::CallUpdateMethod(int slot)
{
    if (IsSuppressed() || GetInstance() == nullptr)
        return;
    StartOnce();
    if (!IsInstanceAlive())
        return;
    // Fetched after the start, and activity is tested here too, because Start may have deactivated
    // the game object. In that case this frame's update is dropped.
    const ScriptingMethod method = GetMethod(slot);
    if (method.IsEmpty() || !HasActiveGameObject())
        return;
    ScriptingInvocationNoArgs invocation(GetInstance(), method);
    invocation.m_InstanceIDForExceptionLog = GetInstanceID();
    invocation.InvokeDefault();
}

void MonoBehaviour::CallOnRenderObject()
{
    if (GetInstance() == nullptr)
        return;
    StartOnce();
    if (HasMethod(kScriptingMethodOnRenderObject) && HasActiveGameObject())
        CallSlotLogged(kScriptingMethodOnRenderObject);
}

ScriptingMethod MonoBehaviour::FindMethod(const char* name) const
{
    if (GetInstance() == nullptr)
        return ScriptingMethod();
    return ScriptingMethod(ScriptingFindMethodInHierarchy(GetClass(), name, 1));
}

// Tests neither the enabled state nor the game object, so it reaches scripts that get no updates;
// reset and delayed calls rely on that. The result says whether the method was found, not whether
// it ended well.
bool MonoBehaviour::CallMethodInactive(const char* name)
{
    if (GetInstance() == nullptr)
        return false;
    const ScriptingMethodPtr method = ScriptingFindMethodInHierarchy(GetClass(), name, 4);
    if (method == nullptr)
        return false;
    CallMethodLogged(ScriptingMethod(method));
    return true;
}

ScriptingObjectPtr MonoBehaviour::CallMethod(ScriptingMethod method, ScriptingObjectPtr argument,
                                             ScriptingExceptionPtr* exceptionOut)
{
    // Cleared first, so a caller may read it even when this returns early with null because the
    // arguments did not fit.
    if (exceptionOut != nullptr)
        *exceptionOut = nullptr;
    ScriptingInvocation invocation(GetInstance(), method);
    // The exception goes to the caller instead of the log; CallMethodOrStartCoroutine logs it
    // there.
    invocation.m_LogException = false;
    invocation.m_InstanceIDForExceptionLog = GetInstanceID();
    const int count = ScriptingMethodGetParamCount(method.m_Method);
    const char* methodName = ScriptingMethodGetName(method.m_Method);
    // A method without parameters is called straight away, and an argument passed along is dropped
    // without a message.
    if (count != 0)
    {
        const std::string failed = Format("Failed to call function %s of class %s\n", methodName,
                                          GetScriptClassName().c_str());
        char requirement[512];
        // At most one argument can be supplied, so anything but one parameter with one argument is
        // refused. A null argument counts as none, even for a parameter that could take null.
        if (argument == nullptr || count != 1)
        {
            std::snprintf(requirement, sizeof(requirement),
                          argument == nullptr ? "Calling function %s with no parameters but the function requires %d."
                                              : "Calling function %s with 1 parameter but the function requires %d.",
                          methodName, count);
            LogWithInstance(failed + requirement, kLogModeError, GetInstanceID());
            return nullptr;
        }
        const ScriptingTypePtr parameterType = ScriptingMethodGetParameterType(method.m_Method, 0);
        const int kind = ScriptingTypeGetKind(parameterType);
        const ScriptingClassPtr parameterClass = ScriptingClassFromType(parameterType);
        const ScriptingClassPtr argumentClass = GetScriptingObjectClass(argument);
        const ScriptingCorlibClasses& corlib = GetScriptingCorlibClasses();
        auto kindOf = [&](ScriptingClassPtr klass) {
            if (klass == corlib.m_Int32)
                return kTypeInt32;
            if (klass == corlib.m_Single)
                return kTypeSingle;
            if (klass == corlib.m_Double)
                return kTypeDouble;
            return ScriptingTypeGetKind(ScriptingClassGetType(klass));
        };
        bool added = false;
        // Primitive parameters take a reference to the unboxed value. The same kind passes
        // directly; otherwise only int, float and double arguments are converted, by way of
        // double. An int 3 for a float parameter becomes 3.0 and is boxed again as a float.
        if (kind >= 2 && kind <= 13)
        {
            const int argumentKind = kindOf(argumentClass);
            if (argumentKind == kind)
            {
                invocation.m_Arguments.AddValueReference(UnboxScriptingObject(argument));
                added = true;
            }
            else
            {
                const void* data = UnboxScriptingObject(argument);
                double value = 0.0;
                bool numeric = true;
                if (argumentKind == kTypeInt32)
                    value = *static_cast<const std::int32_t*>(data);
                else if (argumentKind == kTypeSingle)
                    value = *static_cast<const float*>(data);
                else if (argumentKind == kTypeDouble)
                    value = *static_cast<const double*>(data);
                else
                    numeric = false;
                // Stays null for pairs with no conversion, such as an int for a bool parameter,
                // and the call then goes to the fallback below.
                ScriptingObjectPtr boxed = nullptr;
                if (numeric && kind == kTypeDouble)
                    boxed = BoxScriptingValue(corlib.m_Double, &value);
                else if (numeric && kind == kTypeSingle)
                {
                    const float single = static_cast<float>(value);
                    boxed = BoxScriptingValue(corlib.m_Single, &single);
                }
                else if (numeric && kind == kTypeInt32 && argumentKind != kTypeInt32)
                {
                    // A plain C++ cast of a double outside the int range is undefined, so the
                    // conversion goes through a helper.
                    const std::int32_t integer = Scripting::ConvertToInt32(value);
                    boxed = BoxScriptingValue(corlib.m_Int32, &integer);
                }
                if (boxed != nullptr)
                {
                    // The argument points into the new box and not at the local value, which is
                    // out of scope by the time the method is invoked.
                    invocation.m_Arguments.AddValueReference(UnboxScriptingObject(boxed));
                    added = true;
                }
            }
        }
        else if (kind == kTypeString)
        {
            if (argumentClass == corlib.m_String)
            {
                invocation.m_Arguments.AddObject(argument);
                added = true;
            }
        }
        else if (kind == kTypeValueType)
        {
            // A struct must match the parameter's class exactly, because its bytes are handed over
            // as they are.
            if (argumentClass == parameterClass)
            {
                invocation.m_Arguments.AddValueReference(UnboxScriptingObject(argument));
                added = true;
            }
        }
        else if (kind == kTypeClass)
        {
            if (ScriptingClassIsSubclassOf(argumentClass, parameterClass))
            {
                invocation.m_Arguments.AddObject(argument);
                added = true;
            }
        }
        else if (kind == kTypeObject)
        {
            // A parameter of type object accepts anything, so the argument stays boxed.
            invocation.m_Arguments.AddObject(argument);
            added = true;
        }
        // What does not fit here is left to the managed helper, which gets the instance, the
        // method name and the argument. It reports through the same exceptionOut, so callers see
        // no difference between the two ways.
        if (!added)
        {
            ScriptingInvocation fallback(FindScriptingClassInLoadedAssemblies("OrvanEngine", "SetupCoroutine"),
                                         "InvokeMember");
            fallback.m_LogException = false;
            fallback.m_InstanceIDForExceptionLog = GetInstanceID();
            fallback.m_Arguments.AddObject(GetInstance());
            fallback.m_Arguments.AddString(methodName);
            fallback.m_Arguments.AddObject(argument);
            return fallback.Invoke(exceptionOut);
        }
    }
    return invocation.Invoke(exceptionOut);
}

Coroutine* MonoBehaviour::CallMethodOrStartCoroutine(ScriptingMethod method, ScriptingObjectPtr argument)
{
    if (method.IsEmpty())
        return nullptr;
    ScriptingExceptionPtr exception = nullptr;
    const ScriptingObjectPtr result = CallMethod(method, argument, &exception);
    if (exception != nullptr)
    {
        LogScriptingException(exception, GetInstanceID());
        return nullptr;
    }
    // A returned enumerator becomes a coroutine; a method that returned null, or one that raised,
    // gives a null coroutine.
    return result != nullptr ? StartCoroutineIfEnumerator(method, result) : nullptr;
}

// False means that the script destroyed itself in OnDisable and the caller must not go on using
// it. With no script or no instance there is nothing to disable, and the answer is true.
bool MonoBehaviour::CallDisableBeforeUnload()
{
    if (GetScript() == nullptr || GetInstance() == nullptr)
        return true;
    if (IsScriptAssetKind())
    {
        CallSlotLogged(kScriptingMethodOnDisable);
        if (IsInstanceAlive())
            CallSlotLogged(kScriptingMethodOnDisableInternal);
    }
    return IsInstanceAlive();
}

// ---- Invoke ----

namespace
{
// The bits of kDelayedStartMode without kRunStartupFrame, so calls made through Invoke do not ask
// to run in the startup frame as a delayed start does.
constexpr int kInvokeMode = kRunFixedFrameRate | kRunDynamicFrameRate;

void FreeNameCopy(void* userData)
{
    std::free(userData);
}

int SameName(void* userData, void* matchData)
{
    return std::strcmp(static_cast<const char*>(userData), static_cast<const char*>(matchData)) == 0 ? 1 : 0;
}
} // namespace

void MonoBehaviour::InvokeDelayed(const char* name, float time, float repeatRate)
{
    // Written as a negated test so that NaN raises too, since both comparisons are false for it.
    // Zero passes, 0.00001 itself and negative rates do not.
    if (!(repeatRate > 0.00001f || repeatRate == 0.0f))
        RaiseOrvanException("Invoke repeat rate has to be larger than 0.00001F)");
    DelayedCallManager* delayed = GetDelayedCallManager();
    if (delayed == nullptr)
        return;
    // The delayed call may run long after the caller's text is gone, so it gets its own copy with
    // the terminator, for which FreeNameCopy is handed over to release it.
    const std::size_t length = std::strlen(name) + 1;
    void* copy = std::malloc(length);
    if (copy == nullptr)
        return;
    std::memcpy(copy, name, length);
    delayed->CallDelayed(&MonoBehaviour::InvokeCallback, GetInstanceID(), copy, &FreeNameCopy, kInvokeMode, time,
                         repeatRate);
}

int MonoBehaviour::InvokeCallback(Object* object, void* userData)
{
    MonoBehaviour* self = ObjectCast<MonoBehaviour>(object);
    // The enabled state is not tested, so a call set up earlier still arrives after the script has
    // been disabled.
    if (self != nullptr && self->GetInstance() != nullptr)
        self->CallMethodInactive(static_cast<const char*>(userData));
    return 1;
}

void MonoBehaviour::CancelInvoke(const char* name)
{
    if (DelayedCallManager* delayed = GetDelayedCallManager())
        delayed->CancelCallDelayed(GetInstanceID(), &MonoBehaviour::InvokeCallback, &SameName,
                                   const_cast<char*>(name));
}

void MonoBehaviour::CancelInvokeAll()
{
    // Without a matcher the name does not count, but the callback still does: a waiting Start uses
    // DelayedStartCall and is not cancelled here.
    if (DelayedCallManager* delayed = GetDelayedCallManager())
        delayed->CancelCallDelayed(GetInstanceID(), &MonoBehaviour::InvokeCallback, nullptr, nullptr);
}

bool MonoBehaviour::IsInvoking(const char* name) const
{
    const DelayedCallManager* delayed = GetDelayedCallManager();
    return delayed != nullptr && delayed->HasDelayedCall(GetInstanceID(), &MonoBehaviour::InvokeCallback, &SameName,
                                                         const_cast<char*>(name));
}

bool MonoBehaviour::IsInvokingAll() const
{
    const DelayedCallManager* delayed = GetDelayedCallManager();
    // Asks by callback alone, so a behaviour whose Start is still waiting does not count as
    // invoking.
    return delayed != nullptr &&
           delayed->HasDelayedCall(GetInstanceID(), &MonoBehaviour::InvokeCallback, nullptr, nullptr);
}

// ---- Engine messages ----

void MonoBehaviour::HandleNotifyMessage(Object* receiver, int messageIndex, MessageData& data)
{
    MonoBehaviour* self = ObjectCast<MonoBehaviour>(receiver);
    if (self == nullptr || self->IsSuppressed() || self->GetInstance() == nullptr)
        return;
    // Messages occupy the slots from the base upwards, one per message index, so no lookup by name
    // is needed when a message arrives.
    const ScriptingMethod method = self->GetMethod(kMonoBehaviourMessageSlotBase + messageIndex);
    if (method.IsEmpty())
        return;
    const MessageIdentifier message = GetMessageHandlerTable().GetMessageIdentifier(messageIndex);
    // A disabled script still receives messages, apart from those marked to skip it.
    if (!self->GetEnabled() && (message.options & kMessageSkipDisabledScripts) != 0)
        return;
    ScriptingInvocation invocation(self->GetInstance(), method);
    invocation.m_InstanceIDForExceptionLog = self->GetInstanceID();
    switch (data.kind)
    {
    case kMessageArgNone:
        break;
    case kMessageArgInt:
        invocation.m_Arguments.AddInt(data.GetInt());
        break;
    case kMessageArgBool:
        invocation.m_Arguments.AddBoolean(data.GetBool());
        break;
    case kMessageArgFloat:
        invocation.m_Arguments.AddFloat(data.GetFloat());
        break;
    case kMessageArgScriptObject: {
        const ScriptingObjectPtr object = data.scriptObject;
        // Null passes unchecked, and so does an object sent to a method without parameters;
        // otherwise a mismatch is logged with both class names and the call is dropped.
        if (object != nullptr && ScriptingMethodGetParamCount(method.m_Method) > 0)
        {
            const ScriptingClassPtr expected =
                ScriptingClassFromType(ScriptingMethodGetParameterType(method.m_Method, 0));
            const ScriptingClassPtr given = GetScriptingObjectClass(object);
            if (expected != nullptr && !ScriptingClassIsSubclassOf(given, expected))
            {
                LogWithInstance(Format("%s couldn't be called because the expected parameter %s doesn't match %s.",
                                       ScriptingMethodGetName(method.m_Method), ScriptingClassGetName(expected),
                                       ScriptingClassGetName(given)),
                                kLogModeError, self->GetInstanceID());
                return;
            }
        }
        invocation.m_Arguments.AddObject(object);
        break;
    }
    case kMessageArgCollision: {
        // The 3D module builds the script view of the collision record.
        IPhysics* physics = GetIPhysics();
        if (physics == nullptr)
            return;
        invocation.m_Arguments.AddObject(physics->ConvertCollision(data.GetPointer()));
        break;
    }
    case kMessageArgCollision2D: {
        // The 2D module builds the script view of the contact record.
        IPhysics2D* physics2D = GetIPhysics2D();
        if (physics2D == nullptr)
            return;
        invocation.m_Arguments.AddObject(physics2D->CreateCollision2D(data.GetPointer()));
        break;
    }
    default: {
        // In the remaining kinds the value holds a pointer to an engine object, which the script
        // receives as its wrapper, or as null.
        Object* object = reinterpret_cast<Object*>(data.value);
        invocation.m_Arguments.AddObject(object != nullptr ? object->GetCachedScriptingObject() : nullptr);
        break;
    }
    }
    ScriptingExceptionPtr exception = nullptr;
    const ScriptingObjectPtr result = invocation.Invoke(&exception);
    // A message handler may itself be a coroutine: if it returned an enumerator without raising,
    // it is started here.
    if (result != nullptr && exception == nullptr)
        self->StartCoroutineIfEnumerator(method, result);
}

bool MonoBehaviour::CanHandleNotifyMessage(Object* receiver, int messageIndex, MessageData& data,
                                           int messageIndexAgain)
{
    (void)data;
    (void)messageIndexAgain;
    const MonoBehaviour* self = ObjectCast<MonoBehaviour>(receiver);
    // Answers by the class's methods alone. Whether the script is suppressed or disabled is
    // decided when the message is delivered.
    return self != nullptr && self->HasMethod(kMonoBehaviourMessageSlotBase + messageIndex);
}

// ---- Binding ----

MonoScript* MonoBehaviour::GetScript() const
{
    // The script is held by instance id and looked up at each call, so one that is gone, or an id
    // of another class, gives null instead of a dangling pointer.
    return ObjectCast<MonoScript>(DereferenceInstanceID(m_Script));
}

ScriptingClassPtr MonoBehaviour::GetClass() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->GetClass() : nullptr;
}

int MonoBehaviour::GetScriptKind() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->GetScriptKind() : kScriptKindNotInitialized;
}

std::string MonoBehaviour::GetScriptClassName() const
{
    // The script asset's name comes first; the class name serves behaviours that were set up from
    // a class without an asset.
    if (const MonoScript* script = GetScript())
        return script->GetScriptClassName();
    const ScriptingClassPtr klass = GetClass();
    return klass != nullptr ? ScriptingClassGetName(klass) : "";
}

std::string MonoBehaviour::GetScriptFullClassName() const
{
    if (const MonoScript* script = GetScript())
        return script->GetScriptFullClassName();
    const ScriptingClassPtr klass = GetClass();
    if (klass == nullptr)
        return "";
    const std::string nameSpace = ScriptingClassGetNamespace(klass);
    // The dot is added only with a namespace: "Game" and "Player" give "Game.Player", an empty
    // namespace just "Player".
    return nameSpace.empty() ? std::string(ScriptingClassGetName(klass))
                             : nameSpace + "." + ScriptingClassGetName(klass);
}

// Drops the wrapper and gives back the reference to the method cache. With the pointer null,
// GetMethod and GetClass answer empty until the next rebuild.
void MonoBehaviour::ReleaseMonoInstance()
{
    if (GetInstance() != nullptr)
        SetCachedScriptingObject(nullptr);
    if (m_ScriptCache != nullptr)
    {
        m_ScriptCache->Release();
        m_ScriptCache = nullptr;
    }
}

void MonoBehaviour::RebuildMonoInstance(ScriptingClassPtr klass, ScriptingObjectPtr instance, MonoScript* script)
{
    // The old instance goes first, so a rebuild that fails leaves the behaviour without an
    // instance and not with one of the previous class.
    ReleaseMonoInstance();
    // A script asset overrides the class passed in, even with null: an asset whose class is not
    // available ends the rebuild here.
    if (script != nullptr)
        klass = script->GetClass();
    if (klass == nullptr)
        return;
    m_ScriptCache = AcquireScriptingMethodCache(klass, this);
    if (m_ScriptCache == nullptr)
        return;
    const int kind = m_ScriptCache->GetScriptKind();
    if (IsPlaying() && !IsValidScriptKind(kind))
        LogWithInstance(ScriptKindErrorMessage(kind, GetScriptFullClassName().c_str()), kLogModeWarning,
                        GetInstanceID());
    // For a class of the wrong kind the cache is kept, so GetClass still answers, but no instance
    // is made.
    if (!IsValidScriptKind(kind))
        return;
    if (instance != nullptr)
    {
        // A wrapper that script code has already constructed is adopted as it is; constructing
        // another would leave the script holding the wrong object.
        ConnectScriptingWrapperToObject(instance, this);
        return;
    }
    ScriptingExceptionPtr exception = nullptr;
    const ScriptingObjectPtr created = NewScriptingObjectBoundAndConstructed(klass, this, &exception);
    // An instance whose constructor raised is kept and the exception is logged. Only a null result
    // counts as a failed creation.
    if (created != nullptr && exception != nullptr)
        LogScriptingException(exception, GetInstanceID());
    else if (created == nullptr && IsPlaying())
        LogWithInstance(Format("The script behaviour '%s' could not be instantiated!", GetScriptFullClassName().c_str()),
                        kLogModeWarning, GetInstanceID());
}

// Which lists a behaviour belongs to depends on its class's methods. It therefore leaves while the
// old class is still bound, so that class gets its OnDisable, and joins again with the new one.
void MonoBehaviour::RebuildInManager(ScriptingClassPtr klass, ScriptingObjectPtr instance)
{
    const bool wasInManager = IsAddedToManager();
    if (wasInManager)
        RemoveFromManager();
    RebuildMonoInstance(klass, instance, GetScript());
    if (wasInManager)
        AddToManager();
}

void MonoBehaviour::WarnIfScriptMissing()
{
    if (GetClass() != nullptr || !IsPlaying())
        return;
    LogWithInstance(Format("The referenced script on this Behaviour (Game Object '%s') is missing!",
                           m_GameObject != nullptr ? m_GameObject->GetName() : "<null>"),
                    kLogModeWarning, GetInstanceID());
}

void MonoBehaviour::SetScript(int scriptInstanceID, ScriptingObjectPtr instance)
{
    // The same id does not rebuild anything, so the instance and its field values survive; a
    // missing class is merely reported.
    if (scriptInstanceID == m_Script)
    {
        WarnIfScriptMissing();
        return;
    }
    // Stored before the rebuild, because RebuildInManager reads the script back through GetScript.
    m_Script = scriptInstanceID;
    const MonoScript* script = GetScript();
    RebuildInManager(script != nullptr ? script->GetClass() : nullptr, instance);
}

// Builds the instance without leaving or joining the managers and without recording a script id,
// so it does not suit a behaviour that is already in the lists.
void MonoBehaviour::SetupScript(ScriptingClassPtr klass, MonoScript* script)
{
    if (klass != nullptr)
        RebuildMonoInstance(klass, nullptr, script);
}

void MonoBehaviour::SetClass(ScriptingClassPtr klass, ScriptingObjectPtr instance)
{
    if (klass == nullptr)
    {
        WarnIfScriptMissing();
        return;
    }
    // A class that belongs to a script asset is set by way of that asset, so that the behaviour
    // records the id and can be serialized with it.
    if (MonoScript* script = GetScriptingManager().FindMonoScriptByClass(klass))
    {
        const int kind = script->GetScriptKind();
        if (!IsValidScriptKind(kind))
            LogWithInstance(Format("Instance of %s couldn't be created. The the script class needs to derive from "
                                   "ScriptableObject.",
                                   ScriptingClassGetName(klass)),
                            kLogModeError, 0);
        else if (script->GetClass() != nullptr)
        {
            SetScript(script->GetInstanceID(), instance);
            return;
        }
        else
            LogWithInstance(Format("Instance of %s couldn't be created. All script needs to successfully compile "
                                   "first!",
                                   ScriptingClassGetName(klass)),
                            kLogModeError, 0);
    }
    // Reached by classes without a script asset and by those whose asset was refused above; the
    // errors there do not end the call.
    RebuildInManager(klass, instance);
}

// Takes over just the choice of script or class; field values are not copied, and a new instance
// is made for this behaviour.
void MonoBehaviour::CopyScriptFrom(const MonoBehaviour& source)
{
    if (MonoScript* script = source.GetScript())
        SetScript(script->GetInstanceID(), nullptr);
    else
        SetClass(source.GetClass(), nullptr);
}

// ---- Serialization ----

template <class TransferFunction>
void MonoBehaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Read into a local and not into m_Script, because SetScript compares ids: had m_Script
    // already changed, it would find them equal and build no instance.
    PPtr<MonoScript> script(m_Script);
    transfer.Transfer(script, "m_Script");
    transfer.Transfer(m_Name, "m_Name");
    transfer.Align();
    // Must come before the fields below, as the class decides which fields there are and the
    // instance is what they are read into.
    if constexpr (TransferFunction::kIsReading)
        SetScript(script.GetInstanceID(), nullptr);
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
    {
        // Remapping may change the script's id. On write-back it goes through SetScript, so a
        // changed id also rebuilds the instance.
        if (transfer.IsWritingBack())
            SetScript(script.GetInstanceID(), nullptr);
    }
    // Without an instance the script's own fields are skipped and just the part above is
    // transferred.
    if (const ScriptingObjectPtr instance = GetInstance())
        TransferScriptingObject(transfer, instance, GetClass(), m_ScriptCache);
}

ORVAN_IMPLEMENT_SERIALIZE(MonoBehaviour)

// ---- Script assets made by script code ----

void ResetAndFinishLoad(Object& object, bool finish)
{
    // The native defaults come first, then the reset hook, and finishing the load last, since that
    // is where a script asset gets Awake and OnEnable.
    object.Reset();
    object.OnReset();
    if (finish)
        object.FinishLoad(AwakeFromLoadMode(4));
}

namespace
{
MonoBehaviour* ProduceMonoBehaviour()
{
    return ObjectCast<MonoBehaviour>(Produce(MonoBehaviour::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
}
} // namespace

ScriptingObjectPtr CreateScriptableObjectFromType(ScriptingObjectPtr systemType, bool finishLoad)
{
    const ScriptingClassPtr klass = systemType != nullptr ? ScriptingClassFromTypeOf(systemType) : nullptr;
    if (klass == nullptr)
        return nullptr;
    MonoBehaviour* behaviour = ProduceMonoBehaviour();
    if (behaviour == nullptr)
        return nullptr;
    // The class is set before the load is finished, because Awake needs the instance this creates.
    behaviour->SetClass(klass, nullptr);
    // With finishLoad false the object comes back without its Awake, and the caller has to finish
    // the load.
    if (finishLoad)
        ResetAndFinishLoad(*behaviour, true);
    return behaviour->GetCachedScriptingObject();
}

ScriptingObjectPtr CreateScriptableObjectByName(const char* className)
{
    MonoScript* script = GetScriptingManager().FindMonoScriptByClassName(className);
    const char* error = nullptr;
    // The missing script is tested first because the other two tests dereference it. The errors
    // carry instance id 0, as no object exists yet.
    if (script == nullptr)
        error = "Instance of %s couldn't be created because there is no script with that name.";
    else if (script->GetScriptKind() != kScriptKindScriptableObject)
        error = "Instance of %s couldn't be created. The the script class needs to derive from ScriptableObject.";
    else if (script->GetClass() == nullptr)
        error = "Instance of %s couldn't be created. All script needs to successfully compile first!";
    if (error != nullptr)
    {
        LogWithInstance(Format(error, className), kLogModeError, 0);
        return nullptr;
    }
    MonoBehaviour* behaviour = ProduceMonoBehaviour();
    if (behaviour == nullptr)
        return nullptr;
    behaviour->SetScript(script->GetInstanceID(), nullptr);
    ResetAndFinishLoad(*behaviour, true);
    return behaviour->GetCachedScriptingObject();
}

void CreateNativeForScriptableObject(ScriptingObjectPtr wrapper)
{
    // A wrapper that already has an engine object needs nothing, so calling this again for the
    // same one does no harm.
    if (wrapper == nullptr || GetCachedPtrFromScriptingObject(wrapper) != nullptr)
        return;
    const ScriptingClassPtr klass = GetScriptingObjectClass(wrapper);
    const std::string nameSpace = ScriptingClassGetNamespace(klass);
    const std::string name = ScriptingClassGetName(klass);
    const std::string message = nameSpace + (nameSpace.empty() ? "" : ".") + name +
                                " must be instantiated using the ScriptableObject.CreateInstance method instead of new " +
                                name + ".";
    LogWithInstance(message, kLogModeWarning, 0);
    MonoBehaviour* behaviour = ProduceMonoBehaviour();
    if (behaviour == nullptr)
        return;
    // Passing the wrapper makes the rebuild adopt it, so the object that script code made with new
    // ends up working in spite of the warning.
    behaviour->SetClass(klass, wrapper);
    ResetAndFinishLoad(*behaviour, true);
}

// ---- The behaviour answers of the scripting bridge ----

namespace
{
// Class 114 objects are behaviours of this class only while its factory
// makes them: a process may host other implementations under the id.
bool HostsMonoBehaviours()
{
    const RTTI* record = FindRTTIByClassID(MonoBehaviour::kClassID);
    return record != nullptr && record->factory == &ObjectClass<MonoBehaviour>::Produce;
}

MonoBehaviour* AsHostedBehaviour(Orvan::Component& component)
{
    // Null when other code provides the class, and the bridge functions below then do nothing or
    // give an empty answer.
    return HostsMonoBehaviours() ? ObjectCast<MonoBehaviour>(&component) : nullptr;
}

const MonoBehaviour* AsHostedBehaviour(const Orvan::Component& component)
{
    return HostsMonoBehaviours() ? ObjectCast<MonoBehaviour>(&component) : nullptr;
}
} // namespace

void ScriptingBridgeSupport::SetScriptByInstanceID(Orvan::Component& behaviour, int scriptInstanceID)
{
    if (MonoBehaviour* self = AsHostedBehaviour(behaviour))
        self->SetScript(scriptInstanceID, nullptr);
}

void ScriptingBridgeSupport::SetScriptByClass(Orvan::Component& behaviour, ScriptingClassPtr scriptClass)
{
    if (MonoBehaviour* self = AsHostedBehaviour(behaviour))
        self->SetClass(scriptClass, nullptr);
}

void ScriptingBridgeSupport::CopyScriptFrom(Orvan::Component& clone, const Orvan::Component& source)
{
    MonoBehaviour* self = AsHostedBehaviour(clone);
    const MonoBehaviour* original = AsHostedBehaviour(source);
    if (self != nullptr && original != nullptr)
        self->CopyScriptFrom(*original);
}

void ScriptingBridgeSupport::SetBehaviourScript(Orvan::Component& behaviour, int scriptInstanceID)
{
    if (MonoBehaviour* self = AsHostedBehaviour(behaviour))
        self->SetScriptInstanceIDForLoad(scriptInstanceID);
}

void ScriptingBridgeSupport::SetupScript(Orvan::Component& behaviour, ScriptingClassPtr scriptClass, Object* script)
{
    if (MonoBehaviour* self = AsHostedBehaviour(behaviour))
        self->SetupScript(scriptClass, ObjectCast<MonoScript>(script));
}

void ScriptingBridgeSupport::GetRequiredComponentTypes(ScriptingClassPtr scriptClass,
                                                       dynamic_array<ScriptingClassPtr>& out)
{
    const ScriptingArrayPtr types = GetRequiredComponentsOfClass(scriptClass);
    if (types == nullptr)
        return;
    const std::int32_t count = GetScriptingArrayLength(types);
    for (std::int32_t i = 0; i < count; ++i)
    {
        const ScriptingObjectPtr type = ScriptingArrayGetReference(types, i);
        // Null entries and types without a class are left out. The others are appended, so what
        // out already holds stays.
        if (const ScriptingClassPtr klass = type != nullptr ? ScriptingClassFromTypeOf(type) : nullptr)
            out.push_back(klass);
    }
}

ScriptingClassPtr ScriptingBridgeSupport::GetBehaviourScriptClass(const Orvan::Component& behaviour)
{
    const MonoBehaviour* self = AsHostedBehaviour(behaviour);
    return self != nullptr ? self->GetClass() : nullptr;
}

std::string ScriptingBridgeSupport::GetScriptClassName(const Orvan::Component& behaviour)
{
    const MonoBehaviour* self = AsHostedBehaviour(behaviour);
    return self != nullptr ? self->GetScriptClassName() : std::string();
}

bool ScriptingBridgeSupport::IsBehaviourBeingDestroyed(const Orvan::Component& behaviour)
{
    const MonoBehaviour* self = AsHostedBehaviour(behaviour);
    return self != nullptr && self->IsBeingDestroyed();
}

// ---- Class start-up ----

namespace
{
    // The script instance is the second area of a behaviour's type tree:
    // animation finds a script's fields by the offsets recorded into it.
    bool ScriptInstanceArea(Object& behaviour, const void** base, std::int32_t* size)
    {
        // The cast is unchecked, so the provider must be called with behaviours of this class.
        const auto& self = static_cast<const MonoBehaviour&>(behaviour);
        ScriptingObjectPtr instance = self.GetInstance();
        ScriptingClassPtr klass = self.GetClass();
        // On false neither output is written, so the caller must not read them.
        if (instance == nullptr || klass == nullptr)
            return false;
        *base = instance;
        *size = std::int32_t(ScriptingClassGetInstanceSize(klass));
        return true;
    }
} // namespace

void MonoBehaviour::InitializeClass()
{
    // The area provider, the animation binding and the render-object invoker set up here are taken
    // back in CleanupClass; a new hook of this sort needs its counterpart there.
    SetScriptingInstanceAreaProvider(&ScriptInstanceArea);
    RegisterAllMessagesHandler(kClassID, &MonoBehaviour::HandleNotifyMessage, &MonoBehaviour::CanHandleNotifyMessage);
    RegisterFieldRename("GUISkin", "customStyles", "m_CustomStyles");
    RegisterFieldRename("MonoBehaviour", "m_EditorClassIdentifier", "m_ScriptingClassIdentifier");
    InitializeMonoBehaviourAnimationBindingInterface();
    // The render loop knows just the base class, so this lambda leads back to the script's method.
    SetOnRenderObjectInvoker(
        [](Behaviour& behaviour) { static_cast<MonoBehaviour&>(behaviour).CallOnRenderObject(); });
}

void MonoBehaviour::CleanupClass()
{
    SetScriptingInstanceAreaProvider(nullptr);
    SetOnRenderObjectInvoker(nullptr);
    CleanupMonoBehaviourAnimationBindingInterface();
}

void RegisterMonoBehaviourClass()
{
    RegisterEngineClassCallbacks(MonoBehaviour::kClassID, &ObjectClass<MonoBehaviour>::RegisterRTTI,
                                 &MonoBehaviour::InitializeClass, nullptr, &MonoBehaviour::CleanupClass);
}

namespace
{
    // The attribute helper's answer for a class; null when the helper is
    // missing or raised.
    ScriptingObjectPtr AskAttributeHelper(const char* query, ScriptingClassPtr klass)
    {
        if (klass == nullptr)
            return nullptr;
        const ScriptingClassPtr helper = FindScriptingClassInLoadedAssemblies("OrvanEngine", "AttributeHelperEngine");
        if (helper == nullptr)
            return nullptr;
        ScriptingInvocation invocation(helper, query);
        invocation.m_Arguments.AddObject(ScriptingClassGetSystemType(klass));
        ScriptingExceptionPtr exception = nullptr;
        const ScriptingObjectPtr result = invocation.Invoke(&exception);
        // An exception in the helper gives null, which callers treat like a class without the
        // attribute.
        return exception == nullptr ? result : nullptr;
    }
}

ScriptingArrayPtr GetRequiredComponentsOfClass(ScriptingClassPtr klass)
{
    // The cast relies on the helper method returning an array; null passes through and means no
    // required components.
    return reinterpret_cast<ScriptingArrayPtr>(AskAttributeHelper("GetRequiredComponents", klass));
}

ScriptingClassPtr ScriptingBridgeSupport::GetSingleInstanceBase(ScriptingClassPtr scriptClass)
{
    const ScriptingObjectPtr type = AskAttributeHelper("GetParentTypeDisallowingMultipleInclusion", scriptClass);
    return type != nullptr ? ScriptingClassFromTypeOf(type) : nullptr;
}

ScriptingClassPtr ScriptingBridgeSupport::GetScriptBehaviourBaseClass()
{
    return FindScriptingClassInLoadedAssemblies("OrvanEngine", "MonoBehaviour");
}

ScriptingObjectPtr TransferInstanceIDToScriptingObject(int instanceID, std::uint32_t transferFlags)
{
    // Away from the loading thread the ordinary lookup does. The rest of the function serves
    // loading, where the object may have to be loaded first.
    if ((transferFlags & kTransferFlagLoadingThread) == 0)
        return InstanceIDToScriptingObject(instanceID);
    if (instanceID == 0)
        return nullptr;
    {
        // The lock covers the lookup and the reading of the wrapper, and the braces release it
        // before the load below is started.
        Mutex::AutoLock objects(GetObjectMutex());
        if (Object* loaded = FindObjectInIDMap(instanceID))
            return loaded->GetCachedScriptingObject();
    }
    PersistentManager* manager = GetPersistentManagerPtr();
    // Not in the map yet, so the object is loaded now; without a persistent manager, or if loading
    // fails, the reference becomes null.
    Object* object = manager != nullptr ? manager->FindOrLoadObjectLocked(instanceID) : nullptr;
    return object != nullptr ? object->GetCachedScriptingObject() : nullptr;
}
