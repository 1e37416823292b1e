#pragma once
// The active colour space: the player settings' choice when the graphics
// capabilities support it, else gamma.
//
// The player settings and the graphics capabilities own the two facts this
// needs; they hand them over through SetColorSpaceSource (Math sits below
// both). GetActiveColorSpace runs on the main thread; GetCachedActiveColorSpace
// may be read from any thread (texture uploads read it).

constexpr int kUninitializedColorSpace = -1;
constexpr int kGammaColorSpace = 0;
constexpr int kLinearColorSpace = 1;

// Answers false while the player settings do not exist; otherwise stores
// their colour-space value in outColorSpace.
using PlayerSettingsColorSpaceFunction = bool (*)(int& outColorSpace);
// Whether the graphics capabilities support rendering in colorSpace.
using ColorSpaceSupportFunction = bool (*)(int colorSpace);

// Installs the two queries (either may be null: no player settings, or no
// support reported). Installing forgets the cached answer.
void SetColorSpaceSource(PlayerSettingsColorSpaceFunction playerSettings, ColorSpaceSupportFunction support);

// -1 while there are no player settings (nothing is cached then); otherwise
// the supported setting or 0, which is also cached.
int GetActiveColorSpace();

// The last answer of GetActiveColorSpace that was not -1; -1 before that.
int GetCachedActiveColorSpace();

// One colour channel from gamma to linear space (the sRGB curve in 0..1, the
// 2.2 power above 1) and back (0 below 0).
float GammaToLinearSpace(float value);
float LinearToGammaSpace(float value);
