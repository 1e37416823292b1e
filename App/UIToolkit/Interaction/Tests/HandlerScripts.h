#pragma once
// Script components the event delegate, tween and button tests point their
// handlers at. Every call is written to one program-wide list of lines, in
// order. RecordingTween keeps what the tween base handed it last. Main
// thread.

#include "App/UIToolkit/Interaction/EventDelegate.h"
#include "App/UIToolkit/Interaction/TweenBase.h"
#include "Scripts/EngineApi/Audio/AudioApi.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"

#include <cstdint>
#include <string>
#include <vector>

class HandlerBase : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(HandlerBase)
public:
    void Twice() { Record("base Twice"); }
    void Inherited() { Record("Inherited"); }

    static std::vector<std::string>& Calls();
    void Record(const std::string& line);
};

class HandlerScript : public HandlerBase
{
    ORVAN_SCRIPTING_CLASS(HandlerScript)
public:
    void Count() { Record("Count"); }
    // Records the name of the handler's own object.
    void Named();
    // An event listener's press callback.
    void Pressed(Scripting::Ref<OrvanEngine::GameObject> go, bool state);
    // A validator that refuses every change.
    bool Refuse(bool)
    {
        Record("Refuse");
        return false;
    }
    // Removes its own entry from list while the list runs.
    void RemoveSelf();
    // Two methods of one name at this level: a lookup by name misses here.
    void TwiceA() { Record("Twice"); }
    void TwiceB(std::int32_t) { Record("Twice int"); }
    std::int32_t Returns()
    {
        Record("Returns");
        return 1;
    }
    void Take(float value);
    void Bump(std::int32_t& value);
    void Reverse();
    void Throw();
    float get_level() { return level; }

    float level;
    EventDelegate::ListRef list;
    Scripting::Ref<TweenBase> tween;
};

class RecordingTween : public TweenBase
{
    ORVAN_SCRIPTING_CLASS(RecordingTween)
public:
    void Construct() { TweenBase::Construct(); }
    void OnUpdate(float factor, bool isFinished) override
    {
        lastFactor = factor;
        lastFinished = isFinished;
        ++samples;
    }

    float lastFactor;
    bool lastFinished;
    std::int32_t samples;
};

// Members a property binding reads and writes: plain fields, a property
// with both accessors and one that can only be written.
class BoundScript : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(BoundScript)
public:
    float get_ratio() { return ratio; }
    void set_ratio(float value) { ratio = value; }
    void set_writeOnly(std::int32_t value) { whole = value; }

    std::int32_t whole;
    float ratio;
    Scripting::Ref<System::String> text;
    Scripting::Ref<OrvanEngine::Transform> link;
};

void RegisterHandlerScripts(ScriptingImagePtr image);

// One-shot sound plays the scene's audio source was asked for.
std::int32_t& PlayedOneShots();
// An empty clip of the engine, as scripts see it.
Scripting::Ref<OrvanEngine::AudioClip> NewClip();
