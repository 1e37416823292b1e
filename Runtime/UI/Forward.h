#pragma once
// The public types of the UI canvas folder.

struct CanvasBatchData;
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
