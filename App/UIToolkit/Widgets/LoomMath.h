#pragma once
// The toolkit's stateless math: scalars and indices, hexadecimal and packed
// colours, texture rectangles, frame-rate independent springs (1 ms steps),
// distances on screen, pivot offsets, DPI scaling and content constraining.
// Rounding is the engine's (halves to even) unless an operation says
// otherwise. Any thread for the pure helpers; ScaleForDpi and the camera
// form of DistanceToQuad ask the engine, main thread only.

#include "App/UIToolkit/Widgets/UIWidget.h"
#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Math/Bounds.h"
#include "Scripts/EngineApi/Math/Color.h"
#include "Scripts/EngineApi/Math/Quaternion.h"
#include "Scripts/EngineApi/Math/Rect.h"
#include "Scripts/EngineApi/Math/Vectors.h"

#include <cstdint>
#include <initializer_list>

namespace OrvanEngine
{
    class Camera;
}

class LoomMath : public System::Object
{
    ORVAN_SCRIPTING_CLASS(LoomMath)
public:
    using Vector2 = OrvanEngine::Vector2;
    using Vector3 = OrvanEngine::Vector3;

    // Not clamped.
    static float Lerp(float from, float to, float factor) { return from * (1.0f - factor) + to * factor; }
    static std::int32_t ClampIndex(std::int32_t val, std::int32_t max);
    static std::int32_t RepeatIndex(std::int32_t val, std::int32_t max);
    static float WrapAngle(float angle);
    static float Wrap01(float val);
    static float RotateTowards(float from, float to, float maxAngle);

    // Anything that is not a hexadecimal digit gives 15.
    static std::int32_t HexDigitToInt(char16_t ch);
    static char16_t IntToHexDigit(std::int32_t num);
    // Two, six and eight upper-case digits, zero-padded.
    static Scripting::StringRef ToHex8(std::int32_t num);
    static Scripting::StringRef ToHex24(std::int32_t num);
    static Scripting::StringRef ToHex32(std::int32_t num);
    // R in the top byte, A in the lowest. Each channel is limited to 0..255
    // so one out of range never spills into its neighbour.
    static std::int32_t ColorToInt(OrvanEngine::Color c);
    static OrvanEngine::Color IntToColor(std::int32_t val);
    static OrvanEngine::Color UIntToColor(std::uint32_t val) { return IntToColor(std::int32_t(val)); }
    static Scripting::StringRef ToBinaryText(std::int32_t val, std::int32_t bits);

    static OrvanEngine::Rect PixelsToTexCoords(OrvanEngine::Rect rect, std::int32_t width, std::int32_t height);
    static OrvanEngine::Rect TexCoordsToPixels(OrvanEngine::Rect rect, std::int32_t width, std::int32_t height,
                                               bool round);
    static OrvanEngine::Rect RoundRect(OrvanEngine::Rect rect);
    static OrvanEngine::Rect RoundTexCoords(OrvanEngine::Rect rect, std::int32_t width, std::int32_t height);
    // The offset that moves the content (minRect..maxRect) into the area.
    static Vector2 ConstrainRect(Vector2 minRect, Vector2 maxRect, Vector2 minArea, Vector2 maxArea);

    // The distance to move this frame; velocity decays in place. Strength 0
    // moves at the velocity undamped; 1000 and above stop at once.
    static Vector3 DampenVelocity(Vector3& velocity, float strength, float deltaTime);
    static Vector2 DampenVelocity(Vector2& velocity, float strength, float deltaTime);
    static float SpringLerp(float strength, float deltaTime);
    static float SpringLerp(float from, float to, float strength, float deltaTime);
    static Vector2 SpringLerp(Vector2 from, Vector2 to, float strength, float deltaTime);
    static Vector3 SpringLerp(Vector3 from, Vector3 to, float strength, float deltaTime);
    static OrvanEngine::Quaternion SpringLerp(OrvanEngine::Quaternion from, OrvanEngine::Quaternion to, float strength,
                                              float deltaTime);

    static float DistanceToSegment(Vector2 point, Vector2 a, Vector2 b);
    // 0 inside the quad, else the distance to its nearest edge.
    static float DistanceToQuad(Scripting::ArrayRef<Vector2> screenPoints, Vector2 pos);
    static float DistanceToQuad(Scripting::ArrayRef<Vector3> worldPoints, Vector2 pos,
                                Scripting::Ref<OrvanEngine::Camera> cam);

    // The widgets under content in relativeTo's space; clipping panels
    // count with their own rectangle and hide what is below them. Missing
    // objects or no widgets give empty bounds at the origin.
    static OrvanEngine::Bounds RelativeWidgetBounds(Scripting::Ref<OrvanEngine::Transform> trans);
    static OrvanEngine::Bounds RelativeWidgetBounds(Scripting::Ref<OrvanEngine::Transform> trans,
                                                    bool considerInactive);
    static OrvanEngine::Bounds RelativeWidgetBounds(Scripting::Ref<OrvanEngine::Transform> relativeTo,
                                                    Scripting::Ref<OrvanEngine::Transform> content);
    static OrvanEngine::Bounds RelativeWidgetBounds(Scripting::Ref<OrvanEngine::Transform> relativeTo,
                                                    Scripting::Ref<OrvanEngine::Transform> content,
                                                    bool considerInactive, bool considerChildren);

    static Vector2 GetPivotOffset(UIWidget::Pivot pv);
    static UIWidget::Pivot PivotFromOffset(Vector2 offset);

    // The widgets under trans that are enabled on active objects, in world
    // space; without any, empty bounds at trans's position.
    static OrvanEngine::Bounds WorldWidgetBounds(Scripting::Ref<OrvanEngine::Transform> trans);

    // Moves by whole pixels, carrying the anchored edges along.
    static void MoveRect(Scripting::Ref<UIAnchoredRect> rect, float x, float y);
    static void MoveWidget(Scripting::Ref<UIWidget> w, float x, float y) { MoveRect(w, x, y); }
    // Drags the pivot point of w by (x, y) in its parent's space; a centred
    // widget grows on both sides by even steps and ignores the maximum.
    static void ResizeWidget(Scripting::Ref<UIWidget> w, UIWidget::Pivot pivot, float x, float y);
    static void ResizeWidget(Scripting::Ref<UIWidget> w, UIWidget::Pivot pivot, float x, float y,
                             std::int32_t minWidth, std::int32_t minHeight, std::int32_t maxWidth,
                             std::int32_t maxHeight);
    // Edge movements in pixels in the widget's rotated frame; the anchored
    // edges keep the new sides.
    static void AdjustWidgetEdges(Scripting::Ref<UIWidget> w, float left, float bottom, float right, float top);
    static void AdjustWidgetEdges(Scripting::Ref<UIWidget> w, float left, float bottom, float right, float top,
                                  std::int32_t minWidth, std::int32_t minHeight);
    static void AdjustWidgetEdges(Scripting::Ref<UIWidget> w, float left, float bottom, float right, float top,
                                  std::int32_t minWidth, std::int32_t minHeight, std::int32_t maxWidth,
                                  std::int32_t maxHeight);

    // A height in pixels as it would be at 96 dpi, made even.
    static std::int32_t ScaleForDpi(float height);

    // A screen point in relativeTo's space (or its parent's), through the
    // camera that draws relativeTo's layer; without one, a warning and pos
    // unchanged.
    static Vector2 ScreenToLocal(Vector2 pos, Scripting::Ref<OrvanEngine::Transform> relativeTo);
    static Vector2 ScreenToParentLocal(Vector2 pos, Scripting::Ref<OrvanEngine::Transform> relativeTo);
    // The point of uiCam's view over worldPos as worldCam sees it, in the
    // space of relativeTo's parent when there is one.
    static Vector3 WorldToUiLocal(Vector3 worldPos, Scripting::Ref<OrvanEngine::Camera> worldCam,
                                  Scripting::Ref<OrvanEngine::Camera> uiCam,
                                  Scripting::Ref<OrvanEngine::Transform> relativeTo);
    // Puts trans over a world point; the shorter forms find the cameras
    // from the layers and do nothing without them.
    static void PlaceOverWorldPoint(Scripting::Ref<OrvanEngine::Transform> trans, Vector3 worldPos,
                                    Scripting::Ref<OrvanEngine::Camera> worldCam,
                                    Scripting::Ref<OrvanEngine::Camera> myCam);
    static void PlaceOverWorldPoint(Scripting::Ref<OrvanEngine::Transform> trans, Vector3 worldPos,
                                    Scripting::Ref<OrvanEngine::Camera> worldCam);
    static void PlaceOverWorldPoint(Scripting::Ref<OrvanEngine::Transform> trans,
                                    Scripting::Ref<OrvanEngine::Transform> target);

    // Values that reach the toolkit from scripts and data must be finite: a
    // NaN position or clip region would reach the device as vertices, and a
    // NaN scroll offset never leaves. True when every value is finite; else
    // false after one error naming what refused them, for example
    // "UIScrollView.MoveRelative: refused a value that is not finite (nan, 0, 0)".
    static bool AcceptFinite(const char* what, std::initializer_list<float> values);

private:
    // The frame's step count: at most one second of 1 ms steps.
    static std::int32_t SpringSteps(float deltaTime);
    // The distance factor and decay of DampenVelocity.
    static float DampenFactor(float strength, float deltaTime, float& decay);
    static Vector2 ScreenToSpace(Vector2 pos, Scripting::Ref<OrvanEngine::Transform> layerOf,
                                 Scripting::Ref<OrvanEngine::Transform> space);
};
