/*
 * Tests how components and game objects are added, removed, destroyed and searched for, by running
 * the calls against a live object model with test component classes. Each fixture test starts the
 * object model, builds small hierarchies, makes the call and then compares the component lists in
 * order, the exact error or log texts, and whether an instance id still resolves. Script classes
 * come from a fake runtime that a test installs when it needs one; without it the same calls take
 * their path for a missing script runtime. Component events are recorded globally, and a global
 * hook lets a test act in the middle of a deactivation or destruction. Ids are read before a
 * destruction, because the pointers may dangle afterwards.
 */
#include "Runtime/Objects/ComponentUtility.h"

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Mono/ScriptBehaviourSupport.h"
#include "Runtime/Objects/ComponentRequirement.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/PersistentObjectSource.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Objects/Tests/TestComponents.h"
#include "Runtime/Objects/UserAuthorizationDialog.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/ObjectDeletionBatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace
{
// Class ids of the object model that the expected lists below are written in. A few more appear as
// plain numbers: 108 is Light, 25 the abstract Renderer and 18 EditorExtension, which is not a
// component.
constexpr int kTransform = 4;
constexpr int kCamera = 20;
constexpr int kMeshRenderer = 23;
constexpr int kMeshFilter = 33;
constexpr int kAudioSource = 82;
constexpr int kScriptBehaviour = 114;
constexpr int kFlareLayer = 124;
constexpr int kSpriteRenderer = 212;
constexpr int kRectTransform = 224;

// A managed class of the fake script runtime: the address is the class.
struct FakeClass
{
    std::string name;
    std::string nameSpace;
    // The walks over the class chain end at null, so a chain must not loop back on itself.
    FakeClass* base = nullptr;
    // Direct requirements only; GetRequiredComponentTypes adds those of the base classes. An entry
    // may stand for an engine class such as Camera or for a script class.
    std::vector<FakeClass*> required;
    // Set on the class that declares the one-instance rule, pointing at that class itself. Derived
    // classes leave it null and inherit the rule through the walk in GetSingleInstanceBase.
    FakeClass* singleInstanceBase = nullptr;
};

// The handle carries nothing but the address, and AsFake turns it back. A FakeClass must therefore
// stay at one address for as long as a behaviour or the script map refers to it.
ScriptingClassPtr AsClass(FakeClass* fake)
{
    return reinterpret_cast<ScriptingClassPtr>(fake);
}
FakeClass* AsFake(ScriptingClassPtr scriptClass)
{
    return reinterpret_cast<FakeClass*>(scriptClass);
}

// The script seam of a test: classes, script assets with a status, binding
// into TestScriptBehaviour, and raised exceptions recorded.
class FakeScripts final : public IScriptBehaviourSupport
{
public:
    // Root of the fake script classes. A class counts as a script behaviour when its base chain
    // reaches this very object; the name plays no part in that.
    FakeClass behaviourBase{"MonoBehaviour", "OrvanEngine"};
    // Script assets by class: any registered object stands for the asset.
    std::map<FakeClass*, Object*> scripts;
    // Keyed by script asset and read with operator[], so an asset without an entry reads as status
    // 0 and gains one.
    std::map<Object*, int> statuses;
    std::map<Object*, bool> editorOnly;
    // Messages in the order they were raised, so a test can compare the whole sequence.
    std::vector<std::string> raised;
    // When set, binding destroys the behaviour (its start-up code did).
    bool destroyOnBind = false;
    // Counts assets made on request through CreateMonoScriptForClass. Assets a test adds itself
    // with AddScript are not counted.
    int createdScripts = 0;

    void SetScriptByInstanceID(Orvan::Component& behaviour, int scriptInstanceID) override
    {
        // Searches the map by value, since it is keyed by class. An id that belongs to no asset
        // binds nothing and leaves the behaviour's class as it was.
        for (auto& [fake, script] : scripts)
        {
            if (script->GetInstanceID() == scriptInstanceID)
                Bind(behaviour, fake);
        }
    }
    void SetScriptByClass(Orvan::Component& behaviour, ScriptingClassPtr scriptClass) override
    {
        Bind(behaviour, AsFake(scriptClass));
    }
    void CopyScriptFrom(Orvan::Component& clone, const Orvan::Component& source) override
    {
        // The clone goes through Bind like a new behaviour, so destroyOnBind applies to it as
        // well.
        Bind(clone, AsFake(GetBehaviourScriptClass(source)));
    }
    ScriptingClassPtr GetBehaviourScriptClass(const Orvan::Component& behaviour) override
    {
        // The cast is unchecked: it holds only for components that really are TestScriptBehaviour
        // objects.
        return static_cast<const TestScriptBehaviour&>(behaviour).scriptClass;
    }
    std::string GetScriptClassName(const Orvan::Component& behaviour) override
    {
        return ScriptingClassGetName(GetBehaviourScriptClass(behaviour));
    }
    std::string ScriptingClassGetName(ScriptingClassPtr scriptClass) override
    {
        return scriptClass != nullptr ? AsFake(scriptClass)->name : std::string();
    }
    std::string ScriptingClassGetNamespace(ScriptingClassPtr scriptClass) override
    {
        return scriptClass != nullptr ? AsFake(scriptClass)->nameSpace : std::string();
    }
    bool ScriptingClassIsSubclassOf(ScriptingClassPtr scriptClass, ScriptingClassPtr baseClass) override
    {
        // The walk starts at the class itself, so a class counts as a subclass of itself. A null
        // class gives false without entering the loop.
        for (FakeClass* fake = AsFake(scriptClass); fake != nullptr; fake = fake->base)
        {
            if (fake == AsFake(baseClass))
                return true;
        }
        return false;
    }
    ScriptingClassPtr GetScriptBehaviourBaseClass() override { return AsClass(&behaviourBase); }
    bool IsBehaviourBeingDestroyed(const Orvan::Component& behaviour) override
    {
        // Reports the flag kept on the test behaviour, which lets a test pretend that destruction
        // has begun by setting it by hand.
        return static_cast<const TestScriptBehaviour&>(behaviour).willDestroyRan;
    }
    Object* FindScriptByClass(ScriptingClassPtr scriptClass) override
    {
        // Null means that the class has no asset yet. That is what leads AddComponentFromScript to
        // ask for a new one.
        auto found = scripts.find(AsFake(scriptClass));
        return found != scripts.end() ? found->second : nullptr;
    }
    Object* FindScriptByClassName(const char* className) override
    {
        // Matches the bare class name and ignores the namespace. The map is ordered by address, so
        // if two classes shared a name, which one is found would not be fixed.
        for (auto& [fake, script] : scripts)
        {
            if (fake->name == className)
                return script;
        }
        return nullptr;
    }
    ScriptingClassPtr GetScriptClass(Object& script) override
    {
        // Reverse lookup from asset to class, comparing addresses. An object that was never
        // registered as a script gives null.
        for (auto& [fake, asset] : scripts)
        {
            if (asset == &script)
                return AsClass(fake);
        }
        return nullptr;
    }
    int GetScriptStatus(Object& script) override { return statuses[&script]; }
    // This and the two empty setters below only satisfy the interface: a script asset is never
    // invalid here, and the class of a behaviour changes through Bind alone.
    bool IsScriptValid(Object&) override { return true; }
    void SetBehaviourScript(Orvan::Component&, int) override {}
    void SetupScript(Orvan::Component&, ScriptingClassPtr, Object*) override {}
    bool IsEditorScript(Object& script) override { return editorOnly[&script]; }
    Object* CreateMonoScriptForClass(ScriptingClassPtr scriptClass) override
    {
        ++createdScripts;
        return AddScript(AsFake(scriptClass));
    }
    void GetRequiredComponentTypes(ScriptingClassPtr scriptClass, dynamic_array<ScriptingClassPtr>& out) override
    {
        // Appends the requirements of the class first and then those of each base class, nearest
        // first. Duplicates are kept and earlier contents of the output are not cleared.
        for (FakeClass* fake = AsFake(scriptClass); fake != nullptr; fake = fake->base)
        {
            for (FakeClass* required : fake->required)
                out.push_back(AsClass(required));
        }
    }
    ScriptingClassPtr GetSingleInstanceBase(ScriptingClassPtr scriptClass) override
    {
        // Returns the nearest declaration in the chain. With Derived below Single, and Single
        // naming itself, both classes give Single, which is how the two come to exclude each
        // other.
        for (FakeClass* fake = AsFake(scriptClass); fake != nullptr; fake = fake->base)
        {
            if (fake->singleInstanceBase != nullptr)
                return AsClass(fake->singleInstanceBase);
        }
        return nullptr;
    }
    ScriptingObjectPtr GetScriptingWrapper(Object& object) override
    {
        // The wrapper is the object's own address, so a test can cast it back and compare it with
        // the component.
        return reinterpret_cast<ScriptingObjectPtr>(&object);
    }
    // Only records the text. Nothing is thrown, so control returns to the caller, which still has
    // to produce its failure value.
    void RaiseNullReferenceException(const char* message) override { raised.emplace_back(message); }

    // A script asset for the class (an EditorExtension object).
    Object* AddScript(FakeClass* fake, int status = kScriptStatusValid)
    {
        // Id 18 is a plain EditorExtension object; it has no script content. The fake needs only
        // its address and instance id, with class and status kept in the maps.
        Object* script = Produce(18, 0, kMemBaseObject, ObjectCreationMode::Default);
        // A second call for the same class replaces the asset in this map, while the status of the
        // earlier asset stays behind under its own key.
        scripts[fake] = script;
        statuses[script] = status;
        return script;
    }

private:
    void Bind(Orvan::Component& behaviour, FakeClass* fake)
    {
        // The class is set before the optional destruction, so the behaviour is already bound when
        // it is destroyed. Nothing may touch the behaviour after DestroyObject, because it may be
        // deleted by then.
        static_cast<TestScriptBehaviour&>(behaviour).scriptClass = AsClass(fake);
        if (destroyOnBind)
            DestroyObject(&behaviour);
    }
};

class ComponentUtilityTest : public testing::Test
{
protected:
    void SetUp() override
    {
        StartObjectModel();
        InstallTestComponentFactories();
        // Rebuilt from this start-up's registry.
        ShutdownComponentRequirements();
    }
    void TearDown() override
    {
        // Unplugged before the object model stops. The FakeClass objects are locals of the test
        // body and are already gone here, so the shutdown must not ask the fake about behaviours
        // that are still alive.
        SetScriptBehaviourSupport(nullptr);
        StopObjectModel();
    }

    // Keeps the order of the component list, so comparisons with the result check positions as
    // well as contents.
    static std::vector<int> ClassIDs(const GameObject& gameObject)
    {
        std::vector<int> ids;
        for (std::size_t i = 0; i < gameObject.GetComponentCount(); ++i)
            ids.push_back(gameObject.GetComponentClassIDAtIndex(i));
        return ids;
    }

    // Both game objects need a Transform, as the parent link runs between transforms. The child
    // starts with nothing else, and tests add further components afterwards.
    static GameObject& MakeChild(const char* name, GameObject& parent)
    {
        GameObject& child = CreateGameObject(name, {"Transform"});
        child.QueryTransform()->SetParent(parent.QueryTransform(), TransformParentMode::LocalPositionStays);
        return child;
    }

    // Called only by tests that need script classes. TearDown removes the fake again, so the other
    // tests run without a script runtime, and some of them depend on that.
    void InstallFakeScripts() { SetScriptBehaviourSupport(&m_Scripts); }

    // gtest builds a new fixture object for each test, so the maps, counters and flags start fresh
    // every time.
    FakeScripts m_Scripts;
};

// The requirement cache ------------------------------------------------------------

TEST_F(ComponentUtilityTest, RequirementCacheHoldsRowsForDerivedClassesAndBareIds)
{
    struct Case
    {
        const char* name;
        int classID;
        std::vector<int> required;
        std::vector<int> conflicting;
        bool multiple;
    };
    // The lists are compared element by element, so the order of ids counts. Several conflicts are
    // checked from both ends: 23 lists 212 and 212 lists 23 and 33, while 33 lists 102 and 212 and
    // 102 lists 33. An edit to one side of a pair has to be matched on the other.
    const Case kCases[] = {
        // Rows naming a base class reach its registered subclasses.
        {"MeshRenderer via Renderer", kMeshRenderer, {kTransform}, {kSpriteRenderer}, false},
        {"SpriteRenderer", kSpriteRenderer, {kTransform}, {kMeshRenderer, kMeshFilter}, false},
        {"BoxCollider via Collider", 65, {kTransform}, {50, 53, 230}, true},
        {"BoxCollider2D via Collider2D", 61, {kTransform}, {54, 56, 57, 75}, true},
        {"FlareLayer", kFlareLayer, {kCamera}, {}, false},
        {"Canvas", 223, {kRectTransform}, {}, false},
        {"MeshFilter", kMeshFilter, {kTransform}, {102, kSpriteRenderer}, false},
        {"AudioSource", kAudioSource, {kTransform}, {}, true},
        {"Transform", kTransform, {}, {}, false},
        // Bare ids are data only.
        {"102", 102, {kTransform, kMeshRenderer}, {kMeshFilter}, false},
        {"183", 183, {kTransform, 137}, {}, false},
        {"248", 248, {}, {54, 56, 248}, false},
        {"247", 247, {50}, {}, true},
    };
    for (const Case& c : kCases)
    {
        const ClassIDList required = GetRequiredComponents(c.classID);
        const ClassIDList conflicting = GetConflictingComponents(c.classID);
        // The lists are copied into vectors, which gtest can compare and print when a row fails.
        EXPECT_EQ(std::vector<int>(required.begin(), required.end()), c.required) << c.name;
        EXPECT_EQ(std::vector<int>(conflicting.begin(), conflicting.end()), c.conflicting) << c.name;
        EXPECT_EQ(IsMultipleComponentsAllowed(c.classID), c.multiple) << c.name;
    }
}

// Adding with requirements -----------------------------------------------------------

TEST_F(ComponentUtilityTest, RequirementsAreAddedFirstAndTheRequestedComponentIsReturned)
{
    GameObject& a = CreateGameObject("A", {"Transform"});
    Orvan::Component* renderer = AddComponentWithRequirements(a, kMeshRenderer);
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->GetClassID(), kMeshRenderer);
    // The Transform that MeshRenderer requires is already there, so the list grows by one entry
    // and no second Transform appears.
    EXPECT_EQ(ClassIDs(a), (std::vector<int>{kTransform, kMeshRenderer}));

    GameObject& b = CreateGameObject("B", {"Transform"});
    // Starts with old text to show that a successful call clears the error; a caller may reuse one
    // string for several calls.
    std::string error = "stale";
    Orvan::Component* flare = AddComponentWithRequirements(b, kFlareLayer, nullptr, &error);
    ASSERT_NE(flare, nullptr);
    EXPECT_EQ(flare->GetClassID(), kFlareLayer);
    // FlareLayer (124) requires Camera (20), and Camera requires Transform (4). Only the Camera is
    // missing, so it goes in before the FlareLayer and the list becomes 4, 20, 124. The returned
    // component is still the FlareLayer.
    EXPECT_EQ(ClassIDs(b), (std::vector<int>{kTransform, kCamera, kFlareLayer}));
    EXPECT_EQ(error, "");

    // Each added component is awoken with mode 4 after it is listed.
    const auto created = std::count_if(GetComponentEvents().begin(), GetComponentEvents().end(),
                                       [&](const ComponentEvent& event) {
                                           return event.instanceID == flare->GetInstanceID() &&
                                                  event.kind == ComponentEventKind::FinishLoad && event.mode == 4;
                                       });
    // Counted rather than merely found: a second FinishLoad for the same component would be as
    // wrong as none. The Camera added along with it is filtered out by its instance id.
    EXPECT_EQ(created, 1);
}

TEST_F(ComponentUtilityTest, RefusalsGiveTheirMessageAndLeaveTheGameObjectUnchanged)
{
    GameObject& withFilter = CreateGameObject("Filtered", {"Transform", "MeshFilter"});
    GameObject& withCamera = CreateGameObject("Cam", {"Transform", "Camera"});
    GameObject& plain = CreateGameObject("Plain", {"Transform"});
    struct Case
    {
        const char* name;
        GameObject& gameObject;
        int classID;
        const char* message;
    };
    // Each row is stopped by a different rule, except that the second Transform gets the same
    // duplicate message as the Camera. The conflict names the component already present,
    // MeshFilter, and the abstract row has to fail although classes derived from Renderer can be
    // added.
    const Case kCases[] = {
        {"conflict", withFilter, kSpriteRenderer,
         "Can't add component 'SpriteRenderer' to Filtered because it conflicts with the existing 'MeshFilter' "
         "derived component!"},
        {"duplicate", withCamera, kCamera,
         "Can't add component 'Camera' to Cam because such a component is already added to the game object!"},
        {"abstract", plain, 25,
         "Cannot add component of type 'Renderer' because it is abstract. Add component of type that is derived from "
         "'Renderer' instead."},
        {"not a component", plain, 18, "Can't add component because 'EditorExtension' is not derived from Component."},
        {"second transform", plain, kTransform,
         "Can't add component 'Transform' to Plain because such a component is already added to the game object!"},
    };
    for (const Case& c : kCases)
    {
        // Taken again for each row because three rows share the game object Plain. Comparing the
        // whole list also shows that a refused component leaves none of its requirements behind.
        const std::vector<int> before = ClassIDs(c.gameObject);
        std::string error;
        EXPECT_EQ(AddComponentWithRequirements(c.gameObject, c.classID, nullptr, &error), nullptr) << c.name;
        EXPECT_EQ(error, c.message) << c.name;
        EXPECT_EQ(ClassIDs(c.gameObject), before) << c.name;
    }

    // A generated prefab (persistent, hide flag 8) is not modified.
    GameObject& prefab = CreateGameObjectWithHideFlags("Prefab", false, 8, {"Transform"});
    // Set after creation, so the Transform is already in place when the game object becomes a
    // generated prefab. Only the Camera below meets the refusal.
    prefab.SetIsPersistent(true);
    std::string error;
    EXPECT_EQ(AddComponentWithRequirements(prefab, kCamera, nullptr, &error), nullptr);
    EXPECT_EQ(error, "Can't add component 'Camera' to Prefab because the game object is a generated prefab and can "
                     "only be modified through an AssetPostprocessor.");
    // Undone so that the shutdown does not meet a persistent object that has no file behind it.
    prefab.SetIsPersistent(false);

    // Silent without an error text; a second AudioSource is allowed.
    EXPECT_EQ(AddComponentWithRequirements(withCamera, kCamera), nullptr);
    GameObject& audio = CreateGameObject("Audio", {"Transform", "AudioSource"});
    EXPECT_NE(AddComponentWithRequirements(audio, kAudioSource), nullptr);
    // The requirement cache allows several AudioSources, so the duplicate rule that stopped the
    // second Camera does not apply and 82 is listed twice.
    EXPECT_EQ(ClassIDs(audio), (std::vector<int>{kTransform, kAudioSource, kAudioSource}));
}

TEST_F(ComponentUtilityTest, TransformKindsReplaceEachOtherAndAPlainSecondTransformIsRefused)
{
    GameObject& ui = CreateGameObject("UI", {"Transform"});
    // The id is kept instead of a pointer, because the old transform is deleted when the
    // RectTransform takes its place.
    const int oldTransformID = ui.QueryTransform()->GetInstanceID();
    Orvan::Component* rect = AddComponentWithRequirements(ui, kRectTransform);
    ASSERT_NE(rect, nullptr);
    // The list holds 224 alone instead of 4 and 224: a game object has one transform, and the new
    // kind replaces the old one.
    EXPECT_EQ(ClassIDs(ui), (std::vector<int>{kRectTransform}));
    EXPECT_EQ(FindObjectInIDMap(oldTransformID), nullptr);

    GameObject& plain = CreateGameObject("Plain", {"Transform"});
    std::string error;
    // AddComponent is called directly here. It has its own check for a second transform, with a
    // text that differs from the one AddComponentWithRequirements gives for the same attempt.
    EXPECT_EQ(AddComponent(plain, kTransform, nullptr, &error), nullptr);
    EXPECT_EQ(error, "Can't add a Transform component because one is already added.");

    // A second RectTransform is merged away by the repair: reported, not
    // handed back destroyed.
    EXPECT_EQ(AddComponent(ui, kRectTransform, nullptr, &error), nullptr);
    EXPECT_EQ(error, "Can't add a RectTransform component because one is already added.");
    EXPECT_EQ(ClassIDs(ui), (std::vector<int>{kRectTransform}));
}

TEST_F(ComponentUtilityTest, AddComponentByNameAndCreateGameObjectReportUnknownNames)
{
    GameObject& a = CreateGameObject("A", {"Transform"});
    EXPECT_NE(AddComponentByName(a, "OrvanEngine.Camera"), nullptr);
    struct Case
    {
        const char* name;
        const char* message;
    };
    // The second row shows that the namespace is cut off before the lookup, since the message
    // names only 'Nope'. TagManager is a known class, so it gets past the lookup and fails the
    // component check instead.
    const Case kCases[] = {
        {"Nope", "Can't add component because class 'Nope' doesn't exist!"},
        {"OrvanEngine.Nope", "Can't add component because class 'Nope' doesn't exist!"},
        {"TagManager", "Can't add component because 'TagManager' is not derived from Component."},
    };
    for (const Case& c : kCases)
    {
        std::string error;
        EXPECT_EQ(AddComponentByName(a, c.name, &error), nullptr) << c.name;
        EXPECT_EQ(error, c.message) << c.name;
    }

    ScopedLogCapture log;
    // Creation has no error text to fill, so the unknown name goes to the log. It is skipped and
    // the names after it are still added, which leaves 4 and 33.
    GameObject& b = CreateGameObject("B", {"Transform", "Nope", "MeshFilter"});
    EXPECT_TRUE(log.Contains("Can't add component because class 'Nope' doesn't exist!"));
    EXPECT_EQ(ClassIDs(b), (std::vector<int>{kTransform, kMeshFilter}));
}

TEST_F(ComponentUtilityTest, CreateScriptGameObjectMakesAnActiveNamedObjectWithOneTransform)
{
    GameObject& unnamed = CreateScriptGameObject(nullptr);
    // A null name is replaced by a default one.
    EXPECT_STREQ(unnamed.GetName(), "New Game Object");
    EXPECT_TRUE(unnamed.IsActiveInHierarchy());
    EXPECT_EQ(ClassIDs(unnamed), (std::vector<int>{kTransform}));
    EXPECT_STREQ(CreateScriptGameObject("Named").GetName(), "Named");

    // Creates the game object inactive with hide flag 1. The flag has to reach the Transform made
    // along with it too, as the last check shows.
    GameObject& hidden = CreateGameObjectWithHideFlags("Hidden", false, 1, {"Transform"});
    EXPECT_FALSE(hidden.IsActive());
    EXPECT_EQ(hidden.GetHideFlags(), 1);
    EXPECT_EQ(hidden.QueryTransform()->GetHideFlags(), 1);
}

TEST_F(ComponentUtilityTest, TheAuthorizationDialogLivesWhileItsHolderShowsIt)
{
    UserAuthorizationDialogHolder holder;
    // While the holder does not ask for the dialog, no game object is made and the stored id stays
    // 0.
    EXPECT_EQ(ShowUserAuthorizationDialog(holder), nullptr);
    EXPECT_EQ(holder.m_DialogGameObject, 0);

    holder.m_Show = true;
    {
        // Without a script runtime the dialog's script cannot be added.
        ScopedLogCapture capture;
        // Null is returned because the script is missing, yet the game object itself was created
        // and its id stored in the holder. The checks below pick it up from there.
        EXPECT_EQ(ShowUserAuthorizationDialog(holder), nullptr);
        EXPECT_EQ(capture.GetMessages(),
                  std::vector<std::string>{"Can't add component because class 'UserAuthorizationDialog' doesn't exist!"});
    }
    const int dialogID = holder.m_DialogGameObject;
    auto* dialog = static_cast<GameObject*>(FindObjectInIDMap(dialogID));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetHideFlags(), 1);
    EXPECT_EQ(ClassIDs(*dialog), (std::vector<int>{kTransform}));
    // Called for its effect on the holder: the stored id still resolves, so the existing game
    // object is reused and no second dialog appears.
    ShowUserAuthorizationDialog(holder);
    EXPECT_EQ(holder.m_DialogGameObject, dialogID);

    holder.m_Show = false;
    EXPECT_EQ(ShowUserAuthorizationDialog(holder), nullptr);
    // Hiding both destroys the game object and resets the id to 0, so the holder does not keep the
    // id of a deleted object.
    EXPECT_EQ(holder.m_DialogGameObject, 0);
    EXPECT_EQ(FindObjectInIDMap(dialogID), nullptr);
}

// Removing and destroying ------------------------------------------------------------

TEST_F(ComponentUtilityTest, ARequiredComponentIsRemovableOnlyWhileASecondOneRemains)
{
    // Naming FlareLayer alone is enough to get a Camera, which is added as its requirement and
    // gives 4, 20, 124.
    GameObject& a = CreateGameObject("A", {"Transform", "FlareLayer"});
    Orvan::Component* camera = a.QueryComponentByExactClassID(kCamera);
    ASSERT_NE(camera, nullptr);
    std::string error;
    EXPECT_FALSE(CanRemoveComponent(*camera, &error));
    EXPECT_EQ(error, "Can't remove Camera because FlareLayer depends on it");
    {
        ScopedLogCapture log;
        // DestroyObject runs the same check as CanRemoveComponent. It has no error text to return,
        // so the refusal is logged and the Camera stays in the list.
        DestroyObject(camera);
        EXPECT_TRUE(log.Contains("Can't remove Camera because FlareLayer depends on it"));
        EXPECT_EQ(a.QueryComponentByExactClassID(kCamera), camera);
    }

    // Added with AddComponent, because AddComponentWithRequirements refuses a second Camera as a
    // duplicate. This gives 4, 20, 124, 20.
    Orvan::Component* second = AddComponent(a, kCamera);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(CanRemoveComponent(*camera, &error));
    // The text of the earlier refusal was still in the string, so this checks that success clears
    // it.
    EXPECT_EQ(error, "");
    const int cameraID = camera->GetInstanceID();
    DestroyObject(camera);
    EXPECT_EQ(FindObjectInIDMap(cameraID), nullptr);
    // The first Camera leaves position 1 and the others keep their order: 4, 20, 124, 20 becomes
    // 4, 124, 20. The remaining Camera now meets the FlareLayer's requirement.
    EXPECT_EQ(ClassIDs(a), (std::vector<int>{kTransform, kFlareLayer, kCamera}));
}

TEST_F(ComponentUtilityTest, DestroyingAComponentDeactivatesAnnouncesRemovesAndDeletesIt)
{
    GameObject& a = CreateGameObject("A", {"Transform", "Light"});
    Orvan::Component* light = a.QueryComponentByExactClassID(108);
    const int lightID = light->GetInstanceID();
    // Drops the events recorded while the Light was created, so the list below holds those of the
    // destruction alone.
    GetComponentEvents().clear();
    DestroyObject(light);
    EXPECT_EQ(FindObjectInIDMap(lightID), nullptr);
    EXPECT_EQ(ClassIDs(a), (std::vector<int>{kTransform}));
    std::vector<ComponentEventKind> kinds;
    for (const ComponentEvent& event : GetComponentEvents())
        kinds.push_back(event.kind);
    // The order is part of the contract: the component is deactivated while it still belongs to
    // its game object, then told that it will be destroyed, and cleaned up last.
    EXPECT_EQ(kinds, (std::vector<ComponentEventKind>{ComponentEventKind::Deactivate, ComponentEventKind::WillDestroy,
                                                      ComponentEventKind::Cleanup}));
    // Mode 1 marks a deactivation caused by destruction. The Deactivate that follows
    // SetActive(false) carries mode 0, which a later test uses to tell the two apart.
    EXPECT_EQ(GetComponentEvents()[0].mode, 1);
}

TEST_F(ComponentUtilityTest, DestroyGuardsLogTheirMessagesAndKeepTheObject)
{
    GameObject& a = CreateGameObject("A", {"Transform", "Light"});
    Orvan::Component* light = a.QueryComponentByExactClassID(108);
    Transform* transform = a.QueryTransform();
    struct Case
    {
        const char* name;
        Object* object;
        bool skipDependencyCheck;
        bool disallowed;
        const char* message;
    };
    // The two transform rows expect texts that differ only in the capital letter of the last
    // 'Transform'. The refusal with the dependency check and the one without it have separate
    // messages, and the rows keep them apart.
    const Case kCases[] = {
        {"component while disallowed", light, false, true,
         "Destroying components immediately is not permitted during physics trigger/contact, animation event "
         "callbacks or OnValidate. You must use Destroy instead."},
        {"game object while disallowed", &a, false, true,
         "Destroying GameObjects immediately is not permitted during physics trigger/contact, animation event "
         "callbacks or OnValidate. You must use Destroy instead."},
        {"transform", transform, false, false,
         "Can't destroy Transform component of 'A'. If you want to destroy the game object, please call 'Destroy' on "
         "the game object instead. Destroying the transform component is not allowed."},
        {"transform without dependency check", transform, true, false,
         "Can't destroy Transform component of 'A'. If you want to destroy the game object, please call 'Destroy' on "
         "the game object instead. Destroying the Transform component is not allowed."},
    };
    for (const Case& c : kCases)
    {
        ScopedLogCapture log;
        // This switch is global. It is turned off straight after the call, before any check,
        // because a failing ASSERT leaves the function at once and would carry the setting into
        // later tests.
        SetDestroyImmediateDisallowed(c.disallowed);
        // The same light, transform and game object serve several rows, which works only because
        // each call is refused and leaves them alive.
        DestroyObject(c.object, c.skipDependencyCheck);
        SetDestroyImmediateDisallowed(false);
        const std::vector<std::string> messages = log.GetMessages();
        // Exactly one message is expected, so a refusal that also tripped a second guard would
        // fail here.
        ASSERT_EQ(messages.size(), 1u) << c.name;
        EXPECT_NE(messages[0].find(c.message), std::string::npos) << c.name << ": " << messages[0];
        EXPECT_EQ(ClassIDs(a), (std::vector<int>{kTransform, 108})) << c.name;
    }
}

TEST_F(ComponentUtilityTest, DestroyingTheGameObjectDuringItsOwnDeactivationIsRefused)
{
    GameObject& a = CreateGameObject("A", {"Transform", "Light"});
    const int gameObjectID = a.GetInstanceID();
    // The hook is global and captures a local by reference, so it has to be cleared before the
    // test ends. It runs inside the Light's deactivation, when the game object is marked as
    // changing its active state.
    GetComponentEventHook() = [&](Orvan::Component&, ComponentEventKind kind, int) {
        if (kind == ComponentEventKind::Deactivate)
            DestroyObject(&a);
    };
    ScopedLogCapture log;
    a.SetActive(false);
    GetComponentEventHook() = nullptr;
    EXPECT_TRUE(log.Contains("Cannot destroy GameObject while it is being activated or deactivated."));
    // The refusal concerns only that moment. The game object is alive afterwards and can be
    // destroyed normally, as the second half shows.
    EXPECT_EQ(FindObjectInIDMap(gameObjectID), &a);

    // Destroying it again from a component's destruction callback.
    GetComponentEventHook() = [&](Orvan::Component&, ComponentEventKind kind, int) {
        if (kind == ComponentEventKind::WillDestroy)
            DestroyObject(&a);
    };
    log.Clear();
    // The outer call announces the destruction to the Light, and the hook then asks for the same
    // game object again. The inner request is logged and ignored, while the outer one goes on and
    // deletes it.
    DestroyObject(&a);
    GetComponentEventHook() = nullptr;
    EXPECT_TRUE(log.Contains("Destroying object multiple times. Don't use DestroyImmediate on the same object in "
                             "OnDisable or OnDestroy."));
    EXPECT_EQ(FindObjectInIDMap(gameObjectID), nullptr);
}

TEST_F(ComponentUtilityTest, ASubtreeInItsActivationPassSurvivesItsDestroyedAncestorsDetached)
{
    GameObject& root = CreateGameObject("Root", {"Transform"});
    GameObject& child = MakeChild("Child", root);
    GameObject& leaf = MakeChild("Leaf", child);
    // The Light is there to fire the hook; transforms record no events of their own.
    AddComponent(leaf, 108);
    const int rootID = root.GetInstanceID();
    const int childID = child.GetInstanceID();
    bool destroyed = false;
    GetComponentEventHook() = [&](Orvan::Component&, ComponentEventKind kind, int mode) {
        // Mode 0 selects the deactivation that comes from SetActive. The flag is set before the
        // destruction and stops the hook from acting again, when root would refer to a deleted
        // object.
        if (kind == ComponentEventKind::Deactivate && mode == 0 && !destroyed)
        {
            destroyed = true;
            DestroyObject(&root);
        }
    };
    ScopedLogCapture log;
    // Deactivating the leaf destroys the root from inside the leaf's own pass. Root and Child go,
    // but the leaf is still in use further up the call stack, so deleting it there would leave
    // SetActive working on freed memory.
    leaf.SetActive(false);
    GetComponentEventHook() = nullptr;

    EXPECT_TRUE(log.Contains("Cannot destroy GameObject while it is being activated or deactivated."));
    EXPECT_EQ(FindObjectInIDMap(rootID), nullptr);
    EXPECT_EQ(FindObjectInIDMap(childID), nullptr);
    // The reference to the leaf may still be used because the leaf was refused deletion. It must
    // survive as a usable object.
    EXPECT_EQ(FindObjectInIDMap(leaf.GetInstanceID()), &leaf);
    // No link to the deleted parent is left behind.
    EXPECT_EQ(leaf.QueryTransform()->GetParent(), nullptr);
}

TEST_F(ComponentUtilityTest, AChildTheWalkDoesNotReachLeavesTheDeletedHierarchyAsARoot)
{
    // As a damaged file can leave them: the root's entry for its transform
    // cached as another class, so the walk deletes the transform as a plain
    // component without reaching its child; the child once with its game
    // object, once with the link to it lost.
    for (const bool childKnowsItsGameObject : {true, false})
    {
        GameObject& root = CreateGameObject("Root", {"Transform"});
        GameObject& child = MakeChild("Child", root);
        GameObject& grandchild = MakeChild("Grandchild", child);
        Transform* childTransform = child.QueryTransform();
        // Makes the first entry claim to be a Light (108) while it still points to the Transform.
        // Code that trusts the cached id will not recognise it as the way to the children.
        root.GetComponentContainerInternal()[0].classID = 108;
        if (!childKnowsItsGameObject)
            childTransform->SetGameObjectInternal(nullptr);
        // Fetched by position, since the entry no longer says that it is a transform.
        const int rootTransformID = root.GetComponentPtrAtIndex(0)->GetInstanceID();

        DestroyObject(&root);
        EXPECT_EQ(FindObjectInIDMap(rootTransformID), nullptr);
        ASSERT_EQ(FindObjectInIDMap(child.GetInstanceID()), &child);
        EXPECT_EQ(childTransform->GetParent(), nullptr);
        // The survivor must have a hierarchy of its own and stand at index 0, its root. Storage
        // shared with the deleted parent would not outlive it.
        ASSERT_TRUE(childTransform->HasHierarchy());
        EXPECT_EQ(childTransform->GetTransformAccess().index, 0);
        // The grandchild moves along with its parent, so both have to point to the same hierarchy.
        EXPECT_EQ(grandchild.QueryTransform()->GetTransformAccess().hierarchy,
                  childTransform->GetTransformAccess().hierarchy);

        // Repairs the link in the round that removed it and changes nothing in the other. The
        // child can then be destroyed as usual, and the grandchild going with it proves that the
        // detached tree is still connected.
        childTransform->SetGameObjectInternal(&child);
        const int grandchildID = grandchild.GetInstanceID();
        DestroyObject(&child);
        EXPECT_EQ(FindObjectInIDMap(grandchildID), nullptr);
    }
}

TEST_F(ComponentUtilityTest, ADeletedTransformBelowASurvivorLeavesBothHierarchiesConsistent)
{
    // The deleted game object sits below a survivor. Its transform's run
    // leaves the survivor's hierarchy (once: every subtree count stays
    // exact) and the survivor keeps no link to it, also when the walk does
    // not reach the transform or its child: the child once with the link to
    // its game object lost, once with the deleted game object's entry for
    // its transform cached as another class.
    for (const bool transformEntryDamaged : {false, true})
    {
        // A chain of four: Top, Middle, Child, Grandchild. A subtree count includes the node
        // itself, so the counts start as 4, 3, 2 and 1.
        GameObject& top = CreateGameObject("Top", {"Transform"});
        GameObject& middle = MakeChild("Middle", top);
        GameObject& child = MakeChild("Child", middle);
        GameObject& grandchild = MakeChild("Grandchild", child);
        Transform* topTransform = top.QueryTransform();
        Transform* childTransform = child.QueryTransform();
        const int middleTransformID = middle.GetComponentPtrAtIndex(0)->GetInstanceID();
        // Each round breaks the walk at a different place: either Middle's entry hides its
        // transform, or Child's transform no longer leads to its game object.
        if (transformEntryDamaged)
            middle.GetComponentContainerInternal()[0].classID = 108;
        else
            childTransform->SetGameObjectInternal(nullptr);

        DestroyObject(&middle);
        EXPECT_EQ(FindObjectInIDMap(middleTransformID), nullptr);
        // The surviving parent must drop its entry for the deleted transform, or later walks would
        // follow a dangling pointer.
        EXPECT_EQ(topTransform->GetChildrenCount(), 0u);
        const TransformAccess topAccess = topTransform->GetTransformAccess();
        ASSERT_NE(topAccess.hierarchy, nullptr);
        // Middle's run of three nodes leaves once: 4 - 3 = 1, Top alone. Taking the run out a
        // second time would push the count below the true size.
        EXPECT_EQ(topAccess.hierarchy->deepChildCounts[topAccess.index], 1u);
        EXPECT_EQ(childTransform->GetParent(), nullptr);
        const TransformAccess childAccess = childTransform->GetTransformAccess();
        ASSERT_NE(childAccess.hierarchy, nullptr);
        EXPECT_EQ(childAccess.index, 0);
        // Child is now the root of its own hierarchy, and its count of 2 covers itself and
        // Grandchild.
        EXPECT_EQ(childAccess.hierarchy->deepChildCounts[0], 2u);
        EXPECT_EQ(grandchild.QueryTransform()->GetTransformAccess().hierarchy, childAccess.hierarchy);

        // Both trees still take new children and reach every node.
        GameObject& late = MakeChild("Late", top);
        // Top had a count of 1 and gains one node, which makes 2. A count left wrong by the
        // deletion would show up again here.
        EXPECT_EQ(topTransform->GetTransformAccess().hierarchy->deepChildCounts[0], 2u);
        EXPECT_EQ(late.QueryTransform()->GetParent(), topTransform);
        childTransform->SetGameObjectInternal(&child);
        const int grandchildID = grandchild.GetInstanceID();
        DestroyObject(&child);
        EXPECT_EQ(FindObjectInIDMap(grandchildID), nullptr);
        // Clears Top together with Late, so the second round starts without leftovers from the
        // first.
        DestroyObject(&top);
    }
}

TEST_F(ComponentUtilityTest, AGameObjectReachedTwiceOrInACycleIsDeletedOnce)
{
    // Children lists as a damaged file can leave them: the child listed
    // twice, or the root listed again as a child of its own child.
    for (const bool cycle : {false, true})
    {
        GameObject& root = CreateGameObject("Root", {"Transform"});
        GameObject& child = MakeChild("Child", root);
        // Pushed straight into the children list, past SetParent, so no parent link changes. The
        // plain round leaves Root's list as Child, Child; the cycle round makes Root a child of
        // Child.
        Transform* extra = cycle ? root.QueryTransform() : child.QueryTransform();
        (cycle ? child : root).QueryTransform()->GetChildrenInternal().push_back(extra);
        // All ids are read beforehand, since none of the four objects can be asked afterwards. A
        // walk without a record of visited objects would delete Child twice in one round and never
        // end in the other.
        const int ids[] = {root.GetInstanceID(), child.GetInstanceID(), root.QueryTransform()->GetInstanceID(),
                           child.QueryTransform()->GetInstanceID()};

        DestroyObject(&root);
        for (int id : ids)
            EXPECT_EQ(FindObjectInIDMap(id), nullptr) << (cycle ? "cycle " : "twice ") << id;
    }
}

TEST_F(ComponentUtilityTest, ALargeHierarchyIsDeletedChildrenFirstInBatchesOf256)
{
    // 200 game objects in a binary tree, each with a Transform and a Light:
    // 600 objects.
    std::vector<GameObject*> nodes;
    nodes.push_back(&CreateGameObject("0", {"Transform", "Light"}));
    for (int i = 1; i < 200; ++i)
    {
        // The parent of node i is node (i - 1) / 2, so nodes 1 and 2 hang below 0, and node 5
        // below 2.
        GameObject& node = MakeChild(std::to_string(i).c_str(), *nodes[(i - 1) / 2]);
        AddComponent(node, 108);
        nodes.push_back(&node);
    }
    GameObject& outside = CreateGameObject("Outside", {"Transform"});
    // The tree is put below a game object that is not destroyed, so the deletion also has to
    // unhook the top node from a surviving parent.
    nodes[0]->QueryTransform()->SetParent(outside.QueryTransform(), TransformParentMode::LocalPositionStays);

    // Collects three ids per node, the game object and its two components, to check after the
    // deletion that no object was left out.
    std::vector<int> ids;
    std::map<int, int> lightOfNode;
    for (GameObject* node : nodes)
    {
        ids.push_back(node->GetInstanceID());
        for (std::size_t i = 0; i < node->GetComponentCount(); ++i)
            ids.push_back(node->GetComponentAtIndex(i).GetInstanceID());
    }
    for (std::size_t i = 0; i < nodes.size(); ++i)
        lightOfNode[static_cast<int>(i)] = nodes[i]->QueryComponentByExactClassID(108)->GetInstanceID();

    GetComponentEvents().clear();
    // The flush and object counts keep running across deletions, so a snapshot is taken before and
    // after and the difference is compared.
    const ObjectDeletionBatchStats before = GetObjectDeletionBatchStats();
    DestroyObject(nodes[0]);
    const ObjectDeletionBatchStats after = GetObjectDeletionBatchStats();

    // 200 nodes with three objects each make 600, which fill batches of 256, 256 and 88. That is
    // three flushes, the last of them only partly full.
    EXPECT_EQ(after.flushCount - before.flushCount, 3u);
    EXPECT_EQ(after.objectCount - before.objectCount, 600u);
    EXPECT_EQ(after.largestFlush, 256u);
    for (int id : ids)
        EXPECT_EQ(FindObjectInIDMap(id), nullptr) << id;
    // The deleted top node must also be gone from the children list of its former parent.
    EXPECT_EQ(outside.QueryTransform()->GetChildrenCount(), 0u);

    // Announced parents first, deleted children first.
    std::map<int, std::size_t> announced;
    std::map<int, std::size_t> cleaned;
    for (std::size_t i = 0; i < GetComponentEvents().size(); ++i)
    {
        const ComponentEvent& event = GetComponentEvents()[i];
        if (event.kind == ComponentEventKind::WillDestroy)
            announced[event.instanceID] = i;
        if (event.kind == ComponentEventKind::Cleanup)
            cleaned[event.instanceID] = i;
    }
    // The 400 components yield 200 Cleanup events, as only the Lights record any. The loop below
    // reads the maps with operator[], where a missing light would silently count as position 0, so
    // the size is asserted first.
    ASSERT_EQ(cleaned.size(), 200u);
    for (int i = 1; i < 200; ++i)
    {
        const int light = lightOfNode[i];
        const int parentLight = lightOfNode[(i - 1) / 2];
        // Node 3 lies below node 1, for example, so the Light of node 1 is told of the destruction
        // before that of node 3, and is cleaned up after it. The announcement runs down the tree
        // and the deletion back up.
        EXPECT_LT(announced[parentLight], announced[light]) << i;
        EXPECT_LT(cleaned[light], cleaned[parentLight]) << i;
    }
}

// Records the detachments the destruction asks of the persistent manager.
class RecordingPersistentSource final : public IPersistentObjectSource
{
public:
    // Pairs of instance id and mode in call order, so a test can check the sequence as well as the
    // set.
    std::vector<std::pair<int, UnpersistMode>> unpersisted;

    // The four lookups offer nothing to load, so an id whose object is deleted stays unresolved
    // while this source is installed.
    Object* LoadObjectOnDemand(int) override { return nullptr; }
    Object* FindLoadedObjectInActivationQueue(int) override { return nullptr; }
    Object* PreallocateObjectThreaded(int) override { return nullptr; }
    bool IsObjectAvailable(int) override { return false; }
    void MakeObjectUnpersistent(int instanceID, UnpersistMode mode) override
    {
        unpersisted.emplace_back(instanceID, mode);
    }
};

TEST_F(ComponentUtilityTest, PersistentObjectsOfADestroyedHierarchyAreDetachedFromTheirFiles)
{
    GameObject& root = CreateGameObject("Root", {"Transform"});
    GameObject& child = MakeChild("Child", root);
    Transform* childTransform = child.QueryTransform();
    // Only the child and its transform are marked. The root stays an ordinary object, so a request
    // for it would show up as an extra entry.
    child.SetIsPersistent(true);
    childTransform->SetIsPersistent(true);
    // Built before the destruction, while the ids can still be read.
    const std::vector<std::pair<int, UnpersistMode>> expected = {
        {childTransform->GetInstanceID(), UnpersistMode::MarkDestroyed},
        {child.GetInstanceID(), UnpersistMode::MarkDestroyed},
    };

    RecordingPersistentSource source;
    SetPersistentObjectSource(&source);
    DestroyObject(&root);
    // The source is a local object, so it is unregistered before it goes out of scope.
    SetPersistentObjectSource(nullptr);

    // Post-order: the child's transform, then the child game object; the
    // root's objects are not persistent.
    EXPECT_EQ(source.unpersisted, expected);
}

// Searches and descriptions ------------------------------------------------------------

TEST_F(ComponentUtilityTest, NameSearchesFindActiveObjectsAndPaths)
{
    GameObject& untagged = CreateGameObject("Player", {"Transform"});
    GameObject& tagged = CreateGameObject("Player", {"Transform"});
    tagged.SetTag(5);
    GameObject& root = CreateGameObject("Root", {"Transform"});
    GameObject& child = MakeChild("Arm", root);
    GameObject& leaf = MakeChild("Hand", child);

    // Two active game objects share the name, and the one with a tag is preferred. Once it is
    // inactive, at the end of the test, the untagged one is found instead.
    EXPECT_EQ(FindGameObjectByName("Player"), &tagged);
    EXPECT_EQ(FindGameObjectByName("Root/Arm/Hand"), &leaf);
    EXPECT_EQ(FindGameObjectByName("/Root/Arm"), &child);
    // A bare name matches at any depth, while a leading slash ties the first name to a root
    // object. That is why "Hand" is found and "/Hand" is not.
    EXPECT_EQ(FindGameObjectByName("Hand"), &leaf);
    EXPECT_EQ(FindGameObjectByName("/Hand"), nullptr);
    EXPECT_EQ(FindGameObjectByName("Root/Leg"), nullptr);
    EXPECT_EQ(FindGameObjectByName(""), nullptr);
    EXPECT_EQ(FindGameObjectByName("/"), nullptr);
    EXPECT_EQ(FindGameObjectByName(nullptr), nullptr);

    tagged.SetActive(false);
    EXPECT_EQ(FindGameObjectByName("Player"), &untagged);
}

TEST_F(ComponentUtilityTest, TagSearchesWalkActiveTaggedObjectsOldestFirst)
{
    CreateGameObject("Untagged", {"Transform"});
    // Tag 0 stands for untagged, so the search returns nothing although an untagged game object
    // exists.
    EXPECT_EQ(FindGameObjectWithTag(0), nullptr);

    GameObject& disabledCamera = CreateGameObject("Disabled", {"Transform", "Camera"});
    static_cast<Behaviour*>(disabledCamera.QueryComponentByExactClassID(kCamera))->SetEnabled(false);
    disabledCamera.SetTag(5);
    // The game object is active and tagged, but its Camera is disabled, so it does not count as
    // the main camera.
    EXPECT_EQ(FindMainCamera(), nullptr);

    GameObject& first = CreateGameObject("First", {"Transform", "Camera"});
    first.SetTag(5);
    GameObject& second = CreateGameObject("Second", {"Transform", "Camera"});
    second.SetTag(5);
    EXPECT_EQ(FindMainCamera(), &first);
    // This search looks at the tag alone. The oldest tagged object is the one with the disabled
    // Camera, so the answer differs from that of FindMainCamera.
    EXPECT_EQ(FindGameObjectWithTag(5), &disabledCamera);

    first.SetActive(false);
    // An inactive game object is passed over even though its Camera is still enabled, and the next
    // oldest takes its place.
    EXPECT_EQ(FindMainCamera(), &second);
    EXPECT_EQ(FindGameObjectWithTag(6), nullptr);
}

TEST_F(ComponentUtilityTest, TagNamesResolveThroughTheTagManagerOrRaise)
{
    // Gives the class a factory by hand, since Produce needs one to create the object.
    FindRTTIByClassID(TagManager::kClassID)->factory = &ObjectClass<TagManager>::Produce;
    TagManager* tags = static_cast<TagManager*>(Produce(TagManager::kClassID, 0, kMemBaseObject,
                                                        ObjectCreationMode::Default));
    ASSERT_NE(tags, nullptr);
    tags->Reset();
    // TagNameToID finds the tags through this global slot, so the manager must be registered
    // before the first name is looked up.
    SetGlobalManager(ManagerContext::kTagManager, tags);
    InstallFakeScripts();

    EXPECT_EQ(TagNameToID("MainCamera"), 5);
    EXPECT_EQ(TagNameToID("Nope"), -1);
    EXPECT_EQ(TagNameToID(nullptr), -1);
    // The known name raises nothing. The two failures each raise one text, in call order, and
    // still return -1.
    EXPECT_EQ(m_Scripts.raised, (std::vector<std::string>{"Tag: Nope is not defined.", "Tag: tag name is null."}));

    // Without a script runtime the message is logged instead.
    SetScriptBehaviourSupport(nullptr);
    ScopedLogCapture log;
    EXPECT_EQ(TagNameToID("Nope"), -1);
    EXPECT_TRUE(log.Contains("Tag: Nope is not defined."));
}

TEST_F(ComponentUtilityTest, HierarchyQueriesPathsAndDescriptions)
{
    GameObject& root = CreateGameObject("Root", {"Transform", "Camera"});
    GameObject& child = MakeChild("Child", root);
    GameObject& leaf = MakeChild("Leaf", child);
    AddComponent(leaf, kCamera);
    AddComponent(child, 108);

    // The path runs from the root down to the object, and a component gives the same path as its
    // game object.
    EXPECT_EQ(GetHierarchyPath(&leaf), "Root/Child/Leaf");
    EXPECT_EQ(GetHierarchyPath(leaf.QueryComponentByExactClassID(kCamera)), "Root/Child/Leaf");
    EXPECT_EQ(GetSceneHierarchyPathText(&child), "Scene hierarchy path \"Root/Child\"");
    Object* notAComponent = Produce(18, 0, kMemBaseObject, ObjectCreationMode::Default);
    // The object is neither a game object nor a component, so it has no transform. The texts come
    // back empty and the transform null, with no failure.
    EXPECT_EQ(GetHierarchyPath(notAComponent), "");
    EXPECT_EQ(GetSceneHierarchyPathText(notAComponent), "");
    EXPECT_EQ(GetTransformOfObject(notAComponent), nullptr);
    EXPECT_EQ(GetTransformOfObject(leaf.QueryComponentByExactClassID(kCamera)), leaf.QueryTransform());

    EXPECT_EQ(GetObjectDescription(nullptr), "null");
    EXPECT_EQ(GetObjectDescription(leaf.QueryComponentByExactClassID(kCamera)), "Leaf (OrvanEngine.Camera)");
    EXPECT_EQ(GetObjectDescription(&root), "Root (OrvanEngine.GameObject)");

    EXPECT_EQ(leaf.GetComponentInParents(kCamera), leaf.QueryComponentByExactClassID(kCamera));
    // The search begins at the object itself and then goes up. The leaf finds its own Camera; the
    // child has none and gets the root's. It never goes down, so the root does not find the Light
    // on its child.
    EXPECT_EQ(child.GetComponentInParents(kCamera), root.QueryComponentByExactClassID(kCamera));
    EXPECT_EQ(root.GetComponentInParents(108), nullptr);

    // Hierarchy order; an inactive subtree only with includeInactive.
    dynamic_array<Orvan::Component*> found(kMemTempAlloc);
    // Searching with id 8 takes in both Camera and Light but no Transform, so one object from each
    // level is found, parents before children.
    root.CollectComponentsInChildren(false, 8, found);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0], root.QueryComponentByExactClassID(kCamera));
    EXPECT_EQ(found[1], child.QueryComponentByExactClassID(108));
    EXPECT_EQ(found[2], leaf.QueryComponentByExactClassID(kCamera));
    child.SetActive(false);
    found.clear();
    root.CollectComponentsInChildren(false, 8, found);
    // Deactivating the child hides the leaf too, although the leaf's own flag is unchanged. Only
    // the root's Camera is left.
    EXPECT_EQ(found.size(), 1u);
    found.clear();
    root.CollectComponentsInChildren(true, 8, found);
    EXPECT_EQ(found.size(), 3u);
}

// Shared by the handler, which is a plain function without access to a fixture. The test clears it
// before use.
std::vector<int>& GetMessageReceivers()
{
    static std::vector<int> s_Receivers;
    return s_Receivers;
}

// A receiver may destroy another game object before its turn comes.
GameObject* g_DestroyOnMessage = nullptr;

void RecordMessage(Object* receiver, int, MessageData&)
{
    // The cast relies on the handler being registered for class 108 only, so the receiver is a
    // component.
    Orvan::Component* component = static_cast<Orvan::Component*>(receiver);
    GetMessageReceivers().push_back(component->GetGameObject().GetInstanceID());
    if (g_DestroyOnMessage != nullptr)
    {
        GameObject* victim = g_DestroyOnMessage;
        // Cleared before the destruction, so the victim is destroyed only once and later receivers
        // leave the stale pointer alone.
        g_DestroyOnMessage = nullptr;
        DestroyObject(victim);
    }
}

TEST(ComponentUtilityMessages, SendMessageToAllGameObjectsReachesOnlyLiveActiveOnes)
{
    // A plain TEST instead of the fixture, because the handler has to be registered from the
    // callback that runs during start-up. The test therefore also has to install the factories and
    // stop the object model itself.
    StartObjectModel([] { RegisterMessageHandler(108, kOnLayersChanged, &RecordMessage, kMessageArgNone); });
    InstallTestComponentFactories();
    GetMessageReceivers().clear();
    GameObject& first = CreateGameObject("First", {"Transform", "Light"});
    GameObject& inactive = CreateGameObject("Inactive", {"Transform", "Light"});
    inactive.SetActive(false);
    GameObject& last = CreateGameObject("Last", {"Transform", "Light"});
    GameObject& survivor = CreateGameObject("Survivor", {"Transform", "Light"});

    // Newer objects have lower ids and come first: "Survivor" destroys "First".
    g_DestroyOnMessage = &first;
    MessageData data;
    SendMessageToAllGameObjects(kOnLayersChanged, data);
    // The send goes Survivor, Last, Inactive, First. Inactive is skipped, and First is destroyed
    // during Survivor's turn, so the send must notice that it is gone before reaching it. Two
    // receivers remain.
    EXPECT_EQ(GetMessageReceivers(), (std::vector<int>{survivor.GetInstanceID(), last.GetInstanceID()}));
    StopObjectModel();
}

// Script behaviours through the script seam --------------------------------------------

TEST_F(ComponentUtilityTest, ScriptStatusesAndSingleInstanceRulesRefuseWithTheirMessages)
{
    InstallFakeScripts();
    GameObject& a = CreateGameObject("A", {"Transform"});
    struct Case
    {
        int status;
        bool editorOnly;
        const char* message;
    };
    // The numbers are script statuses. Status -5 appears twice because its text depends on the
    // editor flag, whereas -3 keeps its own text even with the flag set. A status without a rule
    // of its own, such as 7, ends in the general message about deriving from MonoBehaviour.
    const Case kCases[] = {
        {-3, true,
         "Can't add script behaviour S. The scripts file name does not match the name of the class defined in the "
         "script!"},
        {-5, true,
         "Can't add script behaviour S because it is an editor script. To attach a script it needs to be outside the "
         "'Editor' folder."},
        {-5, false, "Can't add script behaviour S. The script can't be an interface!"},
        {-4, false, "Can't add script behaviour S. The script class can't be abstract!"},
        {-1, false,
         "Script S has not finished compilation yet. Please wait until compilation of the script has finished and "
         "try again."},
        {-6, false, "Can't add script behaviour S. Generic MonoBehaviours are not supported!"},
        {7, false, "Can't add script behaviour S. The script needs to derive from MonoBehaviour!"},
    };
    FakeClass s{"S", "", &m_Scripts.behaviourBase};
    Object* script = m_Scripts.AddScript(&s);
    for (const Case& c : kCases)
    {
        // One asset serves all rows. Its valid status is overwritten for each, and no behaviour is
        // ever created from it.
        m_Scripts.statuses[script] = c.status;
        m_Scripts.editorOnly[script] = c.editorOnly;
        std::string error;
        EXPECT_EQ(AddComponentWithRequirements(a, kScriptBehaviour, AsClass(&s), &error), nullptr) << c.status;
        EXPECT_EQ(error, c.message) << c.status;
    }
    EXPECT_EQ(ClassIDs(a), (std::vector<int>{kTransform}));

    // One instance per game object, declared on a base script class.
    FakeClass single{"Single", "", &m_Scripts.behaviourBase};
    FakeClass derived{"Derived", "", &single};
    // Single declares the rule for itself and Derived takes it over through its base, so any mix
    // of the two on one game object is refused.
    single.singleInstanceBase = &single;
    m_Scripts.AddScript(&single);
    m_Scripts.AddScript(&derived);
    GameObject& b = CreateGameObject("B", {"Transform"});
    ASSERT_NE(AddComponentWithRequirements(b, kScriptBehaviour, AsClass(&derived)), nullptr);
    std::string error;
    // Adding Single beside an existing Derived explains the limit in a second line. In the
    // opposite order, tested below, the message has the first line only.
    EXPECT_EQ(AddComponentWithRequirements(b, kScriptBehaviour, AsClass(&single), &error), nullptr);
    EXPECT_EQ(error, "Can't add 'Single' to B because a 'Derived' is already added to the game object!\nA GameObject "
                     "can only contain one 'Single' component.");
    GameObject& c = CreateGameObject("C", {"Transform"});
    ASSERT_NE(AddComponentWithRequirements(c, kScriptBehaviour, AsClass(&single)), nullptr);
    EXPECT_EQ(AddComponentWithRequirements(c, kScriptBehaviour, AsClass(&derived), &error), nullptr);
    EXPECT_EQ(error, "Can't add 'Derived' to C because a 'Single' is already added to the game object!");
}

TEST_F(ComponentUtilityTest, ScriptRequirementsAddEngineAndScriptComponentsOrFailWithNothingAdded)
{
    InstallFakeScripts();
    // The namespace is spelled in lower case on purpose: the Camera must still be recognised as an
    // engine class, so the comparison ignores case.
    FakeClass camera{"Camera", "orvanengine"};
    FakeClass renderer{"Renderer", "OrvanEngine"};
    FakeClass helper{"Helper", "", &m_Scripts.behaviourBase};
    // Never given a script asset. As a requirement it is passed over, and the behaviour that asks
    // for it can still be added.
    FakeClass noAsset{"NoAsset", "", &m_Scripts.behaviourBase};
    FakeClass needs{"Needs", "", &m_Scripts.behaviourBase, {&camera, &helper, &noAsset}};
    FakeClass needsAbstract{"NeedsAbstract", "", &m_Scripts.behaviourBase, {&camera, &renderer}};
    FakeClass meshFilter{"MeshFilter", "OrvanEngine"};
    FakeClass spriteRenderer{"SpriteRenderer", "OrvanEngine"};
    FakeClass needsConflicting{"NeedsConflicting", "", &m_Scripts.behaviourBase, {&meshFilter, &spriteRenderer}};
    m_Scripts.AddScript(&helper);
    m_Scripts.AddScript(&needs);
    m_Scripts.AddScript(&needsAbstract);

    GameObject& a = CreateGameObject("A", {"Transform"});
    Orvan::Component* added = AddComponentWithRequirements(a, kScriptBehaviour, AsClass(&needs));
    ASSERT_NE(added, nullptr);
    // The requirements go in as listed and the requested script last: Camera, Helper, then Needs.
    // NoAsset adds nothing, so the list is 4, 20, 114, 114.
    EXPECT_EQ(ClassIDs(a), (std::vector<int>{kTransform, kCamera, kScriptBehaviour, kScriptBehaviour}));
    EXPECT_EQ(static_cast<TestScriptBehaviour*>(added)->scriptClass, AsClass(&needs));
    EXPECT_EQ(static_cast<TestScriptBehaviour&>(a.GetComponentAtIndex(2)).scriptClass, AsClass(&helper));
    EXPECT_EQ(GetObjectDescription(added), "A (Needs)");
    // All script behaviours share class id 114, so the script asset decides between them. With no
    // asset the search for 114 finds nothing, while an engine class such as Camera needs none.
    EXPECT_EQ(a.FindComponentByClassOrScript(kScriptBehaviour, m_Scripts.scripts[&helper]), &a.GetComponentAtIndex(2));
    EXPECT_EQ(a.FindComponentByClassOrScript(kScriptBehaviour, nullptr), nullptr);
    EXPECT_EQ(a.FindComponentByClassOrScript(kCamera, nullptr), a.QueryComponentByExactClassID(kCamera));

    std::string error;
    GameObject& b = CreateGameObject("B", {"Transform"});
    EXPECT_EQ(AddComponentWithRequirements(b, kScriptBehaviour, AsClass(&needsAbstract), &error), nullptr);
    // An abstract requirement cannot be created, so the message names the concrete classes that
    // would satisfy it.
    EXPECT_EQ(error, "Adding component failed. Add required component of type 'MeshRenderer' or 'SpriteRenderer' to "
                     "the game object 'B' first.");
    // The Camera comes before Renderer in the requirements and could have been added, yet it is
    // absent. The whole plan is checked before the first component is created.
    EXPECT_EQ(ClassIDs(b), (std::vector<int>{kTransform}));

    // A requirement that conflicts with one planned before it.
    EXPECT_EQ(AddComponentWithRequirements(b, kScriptBehaviour, AsClass(&needsConflicting), &error), nullptr);
    // The game object holds neither component, so the clash lies between two planned ones. The
    // text therefore lacks the word 'existing' that a clash with a present component gets.
    EXPECT_EQ(error, "Can't add component 'SpriteRenderer' to B because it conflicts with the 'MeshFilter' derived "
                     "component!");
    EXPECT_EQ(ClassIDs(b), (std::vector<int>{kTransform}));
}

TEST_F(ComponentUtilityTest, AddComponentFromScriptChecksTheTypeAndLogsFailures)
{
    InstallFakeScripts();
    GameObject& a = CreateGameObject("A", {"Transform", "Camera"});
    FakeClass fresh{"Fresh", "", &m_Scripts.behaviourBase};
    FakeClass cameraType{"Camera", "OrvanEngine"};
    // Neither derived from the behaviour base nor in the engine namespace, so it fits no kind of
    // component.
    FakeClass foreign{"Foreign", "Elsewhere"};

    ScopedLogCapture log;
    EXPECT_EQ(AddComponentFromScript(a, nullptr), nullptr);
    EXPECT_EQ(AddComponentFromScript(a, AsClass(&m_Scripts.behaviourBase)), nullptr);
    EXPECT_EQ(AddComponentFromScript(a, AsClass(&foreign)), nullptr);
    EXPECT_EQ(AddComponentFromScript(a, AsClass(&cameraType)), nullptr);
    // The whole log is compared, so each of the four calls must log exactly one message, in this
    // order. The last one passes the type checks and fails by the ordinary duplicate rule.
    EXPECT_EQ(log.GetMessages(),
              (std::vector<std::string>{
                  "AddComponent asking for invalid type",
                  "AddComponent with MonoBehaviour is not allowed. Create a class that derives from MonoBehaviour and "
                  "add it instead.",
                  "AddComponent asking for \"Foreign\" which is not a Orvan engine type.",
                  "Can't add component 'Camera' to A because such a component is already added to the game object!",
              }));

    // A script type without a script asset gets one, then its behaviour.
    ScriptingObjectPtr wrapper = AddComponentFromScript(a, AsClass(&fresh));
    ASSERT_NE(wrapper, nullptr);
    // FindScriptByClass had no asset for Fresh, so one was created on the way, and only one.
    EXPECT_EQ(m_Scripts.createdScripts, 1);
    EXPECT_EQ(reinterpret_cast<Object*>(wrapper), a.QueryComponentByExactClassID(kScriptBehaviour));
}

TEST_F(ComponentUtilityTest, ABehaviourDestroyedByItsOwnBindingIsNotReturned)
{
    InstallFakeScripts();
    FakeClass suicidal{"Suicidal", "", &m_Scripts.behaviourBase};
    m_Scripts.destroyOnBind = true;
    GameObject& a = CreateGameObject("A", {"Transform"});
    // Binding runs inside AddComponent and deletes the new behaviour. AddComponent has to notice
    // this and return null instead of a dangling pointer.
    EXPECT_EQ(AddComponent(a, kScriptBehaviour, AsClass(&suicidal)), nullptr);
    EXPECT_EQ(ClassIDs(a), (std::vector<int>{kTransform}));
    m_Scripts.destroyOnBind = false;

    // A script behaviour whose destruction began is not destroyed again.
    Orvan::Component* behaviour = AddComponent(a, kScriptBehaviour, AsClass(&suicidal));
    ASSERT_NE(behaviour, nullptr);
    // Sets by hand what IsBehaviourBeingDestroyed reports, as if the destruction had already
    // begun.
    static_cast<TestScriptBehaviour*>(behaviour)->willDestroyRan = true;
    ScopedLogCapture log;
    DestroyObject(behaviour);
    EXPECT_TRUE(log.Contains("Destroying object multiple times."));
    // The second request is logged and dropped, and the behaviour keeps its place in the list.
    EXPECT_EQ(a.QueryComponentByExactClassID(kScriptBehaviour), behaviour);
}
} // namespace
