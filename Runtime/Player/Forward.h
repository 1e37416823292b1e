#pragma once
// Public types of the player layer.

struct FrameTimingRecord;
class ObjectDeletionBatch;
struct ObjectDeletionBatchStats;
