/*
 * Drives the shell's display, view controller, splash, keyboard and touch code through a simulated
 * iOS host and compares what comes out: orientations, surface sizes, notifications and assertion
 * texts. A test launches the app, changes something, then calls m_Host.tick() or NotifyPresent so
 * that deferred work happens, and only then checks. s_Engine, s_Surfaces and s_Assertions are
 * shared recorders, so a test often saves a counter first and compares with that value. Settings
 * that are read at launch, such as the graphics API list, the screen or the bundle folder, have to
 * be in place before the app starts.
 */
#include "Classes/Tests/ShellTestFixture.h"
#include "App/Plugins/iOS/KLDSharing.h"
#include "Classes/UI/Keyboard.h"
#include "Classes/UI/OrientationSupport.h"
#include "Classes/UI/OrvanView.h"
#include "Classes/UI/OrvanViewControllerBase.h"
#include "Classes/UI/SplashScreen.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Services/ViewPresentation.h"
#include "Runtime/Platform/iOS/TouchInput.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <unistd.h>

namespace
{
// The tables below are in degrees, but CGAffineTransformMakeRotation takes radians: 90 becomes 90
// * pi / 180, about 1.5708.
CGAffineTransform RotationDegrees(double degrees)
{
    return CGAffineTransformMakeRotation(degrees * std::numbers::pi / 180.0);
}

// A bundle folder with an information dictionary and files; removed at the end.
class TestBundle
{
public:
    // The process id in the folder name keeps test processes that run at the same time apart. The
    // main bundle path is one setting for the whole process, so only one TestBundle should live at
    // a time.
    TestBundle()
        : m_Path(std::filesystem::temp_directory_path() / ("orvan-shell-bundle-" + std::to_string(::getpid())))
    {
        // Files from an earlier bundle would still be found by name and could change which launch
        // image is picked, so the folder starts empty.
        std::filesystem::remove_all(m_Path);
        std::filesystem::create_directories(m_Path);
        WriteAdLayerFiles(m_Path);
        FoundationSetMainBundlePath(m_Path.string());
    }
    ~TestBundle()
    {
        // The path is reset before the folder goes, so no look-up is sent to a deleted folder.
        FoundationSetMainBundlePath("");
        // With an error code the removal does not throw on a file system error. An exception
        // leaving a destructor would end the test process.
        std::error_code ignored;
        std::filesystem::remove_all(m_Path, ignored);
    }
    // Each call replaces the whole dictionary, since opening the stream truncates the file. The
    // entries are inserted as raw XML, so the caller writes complete key and value elements. The
    // stream is a temporary and closes at the end of the statement, so the file is complete on
    // return.
    void writeInfo(const std::string& entries) const
    {
        std::ofstream(m_Path / "Info.plist") << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>" << entries
                                             << "</dict></plist>";
    }
    // The content is no picture. The launch image test compares the path that was chosen, so the
    // file only has to exist under its name.
    void touch(const std::string& name) const { std::ofstream(m_Path / name) << "x"; }

private:
    std::filesystem::path m_Path;
};

class DisplayAndViewTest : public AppControllerTest
{
protected:
    // The pointer is dereferenced without a test, so a main display must exist before the call.
    DisplayConnection& Main() { return *DisplayManager::Instance().mainDisplay(); }
};
} // namespace

TEST_F(DisplayAndViewTest, OrientationAfterTransformFollowsTheRotationTable)
{
    const struct
    {
        double degrees;
        // Indexed by the starting orientation less one. In the 90 row, starting at 1 reads
        // after[0] and gives 3, and starting at 4 reads after[3] and gives 1. The -90 row undoes
        // the 90 row: 1 goes to 3, and 3 comes back to 1.
        int after[4];
    } kRows[] = {{0, {1, 2, 3, 4}}, {90, {3, 4, 2, 1}}, {-90, {4, 3, 1, 2}}, {180, {2, 1, 4, 3}}, {-180, {2, 1, 4, 3}}};
    for (const auto& row : kRows)
        for (int from = 1; from <= 4; ++from)
            EXPECT_EQ(OrientationAfterTransform(from, RotationDegrees(row.degrees)), row.after[from - 1])
                << row.degrees << " from " << from;
    // Checks the two functions against each other: the transform made for going from 1 to 2 must
    // lead there again, which is the 180 row of the table.
    EXPECT_EQ(OrientationAfterTransform(1, TransformBetweenOrientations(1, 2)), 2);
    // 5 names no fixed orientation. As a request it selects the autorotating controller, and here
    // it converts to 1.
    EXPECT_EQ(ConvertToIosScreenOrientation(5), 1);

    // An angle outside the table leaves the orientation as it was and records one assertion. The
    // expected text is the condition itself, so rewording the condition changes this test too.
    EXPECT_EQ(OrientationAfterTransform(3, RotationDegrees(45)), 3);
    EXPECT_EQ(s_Assertions, (std::vector<std::string>{
                                "rotDeg == 0 || rotDeg == 90 || rotDeg == -90 || rotDeg == 180 || rotDeg == -180"}));
    testing::internal::CaptureStdout();
    // Here the angle is valid but 7 is no orientation. It comes back unchanged as well, this time
    // with a printed line.
    EXPECT_EQ(OrientationAfterTransform(7, RotationDegrees(90)), 7);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "rotation unhandled: 90\n");
}

TEST_F(DisplayAndViewTest, ApplyingAnOrientationTurnsTheViewAndSwapsItsBounds)
{
    UIViewController controller;
    auto view = std::make_shared<UIView>(CGRectMake(0, 0, 320, 480));
    // Going from 1 to 3 is a quarter turn, so the 320 x 480 bounds become 480 x 320. The
    // comparison has a tolerance because a rotation built from pi carries rounding.
    ApplyOrientationTransform(controller, view.get(), 3);
    EXPECT_NEAR(view->bounds().size.width, 480.0, 1e-9);
    EXPECT_NEAR(view->bounds().size.height, 320.0, 1e-9);
    // Reads the transform back through the rotation table, so the turn must have the right
    // direction and not just the right size.
    EXPECT_EQ(OrientationAfterTransform(1, view->transform()), 3);
}

TEST_F(DisplayAndViewTest, ScriptOrientationRequestsSwitchControllersInOneTransaction)
{
    // The request is made for the start itself, so the first root controller is already the
    // autorotating one.
    Restart([] { ScreenManagerIPhone().RequestOrientation(5); });
    // This copy keeps the controller alive while another one is the root. The comparison at the
    // end is then between living objects and cannot match through a reused address.
    const std::shared_ptr<UIViewController> autorotating = Controller().rootViewController();
    ASSERT_NE(dynamic_cast<OrvanDefaultViewController*>(autorotating.get()), nullptr);

    // The request alone switches nothing; the next tick carries it out.
    ScreenManagerIPhone().RequestOrientation(4);
    m_Host.tick();
    auto* locked = dynamic_cast<OrvanLandscapeLeftOnlyViewController*>(Controller().rootViewController().get());
    ASSERT_NE(locked, nullptr);
    // One commit with a depth of 0 means that the transaction was opened and closed once, with the
    // whole switch inside it.
    EXPECT_EQ(CATransaction::commits(), 1);
    EXPECT_EQ(CATransaction::depth(), 0);
    EXPECT_EQ(Controller().interfaceOrientation(), 4);
    EXPECT_EQ(UIApplication::sharedApplication().statusBarOrientation(), 4);
    EXPECT_EQ(s_Engine.orientationFinishes, 1);
    EXPECT_GT(Controller().rootView()->bounds().size.width, Controller().rootView()->bounds().size.height);
    // No new request was made, so this tick must leave the commit count at 1 and the controller in
    // place.
    m_Host.tick();
    EXPECT_EQ(CATransaction::commits(), 1) << "a repeated request does nothing";
    EXPECT_EQ(Controller().rootViewController().get(), locked);

    ScreenManagerIPhone().RequestOrientation(5);
    m_Host.tick();
    EXPECT_EQ(Controller().rootViewController(), autorotating) << "the cached autorotating controller";
    // Both switches together leave a single rotation attempt.
    EXPECT_EQ(UIViewController::rotationAttempts(), 1);
    EXPECT_TRUE(s_Assertions.empty());
}

TEST_F(DisplayAndViewTest, ASizeTransitionToAnUnsupportedOrientationChangesNothing)
{
    StartApp();
    auto* root = dynamic_cast<OrvanPortraitOnlyViewController*>(Controller().rootViewController().get());
    ASSERT_NE(root, nullptr);
    OrvanPortraitOnlyViewController& controller = *root;
    // The outcome depends on this handler being the one in use; under an older system version the
    // same call takes another path.
    ASSERT_TRUE(controller.usesSizeTransition());
    // By the rotation table a turn of 90 leads from orientation 1 to 3, which a portrait-only
    // controller does not support.
    UIViewControllerTransitionCoordinator coordinator(RotationDegrees(90));
    controller.viewWillTransitionToSize(CGSize{667, 375}, &coordinator);
    // Runs the part of the transition that waits for its end, so the checks cover both halves.
    coordinator.complete();
    EXPECT_EQ(Controller().interfaceOrientation(), 1);
    EXPECT_EQ(controller.baseRotationCalls(), 1) << "the base implementation always runs";
}

TEST_F(DisplayAndViewTest, ResolutionRequestsRecreateTheSurfaceAfterPresent)
{
    StartApp();
    ASSERT_NE(Main().surface(), nullptr);
    EXPECT_EQ(Main().surface()->systemWidth, 750u);
    EXPECT_EQ(Main().surface()->targetHeight, 1334u);
    EXPECT_EQ(Main().surface()->allowScreenshot, 1);
    EXPECT_EQ(s_Engine.installedBuffers.back(), (std::pair<int, int>{750, 1334}));
    // Start-up makes surfaces of its own, so the count is compared with this value rather than
    // with 0.
    const int made = s_Surfaces.rendering;

    // The request is only stored; the surface is made again on the present that follows. The
    // second present finds nothing pending, which is why the count rises by one and not by two.
    Main().requestRenderingResolution(CGSize{400, 300});
    NotifyPresent(nullptr);
    NotifyPresent(nullptr);
    EXPECT_EQ(s_Surfaces.rendering, made + 1);
    EXPECT_EQ(Main().surface()->targetWidth, 400u);
    EXPECT_EQ(Main().surface()->targetHeight, 300u);
    // Only the target takes the requested size. The system size stays that of the screen, 750
    // wide.
    EXPECT_EQ(Main().surface()->systemWidth, 750u);

    Main().requestRenderingResolution(CGSize{0, 0});
    NotifyPresent(nullptr);
    EXPECT_EQ(Main().surface()->targetWidth, 750u) << "0 x 0 renders at the native size";
    EXPECT_EQ(Main().surface()->targetHeight, 1334u);
}

TEST_F(DisplayAndViewTest, UnchangedLayoutRecreatesNothingAndInnerFramesAreNotPresented)
{
    StartApp();
    const int made = s_Surfaces.rendering;
    // Forces a layout pass at the same size. Recreating the surface here would raise the count on
    // every layout.
    Controller().orvanView()->setNeedsLayout();
    m_Host.tick();
    EXPECT_EQ(s_Surfaces.rendering, made);
    EXPECT_FALSE(Controller().orvanView()->needsRecreation());

    // A quality change to 4 samples re-creates only when multisampling exists:
    // not on OpenGL ES 2 without the extension, always on OpenGL ES 3.
    s_Engine.antiAliasing = 4;
    m_Host.tick();
    EXPECT_EQ(s_Surfaces.rendering, made);
    // The sample count has to be set again after the restart, and a new baseline taken, because
    // the new run makes surfaces of its own.
    Restart([] { s_Engine.graphicsAPIs = {11}; });
    const int madeOnES3 = s_Surfaces.rendering;
    s_Engine.antiAliasing = 4;
    m_Host.tick();
    EXPECT_EQ(s_Surfaces.rendering, madeOnES3 + 1);
    EXPECT_EQ(Main().surface()->msaaSampleCount, 4);

    s_Engine.presentEachFrame = true;
    const int presents = s_Surfaces.presents;
    const int frames = s_Engine.frames;
    // A re-creation runs one engine frame by itself. The frame counter moves, but the present
    // asked for in that frame is held back until the next ordinary tick.
    Controller().orvanView()->recreateGLESSurface();
    EXPECT_EQ(s_Engine.frames, frames + 1);
    EXPECT_EQ(s_Surfaces.presents, presents) << "the frame inside a re-creation";
    m_Host.tick();
    EXPECT_EQ(s_Surfaces.presents, presents + 1);
}

TEST_F(DisplayAndViewTest, ExternalScreensGetAWindowOnlyWhenTheEngineAsks)
{
    StartApp();
    std::shared_ptr<UIScreen> screen = UIScreen::connectScreen(CGSize{1024, 768}, 1.0);
    DisplayManager& manager = DisplayManager::Instance();
    // A connected screen counts as a display at once, even though it has no window or view yet.
    EXPECT_EQ(manager.displayCount(), 2);
    EXPECT_EQ(ShellDisplayCount(), 2);
    ASSERT_TRUE(manager.displayAvailable(screen.get()));
    EXPECT_EQ(manager.display(screen.get())->window(), nullptr);
    UIScreen::disconnectScreen(screen);
    EXPECT_EQ(manager.displayCount(), 1);
    EXPECT_EQ(s_Engine.disconnectedDisplays, 0) << "a screen that never rendered is only removed";

    screen = UIScreen::connectScreen(CGSize{1024, 768}, 1.0);
    int width = 0;
    int height = 0;
    // Asking for the resolution is what creates the window and the view. At scale 1.0 the 1024 x
    // 768 points are also 1024 x 768 pixels.
    GetDisplayRenderingResolution(screen.get(), &width, &height);
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 768);
    ASSERT_NE(manager.display(screen.get())->window(), nullptr);
    EXPECT_NE(dynamic_cast<OrvanRenderingView*>(manager.display(screen.get())->view()), nullptr);
    UIScreen::disconnectScreen(screen);
    // This screen had a rendering view, so the engine is told about its loss, exactly once. The
    // first screen left this counter at 0.
    EXPECT_EQ(s_Engine.disconnectedDisplays, 1);

    // Both calls come too late or on the wrong display, and each records its own assertion. The
    // vector comparison also fixes their order.
    DisplayManager::Initialize();
    Main().createView(true);
    EXPECT_EQ(s_Assertions, (std::vector<std::string>{
                                "[DisplayManager Initialize] called after creating handler",
                                "DisplayConnection for mainScreen should be created with createWithWindow:andView:"}));
}

TEST_F(DisplayAndViewTest, LaunchImagesAreNamedByIdiomSizeScaleAndOrientation)
{
    // The bundle has to exist before the launch, because the splash screen looks up its image
    // while the app starts.
    TestBundle bundle;
    bundle.touch("LaunchImage-800-667h@2x.png");
    // The screen's scale is 3.0, yet at a height of 667 the image chosen is the one ending in @2x.
    UIScreen::configureMainScreen(CGSize{375, 667}, 3.0, 3.0);
    ASSERT_TRUE(m_Host.launch(AppControllerClassName));
    SplashScreen* splash = SplashScreen::Instance();
    ASSERT_NE(splash, nullptr);
    ASSERT_NE(splash->imageView()->image(), nullptr);
    EXPECT_EQ(std::filesystem::path(splash->imageView()->image()->path()).filename(), "LaunchImage-800-667h@2x.png");
    EXPECT_EQ(ActivityIndicator::Instance(), nullptr) << "no indicator without its key";
    m_Host.terminate();

    // Takes effect with the second launch. The two landscape entries decide the orientation part
    // of the image name, and the integer becomes the indicator's style.
    bundle.writeInfo("<key>UISupportedInterfaceOrientations</key><array>"
                     "<string>UIInterfaceOrientationLandscapeLeft</string>"
                     "<string>UIInterfaceOrientationLandscapeRight</string></array>"
                     "<key>Orvan_LoadingActivityIndicatorStyle</key><integer>2</integer>");
    bundle.touch("LaunchImage-700-Landscape@2x~ipad.png");
    // Under 7.1 the name begins with 700 instead of 800, and on this idiom it ends in ~ipad.
    SetVersionFlags("7.1");
    UIDevice::currentDevice().setUserInterfaceIdiom(UIUserInterfaceIdiomPad);
    UIScreen::configureMainScreen(CGSize{768, 1024}, 2.0, 2.0);
    ASSERT_TRUE(m_Host.launch(AppControllerClassName));
    splash = SplashScreen::Instance();
    ASSERT_NE(splash->imageView()->image(), nullptr);
    EXPECT_EQ(std::filesystem::path(splash->imageView()->image()->path()).filename(),
              "LaunchImage-700-Landscape@2x~ipad.png");
    // A mask with one bit for each orientation: 24 is 8 + 16, the two landscape bits.
    EXPECT_EQ(SplashScreenController::Instance()->supportedInterfaceOrientations(), 24u);
    ASSERT_NE(ActivityIndicator::Instance(), nullptr);
    EXPECT_EQ(ActivityIndicator::Instance()->activityIndicatorViewStyle(), 2);
    EXPECT_TRUE(ActivityIndicator::Instance()->isAnimating());

    // The splash screen and its indicator last until the app is active and has run a frame; after
    // that both instances are null.
    m_Host.becomeActive();
    m_Host.tick();
    EXPECT_EQ(ActivityIndicator::Instance(), nullptr);
    EXPECT_EQ(SplashScreen::Instance(), nullptr);
}

TEST_F(DisplayAndViewTest, ListenersSubscribeOnlyWhatTheyAnswer)
{
    ViewControllerListener listener;
    int appeared = 0;
    // The only handler set. Seven names are posted once each, and the count must reach 1, not 7.
    listener.viewDidAppear = [&](const NSNotification&) { ++appeared; };
    RegisterViewControllerListener(&listener);
    const char* const kAll[] = {kOrvanViewDidLayoutSubviews,          kOrvanViewDidDisappear,
                                kOrvanViewWillDisappear,              kOrvanViewDidAppear,
                                kOrvanViewWillAppear,                 kOrvanInterfaceWillChangeOrientation,
                                kOrvanInterfaceDidChangeOrientation};
    for (const char* name : kAll)
        PostViewControllerNotification(name);
    EXPECT_EQ(appeared, 1);
    // The listener is a local variable, so it has to be unregistered before the test returns. The
    // second round of posts shows that no subscription is left.
    UnregisterViewControllerListener(&listener);
    for (const char* name : kAll)
        PostViewControllerNotification(name);
    EXPECT_EQ(appeared, 1);
}

TEST_F(DisplayAndViewTest, StatusBarAnswersComeFromTheInformationDictionary)
{
    TestBundle bundle;
    OrvanPortraitOnlyViewController controller;
    EXPECT_TRUE(controller.prefersStatusBarHidden()) << "hidden when the key is absent";
    EXPECT_EQ(controller.preferredStatusBarStyle(), 0);
    // The answers are kept after the first question. Without this reset the file written next
    // would not be noticed.
    ResetViewControllerInfoCache();
    bundle.writeInfo("<key>UIStatusBarHidden</key><false/>"
                     "<key>UIStatusBarStyle</key><string>UIStatusBarStyleBlackOpaque</string>");
    EXPECT_FALSE(controller.prefersStatusBarHidden());
    EXPECT_EQ(controller.preferredStatusBarStyle(), 1);
    // 2 is the single bit for portrait in the orientation mask.
    EXPECT_EQ(controller.supportedInterfaceOrientations(), 2u);
}

TEST_F(DisplayAndViewTest, NotificationsArePostedThenKeptForScripts)
{
    // Received notifications are kept outside the app object, so those of an earlier test would be
    // counted here.
    ClearReceivedNotifications();
    int posted = 0;
    // The counter's address serves as the observer's identity; the same address removes it again.
    NSNotificationCenter::defaultCenter().addObserver(&posted, kOrvanDidReceiveLocalNotification,
                                                      [&](const NSNotification&) { ++posted; });
    UIApplication::LaunchOptions options;
    // An empty dictionary is enough: it is counted as one received notification.
    options.localNotification = std::make_shared<NSMutableDictionary>();
    UIApplication::sharedApplication().setLaunchOptions(options);
    ASSERT_TRUE(m_Host.launch(AppControllerClassName));
    // Cleared at once, so that a later launch does not deliver the same notification again.
    UIApplication::sharedApplication().setLaunchOptions({});
    EXPECT_EQ(GetReceivedLocalNotifications().size(), 1u);
    EXPECT_EQ(posted, 0) << "a launch option is not posted";
    NSNotificationCenter::defaultCenter().removeObserver(&posted);
    ClearReceivedNotifications();
    NSNotificationCenter::defaultCenter().addObserver(&posted, kOrvanDidReceiveRemoteNotification,
                                                      [&](const NSNotification&) { ++posted; });
    UIApplication& application = UIApplication::sharedApplication();
    NSMutableDictionary payload;
    payload.setObject(*NSString::stringWithUTF8String("x"), *NSString::stringWithUTF8String("key"));
    // Starts at a value other than the expected 1, so a completion handler that is never called is
    // noticed.
    int fetchResult = -1;
    Controller().didReceiveRemoteNotificationWithCompletion(application, payload, [&](int r) { fetchResult = r; });
    Controller().didRegisterForRemoteNotificationsWithDeviceToken(application, "token");
    // An empty error text is replaced, so scripts can tell that registration failed.
    Controller().didFailToRegisterForRemoteNotificationsWithError(application, "");
    NSNotificationCenter::defaultCenter().removeObserver(&posted);
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(fetchResult, 1);
    EXPECT_EQ(GetReceivedRemoteNotifications().size(), 1u);
    EXPECT_EQ(GetDeviceToken(), "token");
    EXPECT_EQ(GetRegistrationError(), "unknown error");
}

TEST_F(DisplayAndViewTest, TouchesOfTheMainViewReachTheTouchInput)
{
    StartApp();
    ResetTouchState();
    OrvanView& view = *Controller().orvanView();
    EXPECT_EQ(GetTouchGameView(), &view);
    UITouch first;
    first.location = first.previousLocation = CGPoint{10, 20};
    UITouch second;
    second.location = second.previousLocation = CGPoint{30, 40};
    // The event refers to the touches by address, so both must outlive it.
    const UIEvent event{{&first, &second}};
    view.touchesBegan({&first, &second}, event);
    // The count is read from a snapshot that this call takes; touches that arrive later show only
    // after the next call.
    UpdateTouchesForFrame();
    EXPECT_EQ(GetTouchCount(), 2u);
    EXPECT_TRUE(view.multipleTouchEnabled && view.exclusiveTouch);
    EXPECT_TRUE(IsMultiTouchEnabled());
    EXPECT_STREQ(OrvanRenderingView::layerClass(), "CAEAGLLayer");
    // Leaves no fingers behind for the next test.
    ResetTouchState();
}

TEST_F(DisplayAndViewTest, HostFingersReachTheSnapshotThroughTheMainView)
{
    StartApp();
    ResetTouchState();
    OrvanView* view = Controller().orvanView().get();
    TouchRow row;
    // The host's own number for the finger. The engine numbers fingers itself, so the first one is
    // 0 below and not 7.
    row.id = 7;
    row.location = row.previousLocation = CGPoint{12, 34};
    row.view = view;
    m_Host.queueTouches({row});
    // Queued touches wait for the tick; until then none is live.
    EXPECT_EQ(m_Host.touches().liveCount(), 0u);
    m_Host.tick();
    EXPECT_EQ(m_Host.touches().liveCount(), 1u);
    UpdateTouchesForFrame();
    ASSERT_EQ(GetTouchCount(), 1u);
    Touch touch{};
    ASSERT_TRUE(GetTouch(0, touch));
    EXPECT_EQ(touch.phase, kTouchBegan);
    EXPECT_EQ(touch.fingerId, 0);
    // The raw position keeps the y that was queued, neither flipped nor scaled.
    EXPECT_EQ(touch.rawPosition.y, 34.0f);
    // The row with the same id now ends the finger, and the tick that delivers it drops the live
    // touch.
    row.phase = UITouchPhaseEnded;
    m_Host.queueTouches({row});
    m_Host.tick();
    EXPECT_EQ(m_Host.touches().liveCount(), 0u);
    ResetTouchState();
}

TEST_F(DisplayAndViewTest, ScreenScalePrefersTheNativeScale)
{
    UIScreen zoomed(CGSize{375, 667}, 3.0, 2.608);
    EXPECT_FLOAT_EQ(ScreenScale(zoomed), 2.608f);
    // A native scale that is not a number gives 1 and does not fall back on the scale of 2. That
    // fallback is used only when the screen does not answer for a native scale at all, as the last
    // check shows.
    UIScreen unknown(CGSize{375, 667}, 2.0, std::nan(""));
    EXPECT_EQ(ScreenScale(unknown), 1.0f);
    unknown.setAnswersNativeScale(false);
    EXPECT_EQ(ScreenScale(unknown), 2.0f);
}

TEST_F(DisplayAndViewTest, WrongSurfaceAccessorsAndAResolutionChangeKeepTheSettings)
{
    StartApp();
    OrvanDisplaySurfaceBase& surface = *Main().surface();
    // Written straight into the surface, not through the engine's settings, so the values found
    // after the re-creation can only have been carried over from here.
    surface.srgb = 1;
    surface.disableDepthAndStencil = 1;
    EXPECT_EQ(Main().surfaceGLES(), Main().surface());
    EXPECT_TRUE(s_Assertions.empty());
    // Asking for the other API's surface records an assertion and lets the test go on. The result
    // is not used.
    Main().surfaceMTL();
    EXPECT_EQ(s_Assertions, (std::vector<std::string>{"_surface->api == apiMetal"}));

    Main().requestRenderingResolution(CGSize{320, 240});
    NotifyPresent(nullptr);
    EXPECT_EQ(Main().surface()->srgb, 1);
    EXPECT_EQ(Main().surface()->disableDepthAndStencil, 1);
    EXPECT_EQ(Main().requestedRenderingSize(), (CGSize{320, 240}));
    EXPECT_FALSE(Main().needRecreateSurface());
}

TEST_F(DisplayAndViewTest, RotationHandlersFollowTheSystemVersion)
{
    StartApp();
    KeyboardDelegate* keyboard = KeyboardDelegate::Instance();
    ASSERT_NE(keyboard, nullptr);
    // A shown keyboard is taken down for the turn and comes back after it.
    KeyboardConfigure(0, true, false, false, false, "text", "");
    KeyboardResetVisibleState();
    KeyboardShow();
    // This controller is not the root one, yet its transition changes the orientation of the
    // running app.
    OrvanLandscapeRightOnlyViewController landscape;
    ASSERT_TRUE(landscape.usesSizeTransition());
    UIViewControllerTransitionCoordinator coordinator(RotationDegrees(90));
    landscape.viewWillTransitionToSize(CGSize{667, 375}, &coordinator);
    // The new orientation is set before the turn has finished, while the keyboard is already down.
    EXPECT_EQ(Controller().interfaceOrientation(), 3);
    EXPECT_TRUE(keyboard->isReorienting());
    EXPECT_FALSE(keyboard->textField()->isFirstResponder());
    coordinator.complete();
    EXPECT_FALSE(keyboard->isReorienting());
    EXPECT_TRUE(keyboard->textField()->isFirstResponder());
    // Being taken down for a turn does not count as the end of the input.
    EXPECT_FALSE(keyboard->done());
    EXPECT_TRUE(UIView::areAnimationsEnabled());

    // Before OS 8 the older pair runs and posts both orientation notifications.
    SetVersionFlags("7.1");
    // Made after the version flags were changed, so it answers for the older rotation pair.
    OrvanPortraitOnlyViewController older;
    ASSERT_FALSE(older.usesSizeTransition());
    std::vector<std::string> posted;
    ViewControllerListener listener;
    listener.interfaceWillChangeOrientation = [&](const NSNotification& n) { posted.push_back(n.name); };
    listener.interfaceDidChangeOrientation = [&](const NSNotification& n) { posted.push_back(n.name); };
    RegisterViewControllerListener(&listener);
    older.willRotateToInterfaceOrientation(1, 0.3);
    EXPECT_EQ(Controller().interfaceOrientation(), 1);
    older.didRotateFromInterfaceOrientation(3);
    // Under the older version this call posts nothing and needs no coordinator, but it still
    // reaches the base class.
    older.viewWillTransitionToSize(CGSize{375, 667}, nullptr);
    UnregisterViewControllerListener(&listener);
    EXPECT_EQ(posted, (std::vector<std::string>{kOrvanInterfaceWillChangeOrientation,
                                                kOrvanInterfaceDidChangeOrientation}));
    // One base call each for the will-rotate, did-rotate and size-transition handlers.
    EXPECT_EQ(older.baseRotationCalls(), 3);
}

TEST_F(DisplayAndViewTest, PlugInsPresentOnTheRootView)
{
    StartApp();
    ViewPresenter* presenter = GetRootViewPresenter();
    ASSERT_NE(presenter, nullptr);
    UIView& root = *Controller().rootView();
    // The root view already has subviews, so only the added one is counted.
    const std::size_t views = root.subviews().size();

    // The share sheet anchors at the bottom centre of the root view.
    KLDSharing::sharedInstance().shareText(std::string("hello"), std::nullopt, std::nullopt);
    const CGRect frame = root.frame();
    ASSERT_EQ(root.subviews().size(), views + 1);
    const CGRect anchor = root.subviews().back()->frame();
    // The anchor's x is half the root's width, 187.5 for a width of 375, and its y is the full
    // height.
    EXPECT_EQ(anchor.origin.x, frame.size.width / 2.0);
    EXPECT_EQ(anchor.origin.y, frame.size.height);
    // The cast is unchecked: it relies on the fixture having installed a RecordingPresenter.
    EXPECT_EQ(static_cast<RecordingPresenter*>(presenter)->log().back(),
              "present UIActivityViewController hello animated");
}
