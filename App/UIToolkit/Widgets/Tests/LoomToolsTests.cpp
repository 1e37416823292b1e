// The toolkit helpers in a headless scene: building UI roots, activation,
// hierarchy and layer helpers, reflection calls, camera lookup and frustum
// buffers, one-shot sounds with the stored volume, files under the data
// folder, the clipboard, and the value and naming helpers.

#include "App/UIToolkit/Interaction/UICamera.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/Tests/UiSceneTestSupport.h"
#include "App/UIToolkit/Widgets/UIPanel.h"
#include "App/UIToolkit/Widgets/UIRoot.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Utilities/CopyBuffer.h"
#include "Scripts/EngineApi/Core/Camera.h"
#include "Scripts/EngineApi/Core/PlayerPrefs.h"
#include "Tests/Support/UiTestScene.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
    using namespace OrvanEngine;
    using Scripting::Ref;
    using Scripting::StringRef;
    using UiSceneTests::NewClip;
    using UiSceneTests::Receiver;
    using UiSceneTests::RecordedOneShots;

    // Makes a managed string from a literal, because the toolkit's calls take StringRef and not
    // char pointers.
    StringRef Text(const char* text)
    {
        return Scripting::NewString(text);
    }

    // Puts the camera on a new object of its own, so a test can tag or disable it without touching
    // another camera.
    Ref<Camera> AddCamera(const char* name)
    {
        return UiTestScene::NewObject(name)->AddComponent<Camera>();
    }

    // CreateUIHierarchy returns the panel, so the root is found by walking up from it.
    Ref<UIRoot> RootOf(const Ref<UIPanel>& panel)
    {
        return LoomTools::FindInParents<UIRoot>(panel->get_gameObject());
    }

    // Goes down from the root to the UICamera below it and returns the Camera that component works
    // with. The root must have one, as the result of the search is used without a check.
    Ref<Camera> EventCameraOf(const Ref<UIRoot>& root)
    {
        return root->get_gameObject()->GetComponentInChildren<UICamera>()->get_ownCamera();
    }

    // ---- Building UI roots ----

    TEST(LoomToolsTest, WithoutALayerEveryCallBuildsANewRoot)
    {
        // No ready-made hierarchy, so the root counts below include just what the test builds.
        UiTestScene scene({.createHierarchy = false});
        Ref<UIPanel> first = LoomTools::CreateUIHierarchy(false);
        Ref<UIPanel> second = LoomTools::CreateUIHierarchy(false);
        Ref<UIRoot> firstRoot = RootOf(first);
        Ref<UIRoot> secondRoot = RootOf(second);
        EXPECT_NE(firstRoot.Get(), secondRoot.Get());
        EXPECT_EQ(UIRoot::get_list()->size, 2);
        // Both on the toolkit's layer, flexible, each with a camera and panel
        // of its own.
        EXPECT_EQ(firstRoot->get_gameObject()->get_layer(), 5);
        EXPECT_EQ(firstRoot->scalingStyle, UIRoot::Scaling::Flexible);
        EXPECT_EQ(Scripting::ToUTF8(firstRoot->get_gameObject()->get_name()), LoomTools::kRootName);
        Ref<Camera> firstCamera = EventCameraOf(firstRoot);
        Ref<Camera> secondCamera = EventCameraOf(secondRoot);
        EXPECT_EQ(Scripting::ToUTF8(firstCamera->get_gameObject()->get_name()), "Camera");
        EXPECT_TRUE(firstCamera->get_orthographic());
        EXPECT_EQ(firstCamera->get_orthographicSize(), 1.0f);
        EXPECT_EQ(firstCamera->get_nearClipPlane(), -10.0f);
        EXPECT_EQ(firstCamera->get_farClipPlane(), 10.0f);
        // The first camera cleared the screen, so the second clears only
        // depth, draws after it and takes the layer from it.
        EXPECT_EQ(firstCamera->get_clearFlags(), 2);
        EXPECT_EQ(secondCamera->get_clearFlags(), 3);
        EXPECT_EQ(firstCamera->get_depth(), 0.0f);
        EXPECT_EQ(secondCamera->get_depth(), 1.0f);
        // The layer bit moves from the first camera to the second: the second has 1 << 5 and the
        // first is left with an empty mask. Otherwise both cameras would draw the layer and its
        // content would appear twice.
        EXPECT_EQ(secondCamera->get_cullingMask(), 1 << 5);
        EXPECT_EQ(firstCamera->get_cullingMask(), 0);
        // One ear for the scene.
        EXPECT_EQ(LoomTools::FindAllOfType<AudioListener>().Length(), 1);

        // With the layer given, the root on that layer is reused.
        EXPECT_EQ(LoomTools::CreateUIHierarchy(false, 5).Get(), first.Get());
        EXPECT_EQ(UIRoot::get_list()->size, 2);
    }

    // Reuse depends on the kind of projection as well as on the layer. The first half shows a
    // mismatch that builds a new root, the second a match that adopts a foreign tree.
    TEST(LoomToolsTest, BelowAPerspectiveRootA2DRequestBuildsASecondOrthographicRoot)
    {
        UiTestScene scene({.createHierarchy = false});
        Ref<UIPanel> panel3D = LoomTools::CreateUIHierarchy(true);
        Ref<UIRoot> root3D = RootOf(panel3D);
        Ref<Camera> camera3D = EventCameraOf(root3D);
        EXPECT_FALSE(camera3D->get_orthographic());
        EXPECT_EQ(root3D->scalingStyle, UIRoot::Scaling::Constrained);
        EXPECT_EQ(camera3D->get_farClipPlane(), 4.0f);
        EXPECT_EQ(camera3D->get_transform()->get_localPosition().z, -700.0f);

        Ref<GameObject> content = LoomTools::AddChild(panel3D->get_gameObject(), false);
        // The content already sits below a root on layer 5, but that root is perspective and the
        // request is for 2D, so it does not count as a match.
        Ref<UIPanel> panel2D = LoomTools::CreateUIHierarchy(content->get_transform(), false, 5);
        Ref<UIRoot> root2D = RootOf(panel2D);
        EXPECT_NE(root2D.Get(), root3D.Get());
        EXPECT_TRUE(EventCameraOf(root2D)->get_orthographic());
        EXPECT_EQ(content->get_transform()->get_parent().Get(), panel3D->get_transform().Get())
            << "the content stays where it was";

        // A request that matches the root on its layer moves a loose tree
        // under that root's panel and sets the layer of everything below.
        Ref<GameObject> loose = UiTestScene::NewObject("loose");
        Ref<GameObject> leaf = LoomTools::AddChild(loose, false);
        // A scale other than 1 makes the reset on adoption visible.
        loose->get_transform()->set_localScale(Vector3(3.0f, 3.0f, 3.0f));
        // The leaf is passed in, yet its topmost ancestor is what moves, so the loose tree stays
        // in one piece. Both roots are on layer 5, and asking for 3D picks the perspective one.
        EXPECT_EQ(LoomTools::CreateUIHierarchy(leaf->get_transform(), true, 5).Get(), panel3D.Get());
        EXPECT_EQ(loose->get_transform()->get_parent().Get(), panel3D->get_transform().Get());
        EXPECT_EQ(loose->get_transform()->get_localScale().x, 1.0f);
        EXPECT_EQ(leaf->get_layer(), 5);
        EXPECT_EQ(UIRoot::get_list()->size, 2);
    }

    // ---- Activation and hierarchy ----

    TEST(LoomToolsTest, CompatibilityActivationDescendsUntilALevelIsActive)
    {
        UiTestScene scene({.createHierarchy = false});
        Ref<GameObject> top = UiTestScene::NewObject("top");
        Ref<GameObject> a = LoomTools::AddChild(top, false);
        Ref<GameObject> b = LoomTools::AddChild(top, false);
        Ref<GameObject> a1 = LoomTools::AddChild(a, false);
        Ref<GameObject> b1 = LoomTools::AddChild(b, false);
        Ref<GameObject> b2 = LoomTools::AddChild(b, false);
        Ref<GameObject> b21 = LoomTools::AddChild(b2, false);
        // b2 is left out of the list and stays active, which is what ends the walk below b.
        for (const Ref<GameObject>& go : {top, a, b, a1, b1, b21})
            go->SetActive(false);

        // Traced through: top goes on; a and b are both off, so both go on; a1 is off and goes on;
        // below b the active b2 ends the walk before b1 is touched.
        LoomTools::SetActiveState(top, true);
        struct Case
        {
            const char* name;
            Ref<GameObject> go;
            bool active;
        };
        // a and b were inactive, so both levels below were walked; b2 was
        // already active, so b's children stop there and b21 stays off.
        const Case compatibility[] = {{"top", top, true}, {"a", a, true},   {"b", b, true},
                                      {"a1", a1, true},   {"b1", b1, false}, {"b21", b21, false}};
        for (const Case& c : compatibility)
            EXPECT_EQ(c.go->get_activeSelf(), c.active) << c.name;

        // Switching off clears the flag of the object itself. The children are hidden through
        // their parent, so they come back in their former state once it is active again.
        LoomTools::SetActiveState(top, false);
        EXPECT_FALSE(top->get_activeSelf());
        EXPECT_TRUE(a->get_activeSelf()) << "children keep their own flags";
        LoomTools::SetActiveState(top, true, false);
        EXPECT_TRUE(top->get_activeSelf());
        EXPECT_FALSE(b1->get_activeSelf());
        // This one sets the flags of the children and not that of the object passed in.
        LoomTools::SetChildrenActive(top, false);
        EXPECT_FALSE(a->get_activeSelf());
        EXPECT_FALSE(b->get_activeSelf());
        // A null object is accepted and ignored; the check is that the call returns.
        LoomTools::SetActiveState(nullptr, true);
    }

    TEST(LoomToolsTest, HierarchyLayerAndNameHelpers)
    {
        UiTestScene scene({.createHierarchy = false});
        Ref<GameObject> top = UiTestScene::NewObject("Top");
        Ref<GameObject> middle = LoomTools::AddChild(top, false);
        middle->set_name(Text("Middle"));
        Ref<GameObject> leaf = LoomTools::AddChild(middle, false);
        leaf->set_name(Text("Leaf"));

        EXPECT_EQ(Scripting::ToUTF8(LoomTools::GetHierarchyPath(leaf)), "Top/Middle/Leaf");
        EXPECT_EQ(Scripting::ToUTF8(LoomTools::GetHierarchyPath(top)), "Top");
        EXPECT_EQ(Scripting::ToUTF8(LoomTools::GetHierarchyPath(nullptr)), "");
        EXPECT_EQ(LoomTools::GetTopObject(leaf).Get(), top.Get());
        // The first argument is the supposed ancestor. A transform counts as its own descendant,
        // and a null ancestor gives false.
        EXPECT_TRUE(LoomTools::IsDescendant(top->get_transform(), leaf->get_transform()));
        EXPECT_TRUE(LoomTools::IsDescendant(leaf->get_transform(), leaf->get_transform()));
        EXPECT_FALSE(LoomTools::IsDescendant(leaf->get_transform(), top->get_transform()));
        EXPECT_FALSE(LoomTools::IsDescendant(nullptr, leaf->get_transform()));

        // The object passed in keeps its layer, while everything below it changes, grandchildren
        // included. SetLayerRecursively further down includes the object itself.
        LoomTools::SetLayerOfChildren(top->get_transform(), 9);
        EXPECT_EQ(top->get_layer(), 0);
        EXPECT_EQ(leaf->get_layer(), 9);
        LoomTools::SetLayerRecursively(top, 12);
        EXPECT_EQ(top->get_layer(), 12);
        EXPECT_EQ(middle->get_layer(), 12);
        // A child takes its parent's layer and sits at its origin.
        EXPECT_EQ(LoomTools::AddChild(middle, false)->get_layer(), 12);
        // Without a parent the new object is created at the top of the scene.
        Ref<GameObject> loose = LoomTools::AddChild(nullptr, false);
        EXPECT_EQ(loose->get_transform()->get_parent().Get(), nullptr);

        // The object is named after the short type name. This type's namespace has no prefix that
        // gets stripped, so the full name remains.
        Ref<Receiver> typed = LoomTools::AddChild<Receiver>(top, false);
        EXPECT_EQ(Scripting::ToUTF8(typed->get_gameObject()->get_name()), "UiSceneScripts.Receiver");
        EXPECT_EQ(LoomTools::GetOrAddComponent<Receiver>(typed->get_gameObject()).Get(), typed.Get());
        // The search goes upward: it finds the Receiver from an object below it, but not from top,
        // which lies above it.
        EXPECT_EQ(LoomTools::FindInParents<Receiver>(LoomTools::AddChild(typed->get_gameObject(), false)).Get(),
                  typed.Get());
        EXPECT_EQ(LoomTools::FindInParents<Receiver>(top).Get(), nullptr);

        // The actual text is stored as a std::string when the table is built, so the loop can
        // compare every row and name the one that fails.
        struct NameCase
        {
            const char* name;
            std::string actual;
            const char* expected;
        };
        Ref<UIRoot> root = top->AddComponent<UIRoot>();
        // The short name drops the toolkit or engine prefix, but the method label keeps the type
        // name whole: the same root gives Root in one and UIRoot/Start in the other.
        const NameCase names[] = {
            {"toolkit prefix", Scripting::ToUTF8(LoomTools::GetShortTypeName(root)), "Root"},
            {"engine prefix", Scripting::ToUTF8(LoomTools::GetShortTypeName<Camera>()), "Camera"},
            {"other namespace", Scripting::ToUTF8(LoomTools::GetShortTypeName(typed)), "UiSceneScripts.Receiver"},
            {"missing object", Scripting::ToUTF8(LoomTools::GetShortTypeName(nullptr)), LoomTools::kMissingTypeName},
            {"label", Scripting::ToUTF8(LoomTools::GetMethodLabel(root, Text("Start"))), "UIRoot/Start"},
            {"label without method", Scripting::ToUTF8(LoomTools::GetMethodLabel(root, nullptr)), "UIRoot"},
            {"label of nothing", Scripting::ToUTF8(LoomTools::GetMethodLabel(nullptr, Text("x"))),
             LoomTools::kMissingMethodLabel},
        };
        for (const NameCase& c : names)
            EXPECT_EQ(c.actual, c.expected) << c.name;
    }

    TEST(LoomToolsTest, InvokeOnHierarchyCallsMethodsByNamePublicOrNot)
    {
        UiTestScene scene({.createHierarchy = false});
        Ref<GameObject> top = UiTestScene::NewObject("top");
        Ref<Receiver> upper = top->AddComponent<Receiver>();
        // The inner AddChild puts an object without a Receiver between the two, so the call has to
        // pass through a level where it finds none.
        Ref<Receiver> lower = LoomTools::AddChild<Receiver>(LoomTools::AddChild(top, false), false);
        LoomTools::InvokeOnHierarchy<Receiver>(top, Text("HiddenStep"));
        // An unknown method name is skipped without an error and leaves the counters alone.
        LoomTools::InvokeOnHierarchy<Receiver>(top, Text("NoSuchMethod"));
        // This variant stays on the object itself. Upper has now run twice, once from each
        // variant, and lower once from the hierarchy call.
        LoomTools::InvokeOnComponents<Receiver>(top, Text("HiddenStep"));
        EXPECT_EQ(upper->steps, 2);
        EXPECT_EQ(lower->steps, 1);

        // The broadcast reaches the receivers wherever they sit. The form with a value calls a
        // method that takes it, so each receiver counts one ping from each call.
        LoomTools::BroadcastToAll(Text("OnPing"));
        LoomTools::BroadcastToAll(Text("OnPingWith"), Text("value"));
        EXPECT_EQ(upper->pings, 2);
        EXPECT_EQ(lower->pings, 2);
    }

    TEST(LoomToolsTest, DestroyDeferredDetachesAtOnceAndDestroysAtTheEndOfTheFrame)
    {
        UiTestScene scene({.createHierarchy = false});
        Ref<GameObject> top = UiTestScene::NewObject("top");
        Ref<GameObject> child = LoomTools::AddChild(top, false);
        LoomTools::DestroyDeferred(child);
        // The child leaves its parent in the same frame, so code that counts or lays out children
        // right after the call no longer meets it.
        EXPECT_EQ(top->get_transform()->get_childCount(), 0);
        // op_Implicit tells whether the engine object still exists. The Ref itself stays non-null
        // after destruction, so comparing it with null would not show the difference.
        EXPECT_TRUE(Object::op_Implicit(child));
        scene.StepFrame();
        EXPECT_FALSE(Object::op_Implicit(child));
        LoomTools::DestroyDeferred(nullptr);
    }

    // ---- Cameras ----

    TEST(LoomToolsTest, FindCameraForLayerTriesEventCamerasThenMainThenEnabledCameras)
    {
        UiTestScene scene;
        EXPECT_EQ(LoomTools::FindCameraForLayer(5).Get(), scene.camera.Get());
        // 37 & 31 is 5. A 32-bit shift by 37 is undefined in C++, so the layer has to be masked
        // before it becomes a bit.
        EXPECT_EQ(LoomTools::FindCameraForLayer(5 + 32).Get(), scene.camera.Get()) << "low five bits";
        EXPECT_EQ(LoomTools::FindCameraForLayer(9).Get(), nullptr);

        Ref<Camera> disabled = AddCamera("disabled");
        disabled->set_cullingMask(1 << 9);
        // This camera is created first and its mask fits, so being disabled is the one reason to
        // pass it over.
        disabled->set_enabled(false);
        Ref<Camera> enabled = AddCamera("enabled");
        enabled->set_cullingMask(1 << 9);
        EXPECT_EQ(LoomTools::FindCameraForLayer(9).Get(), enabled.Get());

        // The main camera wins although the enabled one was there before it and has the same mask.
        Ref<Camera> main = AddCamera("main");
        main->get_gameObject()->set_tag(Text("MainCamera"));
        main->set_cullingMask(1 << 9);
        EXPECT_EQ(LoomTools::FindCameraForLayer(9).Get(), main.Get());
        EXPECT_EQ(UICamera::FindEventCameraForLayer(5).Get(), scene.eventCamera.Get());
        // Ordinary cameras draw layer 9 by now, but this lookup considers event cameras alone and
        // finds none.
        EXPECT_EQ(UICamera::FindEventCameraForLayer(9).Get(), nullptr);
    }

    TEST(LoomToolsTest, FrustumCornersOverwriteTheSidesArray)
    {
        UiTestScene scene;
        // The view is 1136 by 640 with half a height of 1, so half the width is the aspect ratio,
        // 1.775.
        const float x = 1136.0f / 640.0f;
        LoomTools::Corners sides = LoomTools::GetSides(scene.camera);
        // The order is left, top, right, bottom; callers pick a side by its index.
        const std::vector<Vector3> expectedSides = {Vector3(-x, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f),
                                                    Vector3(x, 0.0f, 0.0f), Vector3(0.0f, -1.0f, 0.0f)};
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_FLOAT_EQ(sides[i].x, expectedSides[std::size_t(i)].x) << i;
            EXPECT_FLOAT_EQ(sides[i].y, expectedSides[std::size_t(i)].y) << i;
        }
        LoomTools::Corners corners = LoomTools::GetFrustumCorners(scene.camera, 2.0f);
        // Both calls hand out the same array. A caller that needs the sides after asking for the
        // corners must copy them first.
        EXPECT_EQ(corners.Get(), sides.Get());
        // The corners run from the lower left over the upper left and upper right to the lower
        // right, at the requested depth of 2.
        const std::vector<Vector3> expectedCorners = {Vector3(-x, -1.0f, 2.0f), Vector3(-x, 1.0f, 2.0f),
                                                      Vector3(x, 1.0f, 2.0f), Vector3(x, -1.0f, 2.0f)};
        for (int i = 0; i < 4; ++i)
        {
            // Reads through the older reference on purpose: it now shows the corners.
            EXPECT_FLOAT_EQ(sides[i].x, expectedCorners[std::size_t(i)].x) << i;
            EXPECT_FLOAT_EQ(sides[i].y, expectedCorners[std::size_t(i)].y) << i;
            EXPECT_FLOAT_EQ(sides[i].z, expectedCorners[std::size_t(i)].z) << i;
        }
        // In another object's space.
        Ref<GameObject> offset = UiTestScene::NewObject("offset");
        offset->get_transform()->set_position(Vector3(1.0f, 1.0f, 0.0f));
        LoomTools::Corners relative = LoomTools::GetSides(scene.camera, offset->get_transform());
        // The top side is (0, 1) in the world. Seen from an object at (1, 1) it is (-1, 0).
        EXPECT_FLOAT_EQ(relative[1].x, -1.0f);
        EXPECT_FLOAT_EQ(relative[1].y, 0.0f);
    }

    // ---- Sound ----

    TEST(LoomToolsTest, PlaySoundNeedsAudibleVolumeAndFindsOrMakesAListener)
    {
        UiTestScene scene({.createHierarchy = false});
        // The recorder is shared, so it is emptied before each part that counts entries.
        RecordedOneShots().clear();
        Ref<AudioClip> clip = NewClip();
        // Nothing to hear through yet, and no camera to put an ear on.
        EXPECT_EQ(LoomTools::PlaySound(clip).Get(), nullptr);

        Ref<Camera> other = AddCamera("other");
        Ref<Camera> main = AddCamera("main");
        // The tag decides where the listener goes; the other camera was created earlier and must
        // stay without one.
        main->get_gameObject()->set_tag(Text("MainCamera"));
        struct Case
        {
            const char* name;
            float soundVolume, volume;
            bool plays;
        };
        // The product of the two volumes must be above 0.01, not equal to it. Half of 0.02f is
        // exactly 0.01f, because halving a float changes just its exponent, so the second row sits
        // right on the limit.
        const Case cases[] = {
            {"exactly 0.01", 1.0f, 0.01f, false},
            {"half of 0.02", 0.5f, 0.02f, false},
            {"just above", 1.0f, 0.0101f, true},
            {"muted", 0.0f, 1.0f, false},
        };
        for (const Case& c : cases)
        {
            RecordedOneShots().clear();
            // The sound volume stays set between calls, so each row sets its own.
            LoomTools::set_soundVolume(c.soundVolume);
            const bool played = LoomTools::PlaySound(clip, c.volume).Get() != nullptr;
            EXPECT_EQ(played, c.plays) << c.name;
            EXPECT_EQ(RecordedOneShots().size(), c.plays ? 1u : 0u) << c.name;
        }
        EXPECT_EQ(LoomTools::PlaySound(nullptr).Get(), nullptr);

        // The ear was added beside the main camera, with a source that played
        // the clip at volume x soundVolume.
        RecordedOneShots().clear();
        LoomTools::set_soundVolume(0.5f);
        Ref<AudioSource> source = LoomTools::PlaySound(clip, 0.8f, 1.5f);
        // Stops the test here on failure, since the lines below use the source.
        ASSERT_NE(source.Get(), nullptr);
        EXPECT_EQ(source->get_gameObject().Get(), main->get_gameObject().Get());
        EXPECT_NE(main->get_gameObject()->GetComponent<AudioListener>().Get(), nullptr);
        EXPECT_EQ(other->get_gameObject()->GetComponent<AudioListener>().Get(), nullptr);
        ASSERT_EQ(RecordedOneShots().size(), 1u);
        EXPECT_EQ(RecordedOneShots()[0].clipInstanceID, clip->GetInstanceID());
        EXPECT_FLOAT_EQ(RecordedOneShots()[0].volumeScale, 0.4f);
        // The same listener and source are used again.
        EXPECT_EQ(LoomTools::PlaySound(clip).Get(), source.Get());
        EXPECT_EQ(LoomTools::FindAllOfType<AudioListener>().Length(), 1);
    }

    TEST(LoomToolsTest, SoundVolumeIsStoredAndAnEarlyWriteLoadsTheStoredValueFirst)
    {
        UiTestScene scene({.createHierarchy = false});
        const StringRef key = Text(LoomTools::kSoundVolumeKey);
        // The value goes straight into the preferences, so the toolkit has not read it yet when
        // the write below comes.
        PlayerPrefs::SetFloat(key, 0.5f);
        // A write of 1 before any read is a change from the stored 0.5.
        LoomTools::set_soundVolume(1.0f);
        EXPECT_EQ(LoomTools::get_soundVolume(), 1.0f);
        // The fallback of -1 is no value the test writes, so a missing key cannot pass for a
        // stored one.
        EXPECT_EQ(PlayerPrefs::GetFloat(key, -1.0f), 1.0f);

        // Forgets the loaded value, so the next read goes to the preferences again.
        LoomTools::ResetStatics();
        PlayerPrefs::SetFloat(key, 0.25f);
        EXPECT_EQ(LoomTools::get_soundVolume(), 0.25f);
        PlayerPrefs::SetFloat(key, 0.75f);
        EXPECT_EQ(LoomTools::get_soundVolume(), 0.25f) << "read from the preferences once";
        LoomTools::set_soundVolume(0.3f);
        EXPECT_EQ(PlayerPrefs::GetFloat(key, -1.0f), 0.3f);

        LoomTools::ResetStatics();
        PlayerPrefs::DeleteKey(key);
        EXPECT_EQ(LoomTools::get_soundVolume(), 1.0f) << "the default";
    }

    // ---- Files and clipboard ----

    TEST(LoomToolsTest, SaveBytesRefusesPathsAndReplacesFilesWhole)
    {
        UiTestScene scene({.createHierarchy = false});
        const std::filesystem::path folder = scene.DataFolder();
        // With an empty folder, the paths built from it below would point into the working
        // directory, so the test must not go on.
        ASSERT_FALSE(folder.empty());
        auto bytes = Scripting::ArrayRef<std::uint8_t>::New(3);
        bytes[0] = 1;
        bytes[1] = 2;
        bytes[2] = 3;

        {
            ScopedLogCapture log;
            // A name must be a plain file name. Separators of either kind, the empty name and two
            // dots in a row are refused, even inside x..y where they lead nowhere.
            for (const char* refused : {"../x", "..", "a/b", "a\\b", "", "x..y"})
            {
                EXPECT_FALSE(LoomTools::SaveBytes(Text(refused), bytes)) << refused;
                EXPECT_EQ(LoomTools::LoadBytes(Text(refused)).Get(), nullptr) << refused;
            }
            EXPECT_TRUE(log.Contains("refused file name"));
        }
        // Where ../x would have landed, one level above the data folder.
        EXPECT_FALSE(std::filesystem::exists(folder.parent_path() / "x"));
        EXPECT_TRUE(std::filesystem::is_empty(folder));

        ASSERT_TRUE(LoomTools::SaveBytes(Text("data.bin"), bytes));
        Scripting::ArrayRef<std::uint8_t> loaded = LoomTools::LoadBytes(Text("data.bin"));
        ASSERT_NE(loaded.Get(), nullptr);
        EXPECT_EQ(std::vector<std::uint8_t>(loaded.Data(), loaded.Data() + loaded.Length()),
                  (std::vector<std::uint8_t>{1, 2, 3}));

        // A write that cannot complete leaves the old file whole.
        std::filesystem::create_directory(folder / "data.bin.tmp");
        {
            ScopedLogCapture log;
            auto other = Scripting::ArrayRef<std::uint8_t>::New(1);
            EXPECT_FALSE(LoomTools::SaveBytes(Text("data.bin"), other));
            EXPECT_TRUE(log.Contains("cannot create"));
        }
        // Three bytes are the old content; the failed write had one.
        EXPECT_EQ(LoomTools::LoadBytes(Text("data.bin")).Length(), 3);
        std::filesystem::remove(folder / "data.bin.tmp");

        // No bytes deletes the file, whether or not it exists.
        EXPECT_TRUE(LoomTools::SaveBytes(Text("data.bin"), nullptr));
        EXPECT_FALSE(std::filesystem::exists(folder / "data.bin"));
        // Deleting a file that is already gone also counts as success, so the caller need not
        // check first.
        EXPECT_TRUE(LoomTools::SaveBytes(Text("data.bin"), nullptr));
        EXPECT_EQ(LoomTools::LoadBytes(Text("data.bin")).Get(), nullptr);
        EXPECT_TRUE(LoomTools::get_isFileAccessAllowed());
    }

    TEST(LoomToolsTest, ClipboardTextGoesThroughASingleLineEditor)
    {
        UiTestScene scene({.createHierarchy = false});
        EXPECT_EQ(Scripting::ToUTF8(LoomTools::get_clipboardText()), "");
        // The setter keeps the line breaks in the buffer; they are replaced when the text is read.
        LoomTools::set_clipboardText(Text("one\r\ntwo\nthree\rfour"));
        EXPECT_EQ(GetCopyBuffer(), "one\r\ntwo\nthree\rfour");
        // Each line break becomes one space, and a carriage return with its line feed counts as a
        // single break.
        EXPECT_EQ(Scripting::ToUTF8(LoomTools::get_clipboardText()), "one two three four");
        // An empty text selects nothing: the buffer keeps its content.
        LoomTools::set_clipboardText(Text(""));
        EXPECT_EQ(GetCopyBuffer(), "one\r\ntwo\nthree\rfour");
    }

    // ---- Values ----

    TEST(LoomToolsTest, ValueHelpers)
    {
        UiTestScene scene({.createHierarchy = false});
        EXPECT_EQ(LoomTools::RandomRangeInclusive(3, 3), 3);
        // Indexed by the value itself, so slot 0 stays unused.
        bool seen[3] = {};
        // Both ends must turn up. With even odds, 200 draws miss one of them with a chance of 1 in
        // 2^199, so the loop does not fail by luck.
        for (int i = 0; i < 200; ++i)
        {
            const std::int32_t value = LoomTools::RandomRangeInclusive(1, 2);
            // ASSERT and not EXPECT, because the value is used as an index on the next line.
            ASSERT_TRUE(value == 1 || value == 2) << value;
            seen[value] = true;
        }
        EXPECT_TRUE(seen[1] && seen[2]);

        const Color opaque = LoomTools::ApplyPMA(Color(1.0f, 0.5f, 0.0f, 1.0f));
        EXPECT_EQ(opaque.g, 0.5f);
        // Red, green and blue are multiplied by alpha and alpha stays: 0.5 * 0.5 gives 0.25 for
        // green. These values are exact in binary, so plain equality is enough.
        const Color half = LoomTools::ApplyPMA(Color(1.0f, 0.5f, 0.0f, 0.5f));
        EXPECT_EQ(half.r, 0.5f);
        EXPECT_EQ(half.g, 0.25f);
        EXPECT_EQ(half.a, 0.5f);

        // Halves go to the even neighbour, so 2.5 falls to 2 while 3.5 rises to 4. Rounding away
        // from zero would give 3 and -3 for the first and last.
        const Vector3 rounded = LoomTools::RoundVector(Vector3(2.5f, 3.5f, -2.5f));
        EXPECT_EQ(rounded.x, 2.0f);
        EXPECT_EQ(rounded.y, 4.0f);
        EXPECT_EQ(rounded.z, -2.0f);
    }
}
