/*
 * Turns a program type number into a device program by picking the back end that serves it,
 * testing whether the real device can run the type, and handing the bytes to that back end's
 * creator. Creators sit in two atomic slots, one per family, which start-up code fills before
 * programs are made. While a creator runs it asks for the parameter and channel records of the
 * output, which are allocated on first ask and freed together by one call. A separate query
 * answers from the renderer and context level alone whether a type is out of reach, without
 * building anything.
 */
#include "Runtime/GfxDevice/GpuProgram.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/ChannelAssignments.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <atomic>
#include <new>

namespace
{
std::atomic<GpuProgramCreateFunction> s_Creators[2] = {};

std::atomic<GpuProgramCreateFunction>& CreatorOf(GpuProgramFamily family)
{
    return s_Creators[family == GpuProgramFamily::GLSL ? 0 : 1];
}

// Context levels at which a GLSL type runs, and the caps flag that lets a
// desktop context run it as well (none for the desktop types).
struct GlslTypeRange
{
    int minLevel;
    int maxLevel;
    bool GraphicsCapsGLES::*compatFlag;
};

// The table is indexed by the type minus 2, so its rows have to stay in type order: type 4 reads
// the third row, levels 2 to 4. Types outside 2 to 8 give null, which callers use as the test for
// a GLSL type.
const GlslTypeRange* GlslRange(int programType)
{
    static const GlslTypeRange kRanges[] = {
        {4, 4, &GraphicsCapsGLES::hasES31Compat},  // 2
        {3, 4, &GraphicsCapsGLES::hasES31Compat},  // 3
        {2, 4, &GraphicsCapsGLES::hasES3Compat},   // 4
        {1, 4, &GraphicsCapsGLES::hasES2Compat},   // 5
        {6, 13, nullptr},                          // 6
        {9, 13, nullptr},                          // 7
        {11, 13, nullptr},                         // 8
    };
    if (programType < kGpuProgramTypeGLES31AEP || programType > kGpuProgramTypeGLCore43)
        return nullptr;
    return &kRanges[programType - kGpuProgramTypeGLES31AEP];
}

bool IsGLRenderer(int renderer)
{
    return renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x ||
           renderer == kGfxRendererOpenGLCore;
}

// Types 1 and 9 to 22 are recognised but have no family here, so creation gives null without the
// log entry that an unknown number such as 25 causes.
bool IsQuietlyRefusedType(int programType)
{
    return programType == 1 || (programType >= 9 && programType <= 22);
}

int CurrentRenderer()
{
    // Without a real device the answer is the null renderer, which matches neither the GL
    // renderers nor Metal, so creation then refuses every type.
    const GfxDevice* device = GetRealGfxDevice();
    return device != nullptr ? device->GetRenderer() : kGfxRendererNone;
}

bool LevelInRange(const GlslTypeRange& range, int level)
{
    return level >= range.minLevel && level <= range.maxLevel;
}

// Program parameter containers live under the shader label.
template <typename T>
T* NewShaderRecord()
{
    return new (LabelledNew(sizeof(T), kMemShader, alignof(T), __FILE__, __LINE__)) T();
}

template <typename T>
void DeleteShaderRecord(T*& record)
{
    if (record == nullptr)
        return;
    // The record was built by placement new in labelled memory, so it is destroyed by hand and the
    // memory returned under the same label. Clearing the caller's pointer makes a second call
    // harmless and lets a later ask allocate afresh.
    record->~T();
    LabelledDelete(record, kMemShader);
    record = nullptr;
}
} // namespace

GpuProgramParameters& CreateGpuProgramParameters(CreateGpuProgramOutput& output)
{
    if (output.parameters == nullptr)
        output.parameters = NewShaderRecord<GpuProgramParameters>();
    return *output.parameters;
}

ChannelAssignments& CreateChannelAssignments(CreateGpuProgramOutput& output)
{
    if (output.channels == nullptr)
        output.channels = NewShaderRecord<ChannelAssignments>();
    return *output.channels;
}

void DestroyGpuProgramOutput(CreateGpuProgramOutput& output)
{
    DeleteShaderRecord(output.parameters);
    DeleteShaderRecord(output.channels);
}

void SetGpuProgramCreator(GpuProgramFamily family, GpuProgramCreateFunction create)
{
    CreatorOf(family).store(create);
}

GpuProgram* CreateGpuProgramOfType(int programType, const void* data, std::uint32_t dataSize,
                                   CreateGpuProgramOutput& output)
{
    const int renderer = CurrentRenderer();
    GpuProgramFamily family;
    bool allowed;
    if (const GlslTypeRange* range = GlslRange(programType))
    {
        const GraphicsCapsGLES& gles = GetGraphicsCaps().gles;
        family = GpuProgramFamily::GLSL;
        // A level outside the range can still pass through the compatibility flag: type 5 covers
        // levels 1 to 4, so at level 9 it is allowed only when hasES2Compat is set. Types 6 to 8
        // have no flag and depend on the level alone.
        allowed = IsGLRenderer(renderer) &&
                  (LevelInRange(*range, gles.level) || (range->compatFlag != nullptr && gles.*(range->compatFlag)));
    }
    else if (programType == kGpuProgramTypeMetalVertex || programType == kGpuProgramTypeMetalFragment)
    {
        family = GpuProgramFamily::Metal;
        allowed = renderer == kGfxRendererMetal;
    }
    else if (IsQuietlyRefusedType(programType))
    {
        return nullptr;
    }
    else
    {
        ReportLogEntry("GpuProgram creation error: shader program type is unrecognised. You might have a "
                       "precompiled shader asset from an old Orvan version.",
                       0, "", 0, kLogModeError, 0);
        return nullptr;
    }
    GpuProgramCreateFunction create = CreatorOf(family).load();
    if (!allowed || create == nullptr)
        return nullptr;
    return create(programType, data, dataSize, output);
}

bool IsGpuProgramTypeUnsupported(int programType)
{
    const int renderer = CurrentRenderer();
    // This test comes before the family tests, as the null renderer would otherwise fail both of
    // them and every known type would be reported as unsupported.
    if (renderer == kGfxRendererNone)
        return false;
    if (programType == kGpuProgramTypeMetalVertex || programType == kGpuProgramTypeMetalFragment)
        return renderer != kGfxRendererMetal;
    if (const GlslTypeRange* range = GlslRange(programType))
        return !IsGLRenderer(renderer) || !LevelInRange(*range, GetGraphicsCaps().gles.level);
    return IsQuietlyRefusedType(programType);
}
