/* The Quillmark grammar: one shader per source text. The actions build the
   parsed-shader records through the parse context; state commands change the
   top record of the context's state stack. */

%define api.pure full
%define api.prefix {qm}
%define parse.error simple
%token-table
%lex-param {void* scanner}
%parse-param {void* scanner} {QuillmarkParseContext* ctx}

%code requires {
#include "Runtime/Shaders/Parser/QuillmarkParseContext.h"
}

%code {
#include "Runtime/Core/Utilities/StringUtility.h"
#include "Runtime/Serialization/ShaderKeywordMap.h"

#include <cstring>
#include <string>

int qmlex(QMSTYPE* value, void* scanner);
void qmerror(void* scanner, QuillmarkParseContext* ctx, const char* message);

namespace
{
QmValue Literal(float value)
{
    return QmValue{value, -1};
}

QmColor Color4(QmValue r, QmValue g, QmValue b, QmValue a)
{
    return QmColor{{r, g, b, a}, -1};
}

std::uint32_t Combiner(int scale, int first, int operation, int second)
{
    return (std::uint32_t(scale) << 24) | (std::uint32_t(first & 0xFF) << 16) |
           (std::uint32_t(operation & 0xFF) << 8) | std::uint32_t(second & 0xFF);
}

// The parameter name of a bracketed token, released after the copy.
std::string TakeName(QuillmarkParseContext* ctx, char* text)
{
    std::string name = text != nullptr ? text : "";
    ctx->FreeString(text);
    return name;
}
} // namespace
}

%union {
    float number;
    int code;
    char* text;
    QmValue value;
    unsigned combiner;
}

%token <text> IDENTIFIER STRING BRACKETED
%token <number> NUMBER
%token <code> FLOATTYPE CULLMODE BLENDFACTOR BLENDOPVALUE TEXDIM COMPARISON COLORMASKWORD CHANNEL TEXGENMODE
%token <code> FOGMODE COLMATMODE STENCILOP COMBSOURCE
%token SHADER PROPERTIES SUBSHADER CATEGORY FALLBACK DEPENDENCY CUSTOMEDITOR TAGS LOD NAME PASS USEPASS GRABPASS
%token BINDCHANNELS BIND MATERIAL AMBIENT DIFFUSE SPECULAR EMISSION SHININESS LIGHTING SEPARATESPECULAR OFFSET
%token ZWRITE ZTEST ALPHATEST ALPHATOMASK CULL BLEND BLENDOP STENCIL FOG COLORMASK COLORMATERIAL GPUPROGRAMID
%token RANGE COLOR SETTEXTURE PROGRAM SUBPROGRAM
%token VECTOR MATRIX MATRIXHALF KEYWORDS CONSTBUFFER BINDCB SETBUFFER GPUPROGRAMINDEX
%token VECTORINT SCALARINT VECTORBOOL SCALARBOOL VECTORHALF SCALARHALF VECTORSHORT SCALARSHORT
%token ON OFF MODE DENSITY
%token REF READMASK WRITEMASK COMP COMPFRONT COMPBACK SPASS SFAIL SZFAIL PASSFRONT FAILFRONT ZFAILFRONT
%token PASSBACK FAILBACK ZFAILBACK
%token CONSTANTCOLOR COMBINE TEXGEN LIGHTMAPMODE TSONE QUAD DOUBLE LERP DOT3 DOT3RGBA

%type <value> value toggle factor blendop cull_value comparison_value stencil_op_value mask
%type <code> switch modifier op source scalar_type vector_type matrix_type
%type <combiner> combiner

%start shader

%%

shader
    : SHADER STRING { ctx->SetShaderName($2); } '{' properties_block body '}'
    ;

properties_block
    : %empty
    | PROPERTIES '{' property_list '}'
    ;

property_list
    : %empty
    | property_list property
    ;

attributes
    : %empty
    | attributes BRACKETED { ctx->AddAttribute($2); }
    ;

property
    : attributes IDENTIFIER '(' STRING ',' COLOR ')' '=' vector_literal
        { ctx->EndProperty($2, $4, ParserProperty::kColor, ctx->vector, nullptr, 6); }
    | attributes IDENTIFIER '(' STRING ',' FLOATTYPE ')' '=' vector_literal
        { ctx->EndProperty($2, $4, ParserProperty::kVector, ctx->vector, nullptr, 6); }
    | attributes IDENTIFIER '(' STRING ',' VECTOR ')' '=' vector_literal
        { ctx->EndProperty($2, $4, ParserProperty::kVector, ctx->vector, nullptr, 6); }
    | attributes IDENTIFIER '(' STRING ',' FLOATTYPE ')' '=' NUMBER
        { ctx->EndProperty($2, $4, ParserProperty::kFloat, QmVector{{$9, 0, 0, 0}}, nullptr, 6); }
    | attributes IDENTIFIER '(' STRING ',' RANGE '(' NUMBER ',' NUMBER ')' ')' '=' NUMBER
        { ctx->EndProperty($2, $4, ParserProperty::kRange, QmVector{{$14, $8, $10, 0}}, nullptr, 6); }
    | attributes IDENTIFIER '(' STRING ',' TEXDIM ')' '=' STRING texture_options
        { ctx->EndProperty($2, $4, ParserProperty::kTexture, QmVector{{0, 0, 0, 0}}, $9, $6); }
    ;

texture_options
    : %empty
    | '{' texture_option_list '}'
    ;

texture_option_list
    : %empty
    | texture_option_list texture_option
    ;

texture_option
    : TEXDIM
    | TEXGEN TEXGENMODE { ctx->Report("Fixed function TexGen used; it doesn't do anything now", true, ctx->line); }
    | MATRIX BRACKETED { ctx->PropertyMatrix($2); }
    | LIGHTMAPMODE
    ;

vector_literal
    : '(' NUMBER ',' NUMBER ',' NUMBER ',' NUMBER ')' { ctx->vector = QmVector{{$2, $4, $6, $8}}; }
    | '(' NUMBER ',' NUMBER ',' NUMBER ')' { ctx->vector = QmVector{{$2, $4, $6, 1.0f}}; }
    ;

body
    : %empty
    | body category
    | body subshader
    | body fallback
    | body custom_editor
    ;

category
    : CATEGORY '{' { ctx->PushParserState(); } state_commands body '}' { ctx->PopParserState(); }
    ;

subshader
    : SUBSHADER '{' { ctx->BeginSubShader(); } subshader_items '}' { ctx->EndSubShader(); }
    ;

subshader_items
    : state_commands pass
    | subshader_items state_commands pass
    ;

pass
    : PASS '{' { ctx->BeginPass(); } state_commands texture_stages '}' { ctx->EndPass(); }
    | GRABPASS '{' { ctx->BeginGrabPass(); } grab_items '}' { ctx->EndGrabPass(); }
    | USEPASS STRING { ctx->AddUsePass($2); }
    ;

grab_items
    : %empty
    | grab_items grab_item
    ;

grab_item
    : TAGS '{' { ctx->BlockTags().clear(); } tag_list '}' { ctx->MergeGrabTags(ctx->BlockTags()); }
    | NAME STRING { ctx->SetGrabName($2); }
    | STRING { ctx->SetGrabTexture($1); }
    ;

fallback
    : FALLBACK STRING { ctx->Shader().fallbackName = TakeName(ctx, $2); }
    | FALLBACK STRING ',' NUMBER { ctx->Shader().fallbackName = TakeName(ctx, $2); }
    | FALLBACK OFF { ctx->Shader().fallbackOff = true; }
    | DEPENDENCY STRING '=' STRING
        {
            std::string name = TakeName(ctx, $2);
            ctx->Shader().dependencies.emplace_back(std::move(name), TakeName(ctx, $4));
        }
    ;

custom_editor
    : CUSTOMEDITOR STRING { ctx->Shader().customEditor = TakeName(ctx, $2); }
    ;

tag_list
    : %empty
    | tag_list tag
    ;

tag
    : IDENTIFIER '=' IDENTIFIER { ctx->AddTag($1, $3, ctx->BlockTags()); }
    | STRING '=' STRING { ctx->AddTag($1, $3, ctx->BlockTags()); }
    ;

state_commands
    : %empty
    | state_commands state_command
    ;

state_command
    : LOD NUMBER { ctx->Top().lod = StateFloatToInt($2); }
    | NAME STRING { ctx->Top().name = ToUpper(TakeName(ctx, $2)); }
    | TAGS '{' { ctx->BlockTags().clear(); } tag_list '}' { ctx->MergeTags(ctx->BlockTags(), ctx->Top().tags); }
    | GPUPROGRAMID NUMBER { ctx->Top().state.gpuProgramID = StateFloatToInt($2); }
    | BINDCHANNELS '{' bind_list '}'
    | MATERIAL '{' { ctx->PushBlock(); } material_items '}' { ctx->PopMaterial(); }
    | FOG '{' { ctx->PushBlock(); } fog_items '}' { ctx->PopFog(); }
    | COLOR color { QuillmarkParseContext::ToColor(ctx->color, ctx->Top().state.constantColor); }
    | LIGHTING switch { ctx->Top().state.lighting = $2 != 0; }
    | SEPARATESPECULAR switch { ctx->Top().state.separateSpecular = $2 != 0; }
    | ALPHATOMASK toggle { ctx->Top().state.alphaToMask = QuillmarkParseContext::ToState($2); }
    | ZWRITE toggle { ctx->Top().state.depthWrite = QuillmarkParseContext::ToState($2); }
    | ZTEST comparison_value { ctx->Top().state.depthTest = QuillmarkParseContext::ToState($2); }
    | ZTEST ON { ctx->Top().state.depthTest = StateValue(4.0f); }
    | ZTEST OFF { ctx->Top().state.depthTest = StateValue(0.0f); }
    | ALPHATEST comparison_value value
        {
            ctx->Top().state.alphaTestFunction = $2.name == -1 ? StateFloatToInt($2.value) : 0;
            ctx->Top().state.alphaTestReference = QuillmarkParseContext::ToState($3);
        }
    | ALPHATEST ON value
        {
            ctx->Top().state.alphaTestFunction = 4;
            ctx->Top().state.alphaTestReference = QuillmarkParseContext::ToState($3);
        }
    | ALPHATEST OFF { ctx->Top().state.alphaTestFunction = 0; }
    | CULL cull_value { ctx->Top().state.cull = QuillmarkParseContext::ToState($2); }
    | CULL OFF { ctx->Top().state.cull = StateValue(0.0f); }
    | BLEND factor factor ',' factor factor
        {
            ParserRenderState& s = ctx->Top().state;
            s.srcBlend = QuillmarkParseContext::ToState($2);
            s.dstBlend = QuillmarkParseContext::ToState($3);
            s.srcBlendAlpha = QuillmarkParseContext::ToState($5);
            s.dstBlendAlpha = QuillmarkParseContext::ToState($6);
        }
    | BLEND factor factor
        {
            ParserRenderState& s = ctx->Top().state;
            s.srcBlend = s.srcBlendAlpha = QuillmarkParseContext::ToState($2);
            s.dstBlend = s.dstBlendAlpha = QuillmarkParseContext::ToState($3);
        }
    | BLEND OFF
        {
            ParserRenderState& s = ctx->Top().state;
            s.srcBlend = s.srcBlendAlpha = StateValue(1.0f);
            s.dstBlend = s.dstBlendAlpha = StateValue(0.0f);
        }
    | BLENDOP blendop ',' blendop
        {
            ctx->Top().state.blendOp = QuillmarkParseContext::ToState($2);
            ctx->Top().state.blendOpAlpha = QuillmarkParseContext::ToState($4);
        }
    | BLENDOP blendop
        { ctx->Top().state.blendOp = ctx->Top().state.blendOpAlpha = QuillmarkParseContext::ToState($2); }
    | COLORMASK mask { ctx->Top().state.colorMask = QuillmarkParseContext::ToState($2); }
    | COLORMATERIAL COLMATMODE { ctx->Top().state.colorMaterial = $2; }
    | OFFSET value ',' value
        {
            ctx->Top().state.offsetFactor = QuillmarkParseContext::ToState($2);
            ctx->Top().state.offsetUnits = QuillmarkParseContext::ToState($4);
        }
    | STENCIL '{' { ctx->PushBlock(); } stencil_items '}' { ctx->PopStencil(); }
    | PROGRAM STRING '{' sub_programs '}' { ctx->EndProgram($2); }
    ;

bind_list
    : bind_item
    | bind_list bind_item
    ;

bind_item
    : BIND STRING ',' CHANNEL { ctx->BindChannel($2, $4, true); }
    ;

material_items
    : %empty
    | material_items material_item
    ;

material_item
    : AMBIENT color { QuillmarkParseContext::ToColor(ctx->color, ctx->Top().state.ambient); }
    | DIFFUSE color { QuillmarkParseContext::ToColor(ctx->color, ctx->Top().state.diffuse); }
    | SPECULAR color { QuillmarkParseContext::ToColor(ctx->color, ctx->Top().state.specular); }
    | EMISSION color { QuillmarkParseContext::ToColor(ctx->color, ctx->Top().state.emission); }
    | SHININESS value { ctx->Top().state.shininess = QuillmarkParseContext::ToState($2); }
    ;

fog_items
    : %empty
    | fog_items fog_item
    ;

fog_item
    : COLOR color { QuillmarkParseContext::ToColor(ctx->color, ctx->Top().state.fogColor); }
    | MODE FOGMODE { ctx->Top().state.fogMode = $2; }
    | DENSITY value { ctx->Top().state.fogDensity = QuillmarkParseContext::ToState($2); }
    | RANGE value ',' value
        {
            ctx->Top().state.fogStart = QuillmarkParseContext::ToState($2);
            ctx->Top().state.fogEnd = QuillmarkParseContext::ToState($4);
        }
    ;

stencil_items
    : %empty
    | stencil_items stencil_item
    ;

stencil_item
    : REF value { ctx->Top().state.stencilRef = QuillmarkParseContext::ToState($2); }
    | READMASK value { ctx->Top().state.stencilReadMask = QuillmarkParseContext::ToState($2); }
    | WRITEMASK value { ctx->Top().state.stencilWriteMask = QuillmarkParseContext::ToState($2); }
    | COMP comparison_value { ctx->Top().state.stencilComp[0] = QuillmarkParseContext::ToState($2); }
    | COMPFRONT comparison_value { ctx->Top().state.stencilComp[1] = QuillmarkParseContext::ToState($2); }
    | COMPBACK comparison_value { ctx->Top().state.stencilComp[2] = QuillmarkParseContext::ToState($2); }
    | SPASS stencil_op_value { ctx->Top().state.stencilPass[0] = QuillmarkParseContext::ToState($2); }
    | SFAIL stencil_op_value { ctx->Top().state.stencilFail[0] = QuillmarkParseContext::ToState($2); }
    | SZFAIL stencil_op_value { ctx->Top().state.stencilZFail[0] = QuillmarkParseContext::ToState($2); }
    | PASSFRONT stencil_op_value { ctx->Top().state.stencilPass[1] = QuillmarkParseContext::ToState($2); }
    | FAILFRONT stencil_op_value { ctx->Top().state.stencilFail[1] = QuillmarkParseContext::ToState($2); }
    | ZFAILFRONT stencil_op_value { ctx->Top().state.stencilZFail[1] = QuillmarkParseContext::ToState($2); }
    | PASSBACK stencil_op_value { ctx->Top().state.stencilPass[2] = QuillmarkParseContext::ToState($2); }
    | FAILBACK stencil_op_value { ctx->Top().state.stencilFail[2] = QuillmarkParseContext::ToState($2); }
    | ZFAILBACK stencil_op_value { ctx->Top().state.stencilZFail[2] = QuillmarkParseContext::ToState($2); }
    ;

texture_stages
    : %empty
    | texture_stages texture_stage
    ;

texture_stage
    : SETTEXTURE BRACKETED { ctx->BeginTextureStage($2); } stage_block
    ;

stage_block
    : %empty
    | '{' stage_items '}'
    ;

stage_items
    : %empty
    | stage_items stage_item
    ;

stage_item
    : CONSTANTCOLOR color
        {
            QuillmarkParseContext::ToColor(ctx->color, ctx->Stage().constantColor);
            ctx->Stage().hasConstantColor = true;
        }
    | COMBINE combiner { ctx->Stage().colorCombiner = ctx->Stage().alphaCombiner = $2; }
    | COMBINE combiner ',' combiner
        {
            ctx->Stage().colorCombiner = $2;
            ctx->Stage().alphaCombiner = $4 | 0x00040004u;
        }
    | MATRIX BRACKETED { ctx->SetStageMatrix($2); }
    ;

combiner
    : source op source modifier { $$ = Combiner($4, $1, $2, $3); }
    | source modifier { $$ = Combiner($2, $1, 0, 0); }
    | source '*' source modifier { $$ = Combiner($4, $1, 1, $3); }
    | source '*' source '+' source modifier { $$ = Combiner($6, $1, 0xA0 + $3, $5); }
    | source '*' source '+' '-' source modifier
        {
            ctx->Report("Support for SetTexture combiner *+- has been removed", true, ctx->line);
            $$ = Combiner($7, $1, 0xA0 + $3, $6);
        }
    | source '*' source '-' source modifier
        {
            ctx->Report("Support for SetTexture combiner *- has been removed", true, ctx->line);
            $$ = Combiner($6, $1, 0xA0 + $3, $5);
        }
    ;

source
    : COMBSOURCE { $$ = $1; }
    | TSONE '-' COMBSOURCE { $$ = $3 + 8; }
    ;

modifier
    : %empty { $$ = 1; }
    | DOUBLE { $$ = 2; }
    | QUAD { $$ = 4; }
    ;

op
    : '+' { $$ = 2; }
    | '+' '-' { ctx->Report("Support for SetTexture combiner +- has been removed", true, ctx->line); $$ = 2; }
    | '-' { $$ = 4; }
    | DOT3 { ctx->Report("Support for SetTexture combiner dot3 has been removed", true, ctx->line); $$ = 2; }
    | DOT3RGBA
        { ctx->Report("Support for SetTexture combiner dot3rgba has been removed", true, ctx->line); $$ = 2; }
    | LERP '(' source ')' { $$ = 0x80 + $3; }
    ;

sub_programs
    : %empty
    | sub_programs sub_program
    ;

sub_program
    : SUBPROGRAM STRING '{' { ctx->BeginSubProgram($2); } program_items '}' { ctx->EndSubProgram(); }
    | SUBPROGRAM '{' { ctx->BeginSubProgram(nullptr); } program_items '}' { ctx->EndSubProgram(); }
    ;

program_items
    : %empty
    | program_items program_item
    ;

scalar_type
    : SCALARINT { $$ = 1; }
    | SCALARBOOL { $$ = 2; }
    | SCALARHALF { $$ = 3; }
    | SCALARSHORT { $$ = 4; }
    ;

vector_type
    : VECTORINT { $$ = 1; }
    | VECTORBOOL { $$ = 2; }
    | VECTORHALF { $$ = 3; }
    | VECTORSHORT { $$ = 4; }
    ;

matrix_type
    : MATRIX { $$ = 0; }
    | MATRIXHALF { $$ = 3; }
    ;

program_item
    : STRING
        {
            if (ParserSubProgram* p = ctx->SubProgram())
                p->m_Code.assign(reinterpret_cast<const std::uint8_t*>($1),
                                 reinterpret_cast<const std::uint8_t*>($1) + std::strlen($1));
            ctx->FreeString($1);
        }
    | GPUPROGRAMINDEX NUMBER
        {
            if (ParserSubProgram* p = ctx->SubProgram())
                p->m_BlobIndex = StateFloatToInt($2);
        }
    | BIND STRING CHANNEL { ctx->BindChannel($2, $3, false); }
    | KEYWORDS '{'
        {
            if (ParserSubProgram* p = ctx->SubProgram())
                p->m_KeywordSet.Reset();
        }
      keyword_list '}'
    | CONSTBUFFER STRING NUMBER
        {
            const std::string name = TakeName(ctx, $2);
            if (ParserSubProgram* p = ctx->SubProgram())
                p->AddConstantBuffer(name, StateFloatToInt($3));
        }
    | BINDCB STRING NUMBER
        {
            const std::string name = TakeName(ctx, $2);
            if (ParserSubProgram* p = ctx->SubProgram())
                p->AddConstantBufferBinding(name, StateFloatToInt($3));
        }
    | SETBUFFER NUMBER BRACKETED
        {
            const std::string name = TakeName(ctx, $3);
            if (ParserSubProgram* p = ctx->SubProgram())
                p->AddBufferParam(name, StateFloatToInt($2));
        }
    | FLOATTYPE NUMBER BRACKETED
        {
            const std::string name = TakeName(ctx, $3);
            if (ParserSubProgram* p = ctx->SubProgram())
                p->AddVectorParam(name, StateFloatToInt($2), 0, 0, 1);
        }
    | scalar_type NUMBER BRACKETED
        {
            const std::string name = TakeName(ctx, $3);
            if (ParserSubProgram* p = ctx->SubProgram())
                p->AddVectorParam(name, StateFloatToInt($2), 0, $1, 1);
        }
    | VECTOR NUMBER BRACKETED
        {
            const std::string name = TakeName(ctx, $3);
            if (ParserSubProgram* p = ctx->SubProgram())
                p->AddVectorParam(name, StateFloatToInt($2), 0, 0, 4);
        }
    | VECTOR NUMBER BRACKETED NUMBER
        {
            const std::string name = TakeName(ctx, $3);
            if (ParserSubProgram* p = ctx->SubProgram())
                p->AddVectorParam(name, StateFloatToInt($2), 0, 0, StateFloatToInt($4));
        }
    | VECTOR NUMBER BRACKETED NUMBER NUMBER
        {
            const std::string name = TakeName(ctx, $3);
            if (ParserSubProgram* p = ctx->SubProgram())
                p->AddVectorParam(name, StateFloatToInt($2), StateFloatToInt($5), 0, StateFloatToInt($4));
        }
    | vector_type NUMBER BRACKETED NUMBER
        {
            const std::string name = TakeName(ctx, $3);
            if (ParserSubProgram* p = ctx->SubProgram())
                p->AddVectorParam(name, StateFloatToInt($2), 0, $1, StateFloatToInt($4));
        }
    | vector_type NUMBER BRACKETED NUMBER NUMBER
        {
            const std::string name = TakeName(ctx, $3);
            if (ParserSubProgram* p = ctx->SubProgram())
                p->AddVectorParam(name, StateFloatToInt($2), StateFloatToInt($5), $1, StateFloatToInt($4));
        }
    | matrix_type NUMBER BRACKETED
        {
            const std::string name = TakeName(ctx, $3);
            if (ParserSubProgram* p = ctx->SubProgram())
                p->AddMatrixParam(name, StateFloatToInt($2), 0, $1, 4);
        }
    | matrix_type NUMBER BRACKETED NUMBER
        {
            const std::string name = TakeName(ctx, $3);
            if (ParserSubProgram* p = ctx->SubProgram())
                p->AddMatrixParam(name, StateFloatToInt($2), 0, $1, StateFloatToInt($4));
        }
    | matrix_type NUMBER BRACKETED NUMBER NUMBER
        {
            const std::string name = TakeName(ctx, $3);
            if (ParserSubProgram* p = ctx->SubProgram())
                p->AddMatrixParam(name, StateFloatToInt($2), StateFloatToInt($5), $1, StateFloatToInt($4));
        }
    | SETTEXTURE NUMBER BRACKETED TEXDIM NUMBER
        {
            const std::string name = TakeName(ctx, $3);
            if (ParserSubProgram* p = ctx->SubProgram())
                p->AddTextureParam(name, StateFloatToInt($2), StateFloatToInt($5), $4);
            ++ctx->textureCount;
        }
    | SETTEXTURE NUMBER BRACKETED TEXDIM
        {
            const std::string name = TakeName(ctx, $3);
            if (ParserSubProgram* p = ctx->SubProgram())
                p->AddTextureParam(name, StateFloatToInt($2), StateFloatToInt($2), $4);
            ++ctx->textureCount;
        }
    | SETTEXTURE BRACKETED TEXDIM
        {
            const std::string name = TakeName(ctx, $2);
            if (ParserSubProgram* p = ctx->SubProgram())
                p->AddTextureParam(name, ctx->textureCount, ctx->textureCount, $3);
            ++ctx->textureCount;
        }
    ;

keyword_list
    : %empty
    | keyword_list STRING
        {
            if (ParserSubProgram* p = ctx->SubProgram())
                p->m_KeywordSet.Enable(ShaderKeywordMap::Create($2));
            ctx->FreeString($2);
        }
    ;

value
    : NUMBER { $$ = Literal($1); }
    | BRACKETED { $$ = ctx->Bracketed($1); }
    ;

color
    : '(' value ',' value ',' value ',' value ')' { ctx->color = Color4($2, $4, $6, $8); }
    | '(' value ',' value ',' value ')' { ctx->color = Color4($2, $4, $6, Literal(1.0f)); }
    | BRACKETED { ctx->color = QmColor{{Literal(0), Literal(0), Literal(0), Literal(0)}, ctx->Bracketed($1).name}; }
    ;

toggle
    : BRACKETED { $$ = ctx->Bracketed($1); }
    | ON { $$ = Literal(1.0f); }
    | OFF { $$ = Literal(0.0f); }
    ;

switch
    : ON { $$ = 1; }
    | OFF { $$ = 0; }
    ;

factor
    : BRACKETED { $$ = ctx->Bracketed($1); }
    | BLENDFACTOR { $$ = Literal(float($1)); }
    ;

blendop
    : BRACKETED { $$ = ctx->Bracketed($1); }
    | BLENDOPVALUE { $$ = Literal(float($1)); }
    ;

cull_value
    : BRACKETED { $$ = ctx->Bracketed($1); }
    | CULLMODE { $$ = Literal(float($1)); }
    ;

comparison_value
    : BRACKETED { $$ = ctx->Bracketed($1); }
    | COMPARISON { $$ = Literal(float($1)); }
    ;

stencil_op_value
    : BRACKETED { $$ = ctx->Bracketed($1); }
    | STENCILOP { $$ = Literal(float($1)); }
    ;

mask
    : BRACKETED { $$ = ctx->Bracketed($1); }
    | COLORMASKWORD { $$ = Literal(float($1)); }
    | OFF { $$ = Literal(0.0f); }
    ;

%%

void qmerror(void*, QuillmarkParseContext* ctx, const char* message)
{
    ctx->ParseError(message);
}

const char* QuillmarkTokenName(int token)
{
    return yytname[YYTRANSLATE(token)];
}
