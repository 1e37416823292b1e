/*
 * Starts the managed runtime once for the whole test program, registers the small classes the
 * tests allocate, and supplies helpers for collection, exceptions and console output. A global
 * test environment does the starting and registering before the first test and the cleanup after
 * the last, so the tests share one runtime. Finalizers report into atomic tables indexed by object
 * id. A test resets the counts, lets objects become unreachable, collects and waits, and then
 * reads the tables.
 */
#include "Platform/ManagedRuntime/Tests/ManagedRuntimeTestSupport.h"

#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Runtime/Core/Logging/LogAssert.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

namespace RuntimeTests
{
    namespace
    {
        // One slot more than the highest id, so ids index directly and slot 0 stays unused. Atomic
        // because a finalizer may run on another thread than the test that reads the count.
        std::atomic<int> s_Finalized[kMaxFinalizableId + 1];
        std::atomic<pthread_t> s_FinalizerThread[kMaxFinalizableId + 1];
        ScriptingClassPtr s_DisposableInterface = nullptr;

        // Needs a running runtime for the base library classes. Order matters: the interface comes
        // before Asset, which implements it, and Asset before DerivedAsset, which takes it as
        // parent.
        void RegisterTestClasses()
        {
            ScriptingImagePtr image = CreateScriptingImage("RuntimeTests.dll");
            ScriptingClassPtr object = GetScriptingCorlibClasses().m_Object;

            ScriptingClassDefinition disposable;
            disposable.m_Namespace = "RuntimeTests";
            disposable.m_Name = "IDisposable";
            disposable.m_Flags = kTypeAttributePublic | kTypeAttributeInterface | kTypeAttributeAbstract;
            s_DisposableInterface = RegisterScriptingClass(image, disposable);

            {
                Scripting::ClassBuilder<Node> builder(image, "RuntimeTests", "Node", object);
                ORVAN_SCRIPTING_FIELD(builder, m_Left);
                ORVAN_SCRIPTING_FIELD(builder, m_Right);
                ORVAN_SCRIPTING_FIELD(builder, m_Payload);
                ORVAN_SCRIPTING_FIELD(builder, m_Items);
                ORVAN_SCRIPTING_FIELD(builder, m_Value);
                builder.Register();
            }
            // Declared outside the block so that it outlives the builder and can be passed on as
            // the parent.
            ScriptingClassPtr asset;
            {
                Scripting::ClassBuilder<Asset> builder(image, "RuntimeTests", "Asset", object);
                builder.Interface(s_DisposableInterface);
                ORVAN_SCRIPTING_FIELD(builder, m_CachedPtr);
                ORVAN_SCRIPTING_FIELD(builder, m_Id);
                asset = builder.Register();
            }
            Scripting::RegisterClass<DerivedAsset>(image, "RuntimeTests", "DerivedAsset", asset);
            {
                Scripting::ClassBuilder<Finalizable> builder(image, "RuntimeTests", "Finalizable", object);
                ORVAN_SCRIPTING_FIELD(builder, m_Id);
                builder.Register();
            }
            Scripting::RegisterClass<ThrowingFinalizable>(image, "RuntimeTests", "ThrowingFinalizable", object);
            {
                Scripting::ClassBuilder<Vector3> builder(image, "RuntimeTests", "Vector3", nullptr,
                                                         Scripting::ClassKind::ValueType);
                ORVAN_SCRIPTING_FIELD(builder, x);
                ORVAN_SCRIPTING_FIELD(builder, y);
                ORVAN_SCRIPTING_FIELD(builder, z);
                builder.Register();
            }
            {
                Scripting::ClassBuilder<StaticHolder> builder(image, "RuntimeTests", "StaticHolder", object);
                ORVAN_SCRIPTING_STATIC_FIELD(builder, s_Root);
                builder.Register();
            }
            RegisterMemberTestClasses(image);
        }

        class RuntimeEnvironment : public testing::Environment
        {
        public:
            void SetUp() override
            {
                static const char* const kArgs[] = {"ManagedRuntimeTests"};
                // A failed ASSERT leaves SetUp, so no class is registered on a runtime that did
                // not start.
                ASSERT_TRUE(InitializeScriptingRuntime("Data/Managed", "Data/Managed", 1, kArgs));
                RegisterTestClasses();
            }
            void TearDown() override { CleanupScriptingRuntime(); }
        };

        // Runs during static initialization, before main starts the tests. The test framework
        // takes ownership of the object, so nothing here deletes it.
        testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new RuntimeEnvironment);
    }

    void Finalizable::Finalize()
    {
        // Objects whose id is outside 1 to kMaxFinalizableId, such as one left at 0, are finalized
        // without being counted.
        if (m_Id > 0 && m_Id <= kMaxFinalizableId)
        {
            // Stored before the count goes up, so a reader that sees the new count also finds the
            // thread.
            s_FinalizerThread[m_Id].store(pthread_self());
            s_Finalized[m_Id].fetch_add(1);
        }
    }

    void ThrowingFinalizable::Finalize()
    {
        ThrowScriptingInvalidCast();
    }

    ScriptingClassPtr GetDisposableInterface()
    {
        return s_DisposableInterface;
    }

    int GetFinalizedCount(int id)
    {
        return s_Finalized[id].load();
    }

    pthread_t GetFinalizerThreadOf(int id)
    {
        return s_FinalizerThread[id].load();
    }

    void ResetFinalized()
    {
        // Only the counts are cleared. The thread table keeps its old entries, so a thread is
        // meaningful only once the count is above 0.
        for (auto& count : s_Finalized)
            count.store(0);
    }

    void RunOnAttachedThread(const std::function<void()>& body)
    {
        std::thread thread([&] {
            ScriptingThreadPtr managed = AttachScriptingThread(GetScriptingDomain());
            // Inside the lambda a failed ASSERT leaves only the lambda: the body is skipped, the
            // failure is recorded and the caller goes on.
            ASSERT_NE(managed, nullptr);
            body();
            DetachScriptingThread(managed);
        });
        // Joining before the return is what allows the lambda to capture body by reference.
        thread.join();
    }

    void CollectAndFinalize()
    {
        CollectScriptingGarbage();
        WaitForScriptingFinalizers();
    }

    std::string RaisedException(const std::function<void()>& body)
    {
        try
        {
            body();
        }
        catch (const ThrownScriptingException& thrown)
        {
            ScriptingExceptionPtr exception = thrown.GetException();
            if (exception == nullptr)
                return "(no exception object)";
            return std::string(ScriptingClassGetName(GetScriptingObjectClass(exception))) + ": " +
                   ScriptingStringToUTF8(exception->m_Message.Get());
        }
        return "(nothing raised)";
    }

    ConsoleCapture::ConsoleCapture() : m_Previous(GetConsoleStream())
    {
        // The stream allocates the buffer itself and updates m_Buffer and m_Size on a flush or
        // close.
        m_Stream = open_memstream(&m_Buffer, &m_Size);
        SetConsoleStream(m_Stream);
    }

    ConsoleCapture::~ConsoleCapture()
    {
        // The console goes back first so nothing prints to a closed stream. The buffer is freed
        // last, because the stream uses it until fclose and then leaves it to the caller.
        SetConsoleStream(m_Previous);
        std::fclose(m_Stream);
        std::free(m_Buffer);
    }

    std::string ConsoleCapture::Text()
    {
        // Without the flush the pointer and size may be out of date. The text is copied and not
        // cleared, so a later call returns everything since construction.
        std::fflush(m_Stream);
        return std::string(m_Buffer, m_Size);
    }
}
