/*
 * Holds the constant table that describes the engine's classes and turns it into registry entries.
 * RegisterClassList first runs the folders' registration functions and then enters the table rows
 * whose ids are still free. Those entries point to generated functions, one per row, which
 * InitializeClassRegistry later calls to fill s_DescribedRTTI, base classes first.
 * StartObjectModelClasses runs this sequence up to the classes' initialisers, and
 * FinishObjectModelClasses must follow it to run the post-initialisers and build the message
 * handler table.
 */
#include "Runtime/Objects/ClassList.h"

#include "Runtime/Core/Logging/Assert.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/DirectorPlayer.h"
#include "Runtime/Animator/Animator.h"
#include "Runtime/Animator/AnimatorController.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Files/AssetBundle.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/InputManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Player/PlayerClasses.h"
#include "Runtime/Serialization/PreloadData.h"
#include "Runtime/Shaders/Renderers/QualitySettings.h"
#include "Runtime/Substance/SubstanceClasses.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/UI/UIClasses.h"
#include "Runtime/Web/Analytics/OrvanAnalyticsManager.h"
#include "Runtime/Web/CloudServices/CloudWebServicesManager.h"
#include "Runtime/Web/Connect/OrvanConnectSettings.h"

#include <array>
#include <utility>

namespace
{
// The 85 classes of the system: class id, registered name, base class id,
// abstract. Ids are sparse; the largest (320) lies below kClassIDBound. The
// object model's own table has 80; the asset bundle object (142), the
// light probes (258) and the procedural-material classes (185, 186 and the
// package, 188) join them, since all are read from files like any other
// object.
constexpr SystemClassDescription kSystemClasses[] = {
    {0, "Object", -1, true},
    {1, "GameObject", 18, false},
    {2, "Component", 18, false},
    {3, "LevelGameManager", 9, true},
    {4, "Transform", 2, false},
    {5, "TimeManager", 6, false},
    {6, "GlobalGameManager", 9, true},
    {8, "Behaviour", 2, true},
    {9, "GameManager", 0, true},
    {11, "AudioManager", 6, false},
    {13, "InputManager", 6, false},
    {18, "EditorExtension", 0, false},
    {19, "Physics2DSettings", 6, false},
    {20, "Camera", 8, false},
    {21, "Material", 130, false},
    {23, "MeshRenderer", 25, false},
    {25, "Renderer", 2, true},
    {27, "Texture", 130, true},
    {28, "Texture2D", 27, false},
    {30, "GraphicsSettings", 6, false},
    {33, "MeshFilter", 2, false},
    {43, "Mesh", 130, false},
    {45, "Skybox", 8, false},
    {47, "QualitySettings", 6, false},
    {48, "Shader", 49, false},
    {49, "TextAsset", 130, false},
    {50, "Rigidbody2D", 2, false},
    {53, "Collider2D", 8, true},
    {54, "Rigidbody", 2, false},
    {55, "PhysicsManager", 6, false},
    {56, "Collider", 2, true},
    {61, "BoxCollider2D", 53, false},
    {65, "BoxCollider", 56, false},
    {74, "AnimationClip", 207, false},
    {78, "TagManager", 6, false},
    {81, "AudioListener", 180, false},
    {82, "AudioSource", 180, false},
    {83, "AudioClip", 271, false},
    {84, "RenderTexture", 27, false},
    {89, "Cubemap", 28, false},
    {91, "AnimatorController", 93, false},
    {92, "GUILayer", 8, false},
    {93, "RuntimeAnimatorController", 130, true},
    {94, "ScriptMapper", 6, false},
    {95, "Animator", 320, false},
    {98, "DelayedCallManager", 6, false},
    {104, "RenderSettings", 3, false},
    {108, "Light", 8, false},
    {111, "Animation", 8, false},
    {114, "MonoBehaviour", 8, false},
    {115, "MonoScript", 49, false},
    {116, "MonoManager", 6, false},
    {117, "Texture3D", 27, false},
    {124, "FlareLayer", 8, false},
    {128, "Font", 130, false},
    {129, "PlayerSettings", 6, false},
    {130, "NamedObject", 18, true},
    {135, "SphereCollider", 56, false},
    {141, "BuildSettings", 6, false},
    {142, "AssetBundle", 130, false},
    {147, "ResourceManager", 6, false},
    {148, "NetworkView", 8, false},
    {149, "NetworkManager", 6, false},
    {150, "PreloadData", 130, false},
    {155, "MasterServerInterface", 6, false},
    {157, "LightmapSettings", 3, false},
    {180, "AudioBehaviour", 8, true},
    {185, "ProceduralMaterial", 21, false},
    {186, "ProceduralTexture", 27, false},
    {187, "Texture2DArray", 27, false},
    {188, "SubstanceArchive", 130, false},
    {207, "Motion", 130, true},
    {212, "SpriteRenderer", 25, false},
    {213, "Sprite", 130, false},
    {222, "CanvasRenderer", 2, false},
    {223, "Canvas", 8, false},
    {224, "RectTransform", 4, false},
    {225, "CanvasGroup", 8, false},
    {258, "LightProbes", 130, false},
    {271, "SampleClip", 130, false},
    {300, "RuntimeInitializeOnLoadManager", 6, false},
    {301, "CloudWebServicesManager", 6, false},
    {303, "OrvanAnalyticsManager", 6, false},
    {310, "OrvanConnectSettings", 6, false},
    {320, "DirectorPlayer", 8, true},
};
constexpr std::size_t kSystemClassCount = sizeof(kSystemClasses) / sizeof(kSystemClasses[0]);

// The RTTI records of the classes registered from their descriptions.
RTTI s_DescribedRTTI[kSystemClassCount] = {};

// A RegisterRTTIFunction takes no arguments, so the row is fixed by the template parameter. Index
// is a row number, not a class id: row 7 is Behaviour, and its function registers class id 8,
// because id 7 is not in the table.
template <std::size_t Index>
void RegisterDescribedClassRTTI()
{
    RegisterSystemClassRTTI(kSystemClasses[Index].classID);
}

template <std::size_t... Indices>
constexpr std::array<RegisterRTTIFunction, kSystemClassCount> MakeDescribedRegisterFunctions(
    std::index_sequence<Indices...>)
{
    // The pack expands in row order, so element i is the function for row i;
    // RegisterSystemClassDescriptions relies on this pairing.
    return {&RegisterDescribedClassRTTI<Indices>...};
}

constexpr std::array<RegisterRTTIFunction, kSystemClassCount> kDescribedRegisterFunctions =
    MakeDescribedRegisterFunctions(std::make_index_sequence<kSystemClassCount>());

// Linear search over the rows; the result indexes both kSystemClasses and s_DescribedRTTI. Id 8
// gives 7, and id 7, which has no row, gives -1.
int FindDescriptionIndex(int classID)
{
    for (std::size_t i = 0; i < kSystemClassCount; ++i)
    {
        if (kSystemClasses[i].classID == classID)
            return static_cast<int>(i);
    }
    return -1;
}

// For classes that need RTTI but no start-up, post-start-up or cleanup callback; the callback
// passes skip the three null pointers.
template <class T>
void RegisterObjectClass()
{
    RegisterClassCallbacks(T::kClassID, &ObjectClass<T>::RegisterRTTI, nullptr, nullptr, nullptr);
}
} // namespace

const SystemClassDescription* GetSystemClassDescriptions(std::size_t& count)
{
    count = kSystemClassCount;
    return kSystemClasses;
}

const SystemClassDescription* FindSystemClassDescription(int classID)
{
    const int index = FindDescriptionIndex(classID);
    return index >= 0 ? &kSystemClasses[index] : nullptr;
}

void RegisterSystemClassRTTI(int classID)
{
    const int index = FindDescriptionIndex(classID);
    if (index < 0)
        return;
    const SystemClassDescription& description = kSystemClasses[index];
    // Object's row is the only one with a negative base. Its record is the one that
    // ObjectClass<Object> fills, not a slot of s_DescribedRTTI, so there is a single root record
    // for derived classes to point to.
    if (description.baseClassID < 0)
    {
        ObjectClass<Object>::RegisterRTTI();
        return;
    }
    // The base record must exist before the lookup in the next statement, or the class would be
    // stored with a null base. The call works up the chain until it meets a registered class: for
    // BoxCollider2D the table gives 61, 53, 8, 2, 18, 0. A folder's own registration of a base is
    // preferred to its description.
    EnsureClassRTTIRegistered(description.baseClassID);
    RegisterRTTI(description.classID, &s_DescribedRTTI[index], FindRTTIByClassID(description.baseClassID),
                 description.className, 0, nullptr, description.isAbstract);
}

// Only function pointers are stored here, so LevelGameManager may be entered before its base
// GameManager; no RTTI is built until those functions are called.
void RegisterObjectsClasses()
{
    RegisterClassCallbacks(Object::kClassID, &ObjectClass<Object>::RegisterRTTI, nullptr, nullptr, nullptr);
    RegisterObjectClass<LevelGameManager>();
    RegisterObjectClass<GlobalGameManager>();
    RegisterObjectClass<GameManager>();
    RegisterObjectClass<EditorExtension>();
    RegisterObjectClass<NamedObject>();
}

// Has to run after the folders' functions. RegisterEngineClassCallbacks leaves an id alone once it
// has an RTTI function, so an implemented class keeps its own entry. Run first, the description
// would hold the entry, and a later RegisterClassCallbacks for that id would report a duplicate.
void RegisterSystemClassDescriptions()
{
    for (std::size_t i = 0; i < kSystemClassCount; ++i)
    {
        RegisterEngineClassCallbacks(kSystemClasses[i].classID, kDescribedRegisterFunctions[i], nullptr, nullptr,
                                     nullptr);
    }
}

// Entries are stored by class id, so the RTTI and callback passes go in ascending id whatever the
// order of these calls. A second run while the registration table still exists reports duplicate
// ids; CallClassCleanups deletes the table, after which the list can be entered anew.
void RegisterClassList()
{
    RegisterObjectsClasses();
    // The component layer: GameObject (1), Component (2), Behaviour (8).
    RegisterGameObjectClass();
    RegisterComponentClass();
    RegisterBehaviourClass();
    // Transform (4) and RectTransform (224) register together: RectTransform
    // needs its base first.
    RegisterTransformClasses();
    RegisterTimeManagerClass();
    RegisterInputManagerClass();
    RegisterDelayedCallManagerClass();
    RegisterTagManagerClass();
    RegisterMonoClasses();
    RegisterSerializationClasses();
    RegisterAssetBundleClasses();
    RegisterPlayerClasses();
    RegisterAudioManagerClass();
    RegisterPhysicsClasses();
    RegisterPhysics2DClasses();
    RegisterTexturesClasses();
    RegisterMeshesClasses();
    RegisterShadersClasses();
    RegisterSubstanceClasses();
    RegisterCameraClasses();
    RegisterAnimationClasses();
    RegisterAnimatorControllerClasses();
    RegisterDirectorPlayerClass();
    RegisterAnimatorClass();
    RegisterCloudServicesClasses();
    RegisterConnectClasses();
    RegisterAnalyticsManagerClass();
    RegisterNetworkingClasses();
    RegisterTextClasses();
    RegisterUIClasses();
    // Folders that implement classes add their registration function here,
    // in dependency order, before the descriptions fill the gaps.
    RegisterSystemClassDescriptions();
}

void StartObjectModelClasses()
{
    RegisterClassList();
    // The type indices are built here from the classes entered so far, so the registration list
    // must be complete by now.
    InitializeClassRegistry();
    CreateMessageHandlerTable();
    InitializeManagerContext();
    // Last, so that the class initialisers find the registry, the message handler table and the
    // manager context in place.
    CallClassInitializers();
}

void FinishObjectModelClasses()
{
    // The callbacks come first, so the handler table is built from the state they leave.
    CallClassPostInitializers();
    BuildMessageHandlerTable();
}
