/*
 * Compiles short shader sources held in strings and checks three outcomes: the values they
 * compute, the errors they fail with and the buffer layouts they report. Value and error cases go
 * through Evaluate, which wraps a body in a fixed fragment function, compiles it and, if that
 * succeeds, loads the constants and runs the entry on the register machine. Errors in whole
 * programs, as well as buffer layouts, go through MTLCompileLibrary instead. The tests are tables
 * of cases, so a new case is usually one more row.
 */
#include "Platform/Metal/MetalShaderInternal.h"

#include "Platform/Metal/MetalDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Runs a fragment function whose constant buffer holds a float4 "a", a
// float4 "b" and the columns 1..16 of a float4x4 "m", and answers its colour.
struct Result
{
    // Stays empty when the compile succeeds, which is how a caller tells success from failure.
    std::string error;
    // Keeps its zeros when the compile fails, so check the error before trusting these.
    float value[4] = {0, 0, 0, 0};
};

Result Evaluate(const std::string& body, const std::string& helpers = "")
{
    const std::string source = "#include <metal_stdlib>\nusing namespace metal;\n"
                               "struct Globals { float4 a; float4 b; float4x4 m; };\n" +
                               helpers + "fragment float4 f(constant Globals& g [[buffer(0)]])\n{\n" + body + "\n}\n";
    Result result;
    std::string description;
    std::shared_ptr<const MTLShader::Module> module = MTLShader::Compile(source, description, result.error);
    if (!module)
        return result;
    // Declared before the machine that is built on it, so it is destroyed after the machine.
    std::vector<float> registers;
    MTLShader::Machine machine(*module, registers);
    const int entry = module->FindFunction("f");
    // The signature has a single parameter, so index 0 is the constant buffer g.
    const MTLShader::Parameter& globals = module->functions[std::size_t(entry)].parameters[0];
    // The 24 floats are the 96 bytes of the struct: a takes floats 0 to 3, b 4 to 7 and m 8 to 23.
    // Column k of m holds 4k + 1 to 4k + 4, so column 1 is 5, 6, 7, 8.
    float bytes[24] = {1, 2, 3, 4, 0.5f, 0.25f, -1, 8};
    for (int i = 0; i < 16; ++i)
        bytes[8 + i] = float(i + 1);
    // Moves the constants from their buffer layout into the registers of the parameter's slot. It
    // has to happen before Run, which takes only the entry index and finds its arguments in the
    // registers.
    MTLShader::LoadFromBytes(*module, globals.type, reinterpret_cast<const std::uint8_t*>(bytes), sizeof(bytes),
                             machine.Registers() + globals.slot);
    machine.Run(entry);
    // The 16 bytes are the four floats of the returned float4, read from the entry's result slot
    // once the run is over.
    std::memcpy(result.value, machine.Registers() + module->functions[std::size_t(entry)].resultSlot, 16);
    return result;
}
} // namespace

TEST(MetalShaderCompiler, TheSubsetEvaluatesAsTheLanguageDefinesIt)
{
    struct Case
    {
        const char* name;
        const char* body;
        float expected[4];
        // Functions placed ahead of the entry; rows that call none leave it out.
        const char* helpers = "";
    };
    // Some results worked through: c.zx = float2(9, 7) writes 9 to z and 7 to x, then y becomes 2
    // + 1, giving 7, 3, 9, 4. Dividing -7 by 2 truncates toward zero to -3. The matrix times (1,
    // 0, 0, 1) adds columns 0 and 3, so x is 1 + 13 = 14. In the break and continue loop only i =
    // 0 and i = 2 add, 1 + 3 = 4.
    const Case kCases[] = {
        // Swizzles, constructors and arithmetic with broadcast scalars.
        {"swizzle", "return g.a.wzyx;", {4, 3, 2, 1}},
        {"rgba", "return float4(g.a.rg, g.b.ba);", {1, 2, -1, 8}},
        {"splat", "return float4(2.0) * g.a - 1;", {1, 3, 5, 7}},
        {"half", "half4 c = half4(g.b); return float4(c.x + c.y, 0, 0, 1);", {0.75f, 0, 0, 1}},
        {"assign swizzle", "float4 c = g.a; c.zx = float2(9, 7); c.y += 1; return c;", {7, 3, 9, 4}},
        {"compound", "float4 c = g.a; c *= 2; c -= g.b; return c;", {1.5f, 3.75f, 7, 0}},
        {"integer division", "int i = 7; int j = -7; return float4(i / 2, j / 2, i % 4, float(i) / 2);",
         {3, -3, 3, 3.5f}},
        // Matrices are column-major: m * v takes columns, v * m rows.
        {"matrix times vector", "return g.m * float4(1, 0, 0, 1);", {14, 16, 18, 20}},
        {"vector times matrix", "return float4(1, 0, 0, 0) * g.m;", {1, 5, 9, 13}},
        {"column", "return g.m[1];", {5, 6, 7, 8}},
        {"matrix product", "float4x4 i = float4x4(1.0); return (g.m * i)[3];", {13, 14, 15, 16}},
        {"three by three",
         "float3x3 r = float3x3(float3(0, 1, 0), float3(-1, 0, 0), float3(0, 0, 1)); return float4(r * float3(1, 2, 3), 1);",
         {-2, 1, 3, 1}},
        // Control flow and helpers.
        {"if", "if (g.a.x > 2) return float4(1); else if (g.a.y > 1) return float4(2); return float4(3);",
         {2, 2, 2, 2}},
        {"for", "float s = 0; for (int i = 0; i < 4; ++i) s += g.a[i]; return float4(s);", {10, 10, 10, 10}},
        {"break and continue",
         "float s = 0; for (int i = 0; i < 9; i++) { if (i == 1) continue; if (i == 3) break; s += g.a[i]; } return float4(s);",
         {4, 4, 4, 4}},
        {"ternary and logic", "return float4(g.a.x < 2 && g.a.y > 1 ? 5.0 : 6.0, !(g.a.z == 3), g.a.w != 4 || true, 0);",
         {5, 0, 1, 0}},
        {"helper", "return float4(Twice(g.a.x), Twice(Twice(g.a.y)), 0, 1);", {2, 8, 0, 1},
         "float Twice(float x) { return x * 2; }\n"},
        // Built-ins.
        {"mix clamp step", "return float4(mix(0.0, 10.0, 0.25), clamp(g.a.w, 0.0, 2.0), step(2.5, g.a.z), saturate(-1.0));",
         {2.5f, 2, 1, 0}},
        {"geometry",
         "return float4(dot(g.a.xy, g.a.zw), length(float2(3, 4)), normalize(float3(0, 0, 5)).z, cross(float3(1, 0, 0), float3(0, 1, 0)).z);",
         {11, 5, 1, 1}},
        {"powers", "return float4(pow(2.0, 3.0), sqrt(16.0), fract(2.75), smoothstep(0.0, 1.0, 0.5));", {8, 4, 0.75f, 0.5f}},
        {"min max abs", "return float4(min(g.a, float4(2)).w, max(g.b.z, 0.0), abs(g.b.z), floor(-0.5));", {2, 0, 1, -1}},
    };
    for (const Case& c : kCases)
    {
        const Result result = Evaluate(c.body, c.helpers);
        // An assertion leaves the test at the first body that does not compile, since its zeroed
        // value would only add misleading mismatches.
        ASSERT_EQ(result.error, "") << c.name;
        // The float comparison allows a few units in the last place, which leaves room for
        // rounding in functions such as pow and normalize.
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(result.value[i], c.expected[i]) << c.name << " component " << i;
    }
}

TEST(MetalShaderCompiler, ConstructsOutsideTheSubsetFailWithTheirLine)
{
    struct Case
    {
        const char* name;
        const char* body;
        // The start of the expected message, with line and column counted from 1 in the wrapped
        // source.
        const char* reason;
    };
    const Case kCases[] = {
        {"unknown type", "float5 x = 1;\nreturn x;", "program_source:6:1: error: unknown type name 'float5'"},
        {"while", "float x = 0;\nwhile (x < 1) x += 1;\nreturn float4(x);",
         "program_source:7:1: error: 'while' is not supported by this compiler"},
        {"undeclared", "return float4(y);", "program_source:6:15: error: use of undeclared identifier 'y'"},
        {"swizzle", "return g.a.xyzq;", "program_source:6:12: error: illegal vector component name 'xyzq'"},
        {"operands", "return g.a + g.a.xyz;",
         "program_source:6:12: error: invalid operands to binary expression '+' ('float4' and 'float3')"},
        {"too few", "return float4(1, 2);",
         "program_source:6:8: error: too few elements in the construction of 'float4' (2 given, 4 expected)"},
        {"bitwise", "int i = 1;\nreturn float4(i & 1);",
         "program_source:7:17: error: bitwise operators are not supported by this compiler"},
        {"directive", "#define X 1\nreturn float4(1);",
         "program_source:6:2: error: the directive '#define' is not supported by this compiler"},
        {"error line", "\n#error unknown type 'float5'\nreturn float4(1);", "program_source:7:2: error: unknown type 'float5'"},
    };
    for (const Case& c : kCases)
    {
        const Result result = Evaluate(c.body);
        // The reason is the first of the platform compiler's lines.
        EXPECT_EQ(result.error.substr(0, std::string(c.reason).size()), c.reason) << c.name << ": " << result.error;
    }

    // Outside data stays bounded: deep nesting fails instead of exhausting the stack.
    const std::string deep = "return float4(" + std::string(300, '(') + "1.0" + std::string(300, ')') + ");";
    // The constructor's own parenthesis is at column 14, so column 213 is the 200th opening one.
    // The compiler gives up there, well before the 300 nested ones are read.
    EXPECT_EQ(Evaluate(deep).error, "program_source:6:213: error: the source nests too deeply");

    MTLError error;
    // Sources given to MTLCompileLibrary have no wrapper, so their lines count from the first line
    // of the string.
    EXPECT_EQ(MTLCompileLibrary("struct In { float4 p [[attribute(0)]]; };\n"
                                "vertex float4 v(In in [[stage_in]], device float4* out [[buffer(1)]]) { return in.p; }\n",
                                MTLCompileOptions{}, &error),
              nullptr);
    // The description is a general phrase; the position and cause are in the failure reason.
    EXPECT_EQ(error.localizedDescription, "Compilation failed");
    EXPECT_EQ(error.localizedFailureReason,
              "program_source:2:37: error: the address space 'device' is not supported by this compiler");
    EXPECT_EQ(MTLCompileLibrary("struct Out { float4 c; };\nvertex Out v() { Out o; return o; }\n", MTLCompileOptions{},
                                &error),
              nullptr);
    // The position is that of the function's name. A struct result has to mark its position
    // member, while a plain float4 result, as in the layout test below, compiles without the
    // attribute.
    EXPECT_EQ(error.localizedFailureReason, "program_source:2:12: error: the vertex function's result has no [[position]]");
    EXPECT_EQ(MTLCompileLibrary("struct G { float4 a[100000]; };\nfragment half4 f(constant G& g [[buffer(0)]]) { return half4(1); }\n",
                                MTLCompileOptions{}, &error),
              nullptr);
    // Column 21 is the element count itself, inside the brackets.
    EXPECT_EQ(error.localizedFailureReason,
              "program_source:1:21: error: an array of 100000 elements is not supported by this compiler");
}

// Constant buffers are laid out as the language lays out structs: three
// components take the room of four, matrices are columns of such vectors.
TEST(MetalShaderCompiler, BufferArgumentsReportTheirStructsMemberOffsetsAndSizes)
{
    MTLError error;
    auto library = MTLRef<MTLLibrary>::Adopt(MTLCompileLibrary(
        "struct Globals { float a; float2 b; float3 c; half h; half3 hv; float4x4 m; float3x3 n; float4 arr[3]; bool flag; };\n"
        "struct In { float4 p [[attribute(0)]]; float2 uv [[attribute(3)]]; };\n"
        "vertex float4 v(In in [[stage_in]], constant Globals& g [[buffer(0)]], constant float4& extra [[buffer(2)]])\n"
        "{ return g.m * in.p + extra; }\n",
        MTLCompileOptions{}, &error));
    // The library is dereferenced next, so a failed compile has to end the test here and show its
    // reason.
    ASSERT_TRUE(library) << error.localizedFailureReason;
    auto function = MTLRef<MTLFunction>::Adopt(library->newFunctionWithName("v"));
    // These are the attribute indices as declared, with the gap between 0 and 3 kept.
    EXPECT_EQ(function->Attributes(), (std::vector<std::uint32_t>{0, 3}));
    const std::vector<MTLArgument> arguments = function->BufferArguments();
    // Only the two constant buffers count as buffer arguments; the stage_in parameter is left out.
    ASSERT_EQ(arguments.size(), 2u);
    EXPECT_EQ(arguments[0].typeName, "Globals");
    EXPECT_EQ(arguments[0].index, 0u);
    struct Expected
    {
        const char* name;
        const char* type;
        std::uint32_t offset, size;
    };
    // Each offset is the previous end rounded up to the member's alignment. The half h ends at 34,
    // and half3 aligns to 8, so hv starts at 40. It ends at 48, already a multiple of 16, so m
    // follows directly. A float3x3 is three 16-byte columns, 48 bytes in all.
    const Expected kMembers[] = {
        {"a", "float", 0, 4},     {"b", "float2", 8, 8},      {"c", "float3", 16, 16},
        {"h", "half", 32, 2},     {"hv", "half3", 40, 8},     {"m", "float4x4", 48, 64},
        {"n", "float3x3", 112, 48}, {"arr", "float4[3]", 160, 48}, {"flag", "bool", 208, 1},
    };
    ASSERT_EQ(arguments[0].members.size(), std::size(kMembers));
    for (std::size_t i = 0; i < std::size(kMembers); ++i)
    {
        const MTLStructMember& m = arguments[0].members[i];
        EXPECT_EQ(m.name, kMembers[i].name);
        EXPECT_EQ(m.typeName, kMembers[i].type) << m.name;
        EXPECT_EQ(m.offset, kMembers[i].offset) << m.name;
        EXPECT_EQ(m.size, kMembers[i].size) << m.name;
    }
    // The flag ends at byte 209, and the struct's size is rounded up to its 16-byte alignment:
    // 224.
    EXPECT_EQ(arguments[0].size, 224u);
    EXPECT_EQ(arguments[1].typeName, "float4");
    // The index is the one in the buffer attribute, not the place in the list: the second argument
    // has index 2.
    EXPECT_EQ(arguments[1].index, 2u);
    EXPECT_EQ(arguments[1].size, 16u);
}
