#pragma once
// Turning parsed sub-program records (inline, or binary records of the
// shader asset's sub-program blob) into runtime sub-programs with their
// parameter layout, and collecting a stage's variants into a program.
//
// Thread contract: the loading thread, one shader at a time.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Shaders/Parser/ParserShader.h"
#include "Runtime/Shaders/QuillmarkProgram.h"

#include <cstdint>
#include <memory>
#include <vector>

class Shader;

// The binary record form shares the parsed record.
inline std::int32_t PeekSubProgramType(const std::uint8_t* begin, const std::uint8_t* end)
{
    return PeekGpuProgramType(begin, end);
}
inline std::unique_ptr<ParserSubProgram> ReadSubProgramRecord(const std::uint8_t* begin, const std::uint8_t* end)
{
    return ReadGpuProgramData(begin, end);
}

bool CheckProgramTypeSupported(int programType, Shader* shader);
void AddProgramParameters(GpuProgramParameters& parameters, const dynamic_array<GpuMatrixParameter>& matrices,
                          const dynamic_array<GpuVectorParameter>& vectors, int constantBufferIndex,
                          dynamic_array<std::int32_t>* propertyIds);
// A new sub-program, or null when its type is not supported.
Quillmark::SubProgram* LoadSubProgramFromBlob(const ParserSubProgram& record, dynamic_array<std::int32_t>* propertyIds,
                                              Shader* shader);
// A new program (one reference) holding the supported variants of a stage.
Quillmark::Program* BuildProgram(const ParserSubProgramList& subPrograms, int stage, std::int32_t gpuProgramID,
                                 dynamic_array<std::int32_t>* propertyIds, Shader* shader);
