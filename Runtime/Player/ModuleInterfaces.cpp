/*
 * Holds one pointer per optional module, which the setters overwrite and the getters hand back
 * unchanged. A module stores its object when it starts and stores null when it goes, so callers
 * must test the answer before using it. The getters at the end have no setter and answer null. A
 * box overlap helper completes the code.
 */
#include "Runtime/Player/ModuleInterfaces.h"

#include "Runtime/Math/AABB.h"

namespace
{
IAudio* s_Audio = nullptr;
} // namespace

IAudio* GetIAudio()
{
    return s_Audio;
}

void SetIAudio(IAudio* audio)
{
    s_Audio = audio;
}

namespace
{
// The registry's other entries, all null at process start.
IAnimationStateNetworkProvider* s_AnimationStateNetworkProvider = nullptr;
IAnimation* s_Animation = nullptr;
IEnlighten* s_Enlighten = nullptr;
IIMGUI* s_IMGUI = nullptr;
IPhysics2D* s_Physics2D = nullptr;
IPhysics* s_Physics = nullptr;
TextRendering::ITextRendering* s_TextRendering = nullptr;
IRaycast* s_Raycast = nullptr;
} // namespace

IAnimationStateNetworkProvider* GetIAnimationStateNetworkProvider()
{
    return s_AnimationStateNetworkProvider;
}

void SetIAnimationStateNetworkProvider(IAnimationStateNetworkProvider* provider)
{
    s_AnimationStateNetworkProvider = provider;
}

IAnimation* GetIAnimation()
{
    return s_Animation;
}

void SetIAnimation(IAnimation* animation)
{
    s_Animation = animation;
}

IEnlighten* GetIEnlighten()
{
    return s_Enlighten;
}

void SetIEnlighten(IEnlighten* enlighten)
{
    s_Enlighten = enlighten;
}

IIMGUI* GetIIMGUI()
{
    return s_IMGUI;
}

void SetIIMGUI(IIMGUI* imgui)
{
    s_IMGUI = imgui;
}

IPhysics2D* GetIPhysics2D()
{
    return s_Physics2D;
}

void SetIPhysics2D(IPhysics2D* physics2D)
{
    s_Physics2D = physics2D;
}

// The fallback for a physics module that does not override this; the velocity argument is left
// unwritten, so callers must check the result before reading it.
bool IPhysics::GetRigidbodyVelocity(const Orvan::Component&, Vector3f&) const
{
    return false;
}

IPhysics* GetIPhysics()
{
    return s_Physics;
}

void SetIPhysics(IPhysics* physics)
{
    s_Physics = physics;
}

TextRendering::ITextRendering* GetITextRendering()
{
    return s_TextRendering;
}

void SetITextRendering(TextRendering::ITextRendering* textRendering)
{
    s_TextRendering = textRendering;
}

IRaycast* GetIRaycast()
{
    return s_Raycast;
}

void SetIRaycast(IRaycast* raycast)
{
    s_Raycast = raycast;
}

IOptionalModuleA* GetIOptionalModuleA()
{
    return nullptr;
}

IOptionalModuleB* GetIOptionalModuleB()
{
    return nullptr;
}

IOptionalModuleC* GetIOptionalModuleC()
{
    return nullptr;
}

IOptionalModuleD* GetIOptionalModuleD()
{
    return nullptr;
}

IOptionalModuleE* GetIOptionalModuleE()
{
    return nullptr;
}

IOptionalModuleF* GetIOptionalModuleF()
{
    return nullptr;
}

// Grows the query box once and tests it against each box in turn, stopping at the first hit. A box
// from 0 to 1 on each axis with margin 0.5 is tested as -0.5 to 1.5, so one starting at 1.4 on
// every axis hits. With a count of 0 the array is not read.
bool IntersectAnyAABB(const Vector3f& minimum, const Vector3f& maximum, float margin, const AABB* boxes, int count)
{
    AABB box = AABB::FromMinMax(minimum, maximum);
    box.Expand(margin);
    for (int i = 0; i < count; ++i)
    {
        if (IntersectAABBAABB(box, boxes[i]))
            return true;
    }
    return false;
}
