#pragma once
// Shader text whose passes draw white at the positions they are given, for tests and
// benches that need real programs but not what they draw. Each entry of passTags makes one
// pass with those tags inside its Tags block ("" for none); subShaderTags likewise go on the
// sub-shader.

#include <initializer_list>
#include <string>

inline std::string WhitePassSource(const std::string& passTags)
{
    static const std::string kProgram = "#version 300 es\n"
                                        "#ifdef VERTEX\n"
                                        "in highp vec4 in_POSITION0;\n"
                                        "void main() { gl_Position = in_POSITION0; }\n"
                                        "#endif\n"
                                        "#ifdef FRAGMENT\n"
                                        "out lowp vec4 fragColor;\n"
                                        "void main() { fragColor = vec4(1.0); }\n"
                                        "#endif\n";
    const std::string tags = passTags.empty() ? "" : "Tags { " + passTags + " } ";
    return "  Pass { " + tags + "Program \"vp\" { SubProgram \"gles3 \" { Bind \"vertex\" Vertex \"" + kProgram +
           "\" } }\n  Program \"fp\" { SubProgram \"gles3 \" { \"" + kProgram + "\" } } }\n";
}

inline std::string WhiteShaderSource(const std::string& name, std::initializer_list<std::string> passTags = {""},
                                     const std::string& subShaderTags = "")
{
    std::string text = "Shader \"" + name + "\" {\nSubShader {";
    if (!subShaderTags.empty())
        text += " Tags { " + subShaderTags + " }";
    text += "\n";
    for (const std::string& tags : passTags)
        text += WhitePassSource(tags);
    return text + "}\nFallback Off\n}\n";
}
