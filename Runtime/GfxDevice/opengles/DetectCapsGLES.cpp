/*
 * Fills the capability record of a GL context from its version, strings, extensions and limits.
 * DetectCaps first lowers the requested level to what the context offers; later answers come
 * mainly from level ranges and extension names, tested through the small helpers ahead of it. The
 * steps run in order because later ones read earlier fields: the format table needs the swizzle
 * mode, and the sample count needs the multisample flags. The level is passed by reference, so the
 * caller sees the lowered value. The GL context must be current, since the answers are queried
 * live.
 */
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Runtime/GfxDevice/GfxShellQueries.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/DispatchTableGLES.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Levels 6 to 13 stand for desktop GL and 1 to 4 for OpenGL ES. Level 5 lies in neither range, so
// Desktop, ES3 and ES are all false for it.
bool Desktop(int level)
{
    return level >= 6 && level <= 13;
}
// Leaves out level 1, the OpenGL ES 2 level, where features that are core in ES 3 have to be found
// as extensions instead.
bool ES3(int level)
{
    return level >= 2 && level <= 4;
}
bool ES(int level)
{
    return level >= 1 && level <= 4;
}
// Both ends are included, so In(13, 11, 13) is true.
bool In(int level, int from, int to)
{
    return level >= from && level <= to;
}
bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// Gives the highest level the context's version allows within the family of the request: above 5
// it reads the version as desktop GL, otherwise as OpenGL ES. The caller takes the lower of this
// and the request, so the result can reduce a level but never raise it.
int SupportedLevel(int requested, int major, int minor)
{
    if (requested > 5)
    {
        // Version 4.3 gives 11 and 4.5 gives 13. Version 4.6 gives 14, which is past the last
        // level, and the min in DetectCaps cuts it back to the requested one.
        if (major == 4)
            return 8 + minor;
        // Version 3.3 gets level 7, anything older in the 3 series level 6.
        if (major == 3)
            return minor > 2 ? 7 : 6;
        return 13;
    }
    if (major == 2)
        return 1;
    if (major == 3 && minor == 0)
        return 2;
    // An ES version from 3.1 on sets no limit: 13 is above any ES request, so the min in
    // DetectCaps keeps the level asked for.
    return 13;
}

// The level passed in must already be lowered to the context's version. Shader levels rise with
// the GL level inside a family but not across them: ES level 3 gets 50, while desktop level 8 gets
// 40. Levels 1 and 5 match no range and end at 30.
int ShaderLevelFor(int level)
{
    if (In(level, 11, 13) || In(level, 3, 4))
        return 50;
    if (In(level, 9, 10))
        return 41;
    if (In(level, 6, 8) || level == 2)
        return 40;
    return 30;
}

// Cuts a version string into three words at most, then keeps the remainder whole as a fourth part,
// so a driver description with spaces stays in one piece. "OpenGL ES 3.2 build 7 beta" gives
// "OpenGL", "ES", "3.2" and "build 7 beta". An empty string gives no parts, so callers must check
// the size before indexing.
std::vector<std::string> SplitVersion(const std::string& text)
{
    std::vector<std::string> parts;
    std::size_t pos = 0;
    while (pos < text.size() && parts.size() < 3)
    {
        // Skipping one space at a time makes a run of spaces count as a single separator, and no
        // empty part is ever stored.
        if (text[pos] == ' ')
        {
            ++pos;
            continue;
        }
        std::size_t end = text.find(' ', pos);
        if (end == std::string::npos)
            end = text.size();
        parts.push_back(text.substr(pos, end - pos));
        pos = end;
    }
    // The loop above stops right behind the third word, so the separating spaces have to go before
    // the remainder is taken.
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    if (pos < text.size())
        parts.push_back(text.substr(pos));
    return parts;
}

// Estimates video memory as a quarter of physical memory, after rounding that up to a power of
// two, because the system reports less than the installed size. With 5700 MB the value rounds to
// 8192 and gives 2048. Zero or a negative size gives 0.
float VideoMemoryFromPhysical(int physicalMB)
{
    if (physicalMB <= 0)
        return 0.0f;
    unsigned rounded = 1;
    // The largest int is just below 2 to the 31st, which unsigned can still hold, so the shift
    // ends the loop before it could overflow to 0.
    while (rounded < unsigned(physicalMB))
        rounded <<= 1;
    return float(rounded >> 2);
}
}  // namespace

// Writes into caps and may lower level. Fields it does not assign keep what the caller put there,
// so caps should come in initialised.
void DetectCaps(DispatchTableGLES& api, GraphicsCaps& caps, int& level)
{
    GraphicsCapsGLES& gles = caps.gles;
    const bool clamped = HasCommandLineArgument("force-clamped");
    gles.isForceClamped = clamped;
    // Two lookups are used side by side: has reports an extension whatever the command line says,
    // while hasFree answers false for everything once the clamp is on. Swapping one for the other
    // changes what a clamped run can do.
    auto has = [&api](const char* name) { return api.HasExtension(name); };
    // Extensions that may raise a capability only when not clamped.
    auto hasFree = [&](const char* name) { return !clamped && api.HasExtension(name); };

    // Step 1: version and level.
    int major = 2, minor = 0;
    // Level 1 keeps the preset 2.0, because OpenGL ES 2 has no GL_MAJOR_VERSION and
    // GL_MINOR_VERSION queries and would raise a GL error.
    if (level != 1)
    {
        major = api.GetInteger(GL_MAJOR_VERSION);
        minor = api.GetInteger(GL_MINOR_VERSION);
        // Everything below tests the lowered level, so this has to come before the first range
        // check. A request for 13 on a 4.3 context becomes min(13, 11) = 11.
        level = std::min(level, SupportedLevel(level, major, minor));
    }
    gles.level = level;
    gles.majorVersion = major;
    gles.minorVersion = minor;
    const bool desktop = Desktop(level);
    const bool es3 = ES3(level);
    // Level 4 may use the extensions looked up through hasLevel4 even when clamped; the other
    // levels lose them under the clamp.
    const bool level4OrFree = level == 4 || !clamped;

    // Step 2: strings and shader level.
    caps.rendererString = api.GetString(1);
    caps.vendorString = api.GetString(0);
    caps.driverVersionString = api.GetString(2);
    caps.shaderLevel = ShaderLevelFor(level);
    caps.defaultStreamChannelMask = 134;
    caps.usesMinusOneToOneClipDepth = true;
    caps.detectedValue = 1;
    caps.activeTier = 0;  // no device generation above 17 on this platform
    caps.driverLibraryString = "n/a";
    const std::string& version = caps.driverVersionString;
    const std::vector<std::string> parts = SplitVersion(version);
    // Stays 0 unless the version string starts with "OpenGL ES", which separates an ES driver from
    // a desktop one. It is the driver's own version and can exceed the level: a level 1 device on
    // an ES 3 driver has 3 here.
    gles.esMajorVersion = 0;
    if (parts.size() >= 3 && parts[0] == "OpenGL" && parts[1] == "ES")
    {
        // atoi stops at the dot, so "3.2" gives 3.
        gles.esMajorVersion = std::atoi(parts[2].c_str());
        if (parts.size() >= 4)
            caps.driverLibraryString = parts[3];
    }
    // Desktop drivers start the string with the number, so "4.5.0" becomes "OpenGL 4.5.0", while
    // an ES string already carries the prefix and is kept.
    caps.fixedVersionString = (!parts.empty() && parts[0] == "OpenGL") ? version : "OpenGL " + version;
    caps.videoMemoryMB = VideoMemoryFromPhysical(GetGfxShellPhysicalMemoryMB());

    // Step 3: vendor flags.
    const std::string& renderer = caps.rendererString;
    gles.isPvrGpu = Contains(renderer, "PowerVR");
    gles.isMaliGpu = Contains(renderer, "Mali");
    gles.isAdrenoGpu = Contains(renderer, "Adreno");
    gles.isTegraGpu = Contains(renderer, "Tegra");
    gles.isIntelGpu = Contains(renderer, "Intel");
    gles.isNvidiaGpu = Contains(renderer, "NVIDIA");
    gles.isAMDGpu = Contains(renderer, "AMD") || Contains(renderer, "ATI");
    gles.isVivanteGpu = Contains(renderer, "Vivante");
    gles.isES2Gpu = false;
    // The list is consulted for level 1 alone, so the flag stays false from ES 3 on. Entries match
    // as substrings: "Adreno (TM) 2" covers a whole series, such as "Adreno (TM) 225".
    if (level == 1)
    {
        for (const char* legacy : {"Mali-200", "Mali-300", "Mali-400", "Mali-450", "PowerVR SGX", "Adreno (TM) 2",
                                   "Tegra 3", "Tegra 4", "Vivante GC1000", "VideoCore IV", "Bluestacks"})
            gles.isES2Gpu = gles.isES2Gpu || Contains(renderer, legacy);
    }
    gles.isPvrGpu = true;
    gles.isAdrenoGpuCopy = gles.isAdrenoGpu;
    gles.isPvrOrMaliGpu = gles.isPvrGpu || gles.isMaliGpu;
    caps.featureFlagB = true;
    caps.featureFlagC = true;
    caps.featureFlagE = true;
    caps.featureFlagA = false;

    // Step 4: features.
    caps.hasStereoscopic = desktop && api.GetInteger(GL_STEREO) == 1;
    gles.hasDebugLabel = has("GL_EXT_debug_label");
    gles.hasNVDepthNonlinear = hasFree("GL_NV_depth_nonlinear");
    gles.hasNVCoverageSample = hasFree("GL_NV_coverage_sample");
    // Below the levels with compute in core, all three extensions are needed together: dispatch
    // alone is of no use without image access and storage buffers to write results to.
    caps.hasComputeShaders = In(level, 11, 13) || In(level, 3, 4) ||
                             (hasFree("GL_ARB_compute_shader") && hasFree("GL_ARB_shader_image_load_store") &&
                              hasFree("GL_ARB_shader_storage_buffer_object"));
    gles.hasDrawIndirect = In(level, 8, 13) || In(level, 3, 4) || hasFree("GL_ARB_draw_indirect");
    gles.hasDrawBaseVertex = desktop || hasFree("GL_EXT_draw_elements_base_vertex") ||
                             hasFree("GL_OES_draw_elements_base_vertex") ||
                             hasFree("GL_ARB_draw_elements_base_vertex");
    gles.hasMultiDrawIndirect =
        In(level, 11, 13) || hasFree("GL_EXT_multi_draw_indirect") || hasFree("GL_ARB_multi_draw_indirect");
    gles.hasDirectStateAccess = level == 13 || hasFree("GL_ARB_direct_state_access");
    // Uses the context's real version, not the lowered level, so a 4.5 context run at level 9
    // still counts: 4 * 10 + 5 = 45. ES versions stay well below that.
    gles.requiresBlitRebind = major * 10 + minor >= 45 && gles.isAMDGpu;
    gles.hasCopyBuffer = desktop || es3 || hasFree("GL_ARB_copy_buffer");
    gles.bufferBindTarget = gles.hasCopyBuffer ? 2 : 1;
    caps.hasMultiSampleAutoResolve =
        hasFree("GL_EXT_multisampled_render_to_texture") || hasFree("GL_IMG_multisampled_render_to_texture");
    caps.hasSRGBReadWrite = desktop || es3 || hasFree("GL_EXT_sRGB") || hasFree("GL_EXT_texture_sRGB");
    gles.hasSRGBDecode = hasFree("GL_EXT_texture_sRGB_decode");
    caps.hasMipLevelBias = desktop;
    caps.hasMipMaxLevel = level != 1 || has("GL_APPLE_texture_max_level");
    gles.hasTextureMaxLevelParam = level != 1;
    caps.npot = (desktop || es3 || hasFree("GL_OES_texture_npot") || hasFree("GL_ARB_texture_non_power_of_two")) ? 2 : 1;
    caps.npotRT = caps.npot;
    // Every level attaches cube map faces to a framebuffer.
    caps.hasCubeRenderTexture = true;
    // Rendering into a texture's lower mips is core from OpenGL ES 3.0 on (ES 2
    // needs the extension), for cube faces and 3D slices as for 2D textures:
    // without it reflection probes would skip their convolution.
    caps.hasMipMappedRenderTexture = level != 1 || has("GL_OES_fbo_render_mipmap");
    caps.hasCubeRenderTextureMips = caps.hasMipMappedRenderTexture;
    // A GL clear covers the whole target, whatever the viewport.
    caps.clearsHonourViewport = false;
    bool storage = In(level, 10, 13) || es3 || hasFree("GL_ARB_texture_storage");
    // On level 1 the storage extension is not enough: either the max-level parameter or a driver
    // reporting ES 3 or later must come with it. This reads esMajorVersion, so the version string
    // has to be parsed first.
    if (!storage && hasFree("GL_EXT_texture_storage"))
        storage = level != 1 || has("GL_APPLE_texture_max_level") || gles.esMajorVersion > 2;
    gles.hasTextureStorage = storage;
    gles.hasTextureMultisample = desktop || In(level, 3, 4) || hasFree("GL_ARB_texture_multisample");
    caps.hasSparseTextures = (hasFree("GL_ARB_sparse_texture") || hasFree("GL_EXT_sparse_texture")) ? 1 : 0;
    gles.hasTextureStorageES2 = level == 1 && storage;
    // The renderer test comes first so that these Radeon series get mode 0 even if their level or
    // extensions would allow a swizzle. Mode 2 needs real swizzle support, mode 1 a BGRA format or
    // level 6. The texture format table further down depends on the result.
    if (Contains(renderer, "Radeon HD 2") || Contains(renderer, "Radeon HD 3") || Contains(renderer, "Radeon HD 4"))
        gles.textureSwizzle = 0;
    else if (es3 || In(level, 7, 13) || hasFree("GL_ARB_texture_swizzle") || hasFree("GL_EXT_texture_swizzle"))
        gles.textureSwizzle = 2;
    else if (level == 6 || hasFree("GL_APPLE_texture_format_BGRA8888") ||
             hasFree("GL_EXT_texture_format_BGRA8888") || hasFree("GL_IMG_texture_format_BGRA8888"))
        gles.textureSwizzle = 1;
    else
        gles.textureSwizzle = 0;
    gles.isNotDesktop = !desktop;
    caps.has3DTexture = level != 1 || has("GL_OES_texture_3D");
    caps.has3DRenderTextureMips = caps.hasMipMappedRenderTexture && caps.has3DTexture;
    caps.has2DArrayTexture = level != 1 && !gles.isVivanteGpu;
    gles.hasCopyImage = In(level, 11, 13) || level == 4 || hasFree("GL_ARB_copy_image") ||
                        hasFree("GL_OES_copy_image") || hasFree("GL_EXT_copy_image");
    caps.hasHalfFloatFilter =
        level != 1 || has("GL_OES_texture_half_float_linear") || has("GL_ARB_texture_float");
    // Unlike half floats, 32-bit float filtering is not core in OpenGL ES 3, so ES levels above 1
    // still have to list the extension.
    caps.hasFloatFilter = desktop || has("GL_OES_texture_float_linear") || has("GL_ARB_texture_float");
    gles.isDesktopContext = desktop || HasCommandLineArgument("force-desktop-glcontext");
    gles.hasStencilTexturing = In(level, 11, 13) || In(level, 3, 4) || hasFree("GL_ARB_stencil_texturing");
    gles.hasSamplerObjects = In(level, 7, 13) || es3 || hasFree("GL_ARB_sampler_objects");
    gles.hasInternalFormatQuery = In(level, 11, 13) || hasFree("GL_ARB_internalformat_query2");
    // A value of 1 means no anisotropy. The limit may be queried only with the extension present,
    // and the max keeps 1 as the floor if the driver answers 0.
    caps.maxAnisoLevel = 1;
    if (hasFree("GL_EXT_texture_filter_anisotropic") || hasFree("WEBKIT_EXT_texture_filter_anisotropic"))
        caps.maxAnisoLevel = std::max(1, api.GetInteger(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT));
    caps.hasAnisoFilter = caps.maxAnisoLevel > 1;
    if (level == 1)
        caps.hasRenderSurfaceStencil = !gles.isAdrenoGpu || has("GL_OES_depth_texture_cube_map");
    else
        caps.hasRenderSurfaceStencil = In(level, 2, 4) || In(level, 6, 13);
    caps.hasNativeDepthTexture = level != 1 || has("GL_OES_depth_texture") || has("GL_GOOGLE_depth_texture") ||
                                 has("WEBGL_depth_texture") || has("GL_WEBGL_depth_texture") ||
                                 has("GL_ARB_depth_texture");
    gles.hasPackedDepthStencil = In(level, 2, 4) || In(level, 6, 13) ||
                                 (level == 1 && (has("GL_OES_packed_depth_stencil") ||
                                                 has("GL_EXT_packed_depth_stencil")));
    // All three are needed, since the stencil bits live in the same packed texture as the depth.
    // Keep this after the lines that set its inputs.
    caps.hasStencilInDepthTexture =
        caps.hasNativeDepthTexture && caps.hasRenderSurfaceStencil && gles.hasPackedDepthStencil;
    gles.hasInvalidateFramebuffer = In(level, 11, 13) || es3 || hasFree("GL_ARB_invalidate_subdata") ||
                                    hasFree("GL_EXT_discard_framebuffer");
    // The two NV extensions count only as a pair: one supplies the blit, the other the choice of
    // the buffer it reads from.
    gles.hasBlitFramebuffer = desktop || es3 ||
                              (hasFree("GL_NV_framebuffer_blit") && hasFree("GL_NV_read_buffer")) ||
                              hasFree("GL_ARB_framebuffer_blit");
    gles.hasMultisampleBlit = desktop || gles.hasBlitFramebuffer || has("GL_APPLE_framebuffer_multisample");
    gles.hasMultisampleBlitScaled = hasFree("GL_EXT_framebuffer_multisample_blit_scaled");
    gles.isDesktopWithoutES2Compat =
        desktop && (!has("GL_ARB_ES2_compatibility") || gles.isIntelGpu || gles.isAMDGpu);
    // On level 1 the NV route needs both extensions, because choosing several outputs is of no use
    // unless a framebuffer can also hold several colour attachments.
    gles.hasDrawBuffers = In(level, 2, 4) || In(level, 6, 13) ||
                          (level == 1 && (has("WEBGL_draw_buffers") ||
                                          (has("GL_NV_draw_buffers") && has("GL_NV_fbo_color_attachments"))));
    gles.hasDepth24 = level != 1 || has("GL_OES_depth24");
    caps.hasRenderTo24bitDepth = gles.hasDepth24;
    gles.isES2 = level == 1;
    caps.isDesktop = desktop;
    gles.hasImplementationColorRead =
        !gles.isIntelGpu && (ES(level) || In(level, 9, 13) || has("GL_ARB_ES2_compatibility"));
    gles.hasFramebufferSRGBEnable =
        desktop || hasFree("GL_EXT_sRGB_write_control") || hasFree("GL_ARB_framebuffer_sRGB");
    gles.hasClearDepthf = In(level, 9, 13) || ES(level) || hasFree("GL_ARB_ES2_compatibility");
    // Depth comparison in samplers is core from OpenGL ES 3.0 on, and some
    // drivers do not list the extension there.
    caps.hasShadowSamplers = es3 || desktop || has("GL_EXT_shadow_samplers");
    // A depth texture that compares in the sampler is what the shadow-map
    // format renders into; without it shadow maps fall back to plain depth.
    caps.hasNativeShadowMap = caps.hasShadowSamplers;
    caps.shadowSamplersCopyA = caps.hasShadowSamplers;
    caps.shadowSamplersCopyB = caps.hasShadowSamplers;
    gles.hasMapBuffer = desktop || hasFree("GL_OES_mapbuffer") || hasFree("GL_ARB_vertex_buffer_object");
    gles.hasMapBufferRange =
        desktop || es3 || hasFree("GL_EXT_map_buffer_range") || hasFree("GL_ARB_map_buffer_range");
    gles.hasHalfVertex = desktop || es3 || hasFree("GL_OES_vertex_half_float");
    gles.isDesktopOrES31 = desktop || In(level, 3, 4);
    gles.hasIndirectParameters = hasFree("GL_ARB_indirect_parameters");
    gles.hasQueryBufferObject =
        In(level, 12, 13) || hasFree("GL_ARB_query_buffer_object") || hasFree("GL_AMD_query_buffer_object");
    gles.hasClearBufferObject = In(level, 12, 13) || hasFree("GL_ARB_clear_buffer_object");
    gles.hasES2Compat = false;
    gles.hasES3Compat = desktop && has("GL_ARB_ES3_compatibility");
    gles.hasES31Compat = desktop && has("GL_ARB_ES3_1_compatibility");
    // High precision in fragment shaders is optional in OpenGL ES 2, and a driver without it
    // reports zero range and precision. The zeros set beforehand give the same answer when the
    // entry point is null. From ES 3 on it is mandatory, so the other branch needs no query.
    if (level == 1)
    {
        GLint range[2] = {0, 0};
        GLint precision = 0;
        if (api.api.glGetShaderPrecisionFormat)
            api.api.glGetShaderPrecisionFormat(GL_FRAGMENT_SHADER, GL_HIGH_FLOAT, range, &precision);
        gles.hasHighpFloatInFragment = range[0] != 0 || range[1] != 0 || precision != 0;
    }
    else
    {
        gles.hasHighpFloatInFragment = true;
    }
    caps.isES = ES(level);
    caps.isNotES = !caps.isES;
    gles.hasShaderTextureLod = level != 1 || has("GL_EXT_shader_texture_lod");
    gles.isDesktopOrES3 = desktop || es3;
    // With the clamp on, GL_EXT_geometry_shader is looked up at level 4 and ignored at level 3;
    // without it, both levels look it up.
    auto hasLevel4 = [&](const char* name) { return level4OrFree && api.HasExtension(name); };
    gles.hasGeometryShader = desktop || hasLevel4("GL_ARB_geometry_shader4") || hasLevel4("GL_OES_geometry_shader") ||
                             hasLevel4("GL_EXT_geometry_shader");
    gles.hasTessellationShader = In(level, 8, 13) || hasLevel4("GL_ARB_tessellation_shader") ||
                                 hasLevel4("GL_OES_tessellation_shader") || hasLevel4("GL_EXT_tessellation_shader");
    gles.hasBufferStorage =
        In(level, 12, 13) || hasFree("GL_ARB_buffer_storage") || hasFree("GL_EXT_buffer_storage");
    gles.hasUniformBuffer = desktop || es3 || hasFree("GL_ARB_uniform_buffer_object");
    // On level 1 an instanced draw call is not enough: per-instance data needs uniform buffers
    // too, so a driver listing just ANGLE_instanced_arrays gets false. Levels 6 to 8 take the last
    // branch and report no instancing.
    if (es3 || In(level, 9, 13))
        caps.hasInstancing = gles.hasUniformBuffer;
    else if (level == 1)
        caps.hasInstancing = (hasFree("GL_NV_draw_instanced") || hasFree("GL_EXT_draw_instanced") ||
                              hasFree("GL_ARB_draw_instanced") || hasFree("ANGLE_instanced_arrays")) &&
                             gles.hasUniformBuffer;
    else
        caps.hasInstancing = false;
    caps.hasBlendMinMax = level != 1 || has("GL_EXT_blend_minmax");
    caps.hasBlendAdvanced =
        hasLevel4("GL_KHR_blend_equation_advanced") || hasLevel4("GL_NV_blend_equation_advanced");
    caps.hasBlendAdvancedCoherent = hasFree("GL_KHR_blend_equation_advanced_coherent") ||
                                    hasFree("GL_NV_blend_equation_advanced_coherent");
    // NVIDIA, Tegra and Adreno renderers are excluded even when they list the extension. The
    // general timer query flag below takes in this result, so the exclusion carries over unless
    // another timer extension or the level grants it.
    gles.hasDisjointTimerQuery = !gles.isNvidiaGpu && !gles.isTegraGpu && !gles.isAdrenoGpu &&
                                 hasFree("GL_EXT_disjoint_timer_query");
    caps.hasTimerQuery = In(level, 7, 13) || hasFree("GL_ARB_timer_query") || hasFree("GL_NV_timer_query") ||
                         gles.hasDisjointTimerQuery;
    caps.hasS3TCCompression = hasFree("GL_EXT_texture_compression_s3tc") ||
                              hasFree("WEBGL_compressed_texture_s3tc") ||
                              hasFree("WEBKIT_WEBGL_compressed_texture_s3tc");
    gles.hasSRGBCompressedS3TC = (desktop && caps.hasS3TCCompression) || has("GL_NV_sRGB_formats");
    gles.hasSRGBPVRTC = ES(level) && has("GL_EXT_pvrtc_sRGB");
    gles.hasProgramBinary = false;
    gles.hasProgramBinaryRetrievableHint = false;
    gles.hasTextureMaxLevel = level != 1 || has("GL_APPLE_texture_max_level");
    caps.featureFlagG = true;
    caps.featureFlagH = true;

    // Multisampled render targets and their sample count.
    if (In(level, 2, 4) || In(level, 6, 13))
        caps.hasMultiSampleRT = true;
    else if (caps.hasMultiSampleAutoResolve || clamped)
        caps.hasMultiSampleRT = caps.hasMultiSampleAutoResolve;
    else if (has("GL_ARB_framebuffer_object") || has("GL_APPLE_framebuffer_multisample"))
        caps.hasMultiSampleRT = true;
    else
        caps.hasMultiSampleRT = has("GL_NV_framebuffer_multisample") && has("GL_NV_framebuffer_blit");
    // One sample means no multisampling and is the value kept when neither multisample flag is
    // set.
    gles.maxSamples = 1;
    if (caps.hasMultiSampleRT || caps.hasMultiSampleAutoResolve)
    {
        // The IMG extension defines its own enum for the limit, so the name has to match the
        // extension present.
        const GLenum pname = has("GL_IMG_multisampled_render_to_texture") ? GL_MAX_SAMPLES_IMG : GL_MAX_SAMPLES;
        gles.maxSamples = api.GetInteger(pname);
        // A driver can list multisampling and still report no samples. Both flags are then
        // withdrawn and the count goes back to 1, so later code never meets a count of 0.
        if (gles.maxSamples == 0)
        {
            caps.hasMultiSampleRT = false;
            caps.hasMultiSampleAutoResolve = false;
            gles.maxSamples = 1;
        }
    }

    // Step 5: limits.
    caps.maxTexUnits = std::min(api.GetInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS), 32);
    caps.maxTexImageUnits = caps.maxTexUnits;
    caps.maxTexCoords = caps.maxTexUnits;
    gles.hasVertexTextures = api.GetInteger(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS) > 0;
    caps.maxTextureSize = api.GetInteger(GL_MAX_TEXTURE_SIZE);
    caps.maxCubeMapSize = api.GetInteger(GL_MAX_CUBE_MAP_TEXTURE_SIZE);
    // The layer limit is queried only where array textures are reported; otherwise one slice is
    // the whole texture.
    caps.maxTextureArraySlices = caps.has2DArrayTexture ? api.GetInteger(GL_MAX_ARRAY_TEXTURE_LAYERS) : 1;
    // Nothing in this function sets hasRenderToTexture, so it is an input: when the caller leaves
    // it false, maxRenderTextureSize is not touched either.
    if (caps.hasRenderToTexture)
        caps.maxRenderTextureSize = api.GetInteger(GL_MAX_RENDERBUFFER_SIZE);
    caps.copyTextureSupport = gles.hasCopyImage ? 31 : 0;
    gles.defaultRenderTextureFormat = 0;
    // A 5-6-5 framebuffer on ES makes format 4 the default for render textures; any other layout
    // keeps 0, and desktop is not asked at all.
    if (!desktop)
    {
        const DispatchTableGLES::FramebufferBits bits = api.GetFramebufferBits();
        if (bits.red == 5 && bits.green == 6 && bits.blue == 5)
            gles.defaultRenderTextureFormat = 4;
    }
    // The clamp keeps the count between 1 and 8, so a driver reporting 16 attachments gives 8 and
    // one reporting 0 still gives 1.
    caps.maxMRTs = gles.hasDrawBuffers ? std::clamp(api.GetInteger(GL_MAX_COLOR_ATTACHMENTS), 1, 8) : 1;
    // These limits are unknown enums to a context without compute, so they are queried behind the
    // flag and otherwise left as they were.
    if (caps.hasComputeShaders)
    {
        gles.maxShaderStorageBufferBindings = std::min(api.GetInteger(GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS), 24);
        gles.maxAtomicCounterBufferBindings = std::min(api.GetInteger(GL_MAX_ATOMIC_COUNTER_BUFFER_BINDINGS), 8);
    }
    // Several feedback buffers need level 8 or the ARB extension, and then at most 4 are used.
    // Levels 2 to 4, 6 and 7 fall back to a single buffer, and level 1 has none.
    if (level == 1)
        gles.maxTransformFeedbackBuffers = 0;
    else if (In(level, 8, 13) || (!clamped && has("GL_ARB_transform_feedback3")))
        gles.maxTransformFeedbackBuffers = std::min(api.GetInteger(GL_MAX_TRANSFORM_FEEDBACK_BUFFERS), 4);
    else
        gles.maxTransformFeedbackBuffers = (desktop || es3) ? 1 : 0;
    caps.hasTransformFeedback = gles.maxTransformFeedbackBuffers > 0;
    // OpenGL ES 2 reports this limit in four-component vectors, the others in components.
    // Multiplying by 4 puts both in one unit: 128 vectors become 512 components.
    gles.maxVertexUniforms = level == 1 ? api.GetInteger(GL_MAX_VERTEX_UNIFORM_VECTORS) * 4
                                        : api.GetInteger(GL_MAX_VERTEX_UNIFORM_COMPONENTS);
    if (gles.hasUniformBuffer)
    {
        gles.maxUniformBlockSize = api.GetInteger(GL_MAX_UNIFORM_BLOCK_SIZE);
        gles.maxUniformBufferBindings = std::min(api.GetInteger(GL_MAX_UNIFORM_BUFFER_BINDINGS), 64);
    }
    // At most 11 attributes are used, so a driver offering 16 still gives 11.
    gles.maxAttributes = std::min(api.GetInteger(GL_MAX_VERTEX_ATTRIBS), 11);

    // Step 6: the shader platform tag.
    gles.shaderPlatformTags[0] = desktop ? "glcore " : (level == 1 ? "gles " : "gles3 ");
    gles.shaderPlatformTagCount = 1;

    // Step 7: texture formats.
    const bool rg = desktop || es3 || hasFree("GL_EXT_texture_rg") || hasFree("GL_ARB_texture_rg");
    const bool floatTextures = desktop || es3 || hasFree("GL_OES_texture_float") || hasFree("GL_ARB_texture_float");
    const bool halfTextures =
        desktop || es3 || hasFree("GL_OES_texture_half_float") || hasFree("GL_ARB_texture_float");
    const bool norm16 = !ES(level) || has("GL_EXT_texture_norm16");
    const bool pvrtc = hasFree("GL_IMG_texture_compression_pvrtc") || hasFree("WEBGL_compressed_texture_pvrtc");
    const bool atc = hasFree("GL_AMD_compressed_ATC_texture") || hasFree("GL_ATI_texture_compression_atitc") ||
                     hasFree("WEBGL_compressed_texture_atc");
    const bool astc =
        hasLevel4("GL_KHR_texture_compression_astc_ldr") || hasLevel4("WEBGL_compressed_texture_astc_ldr");
    // AMD renderers get no ETC2 even at levels where it is core, and formats 41 to 47 go with it.
    const bool etc2 = !gles.isAMDGpu && (In(level, 11, 13) || es3 || hasFree("GL_ARB_ES3_compatibility") ||
                                         hasFree("WEBGL_compressed_texture_es3"));
    // The index is the engine's texture format number, so the order of these entries is fixed by
    // that enumeration. Numbers not assigned here keep the value they came in with.
    bool* formats = caps.supportsTextureFormat;
    formats[2] = formats[5] = formats[6] = false;
    formats[7] = true;
    formats[8] = desktop;
    formats[9] = gles.textureSwizzle == 2 && norm16;
    formats[10] = hasFree("GL_EXT_texture_compression_dxt1") || hasFree("GL_ANGLE_texture_compression_dxt1");
    formats[11] = hasFree("GL_CHROMIUM_texture_compression_dxt3") || hasFree("GL_ANGLE_texture_compression_dxt3");
    formats[12] = hasFree("GL_CHROMIUM_texture_compression_dxt5") || hasFree("GL_ANGLE_texture_compression_dxt5");
    formats[14] = gles.textureSwizzle != 0;
    formats[15] = formats[16] = rg && halfTextures;
    formats[17] = halfTextures;
    formats[18] = formats[19] = rg && floatTextures;
    formats[20] = floatTextures;
    for (int i = 30; i <= 33; ++i)
        formats[i] = pvrtc;
    // An ETC2 decoder also reads ETC1 data, so ETC2 support is enough for format 34 without the
    // ETC1 extension.
    formats[34] = hasFree("GL_OES_compressed_ETC1_RGB8_texture") || hasFree("WEBGL_compressed_texture_etc1") || etc2;
    formats[35] = formats[36] = atc;
    for (int i = 41; i <= 47; ++i)
        formats[i] = etc2;
    for (int i = 48; i <= 59; ++i)
        formats[i] = astc;

    // Cleared first, so that without compute shaders the whole table reads false, whatever caps
    // held before.
    for (bool& entry : caps.supportsRandomWriteFormat)
        entry = false;
    if (caps.hasComputeShaders)
    {
        for (int i : {0, 2, 11, 14, 17, 19})
            caps.supportsRandomWriteFormat[i] = true;
        // Desktop adds six formats to the six that every compute-capable level gets, for twelve in
        // total.
        if (desktop)
            for (int i : {8, 12, 13, 15, 16, 18})
                caps.supportsRandomWriteFormat[i] = true;
    }

    // Step 8: log.
    ConsolePrint("Renderer: %s\n", caps.rendererString.c_str());
    ConsolePrint("Vendor:   %s\n", caps.vendorString.c_str());
    ConsolePrint("Version:  %s\n", caps.driverVersionString.c_str());
    ConsolePrint("GLES:     %d\n", gles.esMajorVersion);
    const std::string extensions = api.GetExtensionsString();
    // An empty list is logged as a failure but does not stop detection; the flags above are
    // already set by then.
    if (extensions.empty())
        ConsolePrint("glGetString(GL_EXTENSIONS) - failure");
    else
        ConsolePrint("%s", extensions.c_str());
}
