#pragma once
// Public types of the shaders, materials and renderers folder.

class LowerResBlitTexture;
class QualitySettings;
class ScreenManager;
struct ComputeConstantBufferList;
struct ComputeKernelBindings;
struct ComputeUniformList;
struct QualitySetting;
struct ScreenResolution;
