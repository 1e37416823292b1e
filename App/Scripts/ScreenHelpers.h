#pragma once
// Small components of the main scene ("Assembly-CSharp.dll").
//
// SlidePanel opens and closes a panel through its animator's play-state
// flag and tells analytics which way it went; after a skipped loading screen
// the panel named kPanelName opens by itself. SlidePanelButton wires its
// button (tag kButtonTag only) to the panel's toggle. OverlayCloser hides its
// widget. AdAudioMuter shows its overlay and mutes every audio source while
// an interstitial or a video is on screen, and unmutes the same sources when
// it goes; a source made in between is left alone.
//
// PrefToggle flips an integer preference between 0 and 1 (a missing key
// reads 0); PrefsReset wipes every preference at start when asked;
// TweenToggle plays its tween forward and back on alternate calls.
// Missing references raise in the operation that uses them. Main thread.

#include "Platform/ManagedRuntime/ManagedList.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"

class TweenBase;

namespace AdScripts
{
    class RBAdAction;
}

namespace OrvanEngine
{
    class Animator;
    class AudioSource;
}

namespace AppScripts
{
    class SlidePanel final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(SlidePanel)
    public:
        static constexpr char kPanelName[] = "SlidePanel";
        static constexpr char kOpenedEventPrefix[] = "PanelOpened_";
        static constexpr char kClosedEventPrefix[] = "PanelClosed_";
        static constexpr char kToggleLine[] = "SlidePanel: toggle";

        // Engine message.
        void Start();
        void toggle();
        void closeIfOpen();

        // Stored. The engine animator: it plays the open and close states
        // on its "playState" bool.
        Scripting::Ref<OrvanEngine::Animator> animator;
        Scripting::Bool isOpen;
    };

    class SlidePanelButton final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(SlidePanelButton)
    public:
        static constexpr char kButtonTag[] = "SlidePanelButton";
        static constexpr char kLinkedName[] = "SlidePanelContent";

        // Engine message.
        void Start();

        Scripting::Ref<OrvanEngine::Component> linkedComponent;
    };

    class OverlayCloser final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(OverlayCloser)
    public:
        void close();
    };

    class AdAudioMuter final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(AdAudioMuter)
    public:
        using SourceList = System::Collections::Generic::List<Scripting::Ref<OrvanEngine::AudioSource>>;

        void Construct();
        // Engine message.
        void Start();
        void muteAll();
        void restoreAll();
        // Engine message: the hub's events let go of a muter that is gone.
        void OnDestroy();

        Scripting::Ref<SourceList> mutedSources;
        Scripting::Ref<OrvanEngine::GameObject> parentObject;
        Scripting::Ref<OrvanEngine::GameObject> secondChildObject;
        // Run-time: what Start gave the hub.
        Scripting::Ref<AdScripts::RBAdAction> muteHandler;
        Scripting::Ref<AdScripts::RBAdAction> restoreHandler;
    };

    class PrefToggle final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(PrefToggle)
    public:
        static constexpr char kToggleLine[] = "PrefToggle: toggled ";

        void Toggle();

        Scripting::StringRef key;
    };

    class PrefsReset final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(PrefsReset)
    public:
        // Engine message.
        void Start();

        Scripting::Bool wipe;
    };

    class TweenToggle final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(TweenToggle)
    public:
        static constexpr char kToggleLine[] = "TweenToggle: forward ";

        void Toggle();

        Scripting::Ref<TweenBase> tween;
        Scripting::Bool forward;
    };

    void RegisterScreenHelperClasses(ScriptingImagePtr image);
}
