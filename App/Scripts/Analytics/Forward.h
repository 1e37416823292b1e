#pragma once
// The analytics layer's script classes ("Assembly-CSharp.dll").

namespace Corvalin
{
    class EventManager;
}
