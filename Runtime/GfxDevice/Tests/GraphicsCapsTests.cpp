/*
 * Checks the default graphics caps, the message that tells a user which OpenGL version is needed,
 * and the finishing step that decides on the derived feature set. Each case builds its own
 * GraphicsCaps, changes the fields that matter and calls the function under test. The finishing
 * step also depends on global hooks, a memory query and a ready callback, which the memory test
 * installs and removes again.
 */
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxShellQueries.h"

#include <gtest/gtest.h>

namespace
{
TEST(GraphicsCaps, DefaultsAreConservative)
{
    GraphicsCaps caps;
    EXPECT_EQ(caps.shaderLevel, 20);
    EXPECT_EQ(caps.activeTier, 2);
    EXPECT_EQ(caps.defaultStreamChannelMask, 4);
    EXPECT_EQ(caps.videoMemoryMB, 16.0f);
    EXPECT_EQ(caps.maxTextureSize, 256);
    EXPECT_EQ(caps.maxRenderTextureSize, 128);
    EXPECT_TRUE(caps.supportsTextureFormat[21]);
    EXPECT_FALSE(caps.supportsTextureFormat[22]);
    EXPECT_TRUE(caps.supportsRenderTextureFormat[7]);
    EXPECT_TRUE(caps.supportsRenderTextureFormat[9]);
    EXPECT_FALSE(caps.supportsRenderTextureFormat[1]);
    EXPECT_EQ(caps.formatValueTable[0], -1);
    // Reading the last entry as well as the first catches a fill that stops short of the table's
    // end.
    EXPECT_EQ(caps.formatValueTable[kGraphicsCapsIntTableSize - 1], -1);
    EXPECT_TRUE(caps.hasShadowSamplers);
    EXPECT_TRUE(caps.useDynamicVBOForImmediateMode);
    EXPECT_FALSE(caps.supportsDerivedFeatureSet);
}

// An empty expected text means that the context meets its requirement.
struct ApiCase
{
    const char* name;
    int renderer;
    int level;
    int major;
    int minor;
    const char* expected;
};

TEST(GraphicsCaps, ApiRequirementMessage)
{
    constexpr ApiCase kCases[] = {
        // OpenGL ES 3.1 contexts.
        {"es31 on 3.0", 11, 3, 3, 0, "OpenGL ES 3.1 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports OpenGL 3.0"},
        {"es31 on 3.1", 11, 3, 3, 1, ""},
        {"es31 pack on 3.0", 8, 4, 3, 0, "OpenGL ES 3.1 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports OpenGL 3.0"},
        // OpenGL ES 3.0 contexts.
        {"es3 without version", 11, 2, 0, 0, "Your GPU (Test GPU) or driver doesn't support OpenGL ES 3"},
        {"es3 on 2.0", 11, 2, 2, 0, "OpenGL ES 3.0 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports OpenGL 2.0"},
        {"es3 on 3.0", 11, 2, 3, 0, ""},
        // OpenGL ES 2.0 contexts.
        {"es2 on 1.9", 8, 1, 1, 9, "OpenGL ES 2.0 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports OpenGL 1.9"},
        {"es2 on 2.0", 8, 1, 2, 0, ""},
        {"es other level", 11, 5, 1, 0, ""},
        // Desktop core.
        {"core on 3.1", 17, 6, 3, 1, "OpenGL 3.2 is required. Your GPU (Test GPU) or OpenGL drivers only supports OpenGL 3.1"},
        {"core on 3.2", 17, 6, 3, 2, ""},
        // Other renderers.
        {"metal", 16, 2, 0, 0, ""},
        {"none", 4, 1, 0, 0, ""},
    };
    for (const ApiCase& c : kCases)
    {
        GraphicsCaps caps;
        caps.rendererString = "Test GPU";
        caps.gles.level = c.level;
        caps.gles.majorVersion = c.major;
        caps.gles.minorVersion = c.minor;
        EXPECT_EQ(GetGraphicsApiRequirementMessage(caps, c.renderer), c.expected) << c.name;
    }
}

// Held at namespace scope because the query and the callback are plain functions without a context
// argument.
int s_MemoryMB = 0;
int s_ReadyCalls = 0;

int TestMemoryMB()
{
    return s_MemoryMB;
}

void CountReady()
{
    ++s_ReadyCalls;
}

struct MemoryCase
{
    const char* name;
    int memoryMB;
    bool derived;
};

// The limit lies between 449 and 450 MB. A memory size of 0 means unknown and does not rule the
// feature set out.
TEST(GraphicsCaps, FinishDecidesDerivedFeatureSetByMemory)
{
    constexpr MemoryCase kCases[] = {
        {"256 MB", 256, false},
        {"449 MB", 449, false},
        {"450 MB", 450, true},
        {"unknown", 0, true},
    };
    SetGfxShellQueries(nullptr, TestMemoryMB);
    GlobalCallbacks::Get().graphicsCapsReady.Register(CountReady);
    for (const MemoryCase& c : kCases)
    {
        GraphicsCaps caps;
        // Shader level, render texture format 1 and stencil are all satisfied here, so memory
        // alone decides the result.
        caps.shaderLevel = 30;
        caps.supportsRenderTextureFormat[1] = true;
        caps.hasRenderSurfaceStencil = true;
        // Set to true so that the check below can see it being cleared.
        caps.pendingFinish = true;
        s_MemoryMB = c.memoryMB;
        // Reset for each case, so the count proves exactly one callback per finish.
        s_ReadyCalls = 0;
        FinishGraphicsCaps(caps);
        EXPECT_EQ(caps.supportsDerivedFeatureSet, c.derived) << c.name;
        EXPECT_FALSE(caps.pendingFinish) << c.name;
        EXPECT_EQ(s_ReadyCalls, 1) << c.name;
    }
    // Both hooks are global and would otherwise stay active in later tests.
    GlobalCallbacks::Get().graphicsCapsReady.Unregister(CountReady);
    SetGfxShellQueries(nullptr, nullptr);
}

// Takes away one requirement at a time: first the stencil with level 30, then the level with the
// stencil present. Either gap alone must keep the feature set off.
TEST(GraphicsCaps, FinishNeedsEveryFeature)
{
    GraphicsCaps caps;
    caps.shaderLevel = 30;
    caps.supportsRenderTextureFormat[1] = true;
    caps.hasRenderSurfaceStencil = false;
    FinishGraphicsCaps(caps);
    EXPECT_FALSE(caps.supportsDerivedFeatureSet);
    caps.hasRenderSurfaceStencil = true;
    caps.shaderLevel = 20;
    FinishGraphicsCaps(caps);
    EXPECT_FALSE(caps.supportsDerivedFeatureSet);
}
} // namespace
