#pragma once
// The bounds a component fitted to its game object's renderer takes: the
// renderer's local bounds in the game object's own space. Main thread only.

#include "Runtime/Math/Forward.h"

class GameObject;

// True with the bounds (centre and extents) of the game object's renderer,
// refreshed first when stale; a statically batched renderer's bounds are
// brought from its batch's space into the game object's. False without a
// renderer or when its bounds are empty (no extent, or an inverted box).
bool CalculateLocalRendererBounds(GameObject& gameObject, AABB& bounds);
