#pragma once
// What the graphics device can do and how it behaves: one process-wide record.
//
// It starts with conservative defaults (static storage, constructed before
// main), is filled by the device that is being created, finished once by
// FinishGraphicsCaps and read-only afterwards, except activeTier, which
// SetActiveTier changes. Written by the thread that creates the real device;
// read from any thread afterwards without locks. Only the OpenGL ES code reads
// the gles block.

#include <cstdint>
#include <string>

constexpr int kTextureFormatCount = 62;
constexpr int kRenderTextureFormatCount = 23;
constexpr int kGraphicsCapsIntTableSize = 49;
constexpr int kMaxShaderPlatformTags = 10;

// Facts only the OpenGL ES device and its capability detection read.
struct GraphicsCapsGLES
{
    int level = 0;  // context level: 0 none, 1 ES 2.0, 2 ES 3.0, 3 ES 3.1, 4 ES 3.1 + pack, 5 GL 2.1, 6..13 core 3.2..4.5
    bool isForceClamped = false;
    int maxAttributes = 0;
    int maxSamples = 0;
    bool hasVertexTextures = false;
    int maxUniformBufferBindings = 0;
    int maxTransformFeedbackBuffers = 0;
    int maxShaderStorageBufferBindings = 0;
    int maxAtomicCounterBufferBindings = 0;
    int maxUniformBlockSize = 0;
    int maxVertexUniforms = 0;
    int esMajorVersion = 0;
    int majorVersion = 0;
    int minorVersion = 0;
    // Static texts; the record does not own them.
    const char* shaderPlatformTags[kMaxShaderPlatformTags] = {};
    int shaderPlatformTagCount = 0;
    int defaultRenderTextureFormat = 0;
    int bufferBindTarget = 0;
    bool isPvrGpu = false;
    bool isMaliGpu = false;
    bool isAdrenoGpu = false;
    bool isTegraGpu = false;
    bool isIntelGpu = false;
    bool isNvidiaGpu = false;
    bool isAMDGpu = false;
    bool isVivanteGpu = false;
    bool isES2Gpu = false;
    bool isAdrenoGpuCopy = false;
    bool isPvrOrMaliGpu = false;
    // Desktop OpenGL contexts that can run OpenGL ES programs of that version.
    bool hasES2Compat = false;
    bool hasES3Compat = false;
    bool hasES31Compat = false;

    // Optional GL features, decided once by the capability detection.
    bool hasDebugLabel = false;
    bool hasNVDepthNonlinear = false;
    bool hasNVCoverageSample = false;
    bool hasDrawIndirect = false;
    bool hasDrawBaseVertex = false;
    bool hasMultiDrawIndirect = false;
    bool hasDirectStateAccess = false;
    bool requiresBlitRebind = false;
    bool hasSRGBDecode = false;
    bool hasSRGBCompressedS3TC = false;
    bool hasSRGBPVRTC = false;
    bool hasTextureMaxLevelParam = false;
    bool hasTextureStorage = false;
    bool hasTextureMultisample = false;
    bool hasTextureStorageES2 = false;
    int textureSwizzle = 0;  // 2 swizzle, 1 BGRA formats only, 0 none
    bool isNotDesktop = false;
    bool hasCopyImage = false;
    bool isDesktopContext = false;
    bool hasStencilTexturing = false;
    bool hasSamplerObjects = false;
    bool hasInternalFormatQuery = false;
    bool hasPackedDepthStencil = false;
    bool hasInvalidateFramebuffer = false;
    bool hasBlitFramebuffer = false;
    bool hasMultisampleBlit = false;
    bool hasMultisampleBlitScaled = false;
    bool isDesktopWithoutES2Compat = false;
    bool hasDrawBuffers = false;
    bool hasDepth24 = false;
    bool isES2 = false;
    bool hasImplementationColorRead = false;
    bool hasFramebufferSRGBEnable = false;
    bool hasClearDepthf = false;
    bool hasMapBuffer = false;
    bool hasMapBufferRange = false;
    bool hasCopyBuffer = false;
    bool hasHalfVertex = false;
    bool isDesktopOrES31 = false;
    bool hasIndirectParameters = false;
    bool hasQueryBufferObject = false;
    bool hasClearBufferObject = false;
    bool hasHighpFloatInFragment = false;
    bool hasShaderTextureLod = false;
    bool isDesktopOrES3 = false;
    bool hasGeometryShader = false;
    bool hasTessellationShader = false;
    bool hasBufferStorage = false;
    bool hasUniformBuffer = false;
    bool hasDisjointTimerQuery = false;
    bool hasProgramBinary = false;
    bool hasProgramBinaryRetrievableHint = false;
    bool hasTextureMaxLevel = false;
    // Drivers that must not use immutable storage for these compressed families.
    bool forbidStorageS3TC = false;
    bool forbidStorageETC = false;
    // Drivers on which invalidating is not enough: a don't-care load is
    // cleared when the target is applied.
    bool clearOnDontCareLoad = false;
};

struct GraphicsCaps
{
    GraphicsCaps();

    std::string rendererString;
    std::string vendorString;
    std::string driverVersionString;
    std::string fixedVersionString;
    std::string driverLibraryString;

    int shaderLevel = 20;  // 20, 30, 40, 41 or 50
    int activeTier = 2;
    // Passes tagged LightMode "Deferred" are dropped without it.
    bool hasDeferredShading = false;
    // The light pre-pass (deferred lighting) loop can run.
    bool hasPrePassRenderLoop = false;
    // Forward objects' depth drawn into a deferred scene depth needs a depth
    // bias of 1 to stay behind what the G-buffer pass left (no device here
    // sets it).
    bool needsForwardDepthBias = false;
    // Pixel centres sit half a texel off the rasteriser's grid: pixel-space
    // matrices move by half a pixel.
    bool needsHalfTexelOffset = false;
    int defaultStreamChannelMask = 4;  // channel bits that get default vertex streams
    float videoMemoryMB = 16.0f;
    bool usesMinusOneToOneClipDepth = false;
    bool detectedFlag = false;
    int detectedValue = 0;

    int maxAnisoLevel = 1;
    int maxTexUnits = 8;
    int maxTexImageUnits = 1;
    int maxTexCoords = 1;
    int maxTextureSize = 256;
    int maxCubeMapSize = 64;
    int maxRenderTextureSize = 128;
    int maxTextureArraySlices = 1;
    int maxMRTs = 1;

    bool hasRenderTo24bitDepth = false;
    bool hasAnisoFilter = false;
    bool hasMipLevelBias = false;
    bool hasMipMaxLevel = false;
    bool hasStereoscopic = false;
    bool hasMultiSampleRT = false;
    bool hasMultiSampleAutoResolve = false;
    bool featureFlagA = false;
    bool featureFlagB = true;
    // Blend capabilities a pass's blend state may need: source or
    // destination colour as a factor, separate alpha factors, subtract and
    // logical operations.
    bool hasBlendColorFactor = true;
    bool hasSeparateAlphaBlend = true;
    bool hasBlendSubtract = true;
    bool hasBlendLogicOps = false;
    bool hasBlendMinMax = false;
    bool hasBlendAdvanced = false;
    bool hasBlendAdvancedCoherent = false;
    bool hasS3TCCompression = false;
    bool featureFlagC = true;
    bool hasTimerQuery = false;
    bool featureFlagD = false;

    bool supportsTextureFormat[kTextureFormatCount];
    bool supportsRenderTextureFormat[kRenderTextureFormatCount];
    bool supportsRandomWriteFormat[kRenderTextureFormatCount];
    std::int32_t formatValueTable[kGraphicsCapsIntTableSize];

    bool hasHalfFloatFilter = true;
    bool hasFloatFilter = true;
    bool isNotES = true;
    bool isES = false;
    // Vertex channels the device reads even when the geometry lacks them
    // (they come from its default-value streams); colour by default.
    std::uint32_t requiredVertexChannels = 4;
    // Vertex component formats the device reads (meshes convert the others
    // to floats when they load) and whether byte colours are held in the
    // device's own order.
    bool hasSignedByteVertexComponents = true;
    bool hasHalfVertexComponents = true;
    bool needsColorsInDeviceOrder = false;
    bool hasNativeQuads = false;  // false: immediate mode draws quads through its index buffer
    // The device skins meshes itself (GfxDevice::SkinOnGPU); no device here does.
    bool hasGPUSkinning = false;
    // OpenGL ES class devices give buffers rewritten every frame buffer mode
    // 2 instead of 1; the OpenGL ES capability set-up leaves it clear.
    bool glesPrefersDynamicBuffers = false;
    bool has3DTexture = false;
    bool has2DArrayTexture = false;

    int npot = 0;  // non-power-of-two support: 0 none, 1 restricted, 2 full
    // Compressed textures need power-of-two sides where npot is below 2.
    bool compressedTexturesNeedPowerOfTwo = true;
    int npotRT = 0;

    bool featureFlagE = false;
    bool hasSRGBReadWrite = false;
    bool hasComputeShaders = false;
    bool hasInstancing = false;
    bool featureFlagF = true;
    bool hasRenderToTexture = true;
    bool featureFlagG = true;
    bool featureFlagH = true;
    bool shadowSamplersCopyA = true;
    bool shadowSamplersCopyB = true;
    bool hasRenderSurfaceStencil = false;  // depth surfaces may carry a stencil attachment
    bool hasNativeDepthTexture = false;
    bool hasStencilInDepthTexture = false;
    bool hasShadowSamplers = true;
    bool baseFeatureFlag = true;  // no device clears it
    bool isDesktop = true;
    bool hasTransformFeedback = false;
    bool featureFlagI = false;
    bool featureFlagJ = false;

    bool useDynamicVBOForImmediateMode = true;
    bool usesGenericVertexInputs = false;

    bool supportsDerivedFeatureSet = false;  // decided by FinishGraphicsCaps
    bool pendingFinish = false;              // cleared by FinishGraphicsCaps

    // Render textures beyond the per-format tables above.
    bool hasNativeShadowMap = false;           // format 3 renders into a native depth texture
    // Shadow map filtering overrides; no device sets them.
    bool shadowMapAlwaysFiltered = false;
    bool shadowMapNoFiltering = false;
    bool hasMipMappedRenderTexture = false;
    bool hasCubeRenderTextureMips = false;
    bool has3DRenderTextureMips = false;
    bool hasCubeRenderTexture = false;
    bool has3DRenderTexture = false;
    bool needsResolveSurface = false;          // multisampled colour resolves into a surface of its own
    bool hasRenderTextureDepthSampling = false;
    bool renderTextureDepthSamplingOptOut = false;
    bool rendersTopDown = false;               // no projection flip for render textures
    // Sample counts a format can render with, bit n set for n samples (so 8
    // samples need a 16-bit mask): [0] linear, [1] sRGB; and per depth format.
    std::uint16_t renderTextureSampleMasks[2][kRenderTextureFormatCount] = {};
    std::uint16_t depthSampleMasks[3] = {1u << 1, 1u << 1, 1u << 1};
    // Whether device clears stay inside the viewport.
    bool clearsHonourViewport = true;
    // Camera targets: multisampled render textures refused despite support;
    // multisampled intermediate targets allowed for image effects; the
    // deferred path leaves a depth texture of its own; a skybox still needs
    // a colour clear.
    bool forbidsMultiSampleRT = false;
    bool allowsMultiSampledIntermediates = false;
    bool providesDeferredDepthTexture = false;
    bool needsFullClears = false;

    int hasSparseTextures = 0;
    int copyTextureSupport = 0;

    GraphicsCapsGLES gles;
};

GraphicsCaps& GetGraphicsCaps();

// The bit of a sample mask that stands for a sample count.
constexpr std::uint16_t SampleCountBit(int samples)
{
    return samples >= 0 && samples < 16 ? std::uint16_t(1u << samples) : 0;
}

// Decides supportsDerivedFeatureSet (shader level 30 or more, render to
// texture, render-texture format 1, stencil in render surfaces, the base
// feature, and at least 450 MB of physical memory or an unknown amount),
// clears the pending-finish flag, then runs GlobalCallbacks::graphicsCapsReady.
void FinishGraphicsCaps(GraphicsCaps& caps);

// Empties the five texts and gives their memory back (device shutdown).
void ReleaseGraphicsCapsStrings();

// Why the OpenGL driver of the current device (or of a device with the given
// renderer id) is not good enough, or an empty text when it is.
std::string GetGraphicsApiRequirementMessage(const GraphicsCaps& caps);
std::string GetGraphicsApiRequirementMessage(const GraphicsCaps& caps, int rendererId);
