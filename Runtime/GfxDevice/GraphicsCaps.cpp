/*
 * Keeps the one capability record of the process and turns what was detected into decisions and
 * messages. The constructor sets cautious table defaults, and GetGraphicsCaps hands out the shared
 * record by reference for the device code to fill. FinishGraphicsCaps must run after the fields it
 * combines are filled, since it reads them once and stores the result. The requirement messages
 * read the record's version, level and renderer text, so they must be built before
 * ReleaseGraphicsCapsStrings empties that text.
 */
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxShellQueries.h"

namespace
{
constexpr int kMinimumMemoryForDerivedFeatureSetMB = 450;
constexpr int kRenderTextureFormatDepth = 1;
}

GraphicsCaps::GraphicsCaps()
{
    // These arrays have no initialisers in the class, so the loops here must cover every entry.
    // Formats 0 to 21 start as supported, 22 to 61 do not.
    for (int format = 0; format < kTextureFormatCount; ++format)
        supportsTextureFormat[format] = format <= 21;
    for (int format = 0; format < kRenderTextureFormatCount; ++format)
    {
        supportsRenderTextureFormat[format] = format == 7 || format == 9;
        supportsRandomWriteFormat[format] = false;
    }
    for (std::int32_t& value : formatValueTable)
        value = -1;
}

GraphicsCaps& GetGraphicsCaps()
{
    // Built on first use, so static initialisers of other files may read it.
    static GraphicsCaps s_Caps;
    return s_Caps;
}

void FinishGraphicsCaps(GraphicsCaps& caps)
{
    const int memoryMB = GetGfxShellPhysicalMemoryMB();
    // A reading of 0 counts as enough: 0 and 450 pass, 449 fails.
    const bool enoughMemory = memoryMB == 0 || memoryMB >= kMinimumMemoryForDerivedFeatureSetMB;
    caps.supportsDerivedFeatureSet = caps.shaderLevel >= 30 && caps.hasRenderToTexture &&
                                     caps.supportsRenderTextureFormat[kRenderTextureFormatDepth] &&
                                     caps.hasRenderSurfaceStencil && caps.baseFeatureFlag && enoughMemory;
    // Both results are stored before the callbacks run, so a listener reading this record sees its
    // final state.
    caps.pendingFinish = false;
    GlobalCallbacks::Get().graphicsCapsReady.Invoke();
}

void ReleaseGraphicsCapsStrings()
{
    GraphicsCaps& caps = GetGraphicsCaps();
    // Swapping with an empty temporary hands it the old buffer to free; clear() would usually keep
    // the capacity.
    for (std::string* text : {&caps.rendererString, &caps.vendorString, &caps.driverVersionString,
                              &caps.fixedVersionString, &caps.driverLibraryString})
        std::string().swap(*text);
}

std::string GetGraphicsApiRequirementMessage(const GraphicsCaps& caps, int rendererId)
{
    const int major = caps.gles.majorVersion;
    const int minor = caps.gles.minorVersion;
    // One comparable number, for example 3.1 becomes 31, which fails the check below while 3.2
    // becomes 32 and passes.
    const int version = major * 10 + minor;
    const char* renderer = caps.rendererString.c_str();
    if (rendererId == 17)
    {
        if (version > 31)
            return {};
        return Format("OpenGL 3.2 is required. Your GPU (%s) or OpenGL drivers only supports OpenGL %i.%i", renderer,
                      major, minor);
    }
    if (rendererId != 8 && rendererId != 11)
        return {};

    const char* required = nullptr;
    int lowestGoodVersion = 0;
    // The context level picks the minimum version; levels without a case yield no message.
    switch (caps.gles.level)
    {
        case 1:
            required = "2.0";
            lowestGoodVersion = 20;
            break;
        case 2:
            if (version == 0)
                return Format("Your GPU (%s) or driver doesn't support OpenGL ES 3", renderer);
            required = "3.0";
            lowestGoodVersion = 30;
            break;
        case 3:
        case 4:
            required = "3.1";
            lowestGoodVersion = 31;
            break;
        default:
            return {};
    }
    if (version >= lowestGoodVersion)
        return {};
    return Format("OpenGL ES %s is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i", required,
                  renderer, major, minor);
}

std::string GetGraphicsApiRequirementMessage(const GraphicsCaps& caps)
{
    const GfxDevice* device = GetGfxDevice();
    return GetGraphicsApiRequirementMessage(caps, device != nullptr ? device->GetRenderer() : kGfxRendererNone);
}
