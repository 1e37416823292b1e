#pragma once
// Transform positions by instance id, kept apart from the renderer headers
// (their transform-type constants clash with the transform hierarchy's).

#include "Runtime/Math/Vector3f.h"

#include <cstdint>

// The world position of the live transform behind instanceID (loaded on
// demand); false when it does not resolve to a transform.
bool FindTransformPosition(std::int32_t instanceID, Vector3f& position);
