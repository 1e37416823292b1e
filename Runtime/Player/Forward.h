#pragma once
// Public types of the player layer.

struct FrameTimingRecord;
class ObjectDeletionBatch;
struct ObjectDeletionBatchStats;
// Settings managers and the module registry.
class BuildSettings;
class PlayerSettings;
class RuntimeInitializeOnLoadManager;
struct ClassInfo;
struct ClassMethodInfo;
struct ModuleCallbacks;
