#pragma once
// The experimental playable graph of "OrvanEngine.dll"
// (OrvanEngine.Experimental.Director): Playable, a value handle to a native
// graph node (its address and the version it had when the handle was made),
// the node kinds built on it, which convert to a plain Playable by copying
// the handle, and CustomAnimationPlayable, the node class whose instances
// native code creates and calls back by name. Every query is one internal
// call on the handle, which native code validates (a stale or null handle
// raises there); the script side adds the input bookkeeping and the bounds
// checks. Main thread only.

#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Platform/ManagedRuntime/ManagedObject.h"

#include <cstdint>

namespace System
{
    class Type;
}

namespace OrvanEngine::Experimental::Director
{
    enum class PlayState : std::int32_t
    {
        Paused = 0,
        Playing = 1,
    };

    struct Playable
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;

        using PlayableArray = Scripting::ArrayRef<Playable>;

        bool IsValid() const;
        void Destroy() const;
        std::int32_t get_inputCount() const;
        std::int32_t get_outputCount() const;
        // The handle with version 10 and no node when nothing is there.
        Playable GetInput(std::int32_t inputPort) const;
        Playable GetOutput(std::int32_t outputPort) const;
        // Every input in port order.
        PlayableArray GetInputs() const;
        float GetInputWeight(std::int32_t index) const;
        bool SetInputWeight(std::int32_t inputIndex, float weight) const;
        PlayState get_state() const;
        void set_state(PlayState value) const;
        double get_time() const;
        void set_time(double value) const;
        double get_duration() const;
        void set_duration(double value) const;

        // True for an existing input port; -1 passes only with acceptAny
        // (the next free port). Anything else raises
        // System.IndexOutOfRangeException.
        bool CheckInputBounds(std::int32_t inputIndex) const { return CheckInputBounds(inputIndex, false); }
        bool CheckInputBounds(std::int32_t inputIndex, bool acceptAny) const;
        // Connects source to the next free port and returns that port; a
        // refused connection raises System.InvalidOperationException.
        std::int32_t AddInput(Playable source) const;
        // Replaces the input at an existing port.
        bool SetInput(Playable source, std::int32_t index) const;
        // The sources become the inputs in order, each at weight 1; ports
        // beyond them keep weight 0. True when any connection was made.
        bool SetInputs(PlayableArray sources) const;
        bool RemoveInput(std::int32_t index) const;
        bool RemoveAllInputs() const;

        std::int32_t GetHashCode() const;
        // Equal only to another playable (or node) with the same node and
        // version; a hash collision is not equality.
        bool Equals(Scripting::Ref<System::Object> other) const;

        Scripting::NativeInt m_Handle;
        std::int32_t m_Version;
    };

    // The static forms, taking the playable by value.
    class Playables : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(Playables)
    public:
        // targetInputPort -1 takes the next free port.
        static bool Connect(Playable source, Playable target, std::int32_t sourceOutputPort, std::int32_t targetInputPort);
        static void Disconnect(Playable target, std::int32_t inputPort);
        static void Destroy(Playable target);
        static bool IsValid(Playable target) { return target.IsValid(); }
        // The node's script object as type, or null for a stale handle.
        static Scripting::Ref<System::Object> CastTo(Scripting::Ref<System::Type> type, Playable target);
    };

    // The members of Playable on a node kind, through its handle.
#define ORVAN_PLAYABLE_FORWARDERS                                                                                        \
    bool IsValid() const { return ToPlayable().IsValid(); }                                                              \
    void Destroy() const { ToPlayable().Destroy(); }                                                                     \
    std::int32_t get_inputCount() const { return ToPlayable().get_inputCount(); }                                        \
    std::int32_t get_outputCount() const { return ToPlayable().get_outputCount(); }                                      \
    Playable GetInput(std::int32_t port) const { return ToPlayable().GetInput(port); }                                   \
    Playable GetOutput(std::int32_t port) const { return ToPlayable().GetOutput(port); }                                 \
    Playable::PlayableArray GetInputs() const { return ToPlayable().GetInputs(); }                                       \
    float GetInputWeight(std::int32_t index) const { return ToPlayable().GetInputWeight(index); }                        \
    bool SetInputWeight(std::int32_t index, float weight) const { return ToPlayable().SetInputWeight(index, weight); }   \
    PlayState get_state() const { return ToPlayable().get_state(); }                                                     \
    void set_state(PlayState value) const { ToPlayable().set_state(value); }                                             \
    double get_time() const { return ToPlayable().get_time(); }                                                          \
    void set_time(double value) const { ToPlayable().set_time(value); }                                                  \
    double get_duration() const { return ToPlayable().get_duration(); }                                                  \
    void set_duration(double value) const { ToPlayable().set_duration(value); }                                          \
    std::int32_t AddInput(Playable source) const { return ToPlayable().AddInput(source); }                               \
    bool SetInput(Playable source, std::int32_t index) const { return ToPlayable().SetInput(source, index); }            \
    bool SetInputs(Playable::PlayableArray sources) const { return ToPlayable().SetInputs(sources); }                    \
    bool RemoveInput(std::int32_t index) const { return ToPlayable().RemoveInput(index); }                               \
    bool RemoveAllInputs() const { return ToPlayable().RemoveAllInputs(); }

    struct AnimationPlayable
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;

        Playable ToPlayable() const { return handle; }
        static Playable op_Implicit(AnimationPlayable node) { return node.handle; }
        ORVAN_PLAYABLE_FORWARDERS

        Playable handle;
    };

    // The node of an animator's controller graph, as the state machine
    // callbacks that take it receive the node that sent them.
    struct AnimatorControllerPlayable
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;

        Playable ToPlayable() const { return handle; }
        static Playable op_Implicit(AnimatorControllerPlayable node) { return node.handle; }

        Playable handle;
    };

    struct GenericMixerPlayable
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;

        // A new native mixer.
        static GenericMixerPlayable Create();
        Playable ToPlayable() const { return handle; }
        static Playable op_Implicit(GenericMixerPlayable node) { return node.handle; }
        ORVAN_PLAYABLE_FORWARDERS

        Playable handle;
    };

    // What a script node's frame callbacks receive, copied from the
    // director's frame record for each call.
    struct FrameData
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;

        std::int32_t updateId;
        double time;
        double previousTime;
        float timeScale;
    };

    // The base native code looks up for script nodes.
    class ScriptPlayable : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(ScriptPlayable)
    };

    // A node whose behaviour a script class supplies by overriding the frame
    // and state callbacks, which do nothing here. Native code makes such a
    // node by storing the handle first and then running the constructor;
    // a script that constructs one directly gets no handle, and the
    // constructor raises System.InvalidOperationException.
    class CustomAnimationPlayable : public ScriptPlayable
    {
        ORVAN_SCRIPTING_CLASS(CustomAnimationPlayable)
    public:
        void Construct();
        void SetHandle(std::int32_t version, Scripting::NativeInt playableHandle);
        Playable ToPlayable() const { return Playable{m_Handle, m_Version}; }
        static Playable op_Implicit(Scripting::Ref<CustomAnimationPlayable> node) { return node->ToPlayable(); }
        ORVAN_PLAYABLE_FORWARDERS

        virtual void PrepareFrame(FrameData) {}
        virtual void ProcessFrame(FrameData, Scripting::Ref<System::Object>) {}
        virtual void OnSetTime(float) {}
        virtual void OnSetPlayState(PlayState) {}
        virtual void OnDestroy() {}

        Scripting::NativeInt m_Handle;
        std::int32_t m_Version;
    };

#undef ORVAN_PLAYABLE_FORWARDERS

    void RegisterDirectorClasses(ScriptingImagePtr image);
}
