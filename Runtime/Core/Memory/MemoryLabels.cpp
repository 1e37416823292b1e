/*
 * Turns a label number into a printable name by direct lookup in a constant table, with fallbacks
 * for numbers outside it.
 */
#include "Runtime/Core/Memory/MemoryManager.h"

namespace
{
// Indexed by label; the out-of-memory report prints these.
constexpr const char* kLabelNames[kMemLabelCount] = {
    "TempLabels", "TempAlloc", "TempJobAlloc", "TempOverflow", "RegularLabels", "Default", "Permanent", "Log",
    "NewDelete", "MallocFree", "Thread", "PVS", "Manager", "DynamicGeometry", "VertexData", "ImmediateGeometry",
    "Geometry", "BatchedGeometry", "Particles", "Texture", "Shader", "Material", "TextureCache", "GfxDevice",
    "GfxThread", "Animation", "Audio", "AudioData", "AudioProcessing", "AudioTemp", "FMOD", "FMODStream",
    "FMODSample", "FMODExtraDSP", "Font", "Physics", "Physics2D", "Serialization", "Input", "IO",
    "IO2", "ThreadStack", "JobScheduler", "TextAsset", "GarbageCollector", "GLib", "GLibImage", "Mono",
    "MonoCode", "ScriptingNativeRuntime", "BaseObject", "Resource", "Renderer", "Transform", "File", "Network",
    "WebCam", "Profiler", "MemoryProfiler", "MemoryProfilerString", "Culling", "Skinning", "Terrain", "TerrainPhysics",
    "Shadow", "STL", "String", "StaticString", "DynamicArray", "UTF16String", "Utility", "Curl",
    "PoolAlloc", "AI", "AssetServerCache", "TypeTree", "ScriptManager", "Substance", "Sprites", "GI",
    "Onet", "ClusterRenderer", "ClusterInput", "Director", "GPUMemory", "CloudService", "WebRequest", "VR",
    "SceneManager", "MessageLoop", "LazyScriptCache", "Speech", "EditorGui", "EditorUtility", "VersionControl", "UndoBuffer",
    "Undo", "AssetDatabase", "StreamingManager", "PreviewImage", "AssetImporter", "RestService", "FBXImporter", "EditorGi",
    "Yaml", "", "CADImporter", "OrvanConnect", "WebViewCallback", "Collab", "PS3VideoMemory", "PS3RingBuffers",
    "PS3RSXBuffers", "PS3DelayedRelease", "PSP2GXMBuffers", "PSP2GXMVertexData", "PS4ShaderUcode", "WinRTTLS", "XboxOneGpuMemory", "GIS",
    "WiiUMP4", "CafeOSDynLoad", "InvalidAlloc", "SketchUp", "EditorMetric", "SpatialMapping",
};
}

// The label is the index, so the table must follow the label numbering: label 8 gives "NewDelete",
// and the empty entry after "Yaml" holds index 105. An entry inserted or dropped midway shifts
// every name after it, and a table one name short still compiles, with a null at its end.
const char* GetMemoryLabelName(MemoryLabel label)
{
    if (label >= 0 && label < kMemLabelCount)
        return kLabelNames[label];
    // There is no upper limit and no look at the slots: a label whose custom allocator was removed
    // still gives "Custom".
    if (label >= kMemFirstCustomLabel)
        return "Custom";
    // Negative labels end here, such as the -1 of a failed AddCustomAllocator. The out-of-memory
    // report prints the result with %s, which needs a string, not null.
    return "";
}
