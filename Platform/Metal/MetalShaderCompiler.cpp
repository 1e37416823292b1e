// The stand-in's shader compiler: scanner, parser and resolver in one pass,
// as the language wants declarations before use.

#include "Platform/Metal/MetalShaderInternal.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>

namespace MTLShader
{
// Counts the scalar registers a value takes, which is the unit of the slots handed out by the
// parser. A float3 takes 3, a float4x4 takes 16 and an array of two float4x4 takes 32. A struct
// uses the total gathered when it was declared, and an arrayLength of 0 means that the type is not
// an array.
int Module::TypeCount(const Type& type) const
{
    int one = 1;
    if (type.base == Base::Struct)
        one = type.structIndex >= 0 ? structs[std::size_t(type.structIndex)].count : 0;
    else if (type.base == Base::Void)
        one = 0;
    else if (type.IsMatrix())
        one = type.rows * type.cols;
    else
        one = type.rows;
    return type.arrayLength != 0 ? one * type.arrayLength : one;
}

// Spells a type for error messages. Texture and sampler types return early because they take no
// size suffix.
std::string Module::TypeName(const Type& type) const
{
    std::string name;
    switch (type.base)
    {
        case Base::Void: name = "void"; break;
        case Base::Bool: name = "bool"; break;
        case Base::Int: name = "int"; break;
        case Base::UInt: name = "uint"; break;
        case Base::Float: name = "float"; break;
        case Base::Half: name = "half"; break;
        case Base::Struct: name = structs[std::size_t(type.structIndex)].name; break;
        case Base::Texture: return type.element == Base::Half ? "texture2d<half>" : "texture2d<float>";
        case Base::DepthTexture: return "depth2d<float>";
        case Base::CubeTexture: return type.element == Base::Half ? "texturecube<half>" : "texturecube<float>";
        case Base::Sampler: return "sampler";
    }
    // Columns come before rows, the same order ParseTypeName reads, so float4x3 has 4 columns of 3
    // rows.
    if (type.IsMatrix())
        name += std::to_string(type.cols) + "x" + std::to_string(type.rows);
    else if (type.rows > 1)
        name += std::to_string(type.rows);
    if (type.arrayLength != 0)
        name += "[" + std::to_string(type.arrayLength) + "]";
    return name;
}

// Looks up an entry point by name. Helpers are passed over even when the name matches, and -1
// means that there is no such entry point.
int Module::FindFunction(const std::string& name) const
{
    for (std::size_t i = 0; i < functions.size(); ++i)
        if (functions[i].name == name && functions[i].stage != Stage::Helper)
            return int(i);
    return -1;
}

// Computes the size and alignment a type has in buffer memory, which differ from its register
// count. StructDeclaration uses it to place members, and a struct's own figures must be complete
// before it is asked about here.
void ByteLayout(const Module& module, const Type& type, std::uint32_t& size, std::uint32_t& align)
{
    std::uint32_t scalar = 4;
    if (type.base == Base::Bool)
        scalar = 1;
    else if (type.base == Base::Half)
        scalar = 2;
    if (type.base == Base::Struct)
    {
        const Struct& s = module.structs[std::size_t(type.structIndex)];
        size = s.byteSize;
        align = s.byteAlign;
    }
    else
    {
        const std::uint32_t rows = type.rows;
        // A vector of three takes the room of four: a float3 is 16 bytes aligned to 16, while a
        // half3 is 8 aligned to 8.
        const std::uint32_t vector = rows == 1 ? scalar : rows == 2 ? 2 * scalar : 4 * scalar;
        align = vector;
        // A matrix is laid out as its columns, each padded like a vector, so a float3x3 takes 3 *
        // 16 = 48 bytes with the alignment of one column.
        size = type.IsMatrix() ? vector * type.cols : vector;
    }
    // Array elements are spaced at the size rounded up to the alignment, so that each element
    // starts aligned.
    if (type.arrayLength != 0)
        size = ((size + align - 1) / align * align) * type.arrayLength;
}

namespace
{
// End closes the token list and carries the position of the end of the source. Keywords are plain
// Ident tokens; the parser tells them apart by their text.
enum class Tok
{
    End,
    Ident,
    Number,
    Punct,
};

// The text of a number leaves out its suffix, which survives in integer and unsignedSuffix. Line
// and column count from 1 and mark where the token starts.
struct Token
{
    Tok kind = Tok::End;
    std::string text;
    double value = 0;
    bool integer = false;
    bool unsignedSuffix = false;
    int line = 1;
    int column = 1;
};

// Thrown by both scanner and parser and caught in Compile. One throw ends the compilation, so a
// single error is reported per run.
struct CompileError
{
    int line;
    int column;
    std::string message;
};

// Turns the source text into tokens in one pass. It keeps a reference to the source, which must
// outlive the scanner; the tokens own their text and do not depend on it afterwards.
class Scanner
{
public:
    explicit Scanner(const std::string& source) : m_Source(source) {}

    std::vector<Token> Run()
    {
        std::vector<Token> tokens;
        while (true)
        {
            SkipSpace();
            Token token;
            // The position is taken after the space is skipped and before the token is consumed,
            // so errors point at its first character.
            token.line = m_Line;
            token.column = m_Column;
            // The End token is added before returning, so the list is not empty even for an empty
            // source. The parser's lookahead relies on that last entry.
            if (m_At >= m_Source.size())
            {
                tokens.push_back(token);
                return tokens;
            }
            const char c = m_Source[m_At];
            if (c == '#')
            {
                // A directive yields no token; it is either swallowed or ends the compilation.
                Directive(token);
                continue;
            }
            if (std::isalpha(static_cast<unsigned char>(c)) || c == '_')
            {
                token.kind = Tok::Ident;
                while (m_At < m_Source.size() &&
                       (std::isalnum(static_cast<unsigned char>(m_Source[m_At])) || m_Source[m_At] == '_'))
                    token.text += Take();
            }
            else if (std::isdigit(static_cast<unsigned char>(c)) ||
                     (c == '.' && m_At + 1 < m_Source.size() &&
                      std::isdigit(static_cast<unsigned char>(m_Source[m_At + 1]))))
                Number(token);
            else
            {
                token.kind = Tok::Punct;
                static const char* const kPairs[] = {"==", "!=", "<=", ">=", "&&", "||", "++", "--", "+=",
                                                     "-=", "*=", "/=", "::", "->"};
                // Starts from the single character and takes a two-character operator instead when
                // one matches here, so "<=" becomes one token. Square brackets are not paired,
                // which is why the parser recognises an attribute by two "[" tokens in a row.
                token.text = std::string(1, c);
                for (const char* pair : kPairs)
                    if (m_Source.compare(m_At, 2, pair) == 0)
                        token.text = pair;
                if (std::strchr("{}()[];,.<>=+-*/%!&|?:^~", c) == nullptr)
                    throw CompileError{m_Line, m_Column, std::string("unexpected character '") + c + "'"};
                // Consumes as many characters as the chosen text has, through Take so that the
                // column stays right.
                for (std::size_t i = 0; i < token.text.size(); ++i)
                    Take();
            }
            tokens.push_back(token);
        }
    }

private:
    // The one place that moves the read position, so that line and column stay in step with it.
    // Code that advanced m_At directly would make later errors point at the wrong place.
    char Take()
    {
        const char c = m_Source[m_At++];
        if (c == '\n')
        {
            ++m_Line;
            m_Column = 1;
        }
        else
            ++m_Column;
        return c;
    }

    void SkipSpace()
    {
        while (m_At < m_Source.size())
        {
            const char c = m_Source[m_At];
            if (std::isspace(static_cast<unsigned char>(c)))
                Take();
            else if (m_Source.compare(m_At, 2, "//") == 0)
                while (m_At < m_Source.size() && m_Source[m_At] != '\n')
                    Take();
            else if (m_Source.compare(m_At, 2, "/*") == 0)
            {
                // Both opening characters are taken before the search for the end, so the star of
                // the opening cannot also serve as the star of the closing pair.
                Take();
                Take();
                while (m_At < m_Source.size() && m_Source.compare(m_At, 2, "*/") != 0)
                    Take();
                if (m_At < m_Source.size())
                {
                    Take();
                    Take();
                }
            }
            else
                return;
        }
    }

    // Includes of the standard library are taken as read; "#error" and any
    // other directive fail.
    void Directive(const Token& at)
    {
        std::string line;
        while (m_At < m_Source.size() && m_Source[m_At] != '\n')
            line += Take();
        // Drops the "#" and the blanks after it, so "# include" is read like "#include".
        std::string word = line.substr(1);
        word.erase(0, word.find_first_not_of(" \t"));
        // The rest of the line has already been consumed, so the include simply disappears and no
        // file is opened.
        if (word.compare(0, 7, "include") == 0)
            return;
        if (word.compare(0, 5, "error") == 0)
        {
            std::string message = word.substr(5);
            message.erase(0, message.find_first_not_of(" \t"));
            throw CompileError{at.line, at.column + 1, message};
        }
        throw CompileError{at.line, at.column + 1, "the directive '#" + word.substr(0, word.find_first_of(" \t")) +
                                                       "' is not supported by this compiler"};
    }

    // Reads a literal that Run has seen begin with a digit or with a dot before a digit. A second
    // dot ends the number instead of joining it.
    void Number(Token& token)
    {
        token.kind = Tok::Number;
        std::string digits;
        bool fraction = false;
        while (m_At < m_Source.size())
        {
            const char c = m_Source[m_At];
            if (std::isdigit(static_cast<unsigned char>(c)))
                digits += Take();
            else if (c == '.' && !fraction)
            {
                fraction = true;
                digits += Take();
            }
            else if ((c == 'e' || c == 'E') && !digits.empty())
            {
                // An exponent makes the literal a floating one even without a dot: 1e3 is a float,
                // not an integer. The sign is taken here because it would otherwise be scanned as
                // an operator.
                fraction = true;
                digits += Take();
                if (m_At < m_Source.size() && (m_Source[m_At] == '-' || m_Source[m_At] == '+'))
                    digits += Take();
            }
            else
                break;
        }
        token.text = digits;
        token.value = std::strtod(digits.c_str(), nullptr);
        token.integer = !fraction;
        // The suffix settles the type and is consumed without entering the text: "2f" gives 2 as a
        // float, and "3u" gives 3 as an unsigned integer.
        if (m_At < m_Source.size() && std::strchr("fFhH", m_Source[m_At]) != nullptr)
        {
            token.integer = false;
            Take();
        }
        else if (m_At < m_Source.size() && std::strchr("uU", m_Source[m_At]) != nullptr)
        {
            token.unsignedSuffix = true;
            Take();
        }
    }

    const std::string& m_Source;
    std::size_t m_At = 0;
    int m_Line = 1;
    int m_Column = 1;
};

// A named value and the first of its registers. A variable keeps the same slots for the whole
// program, so reading it means referring to them.
struct Variable
{
    std::string name;
    Type type;
    int slot = 0;
    bool input = false;  // an entry's parameter or a constant sampler: pure
};

// A row of the table of built-in functions. A call must pass exactly arity arguments.
struct Builtins
{
    const char* name;
    Builtin id;
    int arity;
};

// FunctionCall searches this table from the top, after the program's own helpers. The names pow
// and powr lead to the same operation.
const Builtins kBuiltins[] = {
    {"abs", Builtin::Abs, 1},         {"sqrt", Builtin::Sqrt, 1},       {"rsqrt", Builtin::Rsqrt, 1},
    {"exp", Builtin::Exp, 1},         {"exp2", Builtin::Exp2, 1},       {"log", Builtin::Log, 1},
    {"log2", Builtin::Log2, 1},       {"sin", Builtin::Sin, 1},         {"cos", Builtin::Cos, 1},
    {"tan", Builtin::Tan, 1},         {"asin", Builtin::Asin, 1},       {"acos", Builtin::Acos, 1},
    {"atan", Builtin::Atan, 1},       {"floor", Builtin::Floor, 1},     {"ceil", Builtin::Ceil, 1},
    {"fract", Builtin::Fract, 1},     {"round", Builtin::Round, 1},     {"trunc", Builtin::Trunc, 1},
    {"sign", Builtin::Sign, 1},       {"saturate", Builtin::Saturate, 1}, {"normalize", Builtin::Normalize, 1},
    {"min", Builtin::Min, 2},         {"max", Builtin::Max, 2},         {"pow", Builtin::Pow, 2},
    {"powr", Builtin::Pow, 2},        {"step", Builtin::Step, 2},       {"fmod", Builtin::Fmod, 2},
    {"atan2", Builtin::Atan2, 2},     {"clamp", Builtin::Clamp, 3},     {"mix", Builtin::Mix, 3},
    {"smoothstep", Builtin::Smoothstep, 3}, {"select", Builtin::Select, 3}, {"fma", Builtin::Fma, 3},
    {"dot", Builtin::Dot, 2},         {"length", Builtin::Length, 1},   {"distance", Builtin::Distance, 2},
    {"all", Builtin::All, 1},         {"any", Builtin::Any, 1},         {"cross", Builtin::Cross, 2},
    {"reflect", Builtin::Reflect, 2}, {"transpose", Builtin::Transpose, 1},
    {"discard_fragment", Builtin::Discard, 0},
};

// Compares layout and leaves the scalar type out, so int3 and float3 have the same shape.
// ConvertTo checks the base separately.
bool SameShape(const Type& a, const Type& b)
{
    return a.rows == b.rows && a.cols == b.cols && a.arrayLength == b.arrayLength && a.structIndex == b.structIndex;
}

// Float and half are treated as one family: ConvertTo passes a value between them without adding a
// node.
bool IsFloatBase(Base base)
{
    return base == Base::Float || base == Base::Half;
}

// A recursive-descent parser that resolves names and types while it reads and appends nodes to the
// module as it goes. Expression methods return the index of the node holding their value, and
// statements are gathered as lists of such indices. A name must be declared before it is used,
// since there is no second pass.
class Parser
{
public:
    Parser(std::vector<Token> tokens, Module& module) : m_Tokens(std::move(tokens)), m_M(module) {}

    void Run()
    {
        while (Peek().kind != Tok::End)
            TopLevel();
    }

private:
    // Tokens.
    const Token& Peek(int ahead = 0) const
    {
        // Looking past the end yields the End token again. The returned references stay valid
        // while the parser lives because the token list is not changed, and so callers may keep
        // one for error positions while parsing moves on.
        const std::size_t at = std::min(m_At + std::size_t(ahead), m_Tokens.size() - 1);
        return m_Tokens[at];
    }
    const Token& Next() { return m_Tokens[std::min(m_At++, m_Tokens.size() - 1)]; }
    bool Is(const char* text, int ahead = 0) const
    {
        // Numbers and the End token do not match, whatever their text, so a test for an operator
        // or keyword cannot be met by a literal.
        const Token& t = Peek(ahead);
        return (t.kind == Tok::Punct || t.kind == Tok::Ident) && t.text == text;
    }
    bool Accept(const char* text)
    {
        if (!Is(text))
            return false;
        ++m_At;
        return true;
    }
    // Does not return, which lets functions with a result end in a call to it.
    [[noreturn]] void Fail(const Token& at, const std::string& message) const
    {
        throw CompileError{at.line, at.column, message};
    }
    void Expect(const char* text)
    {
        if (!Accept(text))
            Fail(Peek(), std::string("expected '") + text + "'" +
                             (Peek().kind == Tok::End ? " at the end of the source" : " before '" + Peek().text + "'"));
    }
    // Accepts words that the language reserves as well, since the scanner does not separate them
    // from names.
    std::string Identifier()
    {
        if (Peek().kind != Tok::Ident)
            Fail(Peek(), "expected an identifier");
        return Next().text;
    }
    int Integer()
    {
        if (Peek().kind != Tok::Number || !Peek().integer)
            Fail(Peek(), "expected an integer");
        // The bound is tested on the double before the conversion, because converting a value
        // beyond the range of int is undefined. The limit itself, 1048576, is accepted.
        if (Peek().value > kMaxInteger)
            Fail(Peek(), "the integer " + Peek().text + " is too large");
        return int(Next().value);
    }

    // Sources are outside data: nesting, arrays and registers are bounded so
    // that a hostile source fails instead of exhausting the stack or memory.
    static constexpr double kMaxInteger = 1 << 20;
    // Counts statements and unary expressions together, as both hold a Nesting while they parse
    // what is inside them.
    static constexpr int kMaxDepth = 200;
    // Applies to the declared length of a struct member, which must lie between 1 and this value.
    static constexpr int kMaxArrayLength = 1024;
    // The ceiling for the whole module rather than for one function, as slots are not given back.
    static constexpr int kMaxSlots = 1 << 20;

    // Counts one level of depth for as long as the object lives, so early returns restore the
    // count without further code. When the constructor throws, the destructor does not run, but
    // then the error ends the parse and the count is no longer used.
    struct Nesting
    {
        Parser& parser;
        Nesting(Parser& p, const Token& at) : parser(p)
        {
            if (++parser.m_Depth > kMaxDepth)
                parser.Fail(at, "the source nests too deeply");
        }
        ~Nesting() { --parser.m_Depth; }
    };

    // Slots and nodes.
    int Slots(int count)
    {
        // Hands out consecutive registers and returns the first. Registers are fixed at compile
        // time and not reused when a scope ends, so two live values cannot share a slot by
        // accident.
        const int slot = m_M.slotCount;
        m_M.slotCount += std::max(count, 0);
        if (m_M.slotCount > kMaxSlots)
            Fail(Peek(), "the program needs more registers than this compiler gives");
        return slot;
    }
    int Add(Node node)
    {
        // The count is derived from the type here and replaces whatever the caller had set. A node
        // that needs another count must have it written after this call, as AssignTo does.
        node.count = m_M.TypeCount(node.type);
        m_M.nodes.push_back(node);
        return int(m_M.nodes.size() - 1);
    }
    // For nodes that produce a new value: reserves registers for the result and then stores the
    // node. Nodes that refer to existing registers go through Add instead, or their slot would be
    // replaced.
    int AddWithSlot(Node node)
    {
        node.slot = Slots(m_M.TypeCount(node.type));
        return Add(node);
    }
    // The reference points into a vector that grows with each added node, so it must not be held
    // across a call that may add one. Callers that need a type for longer copy it.
    Node& N(int index) { return m_M.nodes[std::size_t(index)]; }
    int Constant(Type type, const std::vector<float>& values, int line)
    {
        // A constant is a Nop node: there is nothing to compute, as its value is listed in the
        // module's constants against its slot. It is not entered in m_Writable, so PlaceOf refuses
        // to assign to it.
        Node node;
        node.op = Op::Nop;
        node.type = type;
        node.pure = true;
        node.line = line;
        const int index = AddWithSlot(node);
        for (std::size_t i = 0; i < values.size(); ++i)
            m_M.constants.emplace_back(N(index).slot + int(i), values[i]);
        return index;
    }
    int ArgList(const std::vector<int>& args)
    {
        // Stores a list as one run in the module's flat argument vector and returns where it
        // starts. Callers parse the whole list into a local vector first; otherwise lists of
        // nested calls would land in the middle of this one.
        const int first = int(m_M.args.size());
        m_M.args.insert(m_M.args.end(), args.begin(), args.end());
        return first;
    }

    // Types.
    bool ParseTypeName(const Token& token, Type& type) const
    {
        // Recognises a type name without consuming it, which lets AtType use it as a test. The
        // output may be overwritten even when the answer is false, so it counts only after true.
        if (token.kind != Tok::Ident)
            return false;
        const std::string& t = token.text;
        static const std::pair<const char*, Base> kScalars[] = {
            {"float", Base::Float}, {"half", Base::Half}, {"int", Base::Int},
            {"uint", Base::UInt},   {"bool", Base::Bool}, {"void", Base::Void},
        };
        for (const auto& [name, base] : kScalars)
        {
            const std::size_t length = std::strlen(name);
            if (t.compare(0, length, name) != 0)
                continue;
            const std::string rest = t.substr(length);
            type = Type{};
            type.base = base;
            if (rest.empty())
                return true;
            // There are no vectors or matrices of void.
            if (base == Base::Void)
                return false;
            if (rest.size() == 1 && rest[0] >= '2' && rest[0] <= '4')
            {
                type.rows = std::uint8_t(rest[0] - '0');
                return true;
            }
            if (rest.size() == 3 && rest[1] == 'x' && rest[0] >= '2' && rest[0] <= '4' && rest[2] >= '2' &&
                rest[2] <= '4' && IsFloatBase(base))
            {
                // The first digit gives the columns and the second the rows. Matrices exist for
                // float and half alone, so int3x3 is refused.
                type.cols = std::uint8_t(rest[0] - '0');
                type.rows = std::uint8_t(rest[2] - '0');
                return true;
            }
            return false;
        }
        for (std::size_t i = 0; i < m_M.structs.size(); ++i)
            if (m_M.structs[i].name == t)
            {
                type = Type{};
                type.base = Base::Struct;
                type.structIndex = std::int16_t(i);
                return true;
            }
        return false;
    }

    // Tells whether a type begins here, without moving. It is also true in front of a constructor
    // call such as float3(1), which callers must rule out themselves.
    bool AtType() const
    {
        Type type;
        if (Is("const") || Is("texture2d") || Is("texturecube") || Is("depth2d") || Is("sampler"))
            return true;
        return ParseTypeName(Peek(), type);
    }

    Type TypeSpec()
    {
        Accept("const");
        // The reference keeps naming the first word of the type after Accept moves on, which is
        // how the kind of texture is still known below.
        const Token& token = Peek();
        if (Accept("texture2d") || Accept("texturecube") || Accept("depth2d"))
        {
            Type type;
            type.base = token.text == "texture2d"     ? Base::Texture
                        : token.text == "texturecube" ? Base::CubeTexture
                                                      : Base::DepthTexture;
            Expect("<");
            const Token& element = Next();
            if (element.text != "float" && element.text != "half")
                Fail(element, "the texture element type '" + element.text + "' is not supported by this compiler");
            type.element = element.text == "half" ? Base::Half : Base::Float;
            if (Accept(","))
                Fail(Peek(), "texture access qualifiers are not supported by this compiler");
            Expect(">");
            return type;
        }
        if (Accept("sampler"))
        {
            Type type;
            type.base = Base::Sampler;
            return type;
        }
        Type type;
        if (!ParseTypeName(token, type))
        {
            if (token.kind == Tok::Ident)
                Fail(token, "unknown type name '" + token.text + "'");
            Fail(token, "expected a type");
        }
        // ParseTypeName does not move, so the token is consumed here once it is known to be a
        // type.
        ++m_At;
        return type;
    }

    // [[name]] or [[name(argument)]]; answers the semantic.
    bool Attribute(Semantic& semantic, int& index)
    {
        // Without two brackets in a row this answers false and leaves semantic and index
        // untouched, so callers can try it where an attribute is optional.
        if (!(Is("[") && Is("[", 1)))
            return false;
        const Token& at = Peek(2);
        m_At += 2;
        const std::string name = Identifier();
        // The index is 0 unless a number is given: color(1) yields 1 and position yields 0. A word
        // as argument is read past and its text is dropped.
        index = 0;
        if (Accept("("))
        {
            if (Peek().kind == Tok::Number)
                index = Integer();
            else
                Identifier();
            Expect(")");
        }
        Expect("]");
        Expect("]");
        static const std::pair<const char*, Semantic> kNames[] = {
            {"attribute", Semantic::Attribute}, {"position", Semantic::Position}, {"color", Semantic::Color},
            {"stage_in", Semantic::StageIn},    {"buffer", Semantic::Buffer},     {"texture", Semantic::Texture},
            {"sampler", Semantic::Sampler},     {"user", Semantic::None},
        };
        for (const auto& [text, kind] : kNames)
            if (name == text)
            {
                // The attribute user maps to Semantic::None, so on an entry point's argument it
                // counts as having no binding.
                semantic = kind;
                return true;
            }
        Fail(at, "the attribute '" + name + "' is not supported by this compiler");
    }

    // Top level.
    void TopLevel()
    {
        // Reads one declaration. An optional stage word comes first; without one the function is a
        // helper, which other functions can call but FindFunction does not return.
        const Token& at = Peek();
        if (Accept("using"))
        {
            Expect("namespace");
            Identifier();
            Expect(";");
            return;
        }
        if (Accept(";"))
            return;
        if (Accept("struct"))
            return StructDeclaration();
        if (Accept("constexpr"))
            return ConstantSamplerDeclaration();
        Stage stage = Stage::Helper;
        if (Accept("vertex"))
            stage = Stage::Vertex;
        else if (Accept("fragment"))
            stage = Stage::Fragment;
        else if (Accept("kernel"))
            stage = Stage::Kernel;
        else
        {
            Accept("static");
            Accept("inline");
        }
        if (!AtType())
            Fail(at, at.kind == Tok::Ident ? "unknown type name '" + at.text + "'" : "expected a declaration");
        const Type result = TypeSpec();
        const Token& nameToken = Peek();
        const std::string name = Identifier();
        // After a type and a name only an opening parenthesis is taken, so a global variable fails
        // here by its name. Constant samplers have left by their own branch before this.
        if (!Is("("))
            Fail(nameToken, "global variables are not supported by this compiler");
        FunctionDefinition(stage, result, name, nameToken);
    }

    // Gives each member two positions: a register slot for values in the machine and a byte offset
    // for the same struct in a buffer. For float2, float3 and float in that order the slots are 0,
    // 2 and 5, while the byte offsets are 0, 16 and 32.
    void StructDeclaration()
    {
        Struct s;
        s.name = Identifier();
        Expect("{");
        while (!Accept("}"))
        {
            const Type base = TypeSpec();
            if (!base.IsNumeric() && base.base != Base::Struct)
                Fail(Peek(), "a member of type '" + m_M.TypeName(base) + "' is not supported by this compiler");
            do
            {
                Member member;
                member.name = Identifier();
                member.type = base;
                // A single bracket starts an array length and a double one an attribute, so the
                // second token has to be looked at before the first is consumed.
                if (Is("[") && !Is("[", 1) && Accept("["))
                {
                    const Token& lengthAt = Peek();
                    const int length = Integer();
                    if (length < 1 || length > kMaxArrayLength)
                        Fail(lengthAt, "an array of " + lengthAt.text + " elements is not supported by this compiler");
                    member.type.arrayLength = std::uint16_t(length);
                    Expect("]");
                }
                Attribute(member.semantic, member.index);
                // The slot is relative to the struct; MemberOrSwizzle adds the slot of the value.
                // Members are packed here without padding.
                member.slot = s.count;
                s.count += m_M.TypeCount(member.type);
                std::uint32_t size = 0, align = 1;
                ByteLayout(m_M, member.type, size, align);
                // Rounds the running size up to the member's alignment. After a float2 the size is
                // 8, and a float3 aligned to 16 then starts at (8 + 15) / 16 * 16 = 16.
                s.byteSize = (s.byteSize + align - 1) / align * align;
                member.byteOffset = s.byteSize;
                member.byteSize = size;
                s.byteSize += size;
                s.byteAlign = std::max(s.byteAlign, align);
                s.members.push_back(member);
            } while (Accept(","));
            Expect(";");
        }
        Expect(";");
        // Pads the end to the struct's own alignment, so that elements of an array of it stay
        // aligned. A last member ending at byte 36 with alignment 16 makes a size of 48.
        s.byteSize = (s.byteSize + s.byteAlign - 1) / s.byteAlign * s.byteAlign;
        // The struct becomes known only now, after its closing brace, so it cannot contain a
        // member of its own type.
        m_M.structs.push_back(std::move(s));
    }

    // Reads a sampler written in the source as a list of group::value settings. The result goes
    // into the module's samplers, and a global variable lets functions name it like a bound one.
    void ConstantSamplerDeclaration()
    {
        const Token& at = Peek();
        if (!Accept("sampler"))
            Fail(at, "only constexpr samplers are supported by this compiler");
        Variable variable;
        variable.name = Identifier();
        variable.type.base = Base::Sampler;
        variable.input = true;
        ConstantSampler sampler;
        Expect("(");
        while (!Accept(")"))
        {
            const Token& key = Peek();
            const std::string group = Identifier();
            Expect("::");
            const std::string value = Identifier();
            // Shared by the three filter settings. It stores 0 for nearest and 1 for linear and
            // fails on other words.
            auto filter = [&](std::uint32_t& target) {
                if (value != "nearest" && value != "linear")
                    Fail(key, "unknown filter '" + value + "'");
                target = value == "linear" ? 1 : 0;
            };
            if (group == "filter")
            {
                // The plain filter setting covers both minification and magnification.
                filter(sampler.minFilter);
                sampler.magFilter = sampler.minFilter;
            }
            else if (group == "min_filter")
                filter(sampler.minFilter);
            else if (group == "mag_filter")
                filter(sampler.magFilter);
            else if (group == "mip_filter")
                sampler.mipFilter = value == "none" ? 0 : value == "nearest" ? 1 : 2;
            else if (group == "address" || group == "s_address" || group == "t_address")
            {
                static const char* const kModes[] = {"clamp_to_edge", "mirrored_repeat_clamp", "repeat",
                                                     "mirrored_repeat", "clamp_to_zero"};
                // The value 5 is one past the last mode and means that no name matched. Otherwise
                // the mode is the position in the table, so repeat gives 2.
                std::uint32_t mode = 5;
                for (std::uint32_t i = 0; i < 5; ++i)
                    if (value == kModes[i])
                        mode = i;
                if (mode == 5)
                    Fail(key, "unknown address mode '" + value + "'");
                // The plain address setting passes both tests and sets the two axes; s_address and
                // t_address each pass one of them.
                if (group != "t_address")
                    sampler.addressS = mode;
                if (group != "s_address")
                    sampler.addressT = mode;
            }
            else if (group == "compare_func")
            {
                static const char* const kCompares[] = {"never",   "less",     "equal",         "less_equal",
                                                        "greater", "not_equal", "greater_equal", "always"};
                // The stored number is the position in the table, so less_equal becomes 3. The
                // order of the names is therefore part of the result.
                for (int i = 0; i < 8; ++i)
                    if (value == kCompares[i])
                        sampler.compare = i;
                if (sampler.compare < 0)
                    Fail(key, "unknown compare function '" + value + "'");
            }
            else if (group != "coord")
                Fail(key, "the sampler argument '" + group + "' is not supported by this compiler");
            if (!Is(")"))
                Expect(",");
        }
        Expect(";");
        variable.slot = Slots(1);
        // The sampler's register holds a negative number made from its index: the first sampler
        // gives -1 and the second -2. This must run before the sampler is appended, as the current
        // size is its index.
        m_M.constants.emplace_back(variable.slot, -1.0f - float(m_M.samplers.size()));
        m_M.samplers.push_back(sampler);
        m_Globals.push_back(variable);
    }

    // Reads parameters and body and adds the function to the module. Registers for the result and
    // the parameters are reserved here, once per function rather than once per call.
    void FunctionDefinition(Stage stage, const Type& result, const std::string& name, const Token& at)
    {
        Function function;
        function.name = name;
        function.stage = stage;
        function.result = result;
        function.resultSlot = Slots(m_M.TypeCount(result));
        if (stage == Stage::Kernel)
            Fail(at, "kernel functions are not supported by this compiler");
        // Starts again with a single scope for the parameters. The body opens another inside it,
        // so a local may hide a parameter.
        m_Scopes.assign(1, {});
        Expect("(");
        while (!Accept(")"))
        {
            Parameter parameter;
            // A constant argument is written as a reference or a pointer, and both are recorded as
            // the plain type.
            if (Accept("constant"))
            {
                parameter.type = TypeSpec();
                if (!Accept("&") && !Accept("*"))
                    Fail(Peek(), "a constant argument is taken by reference");
            }
            else
            {
                if (Is("device") || Is("thread") || Is("threadgroup"))
                    Fail(Peek(), "the address space '" + Peek().text + "' is not supported by this compiler");
                parameter.type = TypeSpec();
                if (Is("&"))
                    Fail(Peek(), "reference parameters are not supported by this compiler");
            }
            const Token& parameterAt = Peek();
            parameter.name = Identifier();
            Attribute(parameter.semantic, parameter.index);
            // A helper receives its arguments from its caller, while those of an entry point must
            // say by attribute where they come from.
            if (stage != Stage::Helper && parameter.semantic == Semantic::None)
                Fail(parameterAt, "the entry point's argument '" + parameter.name + "' has no binding attribute");
            if (parameter.type.base == Base::Void)
                Fail(parameterAt, "a parameter of type void");
            parameter.slot = Slots(m_M.TypeCount(parameter.type));
            // Parameters of an entry point are marked as input, which makes expressions over them
            // pure. Those of a helper are not.
            Variable variable{parameter.name, parameter.type, parameter.slot, stage != Stage::Helper};
            m_Scopes.back().push_back(variable);
            function.parameters.push_back(parameter);
            if (!Is(")"))
                Expect(",");
        }
        CheckEntry(function, at);
        if (Accept(";"))
            Fail(at, "function declarations without a body are not supported by this compiler");
        // The function is stored before its body is parsed, because return statements and
        // discard_fragment look it up through m_Function. This also makes it visible to
        // FunctionCall, which uses that to detect recursion.
        m_M.functions.push_back(function);
        m_Function = int(m_M.functions.size() - 1);
        const int body = BlockStatement();
        // Written through the index into the module's copy; the local object was copied when it
        // was stored and is out of date from then on.
        m_M.functions[std::size_t(m_Function)].body = body;
        m_M.functions[std::size_t(m_Function)].defined = true;
        m_Function = -1;
    }

    // Checks the signature rules of entry points; helpers leave at once.
    void CheckEntry(const Function& function, const Token& at)
    {
        if (function.stage == Stage::Helper)
            return;
        const Type& r = function.result;
        if (function.stage == Stage::Vertex)
        {
            const bool position = r.base == Base::Struct || (IsFloatBase(r.base) && r.rows == 4 && !r.IsMatrix());
            // A result that is not a struct must be a four-component float or half vector and is
            // itself the position. A struct passes if one of its direct members carries the
            // position attribute.
            bool has = r.base != Base::Struct;
            if (r.base == Base::Struct)
                for (const Member& m : m_M.structs[std::size_t(r.structIndex)].members)
                    has = has || m.semantic == Semantic::Position;
            if (!position || !has)
                Fail(at, "the vertex function's result has no [[position]]");
        }
        if (function.stage == Stage::Fragment && r.base != Base::Struct && r.base != Base::Void &&
            !(r.IsNumeric() && !r.IsMatrix()))
            Fail(at, "a fragment function's result must be a vector or a struct of colours");
        for (const Parameter& p : function.parameters)
            if (p.semantic == Semantic::StageIn && p.type.base != Base::Struct)
                Fail(at, "the [[stage_in]] argument must be a struct");
    }

    // Scopes.
    const Variable* Find(const std::string& name) const
    {
        // Searches from the innermost scope outwards and, inside a scope, from the latest
        // declaration back, so the nearest name wins. Globals come last. The pointer leads into a
        // vector, so it is good only until another variable is declared or a scope ends.
        for (auto scope = m_Scopes.rbegin(); scope != m_Scopes.rend(); ++scope)
            for (auto v = scope->rbegin(); v != scope->rend(); ++v)
                if (v->name == name)
                    return &*v;
        for (const Variable& v : m_Globals)
            if (v.name == name)
                return &v;
        return nullptr;
    }

    // Statements.
    int BlockStatement()
    {
        // Kept so that a missing closing brace is reported at the opening one rather than at the
        // end of the source.
        const Token& at = Peek();
        Expect("{");
        m_Scopes.emplace_back();
        std::vector<int> statements;
        while (!Accept("}"))
        {
            if (Peek().kind == Tok::End)
                Fail(at, "the block has no closing '}'");
            Statement(statements);
        }
        m_Scopes.pop_back();
        Node node;
        // The statements become one Block node holding a run of the argument list. A block
        // produces no value, so it takes no registers.
        node.op = Op::Block;
        node.line = at.line;
        node.args = ArgList(statements);
        node.argCount = int(statements.size());
        return Add(node);
    }

    // Parses the body of an if, else or for. Without braces it still gets a scope of its own, so a
    // variable declared there does not leak into the statements that follow.
    int SingleStatement()
    {
        if (Is("{"))
            return BlockStatement();
        m_Scopes.emplace_back();
        std::vector<int> statements;
        Statement(statements);
        m_Scopes.pop_back();
        // A single node is returned as it is. A lone semicolon gives none and "float a = 1, b =
        // 2;" gives two, and those cases are wrapped in a Block so that the caller has one index
        // to store.
        if (statements.size() == 1)
            return statements[0];
        Node node;
        node.op = Op::Block;
        node.args = ArgList(statements);
        node.argCount = int(statements.size());
        return Add(node);
    }

    // Appends what one statement produces, which may be nothing, one node or several, and that is
    // why it fills a list instead of returning an index.
    void Statement(std::vector<int>& out)
    {
        const Token& at = Peek();
        const Nesting nesting(*this, at);
        if (Is("{"))
        {
            out.push_back(BlockStatement());
            return;
        }
        if (Accept(";"))
            return;
        if (Accept("if"))
        {
            Expect("(");
            Node node;
            node.op = Op::If;
            node.line = at.line;
            // The operands of an If node are the condition in a, the body in b and the else branch
            // in c, which stays at its default when there is none.
            node.a = Condition(Expression(), at);
            Expect(")");
            node.b = SingleStatement();
            if (Accept("else"))
                node.c = SingleStatement();
            out.push_back(Add(node));
            return;
        }
        if (Accept("for"))
        {
            Expect("(");
            // The loop's own scope spans the header and the body, so the counter can be seen in
            // both and is gone afterwards.
            m_Scopes.emplace_back();
            Node node;
            node.op = Op::For;
            node.line = at.line;
            std::vector<int> init;
            if (!Accept(";"))
            {
                SimpleStatement(init);
                Expect(";");
            }
            if (!init.empty())
            {
                Node block;
                block.op = Op::Block;
                block.args = ArgList(init);
                block.argCount = int(init.size());
                // The initialisation may declare several variables, so it is wrapped in a Block.
                // The For node then holds it in a, the condition in b, the step in c and the body
                // in d.
                node.a = Add(block);
            }
            if (!Is(";"))
                node.b = Condition(Expression(), at);
            Expect(";");
            if (!Is(")"))
            {
                std::vector<int> step;
                SimpleStatement(step);
                if (!step.empty())
                    node.c = step[0];
            }
            Expect(")");
            // Counted around the body alone, and restored afterwards so that nested loops work. A
            // break or continue is accepted while the count is above zero.
            ++m_Loops;
            node.d = SingleStatement();
            --m_Loops;
            m_Scopes.pop_back();
            out.push_back(Add(node));
            return;
        }
        if (Accept("return"))
        {
            Node node;
            node.op = Op::Return;
            node.line = at.line;
            const Function& function = m_M.functions[std::size_t(m_Function)];
            if (!Is(";"))
            {
                if (function.result.base == Base::Void)
                    Fail(at, "a void function returns a value");
                // The value is converted to the declared result type, and the node's slot is the
                // function's fixed result slot, where the caller's value comes from.
                node.a = ConvertTo(Expression(), function.result, at);
                node.slot = function.resultSlot;
                node.count = m_M.TypeCount(function.result);
            }
            else if (function.result.base != Base::Void)
                Fail(at, "a non-void function returns no value");
            Expect(";");
            // Stored directly instead of through Add, which would recompute the count from the
            // node's own type. That type is not set here; the count just taken from the function's
            // result has to survive.
            m_M.nodes.push_back(node);
            out.push_back(int(m_M.nodes.size() - 1));
            return;
        }
        if ((Is("break") || Is("continue")) && m_Loops > 0)
        {
            Node node;
            node.op = Next().text == "break" ? Op::Break : Op::Continue;
            node.line = at.line;
            Expect(";");
            out.push_back(Add(node));
            return;
        }
        // Outside a loop break and continue have not been taken by the branch above, so they end
        // here with the unsupported statements.
        if (Is("while") || Is("do") || Is("switch") || Is("break") || Is("continue") || Is("goto"))
            Fail(at, "'" + at.text + "' is not supported by this compiler");
        SimpleStatement(out);
        Expect(";");
    }

    // A declaration, an assignment, an increment or a call.
    void SimpleStatement(std::vector<int>& out)
    {
        const Token& at = Peek();
        // A type followed by an opening parenthesis is a constructor expression, not a
        // declaration, and is left to the expression path below.
        if (AtType() && !(Peek(1).kind == Tok::Punct && Peek(1).text == "("))
        {
            const Type base = TypeSpec();
            if (!base.IsNumeric() && base.base != Base::Struct)
                Fail(at, "a local variable of type '" + m_M.TypeName(base) + "' is not supported by this compiler");
            do
            {
                const Token& nameAt = Peek();
                Variable variable;
                variable.name = Identifier();
                variable.type = base;
                if (Is("[") && !Is("[", 1))
                    Fail(Peek(), "local arrays are not supported by this compiler");
                variable.slot = Slots(m_M.TypeCount(base));
                // Without an initialiser this stays -1, which makes AssignTo emit Op::Zero in
                // place of an assignment.
                int init = -1;
                if (Accept("="))
                    init = ConvertTo(Expression(), base, nameAt);
                // The name enters the scope after its initialiser has been parsed, so the
                // initialiser still sees an outer variable of that name.
                m_Scopes.back().push_back(variable);
                Place place;
                place.slot = variable.slot;
                place.count = m_M.TypeCount(base);
                out.push_back(AssignTo(place, base, init, BinaryOp::None, nameAt));
            } while (Accept(","));
            return;
        }
        // Two words in a row where the first is no type look like a declaration with a misspelt
        // type. Catching it here names that word instead of failing later on the second one.
        if (Peek().kind == Tok::Ident && Peek(1).kind == Tok::Ident && !AtType())
            Fail(at, "unknown type name '" + at.text + "'");
        if (Is("++") || Is("--"))
        {
            // The prefix form. The operator is read before its operand, and the result is built by
            // the same Increment as the postfix form below.
            const bool increment = Next().text == "++";
            const int target = Unary();
            out.push_back(Increment(target, increment, at));
            return;
        }
        const int target = Expression();
        static const std::pair<const char*, BinaryOp> kAssignments[] = {
            {"=", BinaryOp::None}, {"+=", BinaryOp::Add}, {"-=", BinaryOp::Sub},
            {"*=", BinaryOp::Mul}, {"/=", BinaryOp::Div},
        };
        for (const auto& [text, op] : kAssignments)
        {
            if (!Accept(text))
                continue;
            const Token& valueAt = Peek();
            int value = Expression();
            // Copied rather than referenced, since the conversions below may add nodes and move
            // the vector.
            const Type targetType = N(target).type;
            if (op == BinaryOp::Mul && targetType.IsNumeric() && !targetType.IsMatrix() && N(value).type.IsMatrix())
                Fail(valueAt, "a vector times a matrix in place is not supported by this compiler");
            // For "+=" and its kin a scalar on the right stays scalar and is only brought to the
            // target's base: with a float3 on the left and the integer 2 on the right, one float
            // is stored and applied to three components. A plain "=" converts to the full target
            // type instead.
            if (op != BinaryOp::None && !N(value).type.IsScalar())
                value = ConvertTo(value, targetType, valueAt);
            else if (op != BinaryOp::None)
                value = ConvertTo(value, ScalarOf(targetType), valueAt);
            else
                value = ConvertTo(value, targetType, valueAt);
            out.push_back(AssignTo(PlaceOf(target, at), targetType, value, op, at));
            return;
        }
        if (Is("++") || Is("--"))
        {
            const bool increment = Next().text == "++";
            out.push_back(Increment(target, increment, at));
            return;
        }
        // A call may stand alone as a statement. An expression such as "a + b;" would have no
        // effect and is refused.
        if (N(target).op != Op::Call && N(target).op != Op::Builtin)
            Fail(at, "an expression statement must be an assignment or a call");
        Node node;
        // Wraps the call in an Eval node, so that it runs as a statement while its result is not
        // stored elsewhere.
        node.op = Op::Eval;
        node.a = target;
        out.push_back(Add(node));
    }

    // Rewrites ++ and -- as adding or subtracting a constant 1 of the target's own type. The
    // result is a statement node, so an increment cannot be used as a value inside an expression.
    int Increment(int target, bool increment, const Token& at)
    {
        const Type type = N(target).type;
        if (!type.IsScalar())
            Fail(at, "only scalars are incremented by this compiler");
        const int one = Constant(type, {1.0f}, at.line);
        return AssignTo(PlaceOf(target, at), type, one, increment ? BinaryOp::Add : BinaryOp::Sub, at);
    }

    // Builds the store for declarations, assignments and increments. The operator None stores the
    // value as it is; another one combines it with what the place holds. The destination goes into
    // the module's places, and its index into the node's d.
    int AssignTo(const Place& place, const Type& type, int value, BinaryOp op, const Token& at)
    {
        Node node;
        node.op = value < 0 ? Op::Zero : Op::Assign;
        node.type = type;
        node.line = at.line;
        node.a = value;
        node.binary = op;
        node.integer = type.IsInteger();
        // Tells whether the right side advances with the components. A value with a count of 1
        // does not: in a float3 += float the same number serves three components.
        node.strideB = value >= 0 && N(value).count != 1 ? true : false;
        node.d = int(m_M.places.size());
        m_M.places.push_back(place);
        node.slot = place.slot;
        const int index = Add(node);
        // Add derived the count from the type; the place decides how many components are written,
        // so its count is put back.
        N(index).count = place.count;
        return index;
    }

    // Where an l-value lives: a variable, a member, a constant index or a
    // swizzle of one.
    Place PlaceOf(int index, const Token& at)
    {
        // Holding this reference is allowed here because neither this method nor its recursive
        // call adds nodes.
        const Node& node = N(index);
        // A Nop node can be a constant as well as a variable, so its index must also be in
        // m_Writable, where Primary and MemberOrSwizzle enter it.
        if (node.op == Op::Nop && m_Writable.count(index) != 0)
        {
            Place place;
            place.slot = node.slot;
            place.count = node.count;
            return place;
        }
        if (node.op == Op::Swizzle && node.a >= 0)
        {
            Place base = PlaceOf(node.a, at);
            Place place;
            place.mapped = true;
            place.count = node.count;
            for (int i = 0; i < node.count; ++i)
            {
                // Composes nested swizzles into one map onto the base registers. For v.zyx.xy the
                // inner map is 2, 1, 0 and the outer one 0, 1, so the result is 2, 1: the z and y
                // of v.
                place.map[i] = std::uint8_t(base.mapped ? base.map[node.map[i]] : node.map[i]);
                // Refuses a target such as v.xx, where two components of the value would go to the
                // same register.
                for (int j = 0; j < i; ++j)
                    if (place.map[j] == place.map[i])
                        Fail(at, "a swizzle that repeats a component cannot be assigned");
            }
            place.slot = base.slot;
            return place;
        }
        Fail(at, "the expression cannot be assigned");
    }

    Type ScalarOf(Type type) const
    {
        // Keeps the base type and drops the shape; cols 0 is how a type that is not a matrix is
        // marked.
        type.rows = 1;
        type.cols = 0;
        type.arrayLength = 0;
        return type;
    }

    // Returns its argument so that it can wrap a parse in place. The value only has to be a scalar
    // and is not converted to bool.
    int Condition(int value, const Token& at)
    {
        if (!N(value).type.IsScalar())
            Fail(at, "the condition is not a scalar");
        return value;
    }

    // Conversions.
    int ConvertTo(int value, const Type& to, const Token& at)
    {
        // Returns a node of the wanted type, which is the given one when nothing has to change.
        // Callers must therefore go on with the returned index and not with the one they passed.
        const Type from = N(value).type;
        if (from.base == Base::Struct || to.base == Base::Struct || !from.IsNumeric() || !to.IsNumeric())
        {
            // Structs, textures and samplers have no conversions: they pass if they are the same
            // type and fail otherwise.
            if (from.base == to.base && SameShape(from, to) && from.element == to.element)
                return value;
            Fail(at, "cannot convert '" + m_M.TypeName(from) + "' to '" + m_M.TypeName(to) + "'");
        }
        // Float and half count as the same base, so a half3 passes for a float3 without a node.
        // From int to uint a Convert node is made.
        const bool sameBase = from.base == to.base || (IsFloatBase(from.base) && IsFloatBase(to.base));
        if (SameShape(from, to) && sameBase)
            return value;
        // A scalar may fill a vector but not a matrix or an array. Other changes of shape are
        // refused, including cutting a float3 down to a float2.
        const bool broadcast = from.IsScalar() && !to.IsMatrix() && to.arrayLength == 0;
        if (!SameShape(from, to) && !broadcast)
            Fail(at, "cannot convert '" + m_M.TypeName(from) + "' to '" + m_M.TypeName(to) + "'");
        Node node;
        node.op = Op::Convert;
        node.type = to;
        node.a = value;
        // With broadcast the source does not advance, so its single component is read for the
        // whole result. Otherwise the components go one to one.
        node.strideA = !broadcast;
        node.pure = N(value).pure;
        node.line = at.line;
        return AddWithSlot(node);
    }

    // The common type of operands that broadcast scalars.
    Type Common(const std::vector<int>& values, const Token& at, const char* what)
    {
        // Finds the type with the most components and then settles its base. An int3 with a float
        // gives a float3, so the shape can come from one operand and the base from another. The
        // list must not be empty.
        Type result = N(values[0]).type;
        for (int v : values)
        {
            const Type t = N(v).type;
            if (!t.IsNumeric() || t.arrayLength != 0)
                Fail(at, std::string("invalid operand of type '") + m_M.TypeName(t) + "' to " + what);
            // The columns are raised to at least 1 because a vector has 0, which would make the
            // product zero.
            if (t.rows * std::max<int>(t.cols, 1) > result.rows * std::max<int>(result.cols, 1))
                result = t;
            else if (!t.IsScalar() && !SameShape(t, result))
                Fail(at, std::string("invalid operands to ") + what + " ('" + m_M.TypeName(N(values[0]).type) +
                             "' and '" + m_M.TypeName(t) + "')");
        }
        for (int v : values)
        {
            // Floating wins over integer. If the result is floating already it stays, so a half3
            // with a float scalar remains half3.
            const Type t = N(v).type;
            if (IsFloatBase(t.base) && !IsFloatBase(result.base))
                result.base = t.base;
        }
        // The first loop compares with the widest type seen so far. With a float2 followed by a
        // float3 the result simply grows there, and it is this second look that finds the float2
        // to be a mismatch.
        for (int v : values)
            if (!N(v).type.IsScalar() && !SameShape(N(v).type, result))
                Fail(at, std::string("invalid operands to ") + what);
        return result;
    }

    // Expressions.
    int Expression()
    {
        // The entry to the precedence chain. From Ternary down to Unary each level parses the next
        // tighter one first, so "a + b * c" takes the product as the right operand of the sum.
        const int value = Ternary();
        if (Is("&") || Is("|") || Is("^"))
            Fail(Peek(), "bitwise operators are not supported by this compiler");
        return value;
    }

    int Ternary()
    {
        const int condition = LogicalOr();
        if (!Is("?"))
            return condition;
        const Token& at = Next();
        Condition(condition, at);
        int yes = Expression();
        Expect(":");
        // The last operand is parsed by Ternary again, which groups "a ? b : c ? d : e" as a
        // choice whose else part is another choice.
        int no = Ternary();
        // Both branches are brought to one type, since the node has a single set of result
        // registers: an int and a float3 as branches give a float3.
        const Type type = Common({yes, no}, at, "the conditional operator");
        yes = ConvertTo(yes, type, at);
        no = ConvertTo(no, type, at);
        Node node;
        node.op = Op::Select;
        node.type = type;
        node.a = condition;
        node.b = yes;
        node.c = no;
        node.line = at.line;
        node.pure = N(condition).pure && N(yes).pure && N(no).pure;
        return AddWithSlot(node);
    }

    // Both operands must be scalars, and the result is a bool. A comparison of vectors gives a
    // vector of bools, which has to go through all or any first.
    int Logical(int left, int right, Op op, const Token& at)
    {
        if (!N(left).type.IsScalar() || !N(right).type.IsScalar())
            Fail(at, "the logical operator takes scalars");
        Node node;
        node.op = op;
        node.type.base = Base::Bool;
        node.a = left;
        node.b = right;
        node.line = at.line;
        node.pure = N(left).pure && N(right).pure;
        return AddWithSlot(node);
    }

    int LogicalOr()
    {
        int left = LogicalAnd();
        while (Is("||"))
        {
            const Token& at = Next();
            // The result becomes the left operand of the next round, so the operators of one level
            // group from the left. The levels below repeat this pattern.
            left = Logical(left, LogicalAnd(), Op::Or, at);
        }
        return left;
    }

    int LogicalAnd()
    {
        int left = Equality();
        while (Is("&&"))
        {
            const Token& at = Next();
            left = Logical(left, Equality(), Op::And, at);
        }
        return left;
    }

    int Equality()
    {
        int left = Relational();
        while (Is("==") || Is("!="))
        {
            // The reference to the operator stays good while the right operand is parsed, so its
            // text can still choose the operation.
            const Token& at = Next();
            left = Arithmetic(left, Relational(), at.text == "==" ? BinaryOp::Eq : BinaryOp::Ne, at);
        }
        return left;
    }

    int Relational()
    {
        int left = Additive();
        while (Is("<") || Is(">") || Is("<=") || Is(">="))
        {
            const Token& at = Next();
            const BinaryOp op = at.text == "<"    ? BinaryOp::Lt
                                : at.text == "<=" ? BinaryOp::Le
                                : at.text == ">"  ? BinaryOp::Gt
                                                  : BinaryOp::Ge;
            left = Arithmetic(left, Additive(), op, at);
        }
        return left;
    }

    int Additive()
    {
        int left = Multiplicative();
        while (Is("+") || Is("-"))
        {
            const Token& at = Next();
            left = Arithmetic(left, Multiplicative(), at.text == "+" ? BinaryOp::Add : BinaryOp::Sub, at);
        }
        return left;
    }

    int Multiplicative()
    {
        int left = Unary();
        while (Is("*") || Is("/") || Is("%"))
        {
            const Token& at = Next();
            const BinaryOp op = at.text == "*" ? BinaryOp::Mul : at.text == "/" ? BinaryOp::Div : BinaryOp::Mod;
            left = Arithmetic(left, Unary(), op, at);
        }
        return left;
    }

    // Types a binary operation and adds its node. A product with a matrix on one side and no
    // scalar on the other follows linear algebra and goes to MatrixProduct; the rest is done
    // component by component.
    int Arithmetic(int left, int right, BinaryOp op, const Token& at)
    {
        const Type lt = N(left).type, rt = N(right).type;
        if (op == BinaryOp::Mul && (lt.IsMatrix() || rt.IsMatrix()) && !lt.IsScalar() && !rt.IsScalar())
            return MatrixProduct(left, right, at);
        // Indexed by the value of BinaryOp, so the names must keep the order of the enumerators.
        // The empty first entry stands for None.
        static const char* const kNames[] = {"", "+", "-", "*", "/", "%", "<", "<=", ">", ">=", "==", "!="};
        const std::string what = std::string("binary expression '") + kNames[int(op)] + "'";
        const Type type = Common({left, right}, at, what.c_str());
        if (op == BinaryOp::Mod && !type.IsInteger())
            Fail(at, "'%' takes integers; use fmod");
        if (type.IsMatrix() && op != BinaryOp::Mul && op != BinaryOp::Add && op != BinaryOp::Sub &&
            op != BinaryOp::Div)
            Fail(at, "invalid matrix operands to " + what);
        Type operand = type;
        const Type ls = N(left).type, rs = N(right).type;
        Type leftType = operand, rightType = operand;
        // A scalar operand stays a scalar and is not widened: for int3 * 0.5 the left side becomes
        // float3 and the right side stays a single float.
        if (ls.IsScalar())
            leftType = ScalarOf(operand);
        if (rs.IsScalar())
            rightType = ScalarOf(operand);
        left = ConvertTo(left, leftType, at);
        right = ConvertTo(right, rightType, at);
        Node node;
        // Relies on the comparisons coming after the arithmetic operators in the enumeration. An
        // arithmetic operator added behind Lt would be taken for a comparison.
        node.op = op >= BinaryOp::Lt ? Op::Compare : Op::Binary;
        node.binary = op;
        node.type = type;
        if (node.op == Op::Compare)
            node.type.base = Base::Bool;
        // Taken from the operands' common type and not from the node's, which is already bool for
        // a comparison.
        node.integer = type.IsInteger();
        node.a = left;
        node.b = right;
        // An operand does not advance when it is a scalar beside a wider one. For float3 * float
        // the left stride is on and the right one off; with two scalars both are on.
        node.strideA = !ls.IsScalar() || type.IsScalar();
        node.strideB = !rs.IsScalar() || type.IsScalar();
        node.line = at.line;
        node.pure = N(left).pure && N(right).pure;
        return AddWithSlot(node);
    }

    int MatrixProduct(int left, int right, const Token& at)
    {
        Type lt = N(left).type, rt = N(right).type;
        Node node;
        node.a = left;
        node.b = right;
        node.line = at.line;
        node.pure = N(left).pure && N(right).pure;
        node.type = lt;
        // The matrix's columns must match the vector's components, and the result has one
        // component per row: float4x3 times float4 gives a float3.
        if (lt.IsMatrix() && !rt.IsMatrix())
        {
            if (rt.rows != lt.cols)
                Fail(at, "invalid operands to binary expression ('" + m_M.TypeName(lt) + "' and '" +
                             m_M.TypeName(rt) + "')");
            node.op = Op::MatVec;
            node.type = rt;
            node.type.rows = lt.rows;
        }
        else if (!lt.IsMatrix() && rt.IsMatrix())
        {
            // With the vector on the left, rows must match instead and the result has one
            // component per column: float3 times float4x3 gives a float4.
            if (lt.rows != rt.rows)
                Fail(at, "invalid operands to binary expression ('" + m_M.TypeName(lt) + "' and '" +
                             m_M.TypeName(rt) + "')");
            node.op = Op::VecMat;
            node.type = lt;
            node.type.rows = rt.cols;
        }
        else
        {
            // The left side's columns must equal the right side's rows. The result takes its rows
            // from the left and its columns from the right: float4x3 times float2x4 gives a
            // float2x3.
            if (lt.cols != rt.rows)
                Fail(at, "invalid operands to binary expression ('" + m_M.TypeName(lt) + "' and '" +
                             m_M.TypeName(rt) + "')");
            node.op = Op::MatMat;
            node.type.rows = lt.rows;
            node.type.cols = rt.cols;
        }
        return AddWithSlot(node);
    }

    int Unary()
    {
        const Token& at = Peek();
        // Held until the operand is done, so a long run of signs or parentheses reaches the depth
        // limit and fails with a message.
        const Nesting nesting(*this, at);
        if (Accept("-"))
        {
            // The operand is parsed by Unary again, and that ends in Postfix. The sign thus
            // applies after members and subscripts: "-v.x" negates v.x.
            const int value = Unary();
            if (!N(value).type.IsNumeric())
                Fail(at, "invalid operand to unary '-'");
            Node node;
            node.op = Op::Neg;
            node.type = N(value).type;
            node.a = value;
            node.pure = N(value).pure;
            node.line = at.line;
            return AddWithSlot(node);
        }
        if (Accept("+"))
            return Unary();
        if (Accept("!"))
        {
            const int value = Unary();
            if (!N(value).type.IsNumeric() || N(value).type.IsMatrix())
                Fail(at, "invalid operand to unary '!'");
            Node node;
            node.op = Op::Not;
            node.type = N(value).type;
            // The result keeps the operand's shape with bool components, so "!" on a
            // three-component vector gives three bools.
            node.type.base = Base::Bool;
            node.a = value;
            node.pure = N(value).pure;
            node.line = at.line;
            return AddWithSlot(node);
        }
        if (Is("~") || Is("&") || Is("^") || Is("|"))
            Fail(at, "bitwise operators are not supported by this compiler");
        return Postfix(Primary());
    }

    // Applies members, method calls and subscripts from left to right, each to the result of the
    // one before, so "s.rows[1].xy" is three steps. It ends at the first token that continues
    // nothing.
    int Postfix(int value)
    {
        while (true)
        {
            const Token& at = Peek();
            if (Accept("."))
            {
                const Token& nameAt = Peek();
                const std::string name = Identifier();
                if (Is("("))
                    value = Method(value, name, nameAt);
                else
                    value = MemberOrSwizzle(value, name, nameAt);
            }
            else if (Is("[") && !Is("[", 1))
            {
                Next();
                int index = Expression();
                Expect("]");
                value = IndexInto(value, index, at);
            }
            else
                return value;
        }
    }

    int MemberOrSwizzle(int value, const std::string& name, const Token& at)
    {
        const Type type = N(value).type;
        if (type.base == Base::Struct && type.arrayLength == 0)
        {
            const Struct& s = m_M.structs[std::size_t(type.structIndex)];
            for (const Member& member : s.members)
            {
                if (member.name != name)
                    continue;
                Node node;
                node.type = member.type;
                // The member lies at a fixed distance inside the struct's registers: in a struct
                // at slot 10, the member with slot 4 is found at 14.
                node.slot = N(value).slot + member.slot;
                node.pure = N(value).pure;
                node.line = at.line;
                if (N(value).op == Op::Nop)
                {
                    // When the struct is already in registers, its member is another Nop that
                    // names a part of them, and no code runs. It inherits the right to be
                    // assigned, which makes "s.color = x" possible.
                    node.op = Op::Nop;
                    const int index = Add(node);
                    if (m_Writable.count(value) != 0)
                        m_Writable.insert(index);
                    return index;
                }
                // The struct comes from an expression that must run first, such as a call. Eval
                // keeps that expression in a, and the node's slot then names the member inside its
                // result.
                node.op = Op::Eval;
                node.a = value;
                return Add(node);
            }
            Fail(at, "no member named '" + name + "' in '" + s.name + "'");
        }
        if (!type.IsNumeric() || type.IsMatrix() || type.arrayLength != 0 || name.size() > 4)
            Fail(at, "member reference base type '" + m_M.TypeName(type) + "' is not a structure or vector");
        Node node;
        node.op = Op::Swizzle;
        node.type = type;
        node.type.rows = std::uint8_t(name.size());
        node.a = value;
        node.pure = N(value).pure;
        node.line = at.line;
        const char* const sets[] = {"xyzw", "rgba"};
        // Remembers which letter set the first component came from, since the two may not be
        // mixed: v.xg is refused while v.xy and v.rg pass.
        int set = -1;
        for (std::size_t i = 0; i < name.size(); ++i)
        {
            int component = -1;
            for (int s = 0; s < 2; ++s)
                if (const char* found = std::strchr(sets[s], name[i]); found != nullptr && name[i] != 0)
                {
                    if (set != -1 && set != s)
                        Fail(at, "illegal vector component name '" + name + "'");
                    set = s;
                    component = int(found - sets[s]);
                }
            // The component must exist in the vector: z has position 2, which a float2 with its 2
            // rows does not have.
            if (component < 0 || component >= type.rows)
                Fail(at, "illegal vector component name '" + name + "'");
            node.map[i] = std::uint8_t(component);
        }
        return AddWithSlot(node);
    }

    int IndexInto(int value, int index, const Token& at)
    {
        const Type type = N(value).type;
        if (!N(index).type.IsScalar() || !N(index).type.IsInteger())
            Fail(at, "array subscript is not an integer");
        // Peels off one level per subscript, in the order array, matrix, vector. For an array of
        // two float4x3 the first subscript gives a float4x3, the next a column of type float3, and
        // the third a float.
        Type element = type;
        if (type.arrayLength != 0)
            element.arrayLength = 0;
        else if (type.IsMatrix())
            element.cols = 0;
        else if (type.IsNumeric() && type.rows > 1)
            element.rows = 1;
        else
            Fail(at, "subscripted value of type '" + m_M.TypeName(type) + "' is not an array, matrix or vector");
        Node node;
        node.op = Op::Index;
        node.type = element;
        node.a = value;
        node.b = index;
        node.pure = N(value).pure && N(index).pure;
        node.line = at.line;
        const int result = AddWithSlot(node);
        // Stores how many elements the indexed level has: the array length, the columns of a
        // matrix or the components of a vector. The index can be a runtime value, so this count
        // has to travel with the node.
        N(result).c = type.arrayLength != 0 ? type.arrayLength : type.IsMatrix() ? type.cols : type.rows;
        return result;
    }

    // Parses sample and sample_compare on a texture. The Sample node holds the texture in a, the
    // sampler in b, the coordinates in c and the extra value in d, and sampleMode tells what d
    // means.
    int Method(int object, const std::string& name, const Token& at)
    {
        const Type type = N(object).type;
        if (type.base != Base::Texture && type.base != Base::CubeTexture && type.base != Base::DepthTexture)
            Fail(at, "member function '" + name + "' on a value of type '" + m_M.TypeName(type) + "'");
        const bool compare = name == "sample_compare";
        if (name != "sample" && !compare)
            Fail(at, "the texture function '" + name + "' is not supported by this compiler");
        if (compare && type.base != Base::DepthTexture)
            Fail(at, "'" + name + "' on a '" + m_M.TypeName(type) + "'");
        Expect("(");
        Node node;
        node.op = Op::Sample;
        node.line = at.line;
        node.a = object;
        node.b = Expression();
        if (N(node.b).type.base != Base::Sampler)
            Fail(at, "the first argument of '" + name + "' is not a sampler");
        Expect(",");
        Type coordType;
        coordType.base = Base::Float;
        // A cube texture is addressed by a three-component direction, the flat ones by two
        // coordinates.
        coordType.rows = type.base == Base::CubeTexture ? 3 : 2;
        node.c = ConvertTo(Expression(), coordType, at);
        if (compare)
        {
            Expect(",");
            Type reference;
            reference.base = Base::Float;
            node.d = ConvertTo(Expression(), reference, at);
            // Mode 3 marks d as the reference depth to compare with. The result is then a single
            // float.
            node.sampleMode = 3;
            node.type.base = Base::Float;
        }
        else
        {
            // A depth texture samples to its depth alone.
            node.type.base = type.element;
            node.type.rows = type.base == Base::DepthTexture ? 1 : 4;
            if (Accept(","))
            {
                const Token& option = Peek();
                const std::string kind = Identifier();
                if (kind != "level" && kind != "bias")
                    Fail(option, "the sample option '" + kind + "' is not supported by this compiler");
                Expect("(");
                Type scalar;
                scalar.base = Base::Float;
                node.d = ConvertTo(Expression(), scalar, option);
                Expect(")");
                // Mode 1 marks d as an explicit level and mode 2 as a bias. Without an option
                // neither field is set.
                node.sampleMode = kind == "level" ? 1 : 2;
            }
        }
        Expect(")");
        return AddWithSlot(node);
    }

    // Parses the smallest parts of an expression. Type names are tried before variables, so a type
    // name followed by a parenthesis is a constructor.
    int Primary()
    {
        const Token& at = Peek();
        if (at.kind == Tok::Number)
        {
            Next();
            Type type;
            // A literal without a fraction is an int, or a uint with the u suffix; the rest are
            // floats.
            type.base = at.integer ? (at.unsignedSuffix ? Base::UInt : Base::Int) : Base::Float;
            return Constant(type, {float(at.value)}, at.line);
        }
        if (Accept("("))
        {
            const int value = Expression();
            Expect(")");
            // Parentheses add no node, so what they enclose keeps its properties, including the
            // right to be assigned.
            return value;
        }
        if (Accept("true") || Accept("false"))
        {
            Type type;
            type.base = Base::Bool;
            return Constant(type, {at.text == "true" ? 1.0f : 0.0f}, at.line);
        }
        if (at.kind != Tok::Ident)
            Fail(at, "expected an expression");
        Type type;
        if (ParseTypeName(at, type) && Is("(", 1))
        {
            // Skips the type name and the opening parenthesis, because Arguments begins after the
            // parenthesis.
            m_At += 2;
            return Constructor(type, at);
        }
        const std::string name = Next().text;
        if (Is("("))
            return FunctionCall(name, at);
        const Variable* variable = Find(name);
        if (variable == nullptr)
            Fail(at, "use of undeclared identifier '" + name + "'");
        Node node;
        node.op = Op::Nop;
        node.type = variable->type;
        node.slot = variable->slot;
        node.pure = variable->input;
        node.line = at.line;
        // A use of a variable becomes a node of its own that names the variable's registers. Add
        // is used rather than AddWithSlot, which would give it fresh ones.
        const int index = Add(node);
        m_Writable.insert(index);
        return index;
    }

    // Expects the opening parenthesis to be consumed already and consumes the closing one. An
    // empty list is allowed.
    std::vector<int> Arguments()
    {
        std::vector<int> args;
        while (!Accept(")"))
        {
            args.push_back(Expression());
            if (!Is(")"))
                Expect(",");
        }
        return args;
    }

    // Builds a vector, matrix or scalar from arguments whose components are strung together, so
    // float4(v.xyz, 1) is complete with 3 + 1 = 4.
    int Constructor(const Type& type, const Token& at)
    {
        std::vector<int> args = Arguments();
        if (type.base == Base::Void || type.base == Base::Struct)
            Fail(at, "'" + m_M.TypeName(type) + "' cannot be constructed");
        const int count = m_M.TypeCount(type);
        int given = 0;
        bool pure = true;
        Type scalar = ScalarOf(type);
        for (int& arg : args)
        {
            const Type t = N(arg).type;
            if (!t.IsNumeric() || t.arrayLength != 0 || (t.IsMatrix() && !type.IsMatrix()))
                Fail(at, "cannot build '" + m_M.TypeName(type) + "' from '" + m_M.TypeName(t) + "'");
            Type converted = t;
            // Changes the base alone and keeps the argument's shape, so a vector argument still
            // contributes its components.
            converted.base = scalar.base;
            arg = ConvertTo(arg, converted, at);
            given += N(arg).count;
            pure = pure && N(arg).pure;
        }
        // A single scalar fills the whole value. In the other cases the components must add up
        // exactly: float3(a, b) with two scalars fails with 2 given and 3 expected.
        const bool splat = args.size() == 1 && given == 1;
        if (!splat && given != count)
            Fail(at, "too " + std::string(given < count ? "few" : "many") + " elements in the construction of '" +
                         m_M.TypeName(type) + "' (" + std::to_string(given) + " given, " + std::to_string(count) +
                         " expected)");
        Node node;
        node.op = Op::Construct;
        node.type = type;
        node.args = ArgList(args);
        node.argCount = int(args.size());
        // Off for a splat, where the one component is read for the whole result instead of being
        // stepped through.
        node.strideA = !splat;
        node.pure = pure;
        node.line = at.line;
        return AddWithSlot(node);
    }

    // Looks among the program's helpers first and then among the built-ins, so a helper with the
    // same name and number of arguments takes the place of a built-in.
    int FunctionCall(const std::string& name, const Token& at)
    {
        Expect("(");
        std::vector<int> args = Arguments();
        for (std::size_t f = 0; f < m_M.functions.size(); ++f)
        {
            const Function& function = m_M.functions[f];
            if (function.name != name || function.stage != Stage::Helper)
                continue;
            // Helpers are told apart by name and argument count, not by argument types. The first
            // match is taken and its parameter types drive the conversions.
            if (args.size() != function.parameters.size())
                continue;
            // A function's registers are fixed, so a call inside itself would overwrite the values
            // of the outer one. Testing the current function is enough, because functions need a
            // body where they are declared and so a later one cannot be called from an earlier
            // one.
            if (int(f) == m_Function)
                Fail(at, "recursion is not supported");
            for (std::size_t i = 0; i < args.size(); ++i)
                args[i] = ConvertTo(args[i], function.parameters[i].type, at);
            Node node;
            node.op = Op::Call;
            node.type = function.result;
            node.function = int(f);
            node.args = ArgList(args);
            node.argCount = int(args.size());
            node.line = at.line;
            return AddWithSlot(node);
        }
        for (const Builtins& builtin : kBuiltins)
            if (name == builtin.name)
                return BuiltinCall(builtin, args, at);
        Fail(at, "use of undeclared function '" + name + "'");
    }

    // Works out operand and result types for a built-in call. The arguments come by value because
    // they are replaced by their converted nodes.
    int BuiltinCall(const Builtins& builtin, std::vector<int> args, const Token& at)
    {
        if (int(args.size()) != builtin.arity)
            Fail(at, std::string("'") + builtin.name + "' takes " + std::to_string(builtin.arity) + " arguments");
        Node node;
        node.op = Op::Builtin;
        node.builtin = builtin.id;
        node.line = at.line;
        const std::string what = std::string("'") + builtin.name + "'";
        Type type;
        switch (builtin.id)
        {
            case Builtin::Discard:
                // A discard is refused in a vertex function itself. Fragment functions and helpers
                // pass this test.
                if (m_M.functions[std::size_t(m_Function)].stage == Stage::Vertex)
                    Fail(at, "discard_fragment in a vertex function");
                break;
            case Builtin::Transpose:
                type = N(args[0]).type;
                if (!type.IsMatrix())
                    Fail(at, "'transpose' takes a matrix");
                // Transposing exchanges the two sizes, so a float4x3 becomes a float3x4.
                std::swap(type.rows, type.cols);
                break;
            case Builtin::All:
            case Builtin::Any:
                type.base = Base::Bool;
                break;
            case Builtin::Select:
            {
                type = Common({args[0], args[1]}, at, what.c_str());
                args[0] = ConvertTo(args[0], type, at);
                args[1] = ConvertTo(args[1], type, at);
                // The condition takes the shape of the values with bool components, so a single
                // bool is spread over a vector result.
                Type condition = type;
                condition.base = Base::Bool;
                args[2] = ConvertTo(args[2], condition, at);
                break;
            }
            default:
            {
                type = Common(args, at, what.c_str());
                if (type.IsMatrix())
                    Fail(at, what + " takes scalars or vectors");
                // Abs, min, max, clamp and sign keep integers as integers. For the rest, integer
                // arguments are raised to float, so sqrt(4) computes on 4.0 and gives a float.
                const bool floats = builtin.id != Builtin::Abs && builtin.id != Builtin::Min &&
                                    builtin.id != Builtin::Max && builtin.id != Builtin::Clamp &&
                                    builtin.id != Builtin::Sign;
                if (floats && !IsFloatBase(type.base))
                    type.base = Base::Float;
                for (int& arg : args)
                {
                    // In the operations named below a scalar argument stays one register: the
                    // weight of mix(float3, float3, float) is not widened. In the others it is
                    // converted to the full type.
                    Type target = N(arg).type.IsScalar() ? ScalarOf(type) : type;
                    // Interpolation weights and edges may be scalars; the rest broadcast.
                    const bool scalarAllowed = builtin.id == Builtin::Mix || builtin.id == Builtin::Step ||
                                               builtin.id == Builtin::Smoothstep || builtin.id == Builtin::Clamp ||
                                               builtin.id == Builtin::Min || builtin.id == Builtin::Max ||
                                               builtin.id == Builtin::Pow || builtin.id == Builtin::Fmod;
                    if (!scalarAllowed)
                        target = type;
                    arg = ConvertTo(arg, target, at);
                }
                // Done after the arguments are converted, which need the vector type; just the
                // result shrinks to a scalar.
                if (builtin.id == Builtin::Dot || builtin.id == Builtin::Length || builtin.id == Builtin::Distance)
                    type = ScalarOf(type);
                if (builtin.id == Builtin::Cross && type.rows != 3)
                    Fail(at, "'cross' takes three-component vectors");
                break;
            }
        }
        node.type = type;
        node.args = ArgList(args);
        node.argCount = int(args.size());
        // A discard has an effect besides its value, so it is not pure. Other built-ins are as
        // pure as their arguments.
        bool pure = builtin.id != Builtin::Discard;
        for (int arg : args)
            pure = pure && N(arg).pure;
        node.pure = pure;
        // Which operands are broadcast scalars, for the machine.
        std::uint8_t scalars = 0;
        for (std::size_t i = 0; i < args.size() && i < 4; ++i)
            if (N(args[i]).count == 1)
                scalars |= std::uint8_t(1u << i);
        // One bit per argument, set where the argument has a single component. For mix(float3,
        // float3, float) the third is a scalar, so the value is 1 << 2 = 4. The last entry of the
        // swizzle map carries it, as a Builtin node has no swizzle.
        node.map[3] = scalars;
        return AddWithSlot(node);
    }

    // Not changed after construction; the references held by the parsing methods depend on that.
    std::vector<Token> m_Tokens;
    std::size_t m_At = 0;
    Module& m_M;
    // Open scopes of the function being parsed, the innermost last.
    std::vector<std::vector<Variable>> m_Scopes;
    // The constexpr samplers, which are visible in the functions that follow them.
    std::vector<Variable> m_Globals;
    // Indices of Nop nodes that name a variable or a member of one. Constants are Nop nodes too,
    // and their absence here is what keeps them from being assigned.
    std::set<int> m_Writable;
    // Index of the function whose body is being parsed, or -1 between functions.
    int m_Function = -1;
    int m_Loops = 0;
    int m_Depth = 0;
};
} // namespace

// Runs scanner and parser over the source and returns the finished module. On success description
// and reason are left as they were; on failure both are filled and the result is null.
std::shared_ptr<const Module> Compile(const std::string& source, std::string& description, std::string& reason)
{
    auto module = std::make_shared<Module>();
    try
    {
        Parser parser(Scanner(source).Run(), *module);
        parser.Run();
    }
    catch (const CompileError& error)
    {
        description = "Compilation failed";
        reason = "program_source:" + std::to_string(error.line) + ":" + std::to_string(error.column) +
                 ": error: " + error.message;
        return nullptr;
    }
    return module;
}
} // namespace MTLShader
