#pragma once
// The app's script classes of this folder ("Assembly-CSharp.dll").

namespace AppScripts
{
    class BackKeyStack;
    class MediaPlayerBinding;
    class MediaPlayerEventReceiver;
    class MediaPlaylist;
    class MediaTrack;
    class PluginManagerBase;
    class RotaryKnob;
    class UIChoiceWindow;
}
