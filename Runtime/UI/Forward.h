#pragma once
// The public types of the UI canvas folder.

struct CanvasBatch;
struct CanvasBatchData;
struct CanvasBatchGroup;
struct CanvasDrawRecord;
struct CanvasElement;
struct CanvasRendererHandle;
struct CanvasRendererRecord;
class CanvasManager;
class CanvasRendererRecords;

namespace UI
{
class Canvas;
class CanvasGroup;
class CanvasRenderer;
} // namespace UI
