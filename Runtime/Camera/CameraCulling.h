#pragma once
// Culling one camera: the culling parameters (frustum planes with the exact
// near and far rebuild, masks, per-layer distances, renderer lists), the
// renderer culling jobs with their fences, the after-culling notifications
// ("OnWillRenderObject" and the per-type callbacks), the visible lights and
// the replacement shader. The results live in a CullResults the caller owns.
//
// Main thread only. Culling a camera from inside its own culling logs an
// error and leaves that inner request unculled.

#include <cstdint>
#include <string>

class Camera;
class Shader;
struct CullResults;

// Request flags.
enum : std::int32_t
{
    kCullRequestEvenIfDisabled = 1,
    kCullRequestOcclusion = 2,
    kCullRequestLights = 4,
    kCullRequestStereo = 8,
};

struct CullingRequest
{
    Camera* camera = nullptr;
    Shader* replacementShader = nullptr;
    std::int32_t replacementTag = -1;
    std::int32_t flags = 0;
};

// The camera manager's entry.
void Cull(Camera& camera, CullResults& cullResults, bool stereo);
// Stand-alone and cube-map renders: culls a disabled camera too. An empty
// tag means none.
void StandaloneCull(Camera& camera, Shader* replacementShader, const std::string& replacementTag,
                    CullResults& cullResults);
void PrepareCullingParameters(const CullingRequest& request, int renderingPath, CullResults& cullResults);
