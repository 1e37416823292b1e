/*
 * Builds the mixer screen, its effect rows and the add picker in code on a headless UI scene, and
 * plays finger input on them. A global test environment starts the scripting runtime once for the
 * whole run and answers two engine calls, the output sample rate and whether a source plays, from
 * process-wide values that tests set. The fixture resets those values and the back key stack
 * around each test. Screen() puts prefabs from RowPrefab() and PickerPrefab() under an inactive
 * object and wires them to an EffectChain, without stepping a frame itself. Tap(), Drag() and
 * Frames() then move the scene on.
 */
#include "App/Scripts/Effects/Tests/MixerTestSupport.h"

#include "App/Scripts/BackKeyStack.h"
#include "App/Scripts/Effects/MixerSlots.h"
#include "App/Scripts/UIChoiceWindow.h"
#include "App/UIToolkit/Interaction/Tweens.h"
#include "App/UIToolkit/Widgets/UISprite.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Scripts/EngineApi/Core/Transform.h"
#include "Scripts/EngineApi/Physics/Colliders.h"
#include "Tests/Support/SolidQuadWidget.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <utility>
#include <vector>

namespace MixerTests
{
    using namespace AppScripts;
    using OrvanEngine::Vector3;

    namespace
    {
        // The engine calls are answered by plain functions, which carry no fixture pointer, so
        // what they return has to live at file level and outlasts a single test.
        std::atomic<bool> s_Playing{false};
        std::atomic<std::int32_t> s_OutputRate{kOutputRate};

        std::int32_t OutputRate() { return s_OutputRate.load(); }
        // The source passed in is ignored: one flag answers for every AudioSource in the scene.
        std::int32_t IsPlaying(ScriptingObjectPtr) { return s_Playing.load() ? 1 : 0; }

        // Erases the function's signature to fit the table. The compiler no longer checks it, so
        // parameters and return type must agree with how the named engine method is called.
        template <class F>
        std::pair<const char*, InternalCallFunction> Entry(const char* name, F* function)
        {
            return {name, reinterpret_cast<InternalCallFunction>(function)};
        }

        class MixerEnvironment : public testing::Environment
        {
        public:
            void SetUp() override
            {
                // A failed assertion returns from SetUp at once, so the widget class below is
                // registered only on a runtime that started.
                ASSERT_TRUE(UiTestScene::StartRuntime(
                    "AppScriptsMixerTests", {Entry("OrvanEngine.AudioSettings::get_outputSampleRate", &OutputRate),
                                             Entry("OrvanEngine.AudioSource::get_isPlaying", &IsPlaying)}));
                SolidQuadWidget::Register(CreateScriptingImage("MixerTestScripts.dll"));
            }
            void TearDown() override { UiTestScene::StopRuntime(); }
        };

        // Registered during static initialisation, before the tests run. GoogleTest owns the
        // object and deletes it; the pointer exists only to make the call happen.
        testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new MixerEnvironment);

        // The hit targets built by Hittable() are box colliders, so the scene needs physics.
        UiTestScene::Options WithPhysics()
        {
            UiTestScene::Options options;
            options.physics = true;
            return options;
        }

        Ref<UIWidget> Quad(GameObjectRef parent, std::int32_t w, std::int32_t h, std::int32_t depth = 1)
        {
            Ref<UIWidget> widget = LoomTools::AddWidgetChild<SolidQuadWidget>(parent, depth);
            widget->SetDimensions(w, h);
            return widget;
        }

        // Starts at half alpha, neither hidden nor full, so a later write of 0 or 1 shows as a
        // change.
        Ref<UIAnchoredRect> Meter(GameObjectRef parent)
        {
            Ref<UIWidget> meter = Quad(parent, 10, 40);
            meter->set_alpha(0.5f);
            return meter;
        }
    }

    // Holds until the next call or the end of the test; it takes effect for code that asks the
    // engine after this point.
    void SetPlaying(bool playing)
    {
        s_Playing.store(playing);
    }

    void SetOutputRate(std::int32_t rate)
    {
        s_OutputRate.store(rate);
    }

    // The first frame is long: a first tap within the double-click window of
    // the clock's start would count as a second one.
    MixerTest::MixerTest() : scene(WithPhysics()), fingers(scene)
    {
        SetPlaying(false);
        // The stack is static and would carry entries from one test into the next, so it is
        // emptied before the first frame and again in the destructor.
        BackKeyStack::ResetStatics();
        scene.StepFrame(1.0);
    }

    MixerTest::~MixerTest()
    {
        // The destructor's body runs before the members are destroyed, so the scene still exists
        // here. The rate is put back too, as the constructor does not set it.
        BackKeyStack::ResetStatics();
        SetPlaying(false);
        SetOutputRate(kOutputRate);
    }

    // The knob component sits on a plain object and the dial sprite on a child of it. The dial is
    // assigned after AddComponent, so it is in place by the next frame but not while the component
    // is being added.
    Ref<RotaryKnob> MixerTest::Knob(GameObjectRef parent, float x, float y, std::int32_t dialWidth)
    {
        GameObjectRef go = LoomTools::AddChild(parent);
        go->set_name(Scripting::NewString("Knob"));
        go->get_transform()->set_localPosition(Vector3(x, y, 0.0f));
        Ref<UISprite> dial = LoomTools::AddWidgetChild<UISprite>(go, 5);
        dial->SetDimensions(dialWidth, dialWidth);
        Ref<RotaryKnob> knob = go->AddComponent<RotaryKnob>();
        knob->dial = dial;
        return knob;
    }

    // The collider takes the widget's own width and height, so what can be hit matches what is
    // laid out. Depth 10 puts it over quads left at the default depth of 1.
    GameObjectRef MixerTest::Hittable(GameObjectRef parent, const char* name, float x, float y, std::int32_t w,
                                      std::int32_t h)
    {
        GameObjectRef go = Quad(parent, w, h, 10)->get_gameObject();
        go->set_name(Scripting::NewString(name));
        go->get_transform()->set_localPosition(Vector3(x, y, 0.0f));
        go->AddComponent<OrvanEngine::BoxCollider>()->set_size(Vector3(float(w), float(h), 1.0f));
        return go;
    }

    Ref<UIButton> MixerTest::Button(GameObjectRef parent, const char* name, float x, float y, std::int32_t w,
                                    std::int32_t h)
    {
        return Hittable(parent, name, x, y, w, h)->AddComponent<UIButton>();
    }

    namespace
    {
        // The controls each class adds to the base parts.
        struct Wiring
        {
            // Row() calls this object with its typed row, and the overload is chosen at compile
            // time. A new row class needs an overload here, even an empty one, or Row() does not
            // compile for it.
            GameObjectRef row;

            // Knobs sit in a line along the row, left of the buttons.
            Ref<RotaryKnob> Knob(int slot) { return MixerTest::Knob(row, -120.0f + 45.0f * float(slot), 0.0f, 40); }

            void operator()(const Ref<MixerSlotBassBoost>& r)
            {
                r->boostKnob = Knob(0);
                r->frequencyKnob = Knob(1);
                r->meter = Meter(row);
            }
            // The fullest line: slots 0 to 4 lie at x -120, -75, -30, 15 and 60. Dials 40 wide at
            // steps of 45 leave gaps of 5, and the last ends at 80, short of the buttons centred
            // at 100.
            void operator()(const Ref<MixerSlotCompressor>& r)
            {
                r->thresholdKnob = Knob(0);
                r->ratioKnob = Knob(1);
                r->makeupKnob = Knob(2);
                r->attackKnob = Knob(3);
                r->releaseKnob = Knob(4);
                r->meter = Meter(row);
            }
            void operator()(const Ref<MixerSlotDelay>& r)
            {
                r->mixKnob = Knob(0);
                r->feedbackKnob = Knob(1);
                r->timeKnob = Knob(2);
                r->leftMeter = Meter(row);
                r->rightMeter = Meter(row);
            }
            void operator()(const Ref<MixerSlotEqualizer>& r)
            {
                // A new managed array holds null references, so each of the eight entries is
                // filled before the row gets a frame.
                r->bandSliders = Scripting::ArrayRef<Ref<UISlider>>::New(8);
                for (std::int32_t i = 0; i < 8; ++i)
                {
                    // Flat: the value a slider hands its band when it starts.
                    r->bandSliders[i] = Quad(row, 10, 60)->get_gameObject()->AddComponent<UISlider>();
                    r->bandSliders[i]->set_value(0.5f);
                }
            }
            void operator()(const Ref<MixerSlotGain>& r)
            {
                r->gainKnob = Knob(0);
                r->meter = Meter(row);
            }
            void operator()(const Ref<MixerSlotReverb>& r)
            {
                r->mixKnob = Knob(0);
                r->feedbackKnob = Knob(1);
                r->meter = Meter(row);
            }
            void operator()(const Ref<MixerSlotStereoWidener>& r)
            {
                r->mixKnob = Knob(0);
                r->leftToRightKnob = Knob(1);
                r->rightToLeftKnob = Knob(2);
            }
            void operator()(const Ref<MixerSlotMeterOnly>& r)
            {
                r->knob = Knob(0);
                r->meter = Meter(row);
            }
            void operator()(const Ref<MixerSlotEmpty>&) {}
        };

    }

    // The row's fields are filled in after AddComponent, so a caller must let Row() return before
    // stepping a frame.
    template <class T>
    Ref<T> MixerTest::Row(GameObjectRef parent)
    {
        Ref<UIWidget> frame = Quad(parent, kRowWidth, kRowHeight);
        // Anchored by its top only: the height follows the stretched width.
        frame->set_pivot(UIWidget::Pivot::Top);
        frame->keepAspectRatio = UIWidget::AspectRatioSource::BasedOnWidth;
        // The casts keep the fraction that integer division would drop. A frame stretched to twice
        // kRowWidth becomes twice kRowHeight tall.
        frame->aspectRatio = float(kRowWidth) / float(kRowHeight);
        GameObjectRef go = frame->get_gameObject();
        go->set_name(Scripting::NewString(ScriptingClassGetName(T::s_ScriptingClass)));
        Ref<TweenScale> collapse = go->AddComponent<TweenScale>();
        // Only y changes: at the start of the tween the row is flat, at its end full height, with
        // its width kept throughout.
        collapse->from = Vector3(1.0f, 0.0f, 1.0f);
        collapse->to = Vector3(1.0f, 1.0f, 1.0f);
        collapse->duration = 0.2f;
        Ref<T> row = go->AddComponent<T>();
        // The frame's pivot is its top, so children count down from there: the header at -10, the
        // switch at -30, the remove button at -80.
        row->toggleButton = Button(go, "Switch", 100.0f, -30.0f);
        row->removeButton = Button(go, "Remove", 100.0f, -80.0f);
        row->headerTrigger = Hittable(go, "Header", 0.0f, -10.0f, 200, 16)->AddComponent<UIToggle>();
        row->on = true;
        Wiring{go}(row);
        return row;
    }

    // The template's body is in this source file, so other test files can link only to the classes
    // instantiated here.
    template Ref<MixerSlotBassBoost> MixerTest::Row<MixerSlotBassBoost>(GameObjectRef);
    template Ref<MixerSlotCompressor> MixerTest::Row<MixerSlotCompressor>(GameObjectRef);
    template Ref<MixerSlotDelay> MixerTest::Row<MixerSlotDelay>(GameObjectRef);
    template Ref<MixerSlotEqualizer> MixerTest::Row<MixerSlotEqualizer>(GameObjectRef);
    template Ref<MixerSlotGain> MixerTest::Row<MixerSlotGain>(GameObjectRef);
    template Ref<MixerSlotReverb> MixerTest::Row<MixerSlotReverb>(GameObjectRef);
    template Ref<MixerSlotStereoWidener> MixerTest::Row<MixerSlotStereoWidener>(GameObjectRef);
    template Ref<MixerSlotMeterOnly> MixerTest::Row<MixerSlotMeterOnly>(GameObjectRef);
    template Ref<MixerSlotEmpty> MixerTest::Row<MixerSlotEmpty>(GameObjectRef);

    // The numbers are the chain's kinds and index its prefab array and the picker's buttons, so
    // the order has to agree in all three. The screen test checks it, for example kind 3 gives a
    // MixerSlotDelay.
    GameObjectRef MixerTest::RowPrefab(GameObjectRef parent, std::int32_t kind)
    {
        Ref<EffectRow> row;
        switch (kind)
        {
        case 0: row = Row<MixerSlotGain>(parent); break;
        case 1: row = Row<MixerSlotBassBoost>(parent); break;
        case 2: row = Row<MixerSlotEqualizer>(parent); break;
        case 3: row = Row<MixerSlotDelay>(parent); break;
        case 4: row = Row<MixerSlotCompressor>(parent); break;
        case 5: row = Row<MixerSlotStereoWidener>(parent); break;
        case 6: row = Row<MixerSlotReverb>(parent); break;
        // Takes kind 7 and also any number outside the list; the row's type still becomes the
        // number passed in.
        default: row = Row<MixerSlotMeterOnly>(parent); break;
        }
        row->type = kind;
        return row->get_gameObject();
    }

    GameObjectRef MixerTest::PickerPrefab(GameObjectRef parent)
    {
        GameObjectRef go = LoomTools::AddChild(parent);
        go->set_name(Scripting::NewString("Add Effect"));
        Ref<TweenScale> open = go->AddComponent<TweenScale>();
        open->from = Vector3(0.5f, 0.5f, 1.0f);
        open->to = Vector3(1.0f, 1.0f, 1.0f);
        open->duration = 0.2f;
        Ref<UIChoiceWindow> window = go->AddComponent<UIChoiceWindow>();
        // Under the choices and without a collider: it is never hit here.
        Ref<UIWidget> background = Quad(go, 100, 100, 20);
        window->backgroundButton = background->get_gameObject()->AddComponent<UIButton>();
        window->choiceButtons = Scripting::ArrayRef<Ref<UIButton>>::New(EffectChain::kKindCount);
        for (std::int32_t kind = 0; kind < EffectChain::kKindCount; ++kind)
        {
            const std::string name = "Kind " + std::to_string(kind);
            // Eight buttons in one line, from x -350 for kind 0 to 350 for kind 7. At 80 wide and
            // 100 apart they leave gaps of 20, so a tap on a centre meets one button.
            Ref<UIButton> choice = Button(go, name.c_str(), -350.0f + 100.0f * float(kind), 250.0f, 80, 40);
            // Button() leaves its widget at depth 10, which would lie under the background's 20.
            choice->GetComponent<UIWidget>()->set_depth(30);
            window->choiceButtons[kind] = choice;
        }
        return go;
    }

    MixerScreen MixerTest::Screen()
    {
        MixerScreen screen;
        GameObjectRef ui = scene.panel->get_gameObject();
        GameObjectRef mixer = LoomTools::AddChild(ui);
        mixer->set_name(Scripting::NewString("Mixer"));

        screen.prefabs = LoomTools::AddChild(ui);
        screen.prefabs->set_name(Scripting::NewString("Prefabs"));
        // Switched off before anything is built beneath it, so the prefabs are inactive in the
        // scene from the start while their own active flags stay on. A copy placed under an active
        // parent is therefore live, and a search for open pickers does not find the prefab.
        screen.prefabs->SetActive(false);

        // The scrolled, clipped list of rows, left of the output controls.
        screen.container = LoomTools::AddChild(mixer);
        screen.container->set_name(Scripting::NewString("Rows"));
        screen.container->get_transform()->set_localPosition(Vector3(-200.0f, 0.0f, 0.0f));
        Ref<UIPanel> clip = screen.container->AddComponent<UIPanel>();
        clip->set_clipping(3);
        clip->set_baseClipRegion(OrvanEngine::Vector4(0.0f, 0.0f, float(kRowWidth + 10), kViewHeight));
        // Softness applies to the top and bottom edges only. The screen test expects the least
        // content height to be the view height less this amount twice, once for each edge.
        clip->set_clipSoftness(OrvanEngine::Vector2(0.0f, kSoftness));
        screen.scrollView = screen.container->AddComponent<UIScrollView>();
        screen.scrollView->movement = UIScrollView::Movement::Vertical;
        // A child of the mixer, not of the container, so the bar stays put while the rows scroll.
        screen.scrollBar = Quad(mixer, 10, int(kViewHeight))->get_gameObject()->AddComponent<UIScrollBar>();
        // The chain's start looks the bar up by this name to scroll to the top, so another name
        // would break that.
        screen.scrollBar->get_gameObject()->set_name(Scripting::NewString(EffectChain::kScrollBarName));
        screen.scrollBar->get_transform()->set_localPosition(Vector3(-30.0f, 0.0f, 0.0f));
        screen.scrollView->verticalScrollBar = screen.scrollBar;

        screen.content = Quad(screen.container, 310, 10, 0);
        screen.content->set_pivot(UIWidget::Pivot::Top);
        // The clip region is centred on the container, so half its height is its top edge. With
        // the pivot at the top, the content grows downwards from there.
        screen.content->get_transform()->set_localPosition(Vector3(0.0f, kViewHeight * 0.5f, 0.0f));
        // Inside the container, so it scrolls with the rows. This position is only a beginning:
        // the chain anchors the footer under the last row, or to the content's top when there are
        // none.
        screen.footer = Button(screen.container, "Add", 0.0f, 0.0f, 200, kFooterHeight);

        // The chain is added first and its fields are filled below, all before a frame runs; its
        // start then finds them complete.
        Ref<EffectChain> chain = mixer->AddComponent<EffectChain>();
        mixer->AddComponent<OrvanEngine::AudioSource>();
        chain->rowContainer = screen.container;
        chain->rowPrefabs = Scripting::ArrayRef<GameObjectRef>::New(EffectChain::kKindCount);
        for (std::int32_t kind = 0; kind < EffectChain::kKindCount; ++kind)
            chain->rowPrefabs[kind] = RowPrefab(screen.prefabs, kind);
        chain->footer = screen.footer->get_gameObject();
        chain->content = screen.content;
        chain->pickerParent = ui;
        chain->pickerPrefab = PickerPrefab(screen.prefabs);
        chain->powerKnob = Knob(mixer, 200.0f, 100.0f);
        // Both output knobs start in the middle, where the screen test reads a left gain of 1.
        // Power turned fully up gives about 5.47 on both sides.
        chain->powerKnob->startValue = 0.5f;
        chain->balanceKnob = Knob(mixer, 200.0f, -100.0f);
        chain->balanceKnob->startValue = 0.5f;
        chain->leftMeterBar = Quad(mixer, 20, 200)->get_gameObject()->AddComponent<UIProgressBar>();
        chain->rightMeterBar = Quad(mixer, 20, 200)->get_gameObject()->AddComponent<UIProgressBar>();
        screen.chain = chain;
        return screen;
    }

    // Press and release fall in separate frames at one point, so a tap costs two frames. The point
    // is taken once, before the press, from the object's position.
    void MixerTest::Tap(GameObjectRef go)
    {
        const Vector3 p = scene.camera->WorldToScreenPoint(go->get_transform()->get_position());
        fingers.Down(1, p.x, p.y);
        fingers.Frame();
        fingers.Up(1, p.x, p.y);
        fingers.Frame();
    }

    void MixerTest::Drag(GameObjectRef go, float dx, float dy, int steps)
    {
        const Vector3 p = scene.camera->WorldToScreenPoint(go->get_transform()->get_position());
        fingers.Down(1, p.x, p.y);
        fingers.Frame();
        for (int i = 1; i <= steps; ++i)
        {
            // Each point is measured from the press, so no error adds up and the last one is
            // exactly the release point. With dy 300 and 4 steps the finger stands at 75, 150, 225
            // and 300. With 0 steps the loop is skipped and nothing is divided by zero.
            fingers.Move(1, p.x + dx * float(i) / float(steps), p.y + dy * float(i) / float(steps));
            fingers.Frame();
        }
        fingers.Up(1, p.x + dx, p.y + dy);
        fingers.Frame();
    }

    void MixerTest::Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            fingers.Frame();
    }

    int MixerTest::Logged(const char* text) const
    {
        const std::vector<std::string> lines = log.GetMessages();
        // Counts lines, not occurrences: a line holding the text twice counts once. The count adds
        // up over the log, so a test that triggers the same event again expects one more.
        return int(std::count_if(lines.begin(), lines.end(),
                                 [text](const std::string& line) { return line.find(text) != std::string::npos; }));
    }
}
