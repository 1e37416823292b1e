#pragma once
// The public types of the immediate-mode GUI's native side.

class ClipStack;
class GUIStyle;
struct ClipEntry;
struct ControlIdList;
struct DisplayGUIContext;
struct GlobalControlState;
struct GUIContentData;
struct GUIStyleState;
struct RectOffset;
