#pragma once
// ShaderVariantCollection: the shader variants a project lists for warming
// up, as the runtime needs them: for each listed shader its variants as
// (keywords, pass type), and whether the collection was warmed up. Warming
// up draws one dummy triangle per listed variant so that their GPU programs
// exist before a frame needs them.
//
// Thread contract: main thread.

#include "Runtime/Serialization/ShaderKeywordSet.h"

#include <vector>

class Shader;

class ShaderVariantCollection
{
public:
    struct Variant
    {
        ShaderKeywordSet keywords;
        // A light mode code; above 12 nothing is drawn.
        int passType = 0;
    };
    struct ShaderVariants
    {
        Shader* shader = nullptr;
        std::vector<Variant> variants;
    };

    void WarmUp();
    bool IsWarmedUp() const { return m_WarmedUp; }

    std::vector<ShaderVariants> m_Shaders;

private:
    bool m_WarmedUp = false;
};

// The vertex layout of the warm-up triangle: position, normal, colour, two
// texture coordinates and tangent (channel mask 159) in 60 bytes, a static
// vertex format registered at start-up.
constexpr unsigned kWarmUpVertexChannels = 159;
constexpr unsigned kWarmUpVertexStride = 60;
void RegisterWarmUpVertexFormat();
