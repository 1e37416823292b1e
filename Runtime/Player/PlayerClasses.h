#pragma once
// The engine classes of the player layer: PlayerSettings (129),
// BuildSettings (141), ResourceManager (147) and
// RuntimeInitializeOnLoadManager (300), entered into the class registration
// table by the engine's registration list. Main thread, engine
// initialisation only.

void RegisterPlayerClasses();
