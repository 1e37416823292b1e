#pragma once
// AudioEffect: the base of every effect of the app's chain (a plain managed
// object, "Assembly-CSharp.dll"). It holds the user's switch and the dry/wet
// gains of a linear crossfade that runs over kCrossfadeFrames processed
// frames whenever the effect is switched.
//
// Threads: SetEnabled and Restart run on the main thread; Process and
// UpdateCrossfade on whichever thread runs the chain (the audio mixer thread
// live, the main thread offline), never two at once for one effect. The
// switch and the transition flag are shared through relaxed atomic accesses;
// the crossfade counter and the gains belong to the processing thread.

#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"

#include <cstdint>

namespace AppScripts
{
    class AudioEffect : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(AudioEffect)
    public:
        static constexpr std::int32_t kCrossfadeFrames = 22050;
        // The most frames one ProcessBlock call takes.
        static constexpr std::int32_t kBlockFrames = 256;

        // The managed constructor: switched off, with a crossfade pending.
        void Construct();

        // One stereo frame in place. The base does nothing.
        virtual void Process(float& left, float& right);
        // count stereo frames (left and right side by side, at most
        // kBlockFrames) in place, as the chain runs them: each frame as
        // Process gives it, and a frame the effect leaves not finite is
        // written as 0 with the effect's state cleared (ClearState) before
        // the next. The switches and parameters are read once a block. The
        // base steps Process; the costly effects run whole blocks.
        virtual void ProcessBlock(float* frames, std::int32_t count);
        // Called when the effect is switched on.
        virtual void Restart();
        // Forgets everything the effect remembers of past frames (filter
        // states, lines, envelopes), keeping its settings and its crossfade:
        // the chain calls it on the processing thread when the effect gave a
        // value that is not finite. Allocates nothing.
        virtual void ClearState();

        // The crossfade counter is not reset: a reversal continues from it.
        void SetEnabled(bool on);
        // Once per processed frame, at the top of Process: sets dry and wet.
        void UpdateCrossfade();
        // count UpdateCrossfade steps at once. While a fade runs in the
        // block, true, with each frame's dry and wet gain written twice (once
        // for each channel of the frame) into dryGains and wetGains of 2 count
        // values; otherwise false, the arrays untouched, and dry and wet hold
        // the gains of every frame.
        bool CrossfadeBlock(std::int32_t count, float* dryGains, float* wetGains);

        bool IsEnabled() const;
        bool IsTransitioning() const;
        // Neither switched on nor fading: the usual Process returns at once.
        bool IsIdle() const { return !IsEnabled() && !IsTransitioning(); }

        Scripting::Bool enabled;
        float dry;
        float wet;
        Scripting::Bool transitioning;
        std::int32_t transitionFrame;
    };

    // A new object of a script class, made by its managed constructor with
    // arguments.
    template <class T, class... Arguments>
    Scripting::Ref<T> NewObject(Arguments... arguments)
    {
        auto* made = static_cast<T*>(NewScriptingObject(T::s_ScriptingClass));
        made->Construct(arguments...);
        return made;
    }

    // Class-wide helpers of the effects. NaN gives low.
    float Clamp01(float value);
    float Clamp(float value, float low, float high);
    // Whether a control value (from a row or a stored preset) may be used:
    // NaN and infinity are refused with one warning naming the setter, and
    // the setter then stores its default. Main thread.
    bool AcceptControl(float v, const char* setter);
    // (base^v - 1) / divisor in the managed library's arithmetic: the power
    // taken in double and rounded to float.
    float PowerCurve(float base, float v, float divisor);
}
