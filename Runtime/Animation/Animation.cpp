#include "Runtime/Animation/Animation.h"

#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/TimeManager.h"

#include <utility>

// ---- AnimationState

AnimationState::AnimationState(std::string name, float length) : m_Name(std::move(name)), m_Length(length) {}

AnimationState::~AnimationState()
{
    if (m_Wrapper == 0 || !IsScriptingRuntimeInitialized())
        return;
    if (ScriptingObjectPtr wrapper = GetGCHandleTarget(m_Wrapper))
        SetCachedPtrOnScriptingObject(wrapper, nullptr);
    FreeGCHandle(m_Wrapper);
}

void AnimationState::Advance(float deltaTime)
{
    if (!m_Playing)
        return;
    m_Time += static_cast<double>(m_Speed) * deltaTime;
    // A clip played to its end stops and rewinds, ready for the next play.
    if (m_Speed >= 0.0f && m_Time >= m_Length)
    {
        m_Time = 0.0;
        m_Playing = false;
    }
    else if (m_Speed < 0.0f && m_Time <= 0.0)
    {
        m_Time = 0.0;
        m_Playing = false;
    }
}

ScriptingObjectPtr AnimationState::GetScriptingWrapper(ScriptingClassPtr wrapperClass)
{
    if (ScriptingObjectPtr wrapper = GetGCHandleTarget(m_Wrapper))
        return wrapper;
    if (wrapperClass == nullptr)
        return nullptr;
    ScriptingObjectPtr wrapper = NewScriptingObject(wrapperClass);
    SetCachedPtrOnScriptingObject(wrapper, this);
    m_Wrapper = NewGCHandle(wrapper);
    return wrapper;
}

// ---- Animation

Animation::Animation(MemoryLabel label) : Behaviour(label), m_UpdateNode(this) {}

Animation::~Animation() = default;

AnimationState& Animation::AddClip(const std::string& name, float length)
{
    if (m_DefaultClip.empty())
        m_DefaultClip = name;
    auto made = std::make_unique<AnimationState>(name, length);
    for (std::unique_ptr<AnimationState>& state : m_States)
    {
        if (state->GetName() == name)
        {
            state = std::move(made);
            return *state;
        }
    }
    m_States.push_back(std::move(made));
    return *m_States.back();
}

AnimationState* Animation::GetStateAtIndex(int index) const
{
    if (index < 0 || index >= GetStateCount())
        return nullptr;
    return m_States[static_cast<std::size_t>(index)].get();
}

AnimationState* Animation::FindState(const std::string& name) const
{
    for (const std::unique_ptr<AnimationState>& state : m_States)
        if (state->GetName() == name)
            return state.get();
    return nullptr;
}

bool Animation::Play(const std::string& name)
{
    AnimationState* played = FindState(name);
    if (played == nullptr)
        return false;
    for (const std::unique_ptr<AnimationState>& state : m_States)
    {
        if (state.get() == played || !state->IsPlaying())
            continue;
        // A stopped state starts from the beginning when played again.
        state->SetPlaying(false);
        state->SetTime(0.0);
    }
    played->SetPlaying(true);
    return true;
}

bool Animation::PlayDefault()
{
    if (FindState(m_DefaultClip) == nullptr)
    {
        ReportLogEntry("Default clip could not be found in attached animations list.", 0, "", 0, kLogModeError,
                       GetInstanceID());
        return false;
    }
    return Play(m_DefaultClip);
}

bool Animation::IsPlaying() const
{
    for (const std::unique_ptr<AnimationState>& state : m_States)
        if (state->IsPlaying())
            return true;
    return false;
}

bool Animation::IsPlaying(const std::string& name) const
{
    const AnimationState* state = FindState(name);
    return state != nullptr && state->IsPlaying();
}

void Animation::Update()
{
    const TimeManager* time = GetTimeManager();
    const float deltaTime = time != nullptr ? time->GetDeltaTime() : 0.0f;
    for (const std::unique_ptr<AnimationState>& state : m_States)
        state->Advance(deltaTime);
}

void Animation::AddToManager()
{
    GetBehaviourManager().AddBehaviour(m_UpdateNode, 0);
}

void Animation::RemoveFromManager()
{
    m_UpdateNode.Unlink();
}

void RegisterAnimationClasses()
{
    RegisterEngineClassCallbacks(Animation::kClassID, &ObjectClass<Animation>::RegisterRTTI, nullptr, nullptr,
                                 nullptr);
    RegisterAnimationClipClasses();
}
