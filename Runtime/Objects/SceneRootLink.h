#pragma once
// The node through which a root transform sits in its scene's root list; the
// list's head is a sentinel owned by the scene.

#include "Runtime/Objects/ListElement.h"

class Transform;

using SceneRootLink = ListElement<Transform>;
