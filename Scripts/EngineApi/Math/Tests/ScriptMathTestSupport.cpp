/*
 * Starts the script runtime for the whole test program through a googletest environment and turns
 * managed exceptions into text that cases can compare. The environment is registered during static
 * initialisation, and its SetUp fills the image that GetEngineImage returns.
 */
#include "Scripts/EngineApi/Math/Tests/ScriptMathTestSupport.h"

#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Runtime/Mono/InternalCalls.h"

#include <gtest/gtest.h>

namespace ScriptMathTests
{
    namespace
    {
        // Null until SetUp has run, and still null if the runtime fails to start, because the
        // failed ASSERT leaves SetUp before the load.
        ScriptingImagePtr s_Engine = nullptr;

        class EngineApiEnvironment : public testing::Environment
        {
        public:
            void SetUp() override
            {
                // The registration is installed first, so it is in place when the runtime starts
                // and the engine assembly loads.
                InstallEngineInternalCallRegistration();
                static const char* const kArgs[] = {"ScriptMathTests"};
                ASSERT_TRUE(InitializeScriptingRuntime("Data/Managed", "Data/Managed", 1, kArgs));
                s_Engine = LoadScriptingAssembly("OrvanEngine.dll");
            }
            void TearDown() override { CleanupScriptingRuntime(); }
        };

        // googletest takes ownership of the environment and deletes it, so nothing here may do so.
        testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new EngineApiEnvironment);
    }

    ScriptingImagePtr GetEngineImage()
    {
        return s_Engine;
    }

    std::string RaisedBy(const std::function<void()>& call)
    {
        // Only managed exceptions are caught; any other C++ exception passes on to the caller.
        try
        {
            call();
        }
        catch (const ThrownScriptingException& thrown)
        {
            ScriptingExceptionPtr exception = thrown.GetException();
            ScriptingClassPtr klass = GetScriptingObjectClass(exception);
            std::string text = std::string(ScriptingClassGetNamespace(klass)) + "." + ScriptingClassGetName(klass);
            // An exception without a message yields just the class name, with no trailing colon.
            if (exception->m_Message.Get() != nullptr)
                text += ": " + ScriptingStringToUTF8(exception->m_Message.Get());
            return text;
        }
        return "<nothing raised>";
    }
}
