/*
 * Checks how the table of engine classes and methods behind GetCoreScriptingClasses is filled, by
 * reading its entries and the error log captured while it is built. The table is built by the
 * first get after a release or an unload, so a test opens its capture, releases the table and only
 * then gets it. One test looks at entries that cannot be found. The other registers a camera class
 * between the unload and load notifications and expects the rebuilt table to hold it.
 */
#include "Runtime/Core/Scripting/CoreScriptingClasses.h"

#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Runtime/Core/Logging/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
    // Stands for the engine assembly's camera class with its pre-cull
    // notification.
    class FakeCamera final : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(FakeCamera)
    public:
        // An empty body is enough: the table only has to find the method by name, and nothing here
        // invokes it.
        static void FireOnPreCull() {}
    };

    // A message counts once however often it holds the text, so an expected 1 also shows that the
    // same miss was not logged twice.
    std::size_t CountContaining(const std::vector<std::string>& messages, const std::string& text)
    {
        std::size_t count = 0;
        for (const std::string& message : messages)
            count += message.find(text) != std::string::npos ? 1 : 0;
        return count;
    }
}

TEST(CoreScriptingClasses, MissingRequiredEntriesAreReportedOptionalOnesAreNot)
{
    ScopedLogCapture capture;
    ReleaseCoreScriptingClasses();
    const CoreScriptingClasses& table = GetCoreScriptingClasses();
    std::vector<std::string> messages = capture.GetMessages();

    // A null entry does not tell an optional class from a required one. What does is the count of
    // zero below: no message may mention JNIHelper.
    EXPECT_EQ(table.m_AndroidJNIHelper, nullptr);
    EXPECT_EQ(table.m_AndroidJNIHelperPrivate, nullptr);
    EXPECT_EQ(CountContaining(messages, "JNIHelper"), 0u);
    EXPECT_EQ(CountContaining(messages, "Unable to find type [OrvanEngine.dll]OrvanEngine.Vector3"), 0u);
    EXPECT_EQ(CountContaining(messages, "Unable to find type [OrvanEngine.dll]OrvanEngine.MonoBehaviour"), 1u);
    EXPECT_EQ(CountContaining(messages, "Unable to find type [OrvanEngine.dll]OrvanEngine.Experimental.Director.ScriptPlayable"), 1u);
    EXPECT_EQ(CountContaining(messages, "Unable to find method FireOnPreCull in [OrvanEngine.dll]OrvanEngine.Camera"), 1u);
    EXPECT_EQ(CountContaining(messages,
                              "Unable to find method SetUserImage in [OrvanEngine.dll]OrvanEngine.SocialPlatforms.GameCenter.GameCenterPlatform"),
              1u);
    for (const ScopedLogCapture::Entry& entry : capture.GetEntries())
        EXPECT_EQ(entry.type, LogType::Error) << entry.message;
}

namespace
{
    void ReloadRebuildsTheTable()
    {
        ScopedLogCapture capture;
        ReleaseCoreScriptingClasses();
        // The baseline: both camera entries are null before the class exists, so the values found
        // later can only come from a rebuild.
        const CoreScriptingClasses* before = &GetCoreScriptingClasses();
        EXPECT_EQ(before->m_Camera, nullptr);
        EXPECT_EQ(before->m_CameraFireOnPreCull, nullptr);

        // Unloading frees the table; the engine assembly then gains the camera.
        NotifyScriptingAssembliesUnloading();
        ScriptingImagePtr image = CreateScriptingImage("CoreTableTests.dll");
        Scripting::ClassBuilder<FakeCamera> builder(image, "OrvanEngine", "Camera", GetScriptingCorlibClasses().m_Object);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, FireOnPreCull);
        ScriptingClassPtr camera = builder.Register();
        // A failed ASSERT only leaves this function. The caller still sees the recorded failure
        // and turns it into exit code 1.
        ASSERT_NE(camera, nullptr);
        NotifyScriptingAssembliesLoaded();

        // Drops what was logged so far, the misses of the first build included, so the emptiness
        // check covers the next get alone.
        capture.Clear();
        const CoreScriptingClasses& after = GetCoreScriptingClasses();
        EXPECT_TRUE(capture.GetEntries().empty());
        EXPECT_EQ(after.m_Camera, camera);
        ASSERT_NE(after.m_CameraFireOnPreCull, nullptr);
        EXPECT_STREQ(ScriptingMethodGetName(after.m_CameraFireOnPreCull), "FireOnPreCull");
        EXPECT_EQ(ScriptingMethodGetClass(after.m_CameraFireOnPreCull), camera);
        ReleaseCoreScriptingClasses();
    }
}

TEST(CoreScriptingClassesDeathTest, ReloadRebuildsTheTable)
{
    // The camera class registered there stays for the process (an image
    // keeps its classes): it runs in a child of its own, so that the table's
    // other tests, and a repeat, still see no camera. The child's failures
    // are its exit code.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // _Exit ends the child without running static destructors or atexit handlers, so nothing done
    // at shutdown can change the code that the parent checks.
    EXPECT_EXIT(
        {
            ReloadRebuildsTheTable();
            std::_Exit(testing::Test::HasFailure() ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
}
