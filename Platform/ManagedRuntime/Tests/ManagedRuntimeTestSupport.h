#pragma once
// Managed classes, environment and helpers shared by the runtime's tests.

#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"

#include <atomic>
#include <cstdio>
#include <functional>
#include <pthread.h>
#include <string>

namespace RuntimeTests
{
    // A graph node with two references, a payload and a value.
    class Node : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(Node)
    public:
        Scripting::Ref<Node> m_Left;
        Scripting::Ref<Node> m_Right;
        Scripting::Ref<System::Object> m_Payload;
        Scripting::ArrayRef<Scripting::Ref<System::Object>> m_Items;
        std::int32_t m_Value;
    };

    // Stands for the engine's object base: a wrapper with a native pointer
    // as its first field.
    class Asset : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(Asset)
    public:
        void* m_CachedPtr;
        std::int32_t m_Id;
    };

    class DerivedAsset final : public Asset
    {
        ORVAN_SCRIPTING_CLASS(DerivedAsset)
    };

    // Counts its finalization and records the thread it ran on.
    class Finalizable final : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(Finalizable)
    public:
        void Finalize();
        std::int32_t m_Id;
    };

    // Its finalizer raises a managed exception.
    class ThrowingFinalizable final : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(ThrowingFinalizable)
    public:
        void Finalize();
    };

    struct Vector3
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;
        float x, y, z;
    };

    // A class whose static field the reachability scan reads.
    class StaticHolder final : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(StaticHolder)
    public:
        inline static Scripting::Ref<Node> s_Root;
    };

    ScriptingClassPtr GetDisposableInterface();

    // Registers the classes of the member, delegate and coroutine tests
    // (ClassMemberTests.cpp) into the test image.
    void RegisterMemberTestClasses(ScriptingImagePtr image);

    // Finalizations seen, by id (ids 1 to kMaxFinalizableId).
    constexpr int kMaxFinalizableId = 4096;
    int GetFinalizedCount(int id);
    pthread_t GetFinalizerThreadOf(int id);
    void ResetFinalized();

    // Runs body on a fresh thread attached for its duration, so nothing the
    // body allocates stays on the calling thread's stack.
    void RunOnAttachedThread(const std::function<void()>& body);

    // Collects, then waits for the finalizers it queued.
    void CollectAndFinalize();

    // Runs body and answers "<class>: <message>" of the managed exception
    // it raised, "(nothing raised)" when it raised none.
    std::string RaisedException(const std::function<void()>& body);

    // Collects what the console prints while it lives.
    class ConsoleCapture
    {
    public:
        ConsoleCapture();
        ~ConsoleCapture();
        std::string Text();

    private:
        std::FILE* m_Previous;
        std::FILE* m_Stream;
        char* m_Buffer = nullptr;
        std::size_t m_Size = 0;
    };
}
