/*
 * Declares types of the device layer by name alone, so headers that only pass pointers or
 * references to them need not include the definitions.
 */
#pragma once
// Public types of the graphics device layer.

class AsyncUploadManager;
class DynamicVBO;
class GfxDevice;
class GfxDeviceNull;
class GfxDeviceStats;
class GfxThreadableDevice;
class GpuProgram;
class TextureIdMap;
struct AsyncUploadTicket;
struct ChannelInfo;
struct DynamicVBOChunkHandle;
struct GfxBuffer;
struct GfxDeviceAsyncCommand;
struct GfxDeviceState;
struct GraphicsCaps;
struct RenderSurfaceBase;
struct RenderSurfaceHandle;
struct RenderTargetSetup;
struct VertexChannelLayout;
