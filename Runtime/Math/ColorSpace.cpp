/*
 * Resolves the active colour space through two installed queries and converts single channels
 * between gamma and linear. GetActiveColorSpace runs the queries on each call and stores a
 * successful answer, while GetCachedActiveColorSpace only reads that stored value. After
 * SetColorSpaceSource the cache stays at -1 until GetActiveColorSpace succeeds again.
 */
#include "Runtime/Math/ColorSpace.h"

#include <atomic>
#include <cmath>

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
    // Leaves before the store, so an earlier cached answer survives a failed query.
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

float GammaToLinearSpace(float value)
{
    // Negative input takes this linear branch too and stays negative, unlike in
    // LinearToGammaSpace.
    if (value <= 0.04045f)
        return value / 12.92f;
    if (value < 1.0f)
        return std::pow((value + 0.055f) / 1.055f, 2.4f);
    // Returned exactly, so white does not depend on the rounding of pow.
    if (value == 1.0f)
        return 1.0f;
    return std::pow(value, 2.2f);
}

float LinearToGammaSpace(float value)
{
    if (value <= 0.0f)
        return 0.0f;
    if (value <= 0.0031308f)
        return 12.92f * value;
    if (value < 1.0f)
        return 1.055f * std::pow(value, 0.4166667f) - 0.055f;
    if (value == 1.0f)
        return 1.0f;
    return std::pow(value, 0.45454547f);
}
