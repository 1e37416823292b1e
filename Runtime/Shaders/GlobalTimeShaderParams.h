#pragma once
// The built-in time and colour-space vectors shaders read ("_Time",
// "_SinTime", "_CosTime", "_PiTime", "orvan_DeltaTime" and the four
// "orvan_ColorSpace*" constants), written into the device's built-in block.
// Main thread, with a graphics device.

// time < 0: the time since the current scene was loaded, from the time
// manager.
void SetGlobalTimeShaderParams(float time);

struct BuiltinShaderParams;
// What SetGlobalTimeShaderParams writes, from the time t, the frame delta and
// the smoothed delta (each clamped to 0.005..0.2) and the colour space.
void WriteTimeShaderParams(BuiltinShaderParams& params, float t, float delta, float smoothDelta, int colorSpace);
