/*
 * Turns parsed subprogram records into runtime subprograms and gathers them into a program.
 * BuildProgram passes each record to LoadSubProgramFromBlob, which may first swap it for a record
 * decoded from the shader's blob, then creates the subprogram and fills its channels and parameter
 * tables. The same propertyIds array goes through every step that adds parameters. A record that
 * cannot be used yields null and is left out of the program.
 */
#include "Runtime/Shaders/SubProgramLoading.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/QuillmarkRuntime.h"
#include "Runtime/Shaders/ShaderAssetHooks.h"
#include "Runtime/Shaders/ShaderPropertyID.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
constexpr int kRendererCreatesProgramsAtOnce = 13;
// For this renderer code a subprogram is returned as created, with no channels or parameters
// filled in from the record.
constexpr int kRendererWithoutParameterLayout = 15;

// format must hold exactly one %s, which receives the shader's asset name; text beyond 511
// characters is cut off.
void Warn(const char* format, Shader* shader)
{
    char message[512];
    std::snprintf(message, sizeof(message), format, GetShaderAssetName(shader));
    ReportLogEntry(message, 0, "", 0, kLogModeWarning, GetShaderInstanceID(shader));
}

int RendererCode()
{
    const GfxDevice* device = GetRealGfxDevice();
    return device != nullptr ? device->GetRenderer() : kGfxRendererNone;
}

struct FixedBuffer
{
    const char* name;
    int size;
};
constexpr FixedBuffer kFixedBuffers[] = {
    {"OrvanStereoGlobals", 1088},
    {"OrvanStereoEyeIndex", 16},
    {"OrvanDrawCallInfo", 16},
};
} // namespace

bool CheckProgramTypeSupported(int programType, Shader*)
{
    return !IsGpuProgramTypeUnsupported(programType);
}

// constantBufferIndex is -1 for parameters outside any constant buffer, otherwise the index
// AddConstantBuffer returned for the buffer that holds them.
void AddProgramParameters(GpuProgramParameters& parameters, const dynamic_array<GpuMatrixParameter>& matrices,
                          const dynamic_array<GpuVectorParameter>& vectors, int constantBufferIndex,
                          dynamic_array<std::int32_t>* propertyIds)
{
    for (const GpuVectorParameter& v : vectors)
        parameters.AddVectorParam(v.m_Name.c_str(), v.m_Index, v.m_ArraySize, v.m_ValueType, v.m_ColumnCount,
                                  constantBufferIndex, propertyIds);
    for (const GpuMatrixParameter& m : matrices)
        parameters.AddMatrixParam(m.m_Name.c_str(), m.m_Index, m.m_ArraySize, m.m_ValueType, m.m_RowCount, 4,
                                  constantBufferIndex, propertyIds);
}

// Null means an unsupported program type, or a program that had to be created at once and was not
// usable. A blob index other than -1 redirects to a blob entry, whose decoded record is loaded by
// a recursive call. If that entry is not found or does not decode, a warning is logged and the
// subprogram is built from the given record instead.
Quillmark::SubProgram* LoadSubProgramFromBlob(const ParserSubProgram& record, dynamic_array<std::int32_t>* propertyIds,
                                              Shader* shader)
{
    if (record.m_BlobIndex != -1)
    {
        const std::uint8_t* begin = nullptr;
        const std::uint8_t* end = nullptr;
        if (!GetSubProgramBlobEntry(shader, record.m_BlobIndex, begin, end))
        {
            Warn("Failed to find expected binary shader data in '%s'.", shader);
        }
        else
        {
            // Peeking at the type refuses an unsupported entry before the whole record is decoded,
            // and without a warning. Type 0 is not judged here; the recursive call checks the
            // decoded record's type.
            const std::int32_t type = PeekSubProgramType(begin, end);
            if (type != 0 && !CheckProgramTypeSupported(type, shader))
                return nullptr;
            if (std::unique_ptr<ParserSubProgram> decoded = ReadSubProgramRecord(begin, end))
                return LoadSubProgramFromBlob(*decoded, propertyIds, shader);
            Warn("Failed to load GpuProgram from binary shader data in '%s'.", shader);
        }
    }
    if (!CheckProgramTypeSupported(record.m_ProgramType, shader))
        return nullptr;

    auto* subProgram = Quillmark::NewShaderRecord<Quillmark::SubProgram>(
        record.m_ProgramType, record.m_Code.data(), record.m_Code.size(), propertyIds, record.m_KeywordSet);
    const int renderer = RendererCode();
    if (renderer == kRendererCreatesProgramsAtOnce)
    {
        subProgram->EnsureGpuProgram();
        if (!subProgram->IsUsable())
        {
            Quillmark::DeleteShaderRecord(subProgram);
            return nullptr;
        }
    }
    else if (renderer == kRendererWithoutParameterLayout)
    {
        return subProgram;
    }

    ChannelAssignments& channels = subProgram->GetChannels();
    // Channels the subprogram already has are kept. Otherwise the record's are taken, and if those
    // are empty too, Bind(0, 0) stands in.
    if (channels.m_TargetMask == 0)
    {
        channels = record.m_Channels.ToChannelAssignments();
        if (channels.m_TargetMask == 0)
            channels.Bind(0, 0);
    }

    GpuProgramParameters& parameters = subProgram->GetParameters();
    AddProgramParameters(parameters, record.m_MatrixParams, record.m_VectorParams, -1, propertyIds);
    for (const GpuConstantBuffer& buffer : record.m_ConstantBuffers)
    {
        // Rounds up to a multiple of 16: 20 becomes 32, while 16 stays 16.
        const int size = (buffer.m_Size + 15) & ~15;
        int bindPoint = -1;
        // There is no early exit, so the last binding with the buffer's name wins; -1 remains when
        // none matches.
        for (const GpuConstantBufferBinding& binding : record.m_ConstantBufferBindings)
            if (std::strcmp(binding.m_Name.c_str(), buffer.m_Name.c_str()) == 0)
                bindPoint = binding.m_Index;
        for (const FixedBuffer& fixed : kFixedBuffers)
        {
            // The rounded size is compared, so 1080 declared bytes become 1088 and match the first
            // entry, while 1100 become 1104 and warn. A mismatch only warns; the buffer is still
            // added with the size found.
            if (std::strcmp(buffer.m_Name.c_str(), fixed.name) != 0 || size == fixed.size)
                continue;
            char message[512];
            std::snprintf(message, sizeof(message),
                          "Expected size of %s constant buffer is %i, but found %i in shader '%s'. Stereo rendering "
                          "may not work.",
                          fixed.name, fixed.size, size, GetShaderAssetName(shader));
            ReportLogEntry(message, 0, "", 0, kLogModeWarning, GetShaderInstanceID(shader));
        }
        // Added first because the returned index is needed for the device buffer, the unbound mark
        // and the buffer's own parameters.
        const int index = parameters.AddConstantBuffer(buffer.m_Name.c_str(), size);
        if (GfxDevice* device = GetGfxDevice())
            device->CreateConstantBuffer(parameters.GetConstantBuffers()[std::size_t(index)].m_Name, size, nullptr);
        parameters.GetConstantBuffers()[std::size_t(index)].m_Unbound = bindPoint == -1;
        AddProgramParameters(parameters, buffer.m_MatrixParams, buffer.m_VectorParams, index, propertyIds);
    }
    for (const GpuTextureParameter& texture : record.m_TextureParams)
        parameters.AddTextureParam(texture.m_Name.c_str(), texture.m_Index, texture.m_SamplerIndex,
                                   texture.m_Dimension, propertyIds);
    for (const GpuBufferParameter& buffer : record.m_BufferParams)
        parameters.AddBufferParam(buffer.m_Name.c_str(), buffer.m_Index, propertyIds, 0, 0);
    // Comes after the last parameter is added, as the tables are complete only here.
    parameters.MakeReady();
    return subProgram;
}

// Refused records leave no gap: if the second of three is refused, the third becomes the second
// subprogram added. The program is returned even when nothing was added.
Quillmark::Program* BuildProgram(const ParserSubProgramList& subPrograms, int stage, std::int32_t gpuProgramID,
                                 dynamic_array<std::int32_t>* propertyIds, Shader* shader)
{
    auto* program = NewThreadSharedObject<Quillmark::Program>(kMemShader, int(subPrograms.size()), stage);
    program->SetGpuProgramID(gpuProgramID);
    for (std::size_t i = 0; i < subPrograms.size(); ++i)
    {
        Quillmark::SubProgram* subProgram = LoadSubProgramFromBlob(*subPrograms[i], propertyIds, shader);
        if (subProgram == nullptr)
            continue;
        // Only the first record's GPU program is requested here. If that record is refused, the
        // request does not pass to the next one.
        if (i == 0)
            subProgram->EnsureGpuProgram();
        program->AddSubProgram(subProgram);
    }
    return program;
}
