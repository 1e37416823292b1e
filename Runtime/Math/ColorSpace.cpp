#include "Runtime/Math/ColorSpace.h"

#include <atomic>

namespace
{
std::atomic<PlayerSettingsColorSpaceFunction> s_PlayerSettingsColorSpace{nullptr};
std::atomic<ColorSpaceSupportFunction> s_ColorSpaceSupport{nullptr};
// Release on store pairs with the acquire load in GetCachedActiveColorSpace.
std::atomic<int> s_CachedColorSpace{kUninitializedColorSpace};
} // namespace

void SetColorSpaceSource(PlayerSettingsColorSpaceFunction playerSettings, ColorSpaceSupportFunction support)
{
    s_PlayerSettingsColorSpace.store(playerSettings);
    s_ColorSpaceSupport.store(support);
    s_CachedColorSpace.store(kUninitializedColorSpace, std::memory_order_release);
}

int GetActiveColorSpace()
{
    const PlayerSettingsColorSpaceFunction playerSettings = s_PlayerSettingsColorSpace.load();
    int setting = kGammaColorSpace;
    if (playerSettings == nullptr || !playerSettings(setting))
        return kUninitializedColorSpace;

    const ColorSpaceSupportFunction support = s_ColorSpaceSupport.load();
    const int active = (support != nullptr && support(setting)) ? setting : kGammaColorSpace;
    s_CachedColorSpace.store(active, std::memory_order_release);
    return active;
}

int GetCachedActiveColorSpace()
{
    return s_CachedColorSpace.load(std::memory_order_acquire);
}
