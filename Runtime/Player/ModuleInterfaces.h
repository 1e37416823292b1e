#pragma once
// Optional module interfaces: a module registers its interface object at
// start-up and everyone else reaches it through a getter that answers null
// while the module is absent. The registry does not own the objects.
//
// Main thread only; a getter returns the stored pointer without checks and a
// setter overwrites it.

#include "Runtime/Core/Utilities/NonCopyable.h"
#include "Runtime/Math/Forward.h"

// The audio module as the player code calls it. Only the level-change hook
// has a caller so far.
class IAudio
{
public:
    virtual ~IAudio() = default;
    virtual void SetPause(bool paused) = 0;
    virtual void FixedUpdate() = 0;
    virtual void Update() = 0;
    virtual void StopStreams() = 0;
    virtual void UpdateStreams() = 0;
    // A single-scene load calls it before the previous scene is unloaded:
    // the module walks its live audio sources.
    virtual void OnLevelChange() = 0;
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
};

class IAnimation : public NonCopyable
{
public:
    virtual ~IAnimation() = default;
};

class IEnlighten
{
public:
    virtual ~IEnlighten() = default;
};

class IIMGUI : public NonCopyable
{
public:
    virtual ~IIMGUI() = default;
};

class IPhysics2D
{
public:
    virtual ~IPhysics2D() = default;
};

class IPhysics : public NonCopyable
{
public:
    virtual ~IPhysics() = default;
};

namespace TextRendering
{
class ITextRendering
{
public:
    virtual ~ITextRendering() = default;
};
} // namespace TextRendering

class IRaycast : public NonCopyable
{
public:
    virtual ~IRaycast() = default;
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
