#pragma once
// What the seed maker's files share: each of them makes the corpora and
// dictionaries of some targets in the folder it was given.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class Mesh;

namespace FuzzSeeds
{
using Bytes = std::vector<std::uint8_t>;

// The folder the corpora go to; set once at start.
extern std::string s_Out;
// Tells of a seed that could not be made; the maker then fails.
void Fail(const std::string& what);
// OUTDIR/<target>/<name>: the lead byte, then the bytes.
void Save(const char* target, const std::string& name, std::uint8_t lead, const Bytes& bytes);
// OUTDIR/<target>/<name>: the bytes as they are.
void SaveRaw(const char* target, const std::string& name, const Bytes& bytes);
void SaveText(const char* target, const std::string& name, std::string_view text);
// OUTDIR/<target>.dict: one entry per text, escaped.
void SaveDictionary(const char* target, const std::vector<std::string>& entries);

// The makers of the other files.
void NetSeeds();
void ReachSeeds();
// Given a mesh with every channel, for the collision cooker.
void RestSeeds(Mesh& mesh);
// Starts the script runtime: the last maker to run.
void ScriptFieldSeeds();
} // namespace FuzzSeeds
