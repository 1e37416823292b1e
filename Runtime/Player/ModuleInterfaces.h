#pragma once
// Optional module interfaces: a module registers its interface object at
// start-up and everyone else reaches it through a getter that answers null
// while the module is absent. The registry does not own the objects.
//
// Main thread only; a getter returns the stored pointer without checks and a
// setter overwrites it.

#include "Runtime/Core/Utilities/NonCopyable.h"
#include "Runtime/Math/Forward.h"
#include "Runtime/Math/Vector3f.h"
#include "Platform/ManagedRuntime/Forward.h"

#include <cstdint>

class AudioClip;
class AudioCustomFilter;
namespace Orvan
{
class Component;
}
class MonoBehaviour;
class Object;
class WWW;
struct JobFence;
namespace AudioKit
{
class DSP;
}

// The audio module: the only way the rest of the engine reaches the audio
// layer. Twenty-one operations in this slot order; the audio layer's
// AudioModule implements them. Main thread.
class IAudio
{
public:
    virtual void SetPause(bool paused) = 0;                                            // 0
    virtual void SetPlayerPause(bool paused) = 0;                                      // 1
    virtual void FixedUpdate() = 0;                                                    // 2
    virtual void Update() = 0;                                                         // 3
    virtual void RefreshVideoTextures() = 0;                                           // 4
    virtual void UpdateVideoTextures() = 0;                                            // 5
    // Scene loading calls it after marking the objects to keep and before
    // the previous scene is unloaded.
    virtual void NotifyVideoTexturesSceneLoad() = 0;                                   // 6
    virtual void NotifyVideoTexturesA() = 0;                                           // 7
    virtual void NotifyVideoTexturesB() = 0;                                           // 8
    virtual AudioClip* CreateAudioClipFromWWW(WWW* www, bool stream, bool compressed, int audioType) = 0;  // 9
    virtual bool IsFormatSupportedByPlatform(const char* extension) = 0;               // 10
    virtual AudioKit::DSP* GetOrCreateDSPFromCustomFilter(AudioCustomFilter* filter) = 0;  // 11
    virtual AudioCustomFilter* CreateAudioCustomFilter(MonoBehaviour* behaviour) = 0;  // 12
    virtual void DestroyAudioCustomFilter(AudioCustomFilter* filter) = 0;              // 13
    virtual AudioKit::DSP* GetDSPFromAudioCustomFilter(AudioCustomFilter* filter) = 0; // 14
    virtual int SetBypassOnDSP(AudioKit::DSP* dsp, bool bypass) = 0;                   // 15
    virtual void ApplyAudioSettings(int mode) = 0;                                     // 16
    virtual bool SetOutputDevice(const void* deviceGuid) = 0;                          // 17
    virtual void SetInputDeviceId(const void* deviceId) = 0;                           // 18
    virtual int GetNumDrivers() = 0;                                                   // 19
    virtual bool IsAudioDisabled() = 0;                                                // 20

protected:
    ~IAudio() = default;
};

// Null until the audio module registers.
IAudio* GetIAudio();
void SetIAudio(IAudio* audio);

// The other optional modules. Their operations belong to the modules that
// implement them; the registry only holds the objects. Each getter answers
// null until its module stores its object, and again after the module's
// clean-up cleared it.

class IAnimationStateNetworkProvider
{
public:
    virtual ~IAnimationStateNetworkProvider() = default;

    // One animation state of a legacy Animation as the network sends it.
    struct AnimationNetworkState
    {
        bool enabled = false;
        float weight = 0.0f;
        float time = 0.0f;
    };
    // The component's states in its order: how many, then their records.
    virtual int GetNetworkStateCount(const Orvan::Component& animation) const
    {
        (void)animation;
        return 0;
    }
    virtual void GetNetworkStates(const Orvan::Component& animation, AnimationNetworkState* states, int count) const
    {
        (void)animation;
        (void)states;
        (void)count;
    }
    virtual void SetNetworkStates(Orvan::Component& animation, const AnimationNetworkState* states, int count)
    {
        (void)animation;
        (void)states;
        (void)count;
    }
};

class IAnimationBinding;

class IAnimation : public NonCopyable
{
public:
    virtual ~IAnimation() = default;
    // Registers a subsystem's binding for the class under its custom type;
    // the module does not own it.
    virtual void RegisterBinding(int classID, int customType, IAnimationBinding* binding)
    {
        (void)classID;
        (void)customType;
        (void)binding;
    }
    // Skinning from an animator's skeleton: maps each bone name hash to the
    // index of the avatar skeleton node with that hash; false when the
    // animator has no usable skeleton or a hash is missing (logged).
    virtual bool BindSkeletonIndices(Object& animator, const std::uint32_t* nameHashes, int count,
                                     std::uint16_t* skeletonIndices)
    {
        (void)animator;
        (void)nameHashes;
        (void)count;
        (void)skeletonIndices;
        return false;
    }
    // The fence of the animator's own jobs (null: none).
    virtual JobFence* GetAnimatorJobFence(Object& animator)
    {
        (void)animator;
        return nullptr;
    }
    // The job that writes skin matrices from an animator's pose, handed the
    // skinning's job data; null while the module registered none.
    using SkinMatrixJobFunction = void (*)(void* jobData);
    virtual SkinMatrixJobFunction GetSkinMatrixJob() { return nullptr; }
};

class Renderer;

// The realtime global-illumination runtime, in this slot order after the
// destructors. Without the module every operation does nothing or answers
// false.
class IEnlighten
{
public:
    virtual ~IEnlighten() = default;
    // An animated emission colour (four floats) of a renderer with a
    // realtime lightmap changed; whether its system takes it.
    virtual bool UpdateRendererEmission(Renderer* renderer, const float* color)
    {
        (void)renderer;
        (void)color;
        return false;
    }
    // Recomputes the albedo and emission of the renderer's system next frame.
    virtual bool QueueRendererAlbedoRefresh(int rendererInstanceID)
    {
        (void)rendererInstanceID;
        return false;
    }
    // After a scene load: loads the scene's GI data folder.
    virtual void LoadGIDataForScene(int sceneHandle) { (void)sceneHandle; }
    // Brings the loaded systems and probe sets in line with the active
    // lightmap settings' scene mapping, loading data from the folder (empty
    // after a scene's systems were removed).
    virtual void LoadGIDataFromFolder(const char* folder) { (void)folder; }
    virtual void QueueAllAlbedoRefresh() {}
};

struct ControlIdList;
class Behaviour;
template <class Owner>
struct ListElement;

// The immediate-mode GUI module, seven operations in this slot order.
class IIMGUI : public NonCopyable
{
public:
    virtual ~IIMGUI() = default;
    // One OnGUI call of one behaviour; whether the event was used.
    virtual bool RunOnGUI(int displayIndex, ControlIdList& controlIds, bool useLayout, int skinMode,
                          ScriptingMethodPtr method, int methodFlags, int instanceID) = 0;      // 0
    // Links a behaviour's GUI list node at the end of the module's list.
    virtual void AddGUIBehaviour(ListElement<Behaviour>& node) = 0;                    // 1
    virtual ScriptingClassPtr GetGUIStyleClass() = 0;                                        // 2
    virtual IIMGUI* GetModuleA() { return this; }                                           // 3
    virtual IIMGUI* GetModuleB() { return this; }                                           // 4
    virtual void* GetModuleC() { return nullptr; }                                          // 5
    // The displays a script class's OnGUI draws on (1 when not specified).
    virtual int GetOnGUITargetDisplayMask(ScriptingClassPtr scriptClass) = 0;               // 6
};

struct Ray;
struct RaycastHit2D;
class GameObject;
class Collider2D;
struct CircleCastSegment2D;
struct CircleCastContact2D;
struct ColliderSegmentTest2D;

// The 2D physics module, in this slot order; the 2D physics folder's
// Physics2DManager implements it. Main thread.
class IPhysics2D : public NonCopyable
{
public:
    virtual ~IPhysics2D() = default;
    // One fixed step of the 2D world, after the 3D step.
    virtual void Simulate() = 0;
    // Once per frame after the fixed-step loop, after 3D interpolation.
    virtual void Interpolate() = 0;
    // The managed argument of a 2D collision message, from its record.
    virtual ScriptingObjectPtr CreateCollision2D(const void* contactRecord) = 0;
    // Nearest hit of a 3D ray against the 2D world.
    virtual bool GetRayIntersection(const Ray& ray, int layerMask, RaycastHit2D& hit, float distance) = 0;
    // The game object a ray hit is reported for; null without a collider.
    virtual GameObject* GetRigidbodyOrColliderGameObject(const RaycastHit2D& hit) = 0;
    // One circle cast per segment; out holds at least limit + 1 records.
    // The number written, or limit + 1 once the record at index limit is.
    virtual int CircleCastAll(const CircleCastSegment2D* segments, int segmentCount, CircleCastContact2D* out,
                              int layerMask, int limit) = 0;
    // The first 2D collider on the game object of each loaded object named;
    // the number written.
    virtual int GetCollidersOfObjects(const int* instanceIDs, Collider2D** out, int count) = 0;
    // Sets the hit flag of each segment that starts inside or crosses one
    // of the colliders; other flags stay as they were.
    virtual void TestSegmentsAgainstColliders(ColliderSegmentTest2D* segments, int segmentCount,
                                              Collider2D* const* colliders, int colliderCount) = 0;
};

class Mesh;
class Cloth;
template <typename T>
class dynamic_array;

// The operations in the order of the module's table.
class IPhysics : public NonCopyable
{
public:
    virtual ~IPhysics() = default;

    // A rigid body's pose and velocities (52 bytes), for network state.
    struct RigidbodyState
    {
        Vector3f position;
        float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f}; // x, y, z, w
        Vector3f velocity;
        Vector3f angularVelocity;
    };
    // Position, rotation, velocity, angular velocity in this order; a
    // rotation that is not of unit length is refused and the others apply.
    virtual void SetRigidbodyState(Orvan::Component& body, const RigidbodyState& state)
    {
        (void)body;
        (void)state;
    }
    virtual void GetRigidbodyState(const Orvan::Component& body, RigidbodyState& state) const
    {
        (void)body;
        (void)state;
    }
    // The linear velocity of a rigid body; false (velocity untouched) when
    // the module cannot tell.
    virtual bool GetRigidbodyVelocity(const Orvan::Component& body, Vector3f& velocity) const;
    virtual Vector3f GetGravity() const { return Vector3f(0.0f, 0.0f, 0.0f); }
    // The capsule collider's height (its shape follows).
    virtual void SetCapsuleHeight(Orvan::Component& collider, float height)
    {
        (void)collider;
        (void)height;
    }
    // The managed Collision of a collision message's record, as the side
    // the record names as receiver sees it; null without one.
    virtual ScriptingObjectPtr ConvertCollision(const void* collisionRecord)
    {
        (void)collisionRecord;
        return nullptr;
    }
    // The instance id of the collider's physic material reference.
    virtual int GetColliderMaterialID(const Orvan::Component& collider) const
    {
        (void)collider;
        return 0;
    }
    // The instance id of a mesh collider's mesh reference.
    virtual int GetMeshColliderMeshID(const Orvan::Component& meshCollider) const
    {
        (void)meshCollider;
        return 0;
    }
    // A physics mesh made from a mesh (convex true: a convex one, else a
    // triangle one) under the transform and its flags; null when none was
    // made. A module without them makes none.
    virtual void* CreateCollisionMesh(Mesh& mesh, bool convex, const Matrix4x4f& transform, int transformFlags)
    {
        (void)mesh;
        (void)convex;
        (void)transform;
        (void)transformFlags;
        return nullptr;
    }
    // The mesh cooked for the target platform into bytes; empty on failure.
    virtual void CookCollisionMesh(Mesh& mesh, bool convex, std::uint32_t targetPlatform,
                                   dynamic_array<std::uint8_t>& bytes)
    {
        (void)mesh;
        (void)convex;
        (void)targetPlatform;
        (void)bytes;
    }
    // The cloth's per-frame update from freshly skinned buffers (vertices
    // and normals may be null; stride in bytes); with finish the simulated
    // positions and their normals are written back into them.
    virtual void UpdateClothVertices(Cloth& cloth, const Mesh* source, void* vertices, void* normals, int stride,
                                     bool finish)
    {
        (void)cloth;
        (void)source;
        (void)vertices;
        (void)normals;
        (void)stride;
        (void)finish;
    }
    // Height fields: released, and made from a description; a module
    // without them makes none.
    virtual void ReleaseHeightField(void* heightField) { (void)heightField; }
    virtual void* CreateHeightField(const void* description)
    {
        (void)description;
        return nullptr;
    }
    virtual void ReleaseTriangleMesh(void* handle) { (void)handle; }
    virtual void ReleaseConvexMesh(void* handle) { (void)handle; }
    // A physics mesh from bytes the physics library cooked earlier (convex
    // or triangle); the bytes are not kept. Null when none was made.
    virtual void* CreateMeshFromCookedData(bool convex, const void* bytes, std::uint32_t byteCount)
    {
        (void)convex;
        (void)bytes;
        (void)byteCount;
        return nullptr;
    }
    // Frees bytes the physics module handed out; null is ignored.
    virtual void FreeCookedData(void* bytes) { (void)bytes; }
};

namespace TextRendering
{
class ITextRendering
{
public:
    virtual ~ITextRendering() = default;
};
} // namespace TextRendering

struct Ray;
struct RaycastHit;
class Collider;
class GameObject;
template <typename T>
class dynamic_array;

// One segment of the batched casts: a sphere of the radius swept from start
// to end. The first word is the caller's; the casts do not read it.
struct CastSegment
{
    std::uint32_t tag;
    Vector3f start;
    Vector3f end;
    float radius;
};
static_assert(sizeof(CastSegment) == 32);

// The nearest hit of one segment.
struct CastSegmentHit
{
    std::int32_t segmentIndex;
    Vector3f point;
    Vector3f normal;
    std::int32_t colliderInstanceID;
    // The attached rigid body's, or else the collider's.
    std::int32_t ownerInstanceID;
};
static_assert(sizeof(CastSegmentHit) == 36);

// A segment with the answer of the any-hit cast.
struct CastSegmentAny
{
    CastSegment segment;
    bool hit;
};
static_assert(sizeof(CastSegmentAny) == 36);

// The 3D ray casts other modules use (the physics module implements it).
class IRaycast : public NonCopyable
{
public:
    virtual ~IRaycast() = default;
    // Sphere casts along the segments against at most maxShapes colliders
    // near them; writes the nearest hit of each segment that has one (never
    // a trigger) and returns how many were written.
    virtual int CastSegmentsClosest(const dynamic_array<CastSegment>& segments, dynamic_array<CastSegmentHit>& results,
                                    int layerMask, bool includeDynamic, int maxShapes, int queryTriggerInteraction,
                                    bool acceptStartInside) = 0;
    // Sets the answer of each segment that comes near one of the given
    // colliders to whether its sphere cast hits any of them (a start inside
    // counts); the others keep theirs.
    virtual void CastSegmentsAny(dynamic_array<CastSegmentAny>& segments, Collider* const* colliders,
                                 int colliderCount) = 0;
    virtual bool Raycast(const Ray& ray, int layerMask, int queryTriggerInteraction, RaycastHit& hit,
                         float maxDistance) = 0;
    // Appends every hit along the ray to out, in the physics module's order.
    virtual void RaycastAll(const Ray& ray, int layerMask, int queryTriggerInteraction, dynamic_array<RaycastHit>& out,
                            float maxDistance) = 0;
    // The game object of the hit collider's rigid body, or of the collider;
    // null without a collider.
    virtual GameObject* GetHitGameObject(const RaycastHit& hit) const = 0;
};

// Interfaces of modules this system never builds: no module stores them,
// so their getters always answer null and every user takes its null path.
class IOptionalModuleA;
class IOptionalModuleB;
class IOptionalModuleC;
class IOptionalModuleD;
class IOptionalModuleE;
class IOptionalModuleF;

IAnimationStateNetworkProvider* GetIAnimationStateNetworkProvider();
void SetIAnimationStateNetworkProvider(IAnimationStateNetworkProvider* provider);
IAnimation* GetIAnimation();
void SetIAnimation(IAnimation* animation);
IEnlighten* GetIEnlighten();
void SetIEnlighten(IEnlighten* enlighten);
IIMGUI* GetIIMGUI();
void SetIIMGUI(IIMGUI* imgui);
IPhysics2D* GetIPhysics2D();
void SetIPhysics2D(IPhysics2D* physics2D);
IPhysics* GetIPhysics();
void SetIPhysics(IPhysics* physics);
TextRendering::ITextRendering* GetITextRendering();
void SetITextRendering(TextRendering::ITextRendering* textRendering);
IRaycast* GetIRaycast();
void SetIRaycast(IRaycast* raycast);

IOptionalModuleA* GetIOptionalModuleA();
IOptionalModuleB* GetIOptionalModuleB();
IOptionalModuleC* GetIOptionalModuleC();
IOptionalModuleD* GetIOptionalModuleD();
IOptionalModuleE* GetIOptionalModuleE();
IOptionalModuleF* GetIOptionalModuleF();

// True as soon as the box from minimum to maximum, grown by margin on every
// side, intersects one of the count boxes (touching counts); false for an
// empty list. The raycast module's overlap queries use it.
bool IntersectAnyAABB(const Vector3f& minimum, const Vector3f& maximum, float margin, const AABB* boxes, int count);
