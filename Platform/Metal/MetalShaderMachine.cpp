// The machine that runs compiled shader functions over a register file.

#include "Platform/Metal/MetalShaderInternal.h"

#include "Runtime/Math/Half.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace MTLShader
{
namespace
{
// Loops that never end would hang the GPU timeline; a real GPU would be
// reset, here the loop stops.
constexpr int kMaxLoopIterations = 1 << 16;

float ToBase(Base base, float v)
{
    switch (base)
    {
        case Base::Int: return std::isfinite(v) ? std::trunc(v) : 0.0f;
        case Base::UInt: return std::isfinite(v) && v > 0.0f ? std::trunc(v) : 0.0f;
        case Base::Bool: return v != 0.0f ? 1.0f : 0.0f;
        default: break;
    }
    return v;
}

// Works on one component; comparisons answer 1 or 0, the form in which conditions are tested
// elsewhere. With None the result is y, which lets a plain assignment share the path of a compound
// one.
float Arith(BinaryOp op, bool integer, float x, float y)
{
    switch (op)
    {
        case BinaryOp::Add: return x + y;
        case BinaryOp::Sub: return x - y;
        case BinaryOp::Mul: return x * y;
        case BinaryOp::Div:
            // Integer division truncates toward zero, so 7 / 2 gives 3 and -7 / 2 gives -3, and a
            // zero divisor gives 0. Float division keeps the floating-point result, infinity or
            // NaN included.
            if (integer)
                return y == 0.0f ? 0.0f : std::trunc(x / y);
            return x / y;
        // The remainder takes the sign of x: -7 and 3 give -1. A zero divisor gives 0 for floats
        // as well as integers.
        case BinaryOp::Mod: return y == 0.0f ? 0.0f : std::fmod(x, y);
        case BinaryOp::Lt: return x < y ? 1.0f : 0.0f;
        case BinaryOp::Le: return x <= y ? 1.0f : 0.0f;
        case BinaryOp::Gt: return x > y ? 1.0f : 0.0f;
        case BinaryOp::Ge: return x >= y ? 1.0f : 0.0f;
        case BinaryOp::Eq: return x == y ? 1.0f : 0.0f;
        case BinaryOp::Ne: return x != y ? 1.0f : 0.0f;
        case BinaryOp::None: break;
    }
    return y;
}

// Copies through memcpy because the address need not be aligned for the type. It does no bounds
// check; the caller must know that the whole scalar is there. Integers beyond 2^24 in magnitude
// may be rounded, since a float can't hold them all exactly.
float ReadScalar(Base base, const std::uint8_t* at)
{
    switch (base)
    {
        case Base::Bool: return *at != 0 ? 1.0f : 0.0f;
        case Base::Half:
        {
            std::uint16_t half;
            std::memcpy(&half, at, 2);
            return ConvertHalfToFloat(half);
        }
        case Base::Int:
        {
            std::int32_t value;
            std::memcpy(&value, at, 4);
            return float(value);
        }
        case Base::UInt:
        {
            std::uint32_t value;
            std::memcpy(&value, at, 4);
            return float(value);
        }
        default: break;
    }
    float value;
    std::memcpy(&value, at, 4);
    return value;
}
} // namespace

// Walks the type down to its scalars, moving through bytes and registers side by side: byte
// positions follow the buffer layout with its padding, while registers are packed. Scalars that
// don't lie wholly within the available bytes load as 0, so a short buffer still fills its numeric
// registers.
void LoadFromBytes(const Module& module, const Type& type, const std::uint8_t* bytes, std::size_t available, float* out)
{
    if (type.arrayLength != 0)
    {
        const Type element = type.Element();
        std::uint32_t size = 0, align = 1;
        ByteLayout(module, element, size, align);
        // Rounds the element size up to its alignment, as the next element must start aligned:
        // size 20 with alignment 16 gives (20 + 15) / 16 * 16 = 32.
        const std::size_t stride = (size + align - 1) / align * align;
        const int count = module.TypeCount(element);
        // The remaining size is held at 0 once an element starts past the end; the subtraction is
        // unsigned and would otherwise wrap to a huge number and defeat the bounds check below.
        for (std::size_t i = 0; i < type.arrayLength; ++i)
            LoadFromBytes(module, element, bytes + i * stride, available > i * stride ? available - i * stride : 0,
                          out + i * std::size_t(count));
        return;
    }
    if (type.base == Base::Struct)
    {
        for (const Member& member : module.structs[std::size_t(type.structIndex)].members)
            LoadFromBytes(module, member.type, bytes + member.byteOffset,
                          available > member.byteOffset ? available - member.byteOffset : 0, out + member.slot);
        return;
    }
    // Textures and samplers have no bytes here, so their registers keep what they held.
    if (!type.IsNumeric())
        return;
    const std::size_t scalar = type.base == Base::Bool ? 1 : type.base == Base::Half ? 2 : 4;
    // A column of three rows takes the room of four scalars in the buffer but only three
    // registers. For a float matrix of three rows, column 1 row 2 is read from byte 16 + 8 = 24
    // and goes to register 1 * 3 + 2 = 5.
    const std::size_t column = type.rows == 1 ? scalar : type.rows == 2 ? 2 * scalar : 4 * scalar;
    const int columns = type.IsMatrix() ? type.cols : 1;
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < type.rows; ++r)
        {
            const std::size_t at = std::size_t(c) * column + std::size_t(r) * scalar;
            out[c * type.rows + r] = at + scalar <= available ? ReadScalar(type.base, bytes + at) : 0.0f;
        }
}

// Sizes the register file, clears it and writes the constants, once for all later runs. The
// machine keeps a reference to the module and a raw pointer into the vector, so the module must
// outlive it and the vector must not be resized while the machine is in use.
Machine::Machine(const Module& module, std::vector<float>& registers) : m_Module(module)
{
    registers.assign(std::size_t(module.slotCount), 0.0f);
    for (const auto& [slot, value] : module.constants)
        registers[std::size_t(slot)] = value;
    m_R = registers.data();
}

// Registers are not cleared between runs: the caller puts inputs into the parameter slots
// beforehand and finds the result at the function's resultSlot afterwards. Only the return and
// discard flags start afresh.
bool Machine::Run(int function)
{
    m_Returning = false;
    m_Discarded = false;
    const Function& f = m_Module.functions[std::size_t(function)];
    if (f.body >= 0)
        Exec(f.body);
    m_Returning = false;
    return !m_Discarded;
}

// Runs a statement. Control flow is carried by flags that blocks and loops check, not by return
// values. Expression nodes fall through to Eval, and Eval hands statement nodes back here, so a
// new Op needs a case in one of the two or they would call each other without end.
void Machine::Exec(int index)
{
    const Node& n = m_Module.nodes[std::size_t(index)];
    float* r = m_R;
    switch (n.op)
    {
        case Op::Block:
            // The flags are tested before each statement, so a return, break, continue or discard
            // in a nested block also skips the rest of the blocks around it.
            for (int i = 0; i < n.argCount && !m_Returning && !m_Break && !m_Continue; ++i)
                Exec(m_Module.args[std::size_t(n.args + i)]);
            return;
        case Op::If:
            Eval(n.a);
            if (r[m_Module.nodes[std::size_t(n.a)].slot] != 0.0f)
                Exec(n.b);
            else if (n.c >= 0)
                Exec(n.c);
            return;
        case Op::For:
            if (n.a >= 0)
                Exec(n.a);
            // A loop without a condition runs until a break or return, or until the guard ends it
            // after 65536 passes. Execution then goes on after the loop as if the condition had
            // failed.
            for (int guard = 0; guard < kMaxLoopIterations && !m_Returning; ++guard)
            {
                if (n.b >= 0)
                {
                    Eval(n.b);
                    if (r[m_Module.nodes[std::size_t(n.b)].slot] == 0.0f)
                        break;
                }
                Exec(n.d);
                // A continue ends here: it has already cut the body short, and the step below must
                // still run. Left set, the flag would also stop the blocks around the loop.
                m_Continue = false;
                if (m_Returning || m_Break)
                {
                    // The break belongs to this loop alone, so it is cleared before leaving. A
                    // return stays set, so that the enclosing blocks and loops unwind too.
                    m_Break = false;
                    break;
                }
                if (n.c >= 0)
                    Exec(n.c);
            }
            return;
        case Op::Return:
            if (n.a >= 0)
            {
                Eval(n.a);
                // The value may already lie in or across the result registers, which memmove
                // allows.
                std::memmove(r + n.slot, r + m_Module.nodes[std::size_t(n.a)].slot, std::size_t(n.count) * 4);
            }
            m_Returning = true;
            return;
        case Op::Assign:
        {
            Eval(n.a);
            const Place& place = m_Module.places[std::size_t(n.d)];
            const float* value = r + m_Module.nodes[std::size_t(n.a)].slot;
            // A whole, unbroadcast plain assignment is a straight register copy; no conversion is
            // applied, so the value must already be in the target's type.
            if (!place.mapped && n.binary == BinaryOp::None && n.strideB)
            {
                std::memmove(r + place.slot, value, std::size_t(place.count) * 4);
                return;
            }
            for (int i = 0; i < place.count; ++i)
            {
                // Covers swizzled targets, compound operators and broadcast values. Adding a
                // scalar 2 to the z and x of a vector uses map {2, 0}: the first pass updates slot
                // + 2, the second slot + 0, and both read value[0].
                float& target = r[place.slot + (place.mapped ? place.map[i] : i)];
                target = ToBase(n.type.base, Arith(n.binary, n.integer, target, value[n.strideB ? i : 0]));
            }
            return;
        }
        case Op::Zero:
        {
            const Place& place = m_Module.places[std::size_t(n.d)];
            std::fill(r + place.slot, r + place.slot + place.count, 0.0f);
            return;
        }
        case Op::Break: m_Break = true; return;
        case Op::Continue: m_Continue = true; return;
        case Op::Discard:
            // Setting the return flag as well makes the remaining statements unwind by the same
            // route as a return.
            m_Discarded = true;
            m_Returning = true;
            return;
        default: Eval(index); return;
    }
}

// Computes a node after its operands and leaves the value at the node's fixed slot. Nothing is
// cached: each call computes again from the current registers, which Lod relies on to get a
// coordinate for other inputs.
void Machine::Eval(int index)
{
    const Node& n = m_Module.nodes[std::size_t(index)];
    float* r = m_R;
    float* out = r + n.slot;
    auto node = [this](int i) -> const Node& { return m_Module.nodes[std::size_t(i)]; };
    switch (n.op)
    {
        case Op::Nop: return;
        case Op::Eval: Eval(n.a); return;
        case Op::Swizzle:
        {
            Eval(n.a);
            const float* in = r + node(n.a).slot;
            // The components are gathered before any is written, so a source that overlaps the
            // destination isn't overwritten halfway.
            float copy[4];
            for (int i = 0; i < n.count; ++i)
                copy[i] = in[n.map[i]];
            std::memcpy(out, copy, std::size_t(n.count) * 4);
            return;
        }
        case Op::Index:
        {
            Eval(n.a);
            Eval(n.b);
            // Here c is the number of elements, not a node. The index is clamped into the range,
            // so with four elements 5 reads element 3 and -1 reads element 0. Element at starts at
            // * count registers in.
            const int at = std::clamp(int(r[node(n.b).slot]), 0, n.c - 1);
            std::memmove(out, r + node(n.a).slot + at * n.count, std::size_t(n.count) * 4);
            return;
        }
        case Op::Convert:
        {
            Eval(n.a);
            const float* in = r + node(n.a).slot;
            // With strideA false, one scalar fills every component: 2.9 converted to a
            // three-component integer vector gives 2, 2, 2.
            for (int i = 0; i < n.count; ++i)
                out[i] = ToBase(n.type.base, in[n.strideA ? i : 0]);
            return;
        }
        case Op::Neg:
        case Op::Not:
        {
            Eval(n.a);
            const float* in = r + node(n.a).slot;
            for (int i = 0; i < n.count; ++i)
                out[i] = n.op == Op::Neg ? -in[i] : (in[i] == 0.0f ? 1.0f : 0.0f);
            return;
        }
        case Op::Binary:
        case Op::Compare:
        {
            Eval(n.a);
            Eval(n.b);
            const float* x = r + node(n.a).slot;
            const float* y = r + node(n.b).slot;
            // A broadcast operand stays at its component 0 while the other advances, so scalar
            // times vector needs no expanded copy of the scalar.
            for (int i = 0; i < n.count; ++i)
                out[i] = Arith(n.binary, n.integer, x[n.strideA ? i : 0], y[n.strideB ? i : 0]);
            return;
        }
        case Op::And:
        case Op::Or:
        {
            Eval(n.a);
            const bool left = r[node(n.a).slot] != 0.0f;
            // Short circuit: a true left side settles Or and a false one settles And. The right
            // side is then not evaluated, so a call or discard in it doesn't happen.
            if (left == (n.op == Op::Or))
            {
                out[0] = left ? 1.0f : 0.0f;
                return;
            }
            Eval(n.b);
            out[0] = r[node(n.b).slot] != 0.0f ? 1.0f : 0.0f;
            return;
        }
        case Op::Select:
        {
            Eval(n.a);
            // Only the chosen side is evaluated, unlike the Select built-in, whose arguments are
            // all evaluated first.
            const int pick = r[node(n.a).slot] != 0.0f ? n.b : n.c;
            Eval(pick);
            std::memmove(out, r + node(pick).slot, std::size_t(n.count) * 4);
            return;
        }
        case Op::MatVec:
        {
            Eval(n.a);
            Eval(n.b);
            const Type& m = node(n.a).type;
            const float* a = r + node(n.a).slot;
            const float* v = r + node(n.b).slot;
            // Matrices are stored column by column, so row i of column j is at j * rows + i. The
            // sums build up in a local array, which keeps the operands intact until the last one
            // is read.
            float result[4] = {};
            for (int i = 0; i < m.rows; ++i)
                for (int j = 0; j < m.cols; ++j)
                    result[i] += a[j * m.rows + i] * v[j];
            std::memcpy(out, result, std::size_t(n.count) * 4);
            return;
        }
        case Op::VecMat:
        {
            Eval(n.a);
            Eval(n.b);
            const Type& m = node(n.b).type;
            const float* v = r + node(n.a).slot;
            const float* b = r + node(n.b).slot;
            float result[4] = {};
            // The vector stands on the left as a row, so component j is its dot product with
            // column j, and the result has as many components as the matrix has columns.
            for (int j = 0; j < m.cols; ++j)
                for (int i = 0; i < m.rows; ++i)
                    result[j] += v[i] * b[j * m.rows + i];
            std::memcpy(out, result, std::size_t(n.count) * 4);
            return;
        }
        case Op::MatMat:
        {
            Eval(n.a);
            Eval(n.b);
            const Type& ta = node(n.a).type;
            const Type& tb = node(n.b).type;
            const float* a = r + node(n.a).slot;
            const float* b = r + node(n.b).slot;
            float result[16] = {};
            // The product has the rows of the left matrix and the columns of the right one; the
            // left's column count must equal the right's row count, as k runs over both.
            for (int j = 0; j < tb.cols; ++j)
                for (int i = 0; i < ta.rows; ++i)
                    for (int k = 0; k < ta.cols; ++k)
                        result[j * ta.rows + i] += a[k * ta.rows + i] * b[j * tb.rows + k];
            std::memcpy(out, result, std::size_t(n.count) * 4);
            return;
        }
        case Op::Construct:
        {
            for (int i = 0; i < n.argCount; ++i)
                Eval(m_Module.args[std::size_t(n.args + i)]);
            if (!n.strideA)
            {
                const float v = r[node(m_Module.args[std::size_t(n.args)]).slot];
                // One scalar fills a vector but only the diagonal of a matrix. i / rows is the
                // column and i % rows the row, so with three rows and columns, registers 0, 4 and
                // 8 get the value and the others 0.
                for (int i = 0; i < n.count; ++i)
                    out[i] = n.type.IsMatrix() ? (i / n.type.rows == i % n.type.rows ? v : 0.0f) : v;
                return;
            }
            // The arguments are joined end to end: counts of 2, 1 and 1 land at offsets 0, 2 and
            // 3. Together they must fit in the 16 registers of the largest matrix.
            float result[16];
            int at = 0;
            for (int i = 0; i < n.argCount; ++i)
            {
                const Node& arg = node(m_Module.args[std::size_t(n.args + i)]);
                std::memcpy(result + at, r + arg.slot, std::size_t(arg.count) * 4);
                at += arg.count;
            }
            std::memcpy(out, result, std::size_t(n.count) * 4);
            return;
        }
        case Op::Builtin: BuiltinCall(n); return;
        case Op::Call:
        {
            const Function& f = m_Module.functions[std::size_t(n.function)];
            // All arguments are evaluated before any parameter is written. Parameters have fixed
            // registers, so in f(x, f(y, z)) the inner call would otherwise overwrite the outer
            // call's first parameter.
            for (int i = 0; i < n.argCount; ++i)
                Eval(m_Module.args[std::size_t(n.args + i)]);
            for (int i = 0; i < n.argCount; ++i)
            {
                const Node& arg = node(m_Module.args[std::size_t(n.args + i)]);
                std::memmove(r + f.parameters[std::size_t(i)].slot, r + arg.slot, std::size_t(arg.count) * 4);
            }
            // The callee's return must end the callee only, so the caller's flag is set aside and
            // put back. A discard is the exception: it keeps the return flag set so that the
            // caller unwinds as well.
            const bool returning = m_Returning;
            m_Returning = false;
            if (f.body >= 0)
                Exec(f.body);
            const bool discarded = m_Discarded;
            m_Returning = returning || discarded;
            std::memmove(out, r + f.resultSlot, std::size_t(n.count) * 4);
            return;
        }
        case Op::Sample:
        {
            Eval(n.a);
            Eval(n.b);
            Eval(n.c);
            if (n.d >= 0)
                Eval(n.d);
            // Texture and sampler registers hold binding numbers stored as floats; a negative
            // sampler number picks one of the module's constant samplers.
            const int texture = int(r[node(n.a).slot]);
            const int sampler = int(r[node(n.b).slot]);
            const float* coord = r + node(n.c).slot;
            float lod = 0.0f;
            // What d means depends on the mode: the level itself for 1, a bias for 2 and the
            // compare reference for 3. The bias counts only when the binding needs a level of
            // detail; otherwise the level stays 0.
            if (n.sampleMode == 1)
                lod = r[node(n.d).slot];
            else if (m_Resources != nullptr && m_Resources->NeedsLod(texture, sampler))
                lod = Lod(n, texture, sampler) + (n.sampleMode == 2 ? r[node(n.d).slot] : 0.0f);
            // With no resources set, the sample yields zeros.
            float result[4] = {0, 0, 0, 0};
            if (m_Resources != nullptr)
                m_Resources->Sample(texture, sampler, coord, lod, n.sampleMode == 3,
                                    n.sampleMode == 3 ? r[node(n.d).slot] : 0.0f, result);
            std::memcpy(out, result, std::size_t(n.count) * 4);
            return;
        }
        default: Exec(index); return;
    }
}

// The level of detail from the coordinate at the neighbouring pixels: the
// coordinate depends only on the inputs, so it is evaluated again with theirs.
float Machine::Lod(const Node& n, int texture, int)
{
    const Node& coordNode = m_Module.nodes[std::size_t(n.c)];
    // Without a pure coordinate or the neighbours' inputs there is no derivative to take, and
    // level 0 is used.
    if (!coordNode.pure || m_NextX == nullptr || m_NextY == nullptr || m_InputCount == 0)
        return 0.0f;
    float* r = m_R;
    float* coord = r + coordNode.slot;
    // The coordinate's own registers are reused by the evaluations below, so this pixel's values
    // are kept aside first.
    const float u = coord[0], v = coord[1];
    // The buffer is a member so that its storage is reused from one sample to the next.
    m_Saved.assign(r + m_InputSlot, r + m_InputSlot + m_InputCount);
    std::memcpy(r + m_InputSlot, m_NextX, std::size_t(m_InputCount) * 4);
    Eval(n.c);
    const float ux = coord[0], vx = coord[1];
    std::memcpy(r + m_InputSlot, m_NextY, std::size_t(m_InputCount) * 4);
    Eval(n.c);
    const float uy = coord[0], vy = coord[1];
    // The rest of the invocation still needs this pixel's inputs, and the caller samples through a
    // pointer to the coordinate registers, so both are put back before returning.
    std::memcpy(r + m_InputSlot, m_Saved.data(), std::size_t(m_InputCount) * 4);
    coord[0] = u;
    coord[1] = v;
    float width = 1, height = 1;
    m_Resources->Size(texture, width, height);
    // Differences are scaled to texels per pixel step. If u moves by 1/64 across a texture 256
    // wide, that is 4 texels; rho is 16 and the level 0.5 * log2(16) = 2. Halving the logarithm
    // replaces a square root.
    const float dxu = (ux - u) * width, dxv = (vx - v) * height;
    const float dyu = (uy - u) * width, dyv = (vy - v) * height;
    const float rho = std::max(dxu * dxu + dxv * dxv, dyu * dyu + dyv * dyv);
    // A coordinate that doesn't move would give minus infinity; -100 is a finite level far below 0
    // to which a bias can still be added.
    return rho > 0.0f ? 0.5f * std::log2(rho) : -100.0f;
}

// Evaluates up to three arguments, then computes. Built-ins that reduce to one scalar write it
// straight to the slot and return; the others collect in a local array copied out at the end, so
// an argument sharing the slot isn't changed while still being read.
void Machine::BuiltinCall(const Node& n)
{
    float* r = m_R;
    float* out = r + n.slot;
    const float* arg[3] = {nullptr, nullptr, nullptr};
    int argCount[3] = {0, 0, 0};
    for (int i = 0; i < n.argCount && i < 3; ++i)
    {
        const int index = m_Module.args[std::size_t(n.args + i)];
        Eval(index);
        arg[i] = r + m_Module.nodes[std::size_t(index)].slot;
        argCount[i] = m_Module.nodes[std::size_t(index)].count;
    }
    // For built-ins, map[3] is a bit mask of the scalar arguments: bit k makes argument k repeat
    // its component 0. Clamping a vector between two scalars sets bits 1 and 2, a mask of 6.
    const std::uint8_t scalars = n.map[3];
    auto at = [&](int k, int i) { return arg[k][(scalars & (1u << k)) != 0 ? 0 : i]; };
    float result[16];
    switch (n.builtin)
    {
        case Builtin::Discard:
            m_Discarded = true;
            m_Returning = true;
            return;
        case Builtin::Dot:
        case Builtin::Length:
        case Builtin::Distance:
        {
            float sum = 0.0f;
            for (int i = 0; i < argCount[0]; ++i)
            {
                // One loop serves all three: Dot multiplies the two arguments, while Length and
                // Distance square x. For Distance between (3, 4) and (0, 0) the sum is 25 and the
                // answer 5.
                const float x = n.builtin == Builtin::Distance ? arg[0][i] - arg[1][i] : arg[0][i];
                sum += x * (n.builtin == Builtin::Dot ? arg[1][i] : x);
            }
            out[0] = n.builtin == Builtin::Dot ? sum : std::sqrt(sum);
            return;
        }
        case Builtin::All:
        case Builtin::Any:
        {
            bool all = true, any = false;
            for (int i = 0; i < argCount[0]; ++i)
            {
                all = all && arg[0][i] != 0.0f;
                any = any || arg[0][i] != 0.0f;
            }
            out[0] = (n.builtin == Builtin::All ? all : any) ? 1.0f : 0.0f;
            return;
        }
        case Builtin::Normalize:
        {
            float sum = 0.0f;
            for (int i = 0; i < n.count; ++i)
                sum += arg[0][i] * arg[0][i];
            const float scale = 1.0f / std::sqrt(sum);
            for (int i = 0; i < n.count; ++i)
                result[i] = arg[0][i] * scale;
            break;
        }
        case Builtin::Cross:
            result[0] = arg[0][1] * arg[1][2] - arg[0][2] * arg[1][1];
            result[1] = arg[0][2] * arg[1][0] - arg[0][0] * arg[1][2];
            result[2] = arg[0][0] * arg[1][1] - arg[0][1] * arg[1][0];
            break;
        case Builtin::Reflect:
        {
            float d = 0.0f;
            for (int i = 0; i < n.count; ++i)
                d += arg[0][i] * arg[1][i];
            // The second argument is used as given, so the result is a mirror image only if it has
            // unit length. (1, -1) about (0, 1) has d = -1 and gives (1, 1).
            for (int i = 0; i < n.count; ++i)
                result[i] = arg[0][i] - 2.0f * d * arg[1][i];
            break;
        }
        case Builtin::Transpose:
        {
            const Type& t = n.type;  // rows x cols of the result
            // The argument has the result's rows and columns swapped, so its column stride is
            // t.cols. For a result of 2 rows and 3 columns, row 1 of column 0 goes to result[1]
            // and comes from arg[0][3].
            for (int c = 0; c < t.cols; ++c)
                for (int row = 0; row < t.rows; ++row)
                    result[c * t.rows + row] = arg[0][row * t.cols + c];
            break;
        }
        default:
            for (int i = 0; i < n.count; ++i)
            {
                const float x = at(0, i);
                float v = 0.0f;
                switch (n.builtin)
                {
                    case Builtin::Abs: v = std::fabs(x); break;
                    case Builtin::Sqrt: v = std::sqrt(x); break;
                    case Builtin::Rsqrt: v = 1.0f / std::sqrt(x); break;
                    case Builtin::Exp: v = std::exp(x); break;
                    case Builtin::Exp2: v = std::exp2(x); break;
                    case Builtin::Log: v = std::log(x); break;
                    case Builtin::Log2: v = std::log2(x); break;
                    case Builtin::Sin: v = std::sin(x); break;
                    case Builtin::Cos: v = std::cos(x); break;
                    case Builtin::Tan: v = std::tan(x); break;
                    case Builtin::Asin: v = std::asin(x); break;
                    case Builtin::Acos: v = std::acos(x); break;
                    case Builtin::Atan: v = std::atan(x); break;
                    case Builtin::Floor: v = std::floor(x); break;
                    case Builtin::Ceil: v = std::ceil(x); break;
                    // Measured from the floor, so it isn't negative for negative input: -0.25
                    // gives 0.75.
                    case Builtin::Fract: v = x - std::floor(x); break;
                    case Builtin::Round: v = std::round(x); break;
                    case Builtin::Trunc: v = std::trunc(x); break;
                    case Builtin::Sign: v = x > 0.0f ? 1.0f : x < 0.0f ? -1.0f : 0.0f; break;
                    case Builtin::Saturate: v = std::clamp(x, 0.0f, 1.0f); break;
                    case Builtin::Min: v = std::min(x, at(1, i)); break;
                    case Builtin::Max: v = std::max(x, at(1, i)); break;
                    case Builtin::Pow: v = std::pow(x, at(1, i)); break;
                    // The first argument is the edge and the second the value; a value equal to
                    // the edge gives 1.
                    case Builtin::Step: v = at(1, i) < x ? 0.0f : 1.0f; break;
                    case Builtin::Fmod: v = std::fmod(x, at(1, i)); break;
                    case Builtin::Atan2: v = std::atan2(x, at(1, i)); break;
                    // The upper bound is applied last, so it wins if the bounds are crossed;
                    // std::clamp would be undefined there.
                    case Builtin::Clamp: v = std::min(std::max(x, at(1, i)), at(2, i)); break;
                    // The weight isn't limited to 0 to 1, so values outside extrapolate. Mixing 2
                    // and 6 at 0.25 gives 3.
                    case Builtin::Mix: v = x + (at(1, i) - x) * at(2, i); break;
                    case Builtin::Smoothstep:
                    {
                        // The edges come first and the value third. With edges 0 and 10, a value
                        // of 2.5 gives t = 0.25 and the result 0.0625 * 2.5 = 0.15625.
                        const float t = std::clamp((at(2, i) - x) / (at(1, i) - x), 0.0f, 1.0f);
                        v = t * t * (3.0f - 2.0f * t);
                        break;
                    }
                    case Builtin::Select: v = at(2, i) != 0.0f ? at(1, i) : x; break;
                    case Builtin::Fma: v = x * at(1, i) + at(2, i); break;
                    default: break;
                }
                // Integer types go through the same float functions, so the result is brought back
                // to the node's type here.
                result[i] = ToBase(n.type.base, v);
            }
            break;
    }
    std::memcpy(out, result, std::size_t(n.count) * 4);
}
} // namespace MTLShader
