// The app's data as the player reads it: the built-in GUI skin the data
// builder wrote is found by name among the built-in resources, with its
// twenty styles registered and showing the skin's own textures, and the
// app's first GUI passes draw with it.

#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSPathUtilities.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Threads/TimeSinceStartup.h"
#include "Runtime/Mono/InternalCallConventions.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Platform/iOS/ApplicationGlue.h"
#include "Runtime/Player/BuiltinResourceManager.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Textures/Texture2D.h"
#include "Scripts/EngineApi/Core/RectTransform.h"
#include "Scripts/IMGUI/GUISkin.h"
#include "Scripts/IMGUI/GUIStyle.h"
#include "Tools/DataBuilder/SkinStep.h"

#include "Tests/Support/ChildCheck.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
// The audio output's pacing thread reads the clock too.
std::atomic<std::uint64_t> s_Now{1'000'000'000};

std::uint64_t ReadSteppedClock(void*)
{
    return s_Now.load();
}

Texture2D* BuiltinTexture(const char* name)
{
    return dynamic_cast<Texture2D*>(
        GetBuiltinResourceManager().GetResource(kTexture2DClassID, (std::string("GameSkin/") + name).c_str()));
}

[[noreturn]] void LoadTheSkinAndDrawWithIt(const std::string& home)
{
    SetTimeSinceStartupClock(&ReadSteppedClock, nullptr);
    ScopedLogCapture log;
    static const char* kArguments[] = {"orvan-player", "-batchmode"};
    PreInitApplication(2, kArguments);
    FoundationSetHomeDirectory(home);
    FoundationSetMainBundlePath(home);
    CHILD_CHECK(InitApplicationNoGraphics(home.c_str()));
    CHILD_CHECK(InitApplicationGraphics());

    Object* stored = GetBuiltinResourceManager().GetResource(kMonoBehaviourClassID, "GameSkin/GameSkin.guiskin");
    CHILD_CHECK(stored != nullptr);
    auto* skin = static_cast<OrvanEngine::GUISkin*>(ScriptingWrapperOf(stored));
    CHILD_CHECK(skin != nullptr);
    for (int t = 0; t < kSkinTextureCount; ++t)
    {
        Texture2D* texture = BuiltinTexture(kSkinTextureNames[t]);
        CHILD_CHECK(texture != nullptr && texture->GetDataWidth() > 0 && texture->GetDataHeight() > 0);
    }
    // Every slot under its registration name in any case, as the stored
    // styles were read.
    for (int slot = 0; slot < OrvanEngine::GUISkin::kSlotCount; ++slot)
    {
        std::string upper = OrvanEngine::GUISkin::kSlotNames[slot];
        for (char& c : upper)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        CHILD_CHECK(skin->GetSlot(slot) != nullptr);
        CHILD_CHECK(skin->GetStyle(Scripting::NewString(upper)) == skin->GetSlot(slot));
    }
    // Drawing reads the native records; the scripts' cached background is
    // filled only where the texture was loaded before the skin.
    const auto background = [](const Scripting::Ref<OrvanEngine::GUIStyleState>& state) {
        return reinterpret_cast<const ::GUIStyleState*>(state->m_Ptr.m_Value)->m_Background.GetInstanceID();
    };
    const auto idOf = [](const char* name) { return BuiltinTexture(name)->GetInstanceID(); };
    CHILD_CHECK(background(skin->get_button()->get_normal()) == idOf("button.png"));
    CHILD_CHECK(background(skin->get_button()->get_hover()) == idOf("button hover.png"));
    CHILD_CHECK(background(skin->get_window()->get_onNormal()) == idOf("window on.png"));
    CHILD_CHECK(background(skin->get_label()->get_normal()) == 0);
    const ::GUIStyleState& label = *reinterpret_cast<const ::GUIStyleState*>(skin->get_label()->get_normal()->m_Ptr.m_Value);
    // Light text, for the app's dark screens.
    CHILD_CHECK(label.m_TextColor.r > 0.8f);
    CHILD_CHECK(skin->get_button()->get_border()->get_left() == 6);
    CHILD_CHECK(skin->get_font() != nullptr);

    // The start screen's message is drawn in the GUI pass of the frame's
    // overlay, as a frame capture paints it.
    StartFirstScene();
    for (int frame = 0; frame < 4; ++frame)
    {
        s_Now += 125'000'000;
        PlayerLoopStep(false);
    }
    CHILD_CHECK(OrvanEngine::GUISkin::current == nullptr);
    CHILD_CHECK(GetPlayerLoopHooks().IMGUIRenderOverlay != nullptr);
    GetPlayerLoopHooks().IMGUIRenderOverlay(0);
    CHILD_CHECK(OrvanEngine::GUISkin::current.Get() == skin);
    CHILD_CHECK(!log.Contains("GameSkin/GameSkin.guiskin could not be loaded"));
    CleanupPlayer();
    std::_Exit(0);
}
} // namespace

TEST(BuiltinSkinTest, TheAppsDataHoldsTheSkinWithItsStylesAndTexturesAndAGUIPassUsesIt)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child runs this body again: it takes the parent's folder from the
    // environment.
    std::string home;
    if (const char* inherited = std::getenv("ORVAN_BUILTIN_SKIN_HOME"))
        home = inherited;
    else
    {
        home = (std::filesystem::temp_directory_path() / "orvan-skin-XXXXXX").string();
        ASSERT_NE(::mkdtemp(home.data()), nullptr);
        std::filesystem::create_directory_symlink(ORVAN_APP_DATA, home + "/Data");
        ::setenv("ORVAN_BUILTIN_SKIN_HOME", home.c_str(), 1);
    }
    EXPECT_EXIT(LoadTheSkinAndDrawWithIt(home), testing::ExitedWithCode(0), "");
    std::filesystem::remove_all(home);
    ::unsetenv("ORVAN_BUILTIN_SKIN_HOME");
}
