/*
 * Lets code name this folder's script classes in pointers, references and signatures without
 * including their headers; until its own header is included each is an incomplete type, which
 * cannot be created, derived from or called.
 */
#pragma once
// The app's script classes of this folder ("Assembly-CSharp.dll").

namespace AppScripts
{
    class AssetPreferenceProbe;
    class BackKeyStack;
    class ClickRelay;
    class DelayedProgressReset;
    class MediaPlayerBinding;
    class MediaPlayerEventReceiver;
    class MediaPlaylist;
    class MediaTrack;
    class PlayerController;
    class PluginManagerBase;
    class PresetRecord;
    class PresetScreen;
    class PresetStore;
    class ProgressNudge;
    class RotaryKnob;
    class ScreenMarker;
    class SettingsResetNotice;
    class TrackRow;
    class UIChoiceWindow;
    class UIConfirmDialog;
    class UIFileBrowser;
    class UILoadingBarWindow;
    class UIMessageWindow;
    class UIProgressWindow;
    class UISizeLimitWindow;
}
