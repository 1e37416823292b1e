#pragma once
// Public types of the shaders, materials and renderers folder.

class LowerResBlitTexture;
class QualitySettings;
class ScreenManager;
struct QualitySetting;
struct ScreenResolution;
