/*
 * Collects what the shader parser recognises into a ParserShader, using the QuillmarkParseContext
 * that ParseShader creates for a run. Begin calls open a block and End calls move the finished
 * part into the list of its parent: sub-programs into programs, programs into a pass, passes into
 * a sub-shader, sub-shaders into the shader. Render state lives on a stack of records, so an inner
 * block starts from the outer one's values. Strings passed in as char* are copied where they are
 * needed and then returned to the context's string allocator. A mutex serialises the runs, which
 * share one parsed name.
 */
#include "Runtime/Shaders/Parser/ParserShader.h"

#include "Runtime/Core/Memory/StackAllocator.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Utilities/StringUtility.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/Parser/QuillmarkParseContext.h"
#include "Runtime/Shaders/Parser/QuillmarkScannerSupport.h"
#include "Runtime/Shaders/ShaderErrors.h"

#include <cstdio>
#include <cstring>

namespace
{
constexpr std::size_t kTokenStringBytes = 32 * 1024;

// Parses share the parsed name and run one at a time.
Mutex s_ParseLock;
// Outlives the context, so the name can still be read after a failed parse has dropped its shader.
std::string& ParsedName()
{
    static std::string s_Name;
    return s_Name;
}

ParserState InitDefaultParserState()
{
    ParserState state;
    ParserRenderState& s = state.state;
    s.constantColor.SetLiteral(0.0f, 0.0f, 0.0f, 1.1f);
    for (ParserColor* color : {&s.ambient, &s.diffuse, &s.specular, &s.emission})
        color->SetLiteral(0.0f, 0.0f, 0.0f, 1.0f);
    // The fog values start out bound to property ids. The three scalars carry an id each, while
    // the colour carries one id for the whole value.
    s.fogStart.name = ShaderPropertyID::Lookup("orvan_FogStart");
    s.fogEnd.name = ShaderPropertyID::Lookup("orvan_FogEnd");
    s.fogDensity.name = ShaderPropertyID::Lookup("orvan_FogDensity");
    s.fogColor.wholeName = ShaderPropertyID::Lookup("orvan_FogColor");
    return state;
}

// The index in the table is the channel number, compared without regard to case: "TexCoord1" gives
// 4. Null is treated as empty text and, like an unknown name, gives -1.
int SourceChannelOf(const char* name)
{
    static constexpr const char* kNames[] = {"VERTEX",    "NORMAL",    "COLOR",     "TEXCOORD",
                                             "TEXCOORD1", "TEXCOORD2", "TEXCOORD3", "TANGENT"};
    const std::string upper = ToUpper(name != nullptr ? name : "");
    for (int i = 0; i < 8; ++i)
        if (upper == kNames[i])
            return i;
    return -1;
}

// Matching ignores case, and "Gamma" and "sRGB" set the same flag. A result of 0 means unknown,
// which AddAttribute relies on to keep the text instead.
std::uint32_t AttributeFlag(const std::string& attribute)
{
    struct Known
    {
        const char* name;
        std::uint32_t flag;
    };
    static constexpr Known kKnown[] = {
        {"HideInInspector", ParserProperty::kHideInInspector}, {"PerRendererData", ParserProperty::kPerRendererData},
        {"NoScaleOffset", ParserProperty::kNoScaleOffset},     {"Normal", ParserProperty::kNormal},
        {"HDR", ParserProperty::kHDR},                         {"Gamma", ParserProperty::kGamma},
        {"sRGB", ParserProperty::kGamma},
    };
    for (const Known& known : kKnown)
        if (StrICmp(attribute.c_str(), known.name) == 0)
            return known.flag;
    return 0;
}
} // namespace

QuillmarkParseContext::QuillmarkParseContext(int rendererCode, ShaderErrors& errors)
    : m_RendererCode(rendererCode), m_Errors(errors), m_Shader(std::make_unique<ParserShader>()),
      m_Strings(std::make_unique<StackAllocator>(kTokenStringBytes, kMemTempOverflow, "ALLOC_TEMP_STRINGS"))
{
    // The bottom record holds the defaults that every later push inherits. PopParserState refuses
    // to remove it, so the stack is never empty.
    m_States.push_back(InitDefaultParserState());
}

QuillmarkParseContext::~QuillmarkParseContext() = default;

char* QuillmarkParseContext::CopyString(const char* text, std::size_t length)
{
    // The extra byte holds the terminator, since the source text need not end at length. The
    // result belongs to m_Strings and must go back through FreeString.
    char* copy = static_cast<char*>(m_Strings->Allocate(length + 1, 1));
    std::memcpy(copy, text, length);
    copy[length] = 0;
    return copy;
}

void QuillmarkParseContext::FreeString(char* text)
{
    if (text != nullptr)
        m_Strings->Deallocate(text);
}

void QuillmarkParseContext::Report(const char* message, bool warning, int reportLine)
{
    m_Errors.AddError(message, reportLine, warning, false);
}

void QuillmarkParseContext::ParseError(const char* message)
{
    Report((std::string("Parse error: ") + message).c_str(), false, line);
}

// Duplicates the whole record, so a pass also begins with the tags and lod its sub-shader's record
// holds at that moment. PushBlock, by contrast, inherits the render state alone.
void QuillmarkParseContext::PushParserState()
{
    ParserState copy = m_States.back();
    m_States.push_back(std::move(copy));
}

// Name, tags and lod start at their defaults here; what the block sets there is not mixed with the
// values of the enclosing record.
void QuillmarkParseContext::PushBlock()
{
    ParserState copy;
    copy.state = m_States.back().state;
    m_States.push_back(std::move(copy));
}

void QuillmarkParseContext::PopParserState()
{
    if (m_States.size() > 1)
        m_States.pop_back();
}

// Commits a material block: these five fields are copied to the record below, and anything else
// changed inside the block is lost with the pop. A matching push must have come first, because the
// record below is addressed as size - 2. The pop comes last since both references point into the
// stack.
void QuillmarkParseContext::PopMaterial()
{
    const ParserRenderState& top = m_States.back().state;
    ParserRenderState& below = m_States[m_States.size() - 2].state;
    below.ambient = top.ambient;
    below.diffuse = top.diffuse;
    below.specular = top.specular;
    below.emission = top.emission;
    below.shininess = top.shininess;
    PopParserState();
}

// Works as PopMaterial does, with the fog fields as the ones that survive.
void QuillmarkParseContext::PopFog()
{
    const ParserRenderState& top = m_States.back().state;
    ParserRenderState& below = m_States[m_States.size() - 2].state;
    below.fogColor = top.fogColor;
    below.fogMode = top.fogMode;
    below.fogDensity = top.fogDensity;
    below.fogStart = top.fogStart;
    below.fogEnd = top.fogEnd;
    PopParserState();
}

void QuillmarkParseContext::PopStencil()
{
    const ParserRenderState& top = m_States.back().state;
    ParserRenderState& below = m_States[m_States.size() - 2].state;
    below.stencilRef = top.stencilRef;
    below.stencilReadMask = top.stencilReadMask;
    below.stencilWriteMask = top.stencilWriteMask;
    // Each stencil operation is kept in three variants, and all of them must be carried down
    // together with the reference and the masks.
    for (int i = 0; i < 3; ++i)
    {
        below.stencilComp[i] = top.stencilComp[i];
        below.stencilPass[i] = top.stencilPass[i];
        below.stencilFail[i] = top.stencilFail[i];
        below.stencilZFail[i] = top.stencilZFail[i];
    }
    PopParserState();
}

void QuillmarkParseContext::SetShaderName(char* name)
{
    m_Shader->name = name;
    ParsedName() = name;
    FreeString(name);
}

// Attributes gather in m_Property before the property itself is known; EndProperty then takes them
// over. Known ones combine as bits, so repeating one changes nothing, while unknown ones are kept
// as text in order.
void QuillmarkParseContext::AddAttribute(char* attribute)
{
    const std::string text = attribute;
    FreeString(attribute);
    if (const std::uint32_t flag = AttributeFlag(text))
        m_Property.flags |= flag;
    else
        m_Property.otherAttributes.push_back(text);
}

void QuillmarkParseContext::EndProperty(char* name, char* description, int type, const QmVector& value,
                                        const char* texture, int dimension)
{
    ParserProperty property = std::move(m_Property);
    property.name = name;
    property.description = description;
    property.type = type;
    for (int i = 0; i < 4; ++i)
        property.defaultValue[i] = value.v[i];
    // The texture argument is a string to release for this type alone; for other types it is
    // neither read nor freed.
    if (type == ParserProperty::kTexture)
    {
        property.defaultTextureName = texture;
        property.textureDimension = dimension;
        FreeString(const_cast<char*>(texture));
    }
    FreeString(description);
    FreeString(name);
    m_Shader->properties.push_back(std::move(property));
    // Starts the next property with no flags or attributes, as the move leaves the old contents
    // unspecified.
    m_Property = ParserProperty();
}

// Within one block a repeated key takes the later value, because the assignment overwrites.
void QuillmarkParseContext::AddTag(char* key, char* value, ParserTagMap& block)
{
    block[GetShaderTagID(key)] = GetShaderTagID(value);
    FreeString(value);
    FreeString(key);
}

// Entries already in the target win, since emplace does not overwrite. With LOD-like key 5 mapped
// to 7 in the target and to 9 in the block, 7 stays.
void QuillmarkParseContext::MergeTags(const ParserTagMap& block, ParserTagMap& into)
{
    for (const auto& [key, value] : block)
        into.emplace(key, value);
}

void QuillmarkParseContext::BindChannel(char* source, int target, bool validate)
{
    const int channel = SourceChannelOf(source);
    FreeString(source);
    if (!validate)
    {
        // A sub-program that BeginSubProgram rejected for this device leaves m_SubProgram null, so
        // its bindings are read and dropped.
        if (m_SubProgram)
            (void)m_SubProgram->m_Channels.Bind(channel, target);
        return;
    }
    if (!ValidateChannelBinding(channel, target))
    {
        char message[64];
        std::snprintf(message, sizeof(message), "Invalid channel binding (%d to %d)", channel, target);
        Report(message, false, 0);
        return;
    }
    (void)Top().state.channels.Bind(channel, target);
}

// Passes collect in m_Passes until EndSubShader takes them, so the list has to be empty at this
// point.
void QuillmarkParseContext::BeginSubShader()
{
    PushParserState();
    m_Passes.clear();
}

void QuillmarkParseContext::EndSubShader()
{
    auto subShader = std::make_unique<ParserSubShader>();
    subShader->tags = std::move(Top().tags);
    subShader->lod = Top().lod;
    subShader->passes = std::move(m_Passes);
    m_Passes.clear();
    PopParserState();
    m_Shader->subShaders.push_back(std::move(subShader));
}

// Pending programs and texture stages belong to one pass; clearing them keeps leftovers of an
// earlier pass out of this one.
void QuillmarkParseContext::BeginPass()
{
    PushParserState();
    for (ParserSubProgramList& list : m_Pending)
        list.clear();
    m_Stages.clear();
}

void QuillmarkParseContext::EndPass()
{
    // The pass's record is popped right after: its parts move.
    auto pass = std::make_unique<Quillmark::ParserPass>();
    pass->name = std::move(Top().name);
    // The state is copied from the pass's own record, so it includes what was inherited at
    // BeginPass.
    pass->state = Top().state;
    pass->tags = std::move(Top().tags);
    pass->lod = Top().lod;
    // Slot 0 stays empty because EndProgram fills slots 1 to 5. The lists are cleared after the
    // move to give them a defined state.
    for (int i = 0; i < 6; ++i)
        pass->programs[i] = std::move(m_Pending[i]);
    for (ParserSubProgramList& list : m_Pending)
        list.clear();
    pass->textureStages = std::move(m_Stages);
    m_Stages.clear();
    PopParserState();
    m_Passes.push_back(std::move(pass));
}

void QuillmarkParseContext::AddUsePass(char* reference)
{
    auto pass = std::make_unique<Quillmark::ParserUsePass>();
    pass->reference = reference;
    FreeString(reference);
    m_Passes.push_back(std::move(pass));
}

// Must precede the grab setters and EndGrabPass, which use m_GrabPass without a check; EndGrabPass
// leaves it null again.
void QuillmarkParseContext::BeginGrabPass()
{
    m_GrabPass = std::make_unique<Quillmark::ParserGrabPass>();
}

void QuillmarkParseContext::SetGrabName(char* name)
{
    m_GrabPass->name = ToUpper(name);
    FreeString(name);
}

void QuillmarkParseContext::SetGrabTexture(char* name)
{
    m_GrabPass->textureName = name;
    FreeString(name);
}

void QuillmarkParseContext::MergeGrabTags(const ParserTagMap& block)
{
    MergeTags(block, m_GrabPass->tags);
}

void QuillmarkParseContext::EndGrabPass()
{
    m_Passes.push_back(std::move(m_GrabPass));
}

void QuillmarkParseContext::BeginTextureStage(char* name)
{
    ParserTextureStage stage;
    stage.textureName = ShaderPropertyID::Lookup(name);
    FreeString(name);
    m_Stages.push_back(stage);
}

// Needs a stage opened by BeginTextureStage, as the flag goes to the current one. Any other matrix
// name has no effect beyond a warning.
void QuillmarkParseContext::SetStageMatrix(char* name)
{
    if (std::strcmp(name, "orvan_LightmapMatrix") == 0)
        Stage().usesLightmapMatrix = true;
    else
        PropertyMatrix(name);
    FreeString(name);
}

// Does not free the name, so SetStageMatrix can release it after this returns.
void QuillmarkParseContext::PropertyMatrix(char* name)
{
    const std::string message = std::string("Fixed function texture matrix '") + name + "' used; they don't do anything now";
    Report(message.c_str(), true, line);
}

void QuillmarkParseContext::BeginSubProgram(char* name)
{
    textureCount = 0;
    // A null name means no device restriction, so the sub-program is kept. Otherwise the name must
    // suit the renderer, and a rejected one is still parsed but has no object to fill.
    const bool keep = name == nullptr || SubProgramMatchesDevice(m_RendererCode, name);
    FreeString(name);
    m_SubProgram = keep ? std::make_unique<ParserSubProgram>() : nullptr;
}

void QuillmarkParseContext::EndSubProgram()
{
    if (m_SubProgram)
        m_ProgramList.push_back(std::move(m_SubProgram));
}

// Hands the sub-programs collected since the last program to the slot of their type: "vp" goes to
// 1, "fp" to 2 and "dp" to 5. An unknown type is reported and its list discarded. A second program
// of the same type is reported too, and takes the place of the first.
void QuillmarkParseContext::EndProgram(char* type)
{
    static constexpr const char* kTypes[] = {"vp", "fp", "gp", "hp", "dp"};
    int slot = 0;
    for (int i = 0; i < 5; ++i)
        if (std::strcmp(type, kTypes[i]) == 0)
            slot = i + 1;
    if (slot == 0)
    {
        Report("Shader program had errors", false, line);
    }
    else
    {
        if (!m_Pending[slot].empty())
        {
            const std::string message = std::string("Shader program of type '") + type + "' already exists";
            Report(message.c_str(), false, line);
        }
        m_Pending[slot] = std::move(m_ProgramList);
    }
    m_ProgramList.clear();
    FreeString(type);
}

// Makes a value that refers to a property by id, with 0 as its literal part.
QmValue QuillmarkParseContext::Bracketed(char* name)
{
    const QmValue value{0.0f, ShaderPropertyID::Lookup(name)};
    FreeString(name);
    return value;
}

void QuillmarkParseContext::ToColor(const QmColor& c, ParserColor& out)
{
    for (int i = 0; i < 4; ++i)
        out.value[i] = ToState(c.v[i]);
    out.wholeName = c.wholeName;
}

std::unique_ptr<ParserShader> ParseShader(const char* text, std::size_t length, int rendererCode, ShaderErrors& errors)
{
    // Declared before the context, so the lock is still held while the context is destroyed.
    Mutex::AutoLock lock(s_ParseLock);
    // Skips a UTF-8 byte order mark, which is not part of the shader text. A text of exactly these
    // three bytes becomes empty.
    if (length > 2 && static_cast<unsigned char>(text[0]) == 0xEF && static_cast<unsigned char>(text[1]) == 0xBB &&
        static_cast<unsigned char>(text[2]) == 0xBF)
    {
        text += 3;
        length -= 3;
    }
    // Clears the previous name, so a parse that fails before its name is read does not report an
    // older shader's.
    ParsedName().clear();
    ParsedName().reserve(100);
    QuillmarkParseContext context(rendererCode, errors);
    const int result = QuillmarkParseText(&context, text, length);
    // Null signals failure; the details are in errors.
    return result == 0 ? context.TakeShader() : nullptr;
}

// The reference stays usable between parses, but the next ParseShader changes the text behind it.
const std::string& GetParsedShaderName()
{
    return ParsedName();
}

// Sources 0, 1 and 2 pair with targets 0, 2 and 1 respectively, and sources 3 to 7 with targets 3
// to 11. Targets 12 to 27 are also open to them. So 4 to 9 and 1 to 12 pass, while 1 to 3 fails.
bool ValidateChannelBinding(int source, int target)
{
    if (source == 0 && target == 0)
        return true;
    if (target >= 12 && target <= 27)
        return true;
    if (source == 1 && target == 2)
        return true;
    if (source == 2 && target == 1)
        return true;
    return source >= 3 && source <= 7 && target >= 3 && target <= 11;
}

// Tests fragments of the name, so a longer word containing the platform's word matches too.
// Renderer codes without a word or tag list are judged by hardware tier alone. With code 2, "d3d11
// hw_tier02" matches when the active tier is 1 and fails when it is 0.
bool SubProgramMatchesDevice(int rendererCode, const char* name)
{
    const std::string text = name != nullptr ? name : "";
    auto contains = [&](const char* fragment) { return text.find(fragment) != std::string::npos; };
    const GraphicsCaps& caps = GetGraphicsCaps();
    const char* single = nullptr;
    switch (rendererCode)
    {
    case 0: single = "opengl"; break;
    case 1: single = "d3d9"; break;
    case 2: single = "d3d11"; break;
    case 3: single = "ps3"; break;
    case 6: single = "xbox360"; break;
    case 12: single = "psp2"; break;
    case 13: single = "ps4"; break;
    case 14: single = "xboxone"; break;
    default: break;
    }
    if (single != nullptr && !contains(single))
        return false;
    // One matching tag is enough; with no tags in the caps, nothing matches these renderers.
    if (rendererCode == 8 || rendererCode == 11 || rendererCode == 17)
    {
        bool any = false;
        for (int i = 0; i < caps.gles.shaderPlatformTagCount; ++i)
            any = any || (caps.gles.shaderPlatformTags[i] != nullptr && contains(caps.gles.shaderPlatformTags[i]));
        if (!any)
            return false;
    }
    // Names count tiers from 1 and activeTier from 0. A name that mentions no tier suits them all.
    if ((contains("hw_tier01") && caps.activeTier != 0) || (contains("hw_tier02") && caps.activeTier != 1) ||
        (contains("hw_tier03") && caps.activeTier != 2))
        return false;
    return true;
}

// Takes the same lock as ParseShader but leaves the parsed name uncleared. The shader held by the
// context is discarded on return.
std::string DumpQuillmarkTokens(const char* text, std::size_t length, ShaderErrors& errors)
{
    Mutex::AutoLock lock(s_ParseLock);
    QuillmarkParseContext context(0, errors);
    return QuillmarkTokenDump(&context, text, length);
}

std::size_t CountQuillmarkTokens(const char* text, std::size_t length, ShaderErrors& errors)
{
    Mutex::AutoLock lock(s_ParseLock);
    QuillmarkParseContext context(0, errors);
    return QuillmarkCountTokens(&context, text, length);
}
