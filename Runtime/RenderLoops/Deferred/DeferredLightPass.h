#pragma once
// What the deferred light pass shares with the reflections and the motion
// vector loop.
//
// Runs on the thread that renders the camera.

#include "Runtime/Math/Rectf.h"

class Camera;
class GfxDevice;
struct ChannelAssignments;

// A quad over the viewport rectangle (0 to 1 on both axes) at z 0; each
// corner's normal is the world point of the corner at distance z from the
// camera, the view ray of the lighting shaders.
void DrawViewportQuad(GfxDevice& device, Camera& camera, const ChannelAssignments* channels, const Rectf& rect,
                      float z);
