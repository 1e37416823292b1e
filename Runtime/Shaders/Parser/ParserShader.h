#pragma once
// The parsed form of a Quillmark source: plain records that mirror the
// source (properties, subshaders, passes with their render state, texture
// stages and sub-programs). Nothing here touches the graphics device; the
// runtime shader is built from these records.
//
// Each record owns what it contains. One parse at a time (ParseShader).

#include "Runtime/Serialization/GpuProgramData.h"
#include "Runtime/Shaders/QuillmarkPassState.h"
#include "Runtime/Shaders/ShaderPropertyID.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using ParserChannels = GpuProgramChannels;
using ParserSubProgram = GpuProgramData;
using ParserTagMap = std::map<ShaderTagID, ShaderTagID>;
using ParserSubProgramList = std::vector<std::unique_ptr<ParserSubProgram>>;

// Four values and, when the whole colour names a property, its id.
struct ParserColor
{
    StateValue value[4];
    std::int32_t wholeName = -1;

    void SetLiteral(float r, float g, float b, float a)
    {
        value[0] = r;
        value[1] = g;
        value[2] = b;
        value[3] = a;
        wholeName = -1;
    }
};

struct ParserProperty
{
    enum Type
    {
        kColor = 0,
        kVector = 1,
        kFloat = 2,
        kRange = 3,
        kTexture = 4,
    };
    enum Flags
    {
        kHideInInspector = 1,
        kPerRendererData = 2,
        kNoScaleOffset = 4,
        kNormal = 8,
        kHDR = 16,
        kGamma = 32,
    };

    std::string name;
    std::string description;
    int type = kColor;
    std::uint32_t flags = 0;
    std::vector<std::string> otherAttributes;
    float defaultValue[4] = {};
    std::string defaultTextureName;
    int textureDimension = 6;
};

struct ParserTextureStage
{
    std::int32_t textureName = -1;
    std::uint32_t colorCombiner = 0x01010000u;
    std::uint32_t alphaCombiner = 0x01050004u;
    ParserColor constantColor;
    bool hasConstantColor = false;
    bool usesLightmapMatrix = false;
};

// The render state a pass collects from its enclosing blocks and its own
// commands.
struct ParserRenderState
{
    StateValue depthTest{4.0f};
    StateValue depthWrite{1.0f};
    int alphaTestFunction = 0;
    StateValue alphaTestReference;
    StateValue shininess;
    StateValue cull{2.0f};
    StateValue offsetFactor;
    StateValue offsetUnits;
    bool lighting = false;
    StateValue alphaToMask;
    StateValue srcBlend{1.0f};
    StateValue dstBlend;
    StateValue srcBlendAlpha{1.0f};
    StateValue dstBlendAlpha;
    StateValue blendOp;
    StateValue blendOpAlpha;
    StateValue colorMask{15.0f};
    ParserColor constantColor;
    ParserColor ambient, diffuse, specular, emission;
    bool separateSpecular = false;
    StateValue stencilRef;
    StateValue stencilReadMask{255.0f};
    StateValue stencilWriteMask{255.0f};
    // Both faces, front, back: comparison, pass, fail, depth-fail.
    StateValue stencilComp[3] = {8.0f, 8.0f, 8.0f};
    StateValue stencilPass[3];
    StateValue stencilFail[3];
    StateValue stencilZFail[3];
    ParserColor fogColor;
    int fogMode = -1;
    StateValue fogDensity;
    StateValue fogStart;
    StateValue fogEnd;
    int gpuProgramID = -1;
    int colorMaterial = 0;
    ParserChannels channels;
};

struct ParserState
{
    std::string name;
    ParserRenderState state;
    ParserTagMap tags;
    int lod = 0;
};

namespace Quillmark
{
class ParserBasePass
{
public:
    enum Type
    {
        kPass = 0,
        kUsePass = 1,
        kGrabPass = 2,
    };
    explicit ParserBasePass(int type) : m_Type(type) {}
    virtual ~ParserBasePass() = default;
    int GetType() const { return m_Type; }

private:
    int m_Type;
};

class ParserPass : public ParserBasePass
{
public:
    ParserPass() : ParserBasePass(kPass) {}
    std::string name;
    ParserRenderState state;
    ParserTagMap tags;
    int lod = 0;
    std::vector<ParserTextureStage> textureStages;
    // By stage: 1 "vp", 2 "fp", 3 "gp", 4 "hp", 5 "dp"; 0 is never filled.
    ParserSubProgramList programs[6];
};

class ParserUsePass : public ParserBasePass
{
public:
    ParserUsePass() : ParserBasePass(kUsePass) {}
    std::string reference;
};

class ParserGrabPass : public ParserBasePass
{
public:
    ParserGrabPass() : ParserBasePass(kGrabPass) {}
    std::string name;
    std::string textureName;
    ParserTagMap tags;
};
} // namespace Quillmark

struct ParserSubShader
{
    std::vector<std::unique_ptr<Quillmark::ParserBasePass>> passes;
    ParserTagMap tags;
    int lod = 0;
};

struct ParserShader
{
    std::vector<ParserProperty> properties;
    std::vector<std::unique_ptr<ParserSubShader>> subShaders;
    std::string name;
    std::string customEditor;
    std::string fallbackName;
    std::vector<std::pair<std::string, std::string>> dependencies;
    bool fallbackOff = false;
};

class ShaderErrors;

// Parses one source text; null when the grammar failed (reports go to
// errors either way). rendererCode chooses the sub-programs kept.
std::unique_ptr<ParserShader> ParseShader(const char* text, std::size_t length, int rendererCode, ShaderErrors& errors);

// Whether a SUBPROGRAM block of this name is kept for the renderer.
bool SubProgramMatchesDevice(int rendererCode, const char* name);
// Whether BINDCHANNELS may bind source to target.
bool ValidateChannelBinding(int source, int target);
// The scanner alone over text: one line per token, "<line> <kind>" and the
// token's value (text in quotes, numbers, keyword codes after '=').
std::string DumpQuillmarkTokens(const char* text, std::size_t length, ShaderErrors& errors);
std::size_t CountQuillmarkTokens(const char* text, std::size_t length, ShaderErrors& errors);
// The SHADER name of the last parse.
const std::string& GetParsedShaderName();
