#pragma once
// The analytics layer's script classes ("Assembly-CSharp.dll").

namespace AppScripts
{
    class LegacyEventManager;
    class NativeInfo;
    namespace Corvalin
    {
        class EventManager;
    }
}
