#include "Runtime/GfxDevice/GISettings.h"

#include "Runtime/Shaders/Renderers/LightmapSettings.h"

const GISettings& GetGISettings()
{
    // Between scenes no manager exists; the defaults are what a new one
    // would hold.
    if (const LightmapSettings* settings = GetLightmapSettingsOrNull())
        return settings->GetGISettings();
    static const GISettings s_Defaults;
    return s_Defaults;
}
