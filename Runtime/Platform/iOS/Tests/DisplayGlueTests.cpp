/*
 * Tests how displays are described, disconnected and announced, with a null graphics device and
 * shell callbacks in place of real screens. The fixture reports s_Displays screens and gives each
 * index its own size, so a test can tell which display an answer belongs to. Camera tests use real
 * camera objects from the object model, and the display list test follows one deferred event from
 * being set to being processed.
 */
#include "Runtime/Platform/iOS/DisplayGlue.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Platform/iOS/ApplicationGlue.h"
#include "Runtime/Platform/iOS/PlayerLoopGlue.h"
#include "Runtime/Shaders/Renderers/ScreenManager.h"

#include <gtest/gtest.h>

namespace
{
// Kept outside the fixture because the display count callback captures nothing; a test changes the
// number of screens by writing to it.
int s_Displays = 0;

class DisplayGlueTest : public testing::Test
{
protected:
    void SetUp() override
    {
        StartObjectModel(nullptr, CoreClasses::Engine, CameraClasses::Engine);
        SetGfxDevice(&m_Device);
        s_Displays = 2;
        ApplicationShellCallbacks shell{};
        shell.displayCount = [] { return s_Displays; };
        SetApplicationShellCallbacks(shell);
        SetShellDisplayRenderingSizeAt([](int index, int* width, int* height) {
            *width = 100 * (index + 1);
            *height = 10 * (index + 1);
            return true;
        });
    }

    // The hooks and the device are process-wide, so they are removed before the next test. The
    // last call drains deferred events, so one left behind by a test is not seen by the following
    // one.
    void TearDown() override
    {
        SetShellDisplayRenderingSizeAt(nullptr);
        SetApplicationShellCallbacks({});
        SetGfxDevice(nullptr);
        StopObjectModel();
        ProcessDeferredPlayerEvents();
    }

    static Camera& MakeCamera(const char* name)
    {
        return *CreateGameObject(name, {"Transform", "Camera"}).QueryComponent<Camera>();
    }

    GfxDeviceNull m_Device;
};

// An index must be below the number of displays and also below eight: with nine displays index 7
// is answered and index 8 is not.
TEST_F(DisplayGlueTest, DisplayInfoAnswersTheConnectedDisplaysUpToEight)
{
    struct Case
    {
        int index;
        int displays;
        bool answered;
    };
    for (const Case& c : {Case{0, 2, true}, Case{1, 2, true}, Case{2, 2, false}, Case{7, 9, true}, Case{8, 9, false},
                          Case{-1, 2, false}})
    {
        SCOPED_TRACE(c.index);
        s_Displays = c.displays;
        const DisplayInfo* info = GetDisplayInfo(c.index);
        ASSERT_EQ(info != nullptr, c.answered);
        if (info != nullptr)
        {
            // Entries 6 and 7 carry the size from the shell callback; index 7 gives 800 by 80.
            EXPECT_EQ(info->values[6], 100 * (c.index + 1));
            EXPECT_EQ(info->values[7], 10 * (c.index + 1));
        }
    }
}

// The cameras are matched by the surfaces they draw into, so the second camera, which targets
// another color surface, must keep it.
TEST_F(DisplayGlueTest, ADisconnectedDisplaysCamerasLoseItsSurfacesAndNoOthers)
{
    RenderSurfaceBase* color = CreateColorSurfaceGLES(nullptr, 7, 0, 64, 32, 1);
    RenderSurfaceBase* depth = ResetDepthSurface(nullptr, 64, 32, 1);
    RenderSurfaceBase* otherColor = CreateColorSurfaceGLES(nullptr, 8, 0, 64, 32, 1);
    ASSERT_NE(color, nullptr);
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(color->width, 64);
    EXPECT_NE(depth->flags & kSurfaceFlagPlaceholder, 0u);

    Camera& onDisplay = MakeCamera("on the display");
    Camera& elsewhere = MakeCamera("elsewhere");
    const RenderSurfaceHandle colors[1] = {RenderSurfaceHandle{color}};
    const RenderSurfaceHandle others[1] = {RenderSurfaceHandle{otherColor}};
    RenderTexture* const noTexture[1] = {nullptr};
    onDisplay.SetTargetBuffers(nullptr, 1, colors, RenderSurfaceHandle{depth}, noTexture);
    elsewhere.SetTargetBuffers(nullptr, 1, others, RenderSurfaceHandle{}, noTexture);

    OnDisplayDisconnected(color, depth);
    EXPECT_EQ(onDisplay.GetTargetColorBuffer(0).object, nullptr);
    EXPECT_EQ(onDisplay.GetTargetDepthBuffer().object, nullptr);
    EXPECT_EQ(elsewhere.GetTargetColorBuffer(0).object, otherColor);

    // Disconnecting only detaches the surfaces from the camera; they still exist and are destroyed
    // here.
    for (RenderSurfaceBase* surface : {color, depth, otherColor})
        DestroyRenderSurface(surface);
}

TEST_F(DisplayGlueTest, ARecreatedDisplayListIsAnnouncedAtTheNextFrameOnce)
{
    // Only the addresses matter: they serve as two distinct screen handles.
    int screens[2] = {};
    const void* const handles[2] = {&screens[0], &screens[1]};
    RecreateDisplayList(handles, 2);
    EXPECT_TRUE(IsDeferredPlayerEventSet(kDeferredDisplaysUpdated));
    ProcessDeferredPlayerEvents();
    EXPECT_FALSE(IsDeferredPlayerEventSet(kDeferredDisplaysUpdated));
}
} // namespace
