#pragma once
// Public types of the cameras, lights and renderer scene folder.

class GraphicsSettings;
enum class BuiltinShaderType : int;
struct BuiltinShaderSeam;
struct BuiltinShaderSettings;
struct CameraManagerLifecycle;
struct PlatformShaderSettings;
