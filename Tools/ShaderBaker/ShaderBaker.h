#pragma once
// The shader baker: turns a Quillmark source whose sub-programs carry their
// code inline (GLSL ES 3.00 with "#ifdef VERTEX" and "#ifdef FRAGMENT"
// sections, or Metal-shaped text) into what a shipped Shader holds: the
// source with each sub-program replaced by "GpuProgramIndex N", the binary
// sub-program records (one per sub-program, in source order) behind an
// index table, and that blob as one LZ4 block. A tool; the player never
// links it. One thread.

#include "Runtime/Serialization/GpuProgramData.h"

#include <cstdint>
#include <string>
#include <vector>

class Shader;

struct BakedShader
{
    std::string name;    // the SHADER name
    std::string source;  // the source with program indices
    std::vector<std::uint8_t> blob;            // the decompressed blob
    std::vector<std::uint8_t> compressedBlob;  // the blob as one LZ4 block
};

// The binary record ReadGpuProgramData reads back (keyword names through
// the global keyword map).
std::vector<std::uint8_t> WriteSubProgramRecord(const GpuProgramData& record);
// Entry count, (offset, length) per entry, then the entries.
std::vector<std::uint8_t> MakeSubProgramBlob(const std::vector<std::vector<std::uint8_t>>& records);
// The program type a sub-program's platform name gives for its stage
// ("vp", "fp"); 0 for a platform the baker does not know.
int BakedProgramType(const std::string& platformName, const std::string& stage);

[[nodiscard]] bool BakeShaderSource(const std::string& source, BakedShader& out, std::string* error);
// The baked form into a Shader: its name, source, compressed blob, baked flag.
void StoreBakedShader(const BakedShader& baked, Shader& shader);
