#pragma once
// Public types of the player layer.

struct FrameTimingRecord;
