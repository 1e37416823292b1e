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
    class PluginManagerBase;
    class ProgressNudge;
    class RotaryKnob;
    class ScreenMarker;
    class UIChoiceWindow;
    class UIConfirmDialog;
    class UIFileBrowser;
    class UILoadingBarWindow;
    class UIMessageWindow;
    class UIProgressWindow;
    class UISizeLimitWindow;
}
