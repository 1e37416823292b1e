// Parsing a 1 MB synthetic Quillmark shader (properties, one subshader of
// many passes with state commands, texture stages and sub-programs) into
// its records, beside running the scanner alone over the same text.

#include "bench/RatioReporter.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/Shaders/Parser/ParserShader.h"
#include "Runtime/Shaders/ShaderErrors.h"

#include <string>

namespace
{
// Times ParseShader and CountQuillmarkTokens over one generated text and reports the first as a
// multiple of the second. MakeShader builds the text, Shader keeps it for the whole process, and
// both benchmarks read that same copy. main runs the init callbacks first, then a first pass, then
// the interleaved rounds behind the ratio.
std::string MakeShader()
{
    std::string text = "Shader \"Bench/Synthetic\" {\nProperties {\n"
                       "_Color (\"Tint\", Color) = (1, 0.5, 0.25, 1)\n"
                       "_MainTex (\"Base\", 2D) = \"white\" {}\n"
                       "[HDR] _Glow (\"Glow\", Range(0, 4)) = 1.5\n}\n"
                       "SubShader {\nTags { \"Queue\" = \"Transparent\" }\nLOD 200\n";
    // The doubled backslashes leave a backslash and a letter n in the text, so the quoted program
    // holds escape sequences instead of real line breaks.
    const std::string pass =
        "Pass {\n  Name \"P\"\n  Tags { \"LightMode\" = \"ForwardBase\" }\n"
        "  Blend SrcAlpha OneMinusSrcAlpha\n  ZWrite Off\n  ZTest LEqual\n  Cull [_CullMode]\n"
        "  Stencil { Ref 2 Comp Always Pass Replace }\n"
        "  /* per-pass program */\n"
        "  Program \"vp\" { SubProgram \"gles3 \" { Keywords { \"FOG_ON\" \"SHADOWS_SCREEN\" }\n"
        "    Bind \"vertex\" Vertex\n    Vector 0 [_Color]\n    Matrix 16 [_Object2World]\n"
        "    \"#version 300 es\\n#ifdef VERTEX\\nin vec4 in_POSITION0;\\nvoid main() { gl_Position = in_POSITION0; "
        "}\\n#endif\\n\"\n  } }\n"
        "  SetTexture [_MainTex] { combine texture * primary double }\n}\n";
    // The size is tested before each append, so whole passes are added and the text ends slightly
    // above 1,048,576 bytes.
    while (text.size() < (1u << 20))
        text += pass;
    text += "}\nFallback \"Diffuse\"\n}\n";
    return text;
}

const std::string& Shader()
{
    // Built on the first call, which both benchmarks make ahead of their timed loops.
    static const std::string s_Text = MakeShader();
    return s_Text;
}

void BM_ParseShader(benchmark::State& state)
{
    const std::string& text = Shader();
    for (auto _ : state)
    {
        // A fresh object per iteration keeps errors from piling up across iterations.
        ShaderErrors errors;
        benchmark::DoNotOptimize(ParseShader(text.data(), text.size(), 4, errors));
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}

void BM_ScanShader(benchmark::State& state)
{
    const std::string& text = Shader();
    for (auto _ : state)
    {
        ShaderErrors errors;
        benchmark::DoNotOptimize(CountQuillmarkTokens(text.data(), text.size(), errors));
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}
} // namespace

BENCHMARK(BM_ParseShader)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScanShader)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    StartMainThreadMemory();
    RunInitCallbacks();
    RatioReporter reporter;
    const int result = RunWithRatios(argc, argv, reporter);
    // JudgeAim prefers the "at most" bound to the "at least" wording, so a ratio of 1.8 is met and
    // 2.3 is missed.
    reporter.PrintRatio("BM_ParseShader/real_time", "BM_ScanShader/real_time",
                        "aim: at least half the scan rate (ratio at most 2)");
    return result;
}
