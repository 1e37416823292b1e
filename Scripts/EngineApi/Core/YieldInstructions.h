#pragma once
// What a coroutine may yield to the engine's scheduler, the handle of a
// running coroutine, and the step the engine calls to advance one
// ("OrvanEngine.dll"). The scheduler recognises each class by its class
// record and reads the first field where it needs one.

#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ManagedRef.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"

#include <cstdint>

namespace OrvanEngine
{
    class YieldInstruction : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(YieldInstruction)
    };

    // Made by the engine only. The finalizer hands the native record back,
    // which the engine frees on its main thread.
    class Coroutine : public YieldInstruction
    {
        ORVAN_SCRIPTING_CLASS(Coroutine)
    public:
        void Finalize();

        Scripting::NativeInt m_Ptr;
    };

    class WaitForSeconds : public YieldInstruction
    {
        ORVAN_SCRIPTING_CLASS(WaitForSeconds)
    public:
        static Scripting::Ref<WaitForSeconds> New(float seconds);
        void Construct(float seconds) { m_Seconds = seconds; }

        float m_Seconds;
    };

    class WaitForEndOfFrame : public YieldInstruction
    {
        ORVAN_SCRIPTING_CLASS(WaitForEndOfFrame)
    public:
        static Scripting::Ref<WaitForEndOfFrame> New();
    };

    class WaitForFixedUpdate : public YieldInstruction
    {
        ORVAN_SCRIPTING_CLASS(WaitForFixedUpdate)
    public:
        static Scripting::Ref<WaitForFixedUpdate> New();
    };

    // The base of yield instructions written in script code: an enumerator
    // the scheduler steps once a frame while keepWaiting holds.
    class CustomYieldInstruction : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(CustomYieldInstruction)
    public:
        virtual bool get_keepWaiting() { return false; }
        bool MoveNext() { return get_keepWaiting(); }
        Scripting::Ref<System::Object> get_Current() { return nullptr; }
        void Reset() {}
    };

    // Waits on the real-time clock, which time scale and pauses leave alone.
    class WaitForSecondsRealtime : public CustomYieldInstruction
    {
        ORVAN_SCRIPTING_CLASS(WaitForSecondsRealtime)
    public:
        static Scripting::Ref<WaitForSecondsRealtime> New(float time);
        void Construct(float time);
        bool get_keepWaiting() override;

        // The real time to wait for.
        float waitTime;
    };

    // The handle of the engine's asynchronous work (loads and requests),
    // made by native code, which stores the operation's address; 0 means
    // none, and every member then raises System.NullReferenceException.
    class AsyncOperation : public YieldInstruction
    {
        ORVAN_SCRIPTING_CLASS(AsyncOperation)
    public:
        // Tells the operation its wrapper is gone; the collector's finalizer
        // thread calls it.
        void InternalDestroy();
        // InternalDestroy, then the base finalizer even when it raised; the
        // exception leaves after the base finalizer.
        void Finalize();
        bool get_isDone();
        float get_progress();
        std::int32_t get_priority();
        // A negative priority is logged and stored as 0.
        void set_priority(std::int32_t priority);
        bool get_allowSceneActivation();
        void set_allowSceneActivation(bool allow);

        Scripting::NativeInt m_Ptr;
    };

    class SetupCoroutine : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(SetupCoroutine)
    public:
        // Advances the enumerator and stores its answer (1 or 0) in the byte
        // at resultAddress; a zero address raises System.ArgumentException.
        static void InvokeMoveNext(Scripting::Ref<System::Object> enumerator, Scripting::NativeInt resultAddress);
        // Calls the target's own method of that name with the argument (none
        // for null); a missing method raises System.MissingMethodException.
        static Scripting::Ref<System::Object> InvokeMember(Scripting::Ref<System::Object> target,
                                                           Scripting::Ref<System::String> name,
                                                           Scripting::Ref<System::Object> argument);
    };
}
