/*
 * Turns a parsed shader and its error list into plain text, so that a test can compare a whole
 * parse with one expected string. DumpParserShader walks the properties, then the subshaders and
 * their passes, and hands state values and tags to the two small helpers above it. DumpErrors does
 * the same for the messages on its own. The functions keep no state and add text in a fixed order,
 * so changing a space or a field here changes the strings the tests expect.
 */
#pragma once
// A canonical text form of a parsed shader, for table tests: one line per
// shader, property, subshader and pass, state values as numbers or
// [property] names, tags by name.

#include "Runtime/Shaders/Parser/ParserShader.h"
#include "Runtime/Shaders/ShaderErrors.h"

#include <cstdio>
#include <string>

inline std::string DumpStateValue(const StateValue& v)
{
    // A name of -1 marks a plain number; any other name is a property ID, and then the value is
    // not printed.
    if (v.name != -1)
        return std::string("[") + ShaderPropertyID::GetName(v.name) + "]";
    char text[32];
    // %g drops trailing zeros, so 2.0 prints as 2 and 0.5 stays 0.5.
    std::snprintf(text, sizeof(text), "%g", double(v.value));
    return text;
}

inline std::string DumpTags(const ParserTagMap& tags)
{
    std::string text = "{";
    // The text is longer than one character once an entry follows the brace, so the comma starts
    // with the second entry. An empty map gives {}.
    for (const auto& [key, value] : tags)
        text += (text.size() > 1 ? "," : "") + GetShaderTagName(key) + ":" + GetShaderTagName(value);
    return text + "}";
}

inline std::string DumpParserShader(const ParserShader& shader)
{
    std::string out = "shader \"" + shader.name + "\"";
    if (!shader.fallbackName.empty())
        out += " fallback \"" + shader.fallbackName + "\"";
    if (shader.fallbackOff)
        out += " fallback off";
    out += "\n";
    for (const ParserProperty& p : shader.properties)
    {
        char line[256];
        std::snprintf(line, sizeof(line), "property %s \"%s\" type=%d flags=%u default=(%g,%g,%g,%g)", p.name.c_str(),
                      p.description.c_str(), p.type, p.flags, double(p.defaultValue[0]), double(p.defaultValue[1]),
                      double(p.defaultValue[2]), double(p.defaultValue[3]));
        out += line;
        if (p.type == ParserProperty::kTexture)
            out += " texture \"" + p.defaultTextureName + "\" dim=" + std::to_string(p.textureDimension);
        for (const std::string& other : p.otherAttributes)
            out += " [" + other + "]";
        out += "\n";
    }
    for (const auto& subShader : shader.subShaders)
    {
        out += "subshader lod=" + std::to_string(subShader->lod) + " tags=" + DumpTags(subShader->tags) + "\n";
        for (const auto& base : subShader->passes)
        {
            // The type decides which cast is valid. Use and grab passes end their round with
            // continue, so the code after them can treat the pass as a ParserPass with render
            // state.
            if (base->GetType() == Quillmark::ParserBasePass::kUsePass)
            {
                out += " usepass \"" + static_cast<const Quillmark::ParserUsePass&>(*base).reference + "\"\n";
                continue;
            }
            if (base->GetType() == Quillmark::ParserBasePass::kGrabPass)
            {
                const auto& grab = static_cast<const Quillmark::ParserGrabPass&>(*base);
                out += " grabpass \"" + grab.name + "\" texture \"" + grab.textureName + "\" tags=" +
                       DumpTags(grab.tags) + "\n";
                continue;
            }
            const auto& pass = static_cast<const Quillmark::ParserPass&>(*base);
            const ParserRenderState& s = pass.state;
            out += " pass \"" + pass.name + "\" tags=" + DumpTags(pass.tags) + " cull=" + DumpStateValue(s.cull) +
                   " ztest=" + DumpStateValue(s.depthTest) + " zwrite=" + DumpStateValue(s.depthWrite) +
                   " alphatest=" + std::to_string(s.alphaTestFunction) + "/" + DumpStateValue(s.alphaTestReference) +
                   " blend=" + DumpStateValue(s.srcBlend) + "," + DumpStateValue(s.dstBlend) + "," +
                   DumpStateValue(s.srcBlendAlpha) + "," + DumpStateValue(s.dstBlendAlpha) +
                   " mask=" + DumpStateValue(s.colorMask);
            // Stages 1 to 5 are looked at, index 0 is passed over, and an empty stage leaves no
            // text.
            for (int stage = 1; stage < 6; ++stage)
                if (!pass.programs[stage].empty())
                    out += " stage" + std::to_string(stage) + "=" + std::to_string(pass.programs[stage].size());
            out += "\n";
        }
    }
    return out;
}

inline std::string DumpErrors(const ShaderErrors& errors)
{
    std::string out;
    // Records keep their stored order, one to a line, such as "warning 12 message".
    for (const ShaderErrors::Record& record : errors.GetRecords())
        out += std::string(record.warning ? "warning " : "error ") + std::to_string(record.line) + " " +
               record.message + "\n";
    return out;
}
