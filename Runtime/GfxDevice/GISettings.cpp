#include "Runtime/GfxDevice/GISettings.h"

const GISettings& GetGISettings()
{
    // FIXME: answers the defaults until the scene's lightmap settings
    // manager exists to hold the record.
    static const GISettings s_Defaults;
    return s_Defaults;
}
