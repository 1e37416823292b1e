#pragma once
// Public types of the cameras, lights and renderer scene folder.

class Camera;
class CanvasBatchIntermediateRenderer;
class GraphicsSettings;
class RenderCamera;
class RenderManager;
class ShadowMapCache;
struct CachedShadowData;
struct CullResults;
struct ImageFilter;
enum class BuiltinShaderType : int;
struct BuiltinShaderSeam;
struct BuiltinShaderSettings;
struct PlatformShaderSettings;
