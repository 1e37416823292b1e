#pragma once
// The stand-in's shader compiler and the machine that runs what it makes.
//
// The compiler takes the subset of the shading language our sources use
// (structs with attribute, position, stage_in, buffer, texture, sampler and
// color indices; bool, int, uint, float and half scalars, vectors and
// matrices, arrays in structs; 2D, cube and depth textures; arithmetic,
// swizzles, constructors, if, for with break and continue, helper functions, the math built-ins,
// sample and sample_compare; constexpr samplers) and resolves it into a tree whose every value has a fixed place
// in one register file of floats: variables, parameters, constants and the
// result of each node. Anything else fails with a description and a reason
// naming the line. Half is computed at float precision.
//
// The machine runs one function over a register file the caller allocates
// once per draw, so an invocation allocates nothing.
//
// Thread contract: a module is immutable once compiled; a machine and its
// register file belong to one thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace MTLShader
{
enum class Base : std::uint8_t
{
    Void,
    Bool,
    Int,
    UInt,
    Float,
    Half,
    Struct,
    Texture,
    CubeTexture,
    DepthTexture,
    Sampler,
};

struct Module;

struct Type
{
    Base base = Base::Void;
    std::uint8_t rows = 1;  // vector size, or rows of a matrix
    std::uint8_t cols = 0;  // columns of a matrix; 0 for scalars and vectors
    std::int16_t structIndex = -1;
    std::uint16_t arrayLength = 0;  // 0: not an array
    // Texture element type (float or half).
    Base element = Base::Float;

    bool IsMatrix() const { return cols != 0; }
    bool IsNumeric() const
    {
        return base == Base::Bool || base == Base::Int || base == Base::UInt || base == Base::Float || base == Base::Half;
    }
    bool IsInteger() const { return base == Base::Int || base == Base::UInt; }
    bool IsScalar() const { return IsNumeric() && rows == 1 && cols == 0 && arrayLength == 0; }
    Type Element() const
    {
        Type t = *this;
        t.arrayLength = 0;
        return t;
    }
};

enum class Semantic : std::uint8_t
{
    None,
    Attribute,
    Position,
    Color,
    StageIn,
    Buffer,
    Texture,
    Sampler,
};

struct Member
{
    std::string name;
    Type type;
    int slot = 0;  // register offset within the struct
    Semantic semantic = Semantic::None;
    int index = 0;
    // Byte layout in a constant buffer.
    std::uint32_t byteOffset = 0;
    std::uint32_t byteSize = 0;
};

struct Struct
{
    std::string name;
    std::vector<Member> members;
    int count = 0;  // registers
    std::uint32_t byteSize = 0;
    std::uint32_t byteAlign = 1;
};

enum class Op : std::uint8_t
{
    // Expressions: each leaves its value at its node's slot.
    Nop,  // the value already lives at the slot (variables, constants)
    Eval, // evaluates a; the value is a part of a's
    Swizzle,
    Index,
    Convert,
    Neg,
    Not,
    Binary,
    Compare,
    And,
    Or,
    Select,
    MatVec,
    VecMat,
    MatMat,
    Construct,
    Builtin,
    Call,
    Sample,
    // Statements.
    Block,
    If,
    For,
    Return,
    Break,
    Continue,
    Discard,
    Assign,
    Zero,
};

enum class BinaryOp : std::uint8_t
{
    None,
    Add,
    Sub,
    Mul,
    Div,
    Mod,
    Lt,
    Le,
    Gt,
    Ge,
    Eq,
    Ne,
};

enum class Builtin : std::uint8_t
{
    Abs, Sqrt, Rsqrt, Exp, Exp2, Log, Log2, Sin, Cos, Tan, Asin, Acos, Atan, Floor, Ceil, Fract, Round, Trunc,
    Sign, Saturate, Normalize, Min, Max, Pow, Step, Fmod, Atan2, Clamp, Mix, Smoothstep, Select, Fma, Dot,
    Length, Distance, All, Any, Cross, Reflect, Transpose, Discard,
};

struct Node
{
    Op op = Op::Nop;
    Type type;
    int slot = 0;   // where the value is
    int count = 0;  // registers of the value
    int a = -1, b = -1, c = -1, d = -1;
    int args = 0, argCount = 0;  // into Module::args
    BinaryOp binary = BinaryOp::None;
    Builtin builtin = Builtin::Abs;
    bool integer = false;  // integer arithmetic (division truncates)
    bool strideA = true, strideB = true;  // false: the operand is broadcast
    std::uint8_t map[4] = {0, 1, 2, 3};
    int function = -1;  // Call: the callee
    // Sample: 0 sample, 1 sample at level, 2 sample with bias, 3 compare.
    int sampleMode = 0;
    // The value depends only on the entry's inputs, buffers and constants,
    // so it can be evaluated again with other inputs (texture derivatives).
    bool pure = false;
    int line = 0;
};

// A place a statement writes: count registers from slot, or through map.
struct Place
{
    int slot = 0;
    int count = 0;
    bool mapped = false;
    std::uint8_t map[4] = {0, 1, 2, 3};
};

struct Parameter
{
    std::string name;
    Type type;
    int slot = 0;
    Semantic semantic = Semantic::None;
    int index = 0;
};

enum class Stage : std::uint8_t
{
    Helper,
    Vertex,
    Fragment,
    Kernel,
};

struct Function
{
    std::string name;
    Stage stage = Stage::Helper;
    Type result;
    int resultSlot = 0;
    std::vector<Parameter> parameters;
    int body = -1;
    bool defined = false;
};

struct ConstantSampler
{
    std::uint32_t minFilter = 0, magFilter = 0, mipFilter = 0;  // 0 nearest, 1 linear; mip 0 none
    std::uint32_t addressS = 0, addressT = 0;                     // stand-in address mode numbers
    int compare = -1;                                             // compare function, -1 none
};

struct Module
{
    std::vector<Struct> structs;
    std::vector<Node> nodes;
    std::vector<int> args;
    std::vector<Function> functions;
    std::vector<Place> places;  // Assign: node.d indexes here
    std::vector<ConstantSampler> samplers;
    // Registers that hold constants: slot, value.
    std::vector<std::pair<int, float>> constants;
    int slotCount = 0;

    int TypeCount(const Type& type) const;
    std::string TypeName(const Type& type) const;
    int FindFunction(const std::string& name) const;
};

// Byte size and alignment of a type in a constant buffer.
void ByteLayout(const Module& module, const Type& type, std::uint32_t& size, std::uint32_t& align);

// Null with description and reason filled when the source is outside the
// subset or wrong.
std::shared_ptr<const Module> Compile(const std::string& source, std::string& description, std::string& reason);

// What a sample reaches outside the program: the draw's textures and samplers.
class Resources
{
public:
    virtual ~Resources() = default;
    // Whether a sample of the binding needs a level of detail.
    virtual bool NeedsLod(int texture, int sampler) const = 0;
    // sampler >= 0 a bound sampler, < 0 the module's constant sampler -1 - n.
    // A compare sample answers the share of texels that pass against the
    // reference in out[0].
    virtual void Sample(int texture, int sampler, const float* coord, float lod, bool compare, float reference,
                        float* out) const = 0;
    // Texture size at level 0, for derivatives.
    virtual void Size(int texture, float& width, float& height) const = 0;
};

class Machine
{
public:
    Machine(const Module& module, std::vector<float>& registers);
    // Runs the function; false when the fragment was discarded.
    bool Run(int function);
    float* Registers() { return m_R; }
    void SetResources(const Resources* resources) { m_Resources = resources; }
    // The entry's input registers at the neighbouring pixels (x + 1 and
    // y + 1), for texture derivatives; null: level 0.
    void SetNeighbourInputs(int slot, int count, const float* nextX, const float* nextY)
    {
        m_InputSlot = slot;
        m_InputCount = count;
        m_NextX = nextX;
        m_NextY = nextY;
    }

private:
    void Eval(int index);
    void Exec(int index);
    float Lod(const Node& node, int texture, int sampler);
    void BuiltinCall(const Node& node);

    const Module& m_Module;
    float* m_R;
    const Resources* m_Resources = nullptr;
    bool m_Returning = false;
    bool m_Discarded = false;
    // A break or continue leaves the blocks up to its loop.
    bool m_Break = false;
    bool m_Continue = false;
    int m_InputSlot = 0, m_InputCount = 0;
    const float* m_NextX = nullptr;
    const float* m_NextY = nullptr;
    std::vector<float> m_Saved;
};

// Fills registers from constant-buffer bytes laid out as the type is.
void LoadFromBytes(const Module& module, const Type& type, const std::uint8_t* bytes, std::size_t available, float* out);
} // namespace MTLShader
