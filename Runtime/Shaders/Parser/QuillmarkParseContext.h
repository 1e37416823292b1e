#pragma once
// The state of one Quillmark parse, shared by the generated scanner and
// grammar: the tree being built, the state stack, the pending sub-programs,
// the error sink, the line counter and the token string allocator. Only the
// parser's own sources include this.

#include "Runtime/Shaders/Parser/ParserShader.h"

#include <csetjmp>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

class ShaderErrors;
class StackAllocator;

// Token and production values: plain data, as the generated parser keeps
// them in a union.
struct QmValue
{
    float value;
    std::int32_t name;
};

struct QmColor
{
    QmValue v[4];
    std::int32_t wholeName;
};

struct QmVector
{
    float v[4];
};

class QuillmarkParseContext
{
public:
    QuillmarkParseContext(int rendererCode, ShaderErrors& errors);
    ~QuillmarkParseContext();

    // Scanner services.
    char* CopyString(const char* text, std::size_t length);
    void FreeString(char* text);
    void Report(const char* message, bool warning, int line);
    void ParseError(const char* message);
    int line = 1;
    // Where a fatal scanner error returns to.
    std::jmp_buf* fatalJump = nullptr;

    // Grammar actions.
    ParserShader& Shader() { return *m_Shader; }
    std::unique_ptr<ParserShader> TakeShader() { return std::move(m_Shader); }
    ParserState& Top() { return m_States.back(); }
    void PushParserState();
    // A copy of the render state alone, for blocks that copy only their own
    // fields back (PopMaterial, PopFog, PopStencil).
    void PushBlock();
    void PopParserState();
    // Copies the fields of one block kind from the top into the record
    // below, then pops.
    void PopMaterial();
    void PopFog();
    void PopStencil();

    void SetShaderName(char* name);
    void AddAttribute(char* attribute);
    void EndProperty(char* name, char* description, int type, const QmVector& value, const char* texture,
                     int dimension);
    void AddTag(char* key, char* value, ParserTagMap& block);
    void MergeTags(const ParserTagMap& block, ParserTagMap& into);
    void BindChannel(char* source, int target, bool validate);

    void BeginSubShader();
    void EndSubShader();
    void BeginPass();
    void EndPass();
    void AddUsePass(char* reference);
    void BeginGrabPass();
    void SetGrabName(char* name);
    void SetGrabTexture(char* name);
    void MergeGrabTags(const ParserTagMap& block);
    void EndGrabPass();

    void BeginTextureStage(char* name);
    ParserTextureStage& Stage() { return m_Stages.back(); }
    void SetStageMatrix(char* name);
    void PropertyMatrix(char* name);

    void BeginSubProgram(char* name);
    void EndSubProgram();
    // Null while the block is skipped.
    ParserSubProgram* SubProgram() { return m_SubProgram.get(); }
    void EndProgram(char* type);
    int textureCount = 0;
    // The last colour and vector literal: every rule that reads one reduces
    // right after it, so the parser's value stack stays one word wide.
    QmColor color{};
    QmVector vector{};

    QmValue Bracketed(char* name);
    static StateValue ToState(const QmValue& v)
    {
        StateValue s;
        s.value = v.value;
        s.name = v.name;
        return s;
    }
    static void ToColor(const QmColor& c, ParserColor& out);

    ParserTagMap& BlockTags() { return m_BlockTags; }

private:
    int m_RendererCode;
    ShaderErrors& m_Errors;
    std::unique_ptr<ParserShader> m_Shader;
    std::deque<ParserState> m_States;
    std::unique_ptr<StackAllocator> m_Strings;
    ParserProperty m_Property;
    std::vector<std::unique_ptr<Quillmark::ParserBasePass>> m_Passes;
    std::vector<ParserTextureStage> m_Stages;
    std::unique_ptr<Quillmark::ParserGrabPass> m_GrabPass;
    ParserSubProgramList m_Pending[6];
    ParserSubProgramList m_ProgramList;
    std::unique_ptr<ParserSubProgram> m_SubProgram;
    bool m_SkipSubProgram = false;
    ParserTagMap m_BlockTags;
};
