#pragma once
// The GI debug overlay: for one GI renderer of the scene, one GI texture of
// its system in a corner of the screen with the renderer's lightmap UVs
// drawn over it as a wireframe, and the renderer's bounds as a box in the
// scene; it can step through the scene's GI renderers on a timer. Drawn
// after every camera render while a renderer is selected; nothing in the
// system selects one, so by default it draws nothing.
//
// Main thread, inside camera rendering.

#include "Runtime/Core/Utilities/Hash128.h"
#include "Runtime/Math/Vector4f.h"

#include <cstdint>

struct AABB;
class Renderer;
class Texture2D;

class GIDebugDisplay
{
public:
    static bool Exists();
    static GIDebugDisplay& Get();
    // The runtime start-up and clean-up.
    static void Create();
    static void Destroy();

    void Draw();
    // Moves the selection count places through the scene's GI renderers.
    void Step(int count);

    std::int32_t renderer = 0;  // 0: none selected
    std::int32_t textureType = 3;
    Hash128 systemId;
    Hash128 contentHash;
    std::int32_t texture = 0;  // instance id of the debug texture built
    std::int32_t filterMode = 0;
    bool cycling = false;
    bool paused = false;
    std::int32_t index = 0;
    float interval = 2.0f;
    double nextStepTime = 0.0;
};

struct GIDebugRect
{
    int x = 0, y = 0, width = 0, height = 0;
};
// Where a texture is shown at a scale (<= 0: its own size) on a screen.
GIDebugRect ComputeGIDebugTextureRect(int textureWidth, int textureHeight, int screenWidth, int screenHeight, float scale);

void DrawGIDebugTexture(Texture2D& texture, int uvSet, Renderer* renderer, int type, float scale);
void DrawGIDebugBounds(const AABB& bounds);
void DrawRendererLightmapUVs(int uvSet, Renderer& renderer);
void SetLightmapScaleOffsetBuiltins(const Vector4f& scaleOffset);
