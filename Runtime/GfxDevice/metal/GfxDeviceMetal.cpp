// Creation, capabilities, construction and teardown of the Metal device, and
// the operations whose behaviour on this device is a fixed answer.

#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

#include "Platform/Metal/MetalDevice.h"
#include "Platform/Metal/MetalShell.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/GfxDevice/GfxShellQueries.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/PluginGraphicsInterface.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/metal/TexturesMetal.h"
#include "Runtime/Textures/TextureFormat.h"

#include <atomic>

namespace
{
const char* const kDescriptorClassNames[] = {
    "MTLDepthStencilDescriptor",
    "MTLStencilDescriptor",
    "MTLRenderPipelineDescriptor",
    "MTLRenderPipelineColorAttachmentDescriptor",
    "MTLRenderPassDescriptor",
    "MTLRenderPassAttachmentDescriptor",
    "MTLRenderPassColorAttachmentDescriptor",
    "MTLRenderPassDepthAttachmentDescriptor",
    "MTLRenderPassStencilAttachmentDescriptor",
    "MTLSamplerDescriptor",
    "MTLVertexDescriptor",
    "MTLVertexAttributeDescriptor",
    "MTLVertexBufferLayoutDescriptor",
    "MTLTextureDescriptor",
    "MTLCompileOptions",
};
// Derived from the table, so adding a name also enlarges the array of classes, which is filled
// index by index in CreateGfxDeviceMetal.
constexpr int kDescriptorClassCount = sizeof(kDescriptorClassNames) / sizeof(kDescriptorClassNames[0]);
const MTLDescriptorClass* s_DescriptorClasses[kDescriptorClassCount] = {};

// The shell's device, read once at creation; the shell owns it.
MTLDevice* s_MetalDevice = nullptr;

// Smallest power of two not below the value: 3000 gives 4096, 4096 stays, and 1 or less gives 1.
// The value must not exceed 2^30, the largest power of two an int can hold.
int NextPowerOfTwo(int value)
{
    int result = 1;
    while (result < value)
        result <<= 1;
    return result;
}
} // namespace

MTLDevice* GetGfxMetalDevice()
{
    return s_MetalDevice;
}

VertexDeclaration* VertexDeclarationCacheMetal::CreateVertexDeclaration(const VertexChannelLayout& layout)
{
    return new VertexDeclarationMetal(layout);
}

void VertexDeclarationCacheMetal::DestroyVertexDeclaration(VertexDeclaration* declaration)
{
    // The object was made as a VertexDeclarationMetal, so deleting it through the base pointer
    // needs a virtual destructor there.
    delete declaration;
}

// Returns null when the shell has no device, before the caps or the program creator are touched.
// The shell's display setup runs first, ahead of the questions about screen size and device.
GfxDevice* CreateGfxDeviceMetal(int)
{
    for (int i = 0; i < kDescriptorClassCount; ++i)
        s_DescriptorClasses[i] = MTLClassNamed(kDescriptorClassNames[i]);

    const MetalShellCallbacks& shell = GetMetalShellCallbacks();
    if (shell.initMainDisplayRendering != nullptr)
        shell.initMainDisplayRendering();
    std::uint32_t width = 0, height = 0;
    if (shell.getScreenSize != nullptr)
        shell.getScreenSize(width, height);
    ConsolePrint("Init: screen size %ux%u\n", width, height);

    MTLDevice* device = shell.getDevice != nullptr ? shell.getDevice() : nullptr;
    if (device == nullptr)
        return nullptr;
    // Has to be set before the constructor runs, which creates its default attribute buffer from
    // it.
    s_MetalDevice = device;
    GfxDeviceMetal::InitCaps(GetGraphicsCaps(), *device);
    SetGpuProgramCreator(GpuProgramFamily::Metal, &CreateGpuProgramMetal);
    return new GfxDeviceMetal();
}

void GfxDeviceMetal::InitCaps(GraphicsCaps& caps, MTLDevice& device)
{
    ConsolePrint("Initializing Metal device caps: %s\n", device.name().c_str());
    caps.rendererString = device.name();
    caps.vendorString = "Apple";
    caps.driverVersionString = "Metal";
    caps.fixedVersionString = "Metal";
    caps.driverLibraryString = "Metal";
    caps.shaderLevel = 30;
    caps.maxTextureSize = caps.maxCubeMapSize = caps.maxRenderTextureSize = 4096;
    caps.maxTextureArraySlices = 2048;
    caps.maxAnisoLevel = 16;
    caps.maxTexUnits = caps.maxTexImageUnits = caps.maxTexCoords = 16;
    caps.maxMRTs = 4;
    caps.npot = caps.npotRT = 2;
    caps.hasAnisoFilter = caps.hasMipLevelBias = caps.hasMipMaxLevel = true;
    caps.has3DTexture = caps.has2DArrayTexture = true;
    caps.hasMultiSampleRT = true;
    caps.hasNativeDepthTexture = caps.hasNativeShadowMap = true;
    caps.hasHalfVertexComponents = caps.hasBlendMinMax = true;
    caps.hasTransformFeedback = caps.hasTimerQuery = false;
    // Clip space holds depth over 0..w: projections are taken there, whatever
    // another device set before.
    caps.usesMinusOneToOneClipDepth = false;
    const int memoryMB = GetGfxShellPhysicalMemoryMB();
    // A quarter of the physical memory after rounding up to a power of two: 3000 MB becomes 4096,
    // which gives 1024.
    caps.videoMemoryMB = float(NextPowerOfTwo(memoryMB) / 4);

    // Both ends are included, and the ranges follow the numeric order of TextureFormat: a format
    // inserted between two ends takes on their answer.
    auto formats = [&caps](int first, int last, bool supported) {
        for (int format = first; format <= last; ++format)
            caps.supportsTextureFormat[format] = supported;
    };
    formats(ToInt(TextureFormat::BGRA32), ToInt(TextureFormat::RGBAFloat), true);
    formats(ToInt(TextureFormat::PVRTC_RGB_2BPP), ToInt(TextureFormat::PVRTC_RGBA_4BPP), true);
    formats(ToInt(TextureFormat::EAC_R11), ToInt(TextureFormat::ETC2_RGBA8), true);
    formats(ToInt(TextureFormat::R16), ToInt(TextureFormat::DXT5), false);
    formats(ToInt(TextureFormat::ASTC_RGB_4x4), ToInt(TextureFormat::ASTC_RGBA_12x12), device.supportsFeatureSet(1));

    // Only switches formats on; the ones not listed keep whatever the caps held before.
    for (int format : {0, 1, 2, 3, 4, 5, 6, 8, 11, 12, 13, 14, 15, 16, 17, 18, 19, 22})
        caps.supportsRenderTextureFormat[format] = true;

    // A device that does not answer the question takes every count.
    std::uint16_t mask = 0;
    // The first test short-circuits, so a device that cannot answer is never asked. If 2 and 4 are
    // supported but 8 is not, the mask holds the bits for 2 and 4.
    for (int samples : {2, 4, 8})
        if (!device.RespondsToSampleCountQuery() || device.supportsTextureSampleCount(std::uint32_t(samples)))
            mask |= SampleCountBit(samples);
    for (int format = 0; format < kRenderTextureFormatCount; ++format)
        caps.renderTextureSampleMasks[0][format] = caps.renderTextureSampleMasks[1][format] = mask;
    // Depth textures take the same counts; without them no render texture
    // would ever be multisampled.
    for (std::uint16_t& depthMask : caps.depthSampleMasks)
        depthMask = mask;
}

// Builds the back-buffer records and the default state. The shell's surfaces are not needed yet:
// their descriptions are copied into these records by BeginFrame.
GfxDeviceMetal::GfxDeviceMetal()
{
    RenderSurfaceMetal* color = AsMetal(AllocRenderSurface(true));
    RenderSurfaceMetal* depth = AsMetal(AllocRenderSurface(false));
    for (RenderSurfaceMetal* surface : {color, depth})
    {
        surface->samples = 1;
        surface->dim = 2;
        // This mark is what makes FlipForSystemSurface turn viewports and scissors over for these
        // surfaces.
        surface->backBuffer = 1;
    }
    m_State->backBufferColor = color;
    m_State->backBufferDepth = depth;
    m_Ring.NextBuffer();
    InvalidateState();
    ResetFrameStats();
    SetRenderer(kGfxRendererMetal);
    m_State->globalDepthBias = 0.0f;
    m_State->globalSlopeDepthBias = 0.0f;
    m_State->forceCullMode = -1;
    m_State->userFrontFaceFlip = false;
    const float ones[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    m_DefaultAttributes = s_MetalDevice != nullptr ? s_MetalDevice->newBufferWithBytes(ones, sizeof(ones)) : nullptr;
    m_DefaultChannel = ChannelInfo{4, 0, kVertexFormatFloat, 4};
    // Sent last, so listeners meet a device whose state and default buffer are already in place.
    GlobalCallbacks::Get().gfxDeviceEvent.Invoke(kGfxDeviceEventInitialize);
}

GfxDeviceMetal::~GfxDeviceMetal()
{
    // Sent first, while every resource still exists for listeners that want to use or release
    // theirs.
    GlobalCallbacks::Get().gfxDeviceEvent.Invoke(kGfxDeviceEventShutdown);
    ReleaseClearQuad();
    // The encoder has to end before the command buffer is committed. The commit does not wait for
    // the GPU.
    EndRenderPass();
    if (m_Context.commandBuffer != nullptr)
        m_Context.Commit(false);
    // The back-buffer records hold references to the shell's textures; the
    // base frees the records.
    ReleaseSurfaceTextures(m_State->backBufferColor);
    // Has to precede DestroyBaseResources, since the records are gone after it.
    ReleaseSurfaceTextures(m_State->backBufferDepth);
    DestroyBaseResources();
    ReleaseDynamicVBO();
    for (int kind = 0; kind < 2; ++kind)
        while (GfxBuffer* buffer = m_State->liveBuffers[kind])
            DeleteBuffer(buffer);
    m_Declarations.ClearDeclarations();
    m_Ring.Reset();
    for (auto& entry : m_Samplers)
        entry.second->release();
    for (auto& entry : m_Pipelines)
        if (entry.second != nullptr)
            entry.second->release();
    for (auto& entry : m_DepthStencilStates)
        if (entry.second != nullptr)
            entry.second->release();
    if (m_DefaultAttributes != nullptr)
        m_DefaultAttributes->release();
    // Textures the engine did not delete go with the device.
    TextureRecordPool::Get().ReleaseAllTextures();
}

VertexDeclaration* GfxDeviceMetal::GetVertexDeclaration(const VertexChannelLayout& layout)
{
    return m_Declarations.GetVertexDeclaration(layout);
}

void* GfxDeviceMetal::GetNativeGfxDevice()
{
    return s_MetalDevice;
}

void GfxDeviceMetal::SetSRGBWrite(bool enable)
{
    m_SRGBWrite = enable;
}

bool GfxDeviceMetal::GetSRGBWrite()
{
    return m_SRGBWrite;
}

void GfxDeviceMetal::SetShadersMainThread(const GpuProgramSet& programs, const GpuProgramParameterRecords* parameters)
{
    GfxThreadableDevice::SetShadersMainThread(programs, parameters);
}

void GfxDeviceMetal::SetBoundPrograms(GpuProgramMetal* vertex, GpuProgramMetal* fragment)
{
    // Slots are indexed by program stage, the same index IsShaderStageActive reads. The pointers
    // are stored without taking a reference, and null marks a stage as inactive.
    m_BoundPrograms[1] = vertex;
    m_BoundPrograms[2] = fragment;
}

bool GfxDeviceMetal::IsReadyToRender() const
{
    return true;
}

bool GfxDeviceMetal::IsValidState()
{
    return true;
}

// Does nothing, so a caller cannot count on the GPU being idle afterwards;
// GetMetalLastCompletedFrame tells how far it has come.
void GfxDeviceMetal::FinishRendering()
{
}

void GfxDeviceMetal::ReloadResources()
{
}

bool GfxDeviceMetal::IsShaderStageActive(int programStage) const
{
    // The range test comes first and guards the array access: stages outside 0..5 are reported as
    // inactive.
    return programStage >= 0 && programStage < 6 && m_BoundPrograms[programStage] != nullptr;
}

// The shader runtime owns its sub-programs; nothing here holds one.
void GfxDeviceMetal::DestroySubProgram(SubProgram*)
{
}


