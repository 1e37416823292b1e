/*
 * Writes a text record of the UI on screen, one line per widget, so that a shot can be checked
 * without reading its pixels. For each panel it finds the camera of the panel's layer, builds a
 * map from world points to shot pixels, and works out the region the panel chain leaves visible.
 * Each widget's corners and vertices then go through that same map, which keeps its three
 * rectangles comparable. Labels add their text fields, and value bars follow in a pass of their
 * own. It reads live UI objects, so the UI must not change between the shot and the call.
 */
#include "Classes/ShotLayout.h"

#include "App/UIToolkit/Interaction/UIProgressBar.h"
#include "App/UIToolkit/Text/UILabel.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/UIPanel.h"
#include "App/UIToolkit/Widgets/UIWidget.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Scripts/EngineApi/Core/Camera.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Core/Transform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>

namespace
{
namespace E = OrvanEngine;
using Scripting::Ref;

// A bounding box grown point by point. It starts inside out, so the first point added sets all
// four sides.
struct Box
{
    float x0 = std::numeric_limits<float>::max();
    float y0 = std::numeric_limits<float>::max();
    float x1 = std::numeric_limits<float>::lowest();
    float y1 = std::numeric_limits<float>::lowest();
    // A box holding a single point is not empty. One that was never added to is, and so is one
    // turned inside out by an intersection.
    bool Empty() const { return !(x0 <= x1 && y0 <= y1); }
    void Add(float x, float y)
    {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
};

// World points to the shot's pixels, top row first.
class ScreenMap
{
public:
    ScreenMap(Ref<E::Camera> camera, int frameHeight) : m_Camera(camera), m_Height(float(frameHeight)) {}
    void Add(Box& box, E::Vector3 world) const
    {
        const E::Vector3 p = m_Camera->WorldToScreenPoint(world);
        // Screen points count up from the bottom while the shot's rows count down from the top: at
        // height 1000, y 900 becomes row 100.
        box.Add(p.x, m_Height - p.y);
    }

private:
    Ref<E::Camera> m_Camera;
    float m_Height;
};

std::string Rect(const Box& box)
{
    if (box.Empty())
        return "none";
    char text[96];
    std::snprintf(text, sizeof text, "%.1f %.1f %.1f %.1f", box.x0, box.y0, box.x1, box.y1);
    return text;
}

// Keeps a text within its field and line. The backslash is doubled so that a reader can undo the
// escapes; carriage returns are dropped and cannot be restored.
std::string Escaped(const std::string& text)
{
    std::string out;
    for (char c : text)
    {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c != '\r')
            out += c;
    }
    return out;
}

// What a panel and the panels above it leave fully visible: each clipping
// one's area less its soft edges, in the panel's own space.
Box VisibleRegion(Ref<UIPanel> panel, const ScreenMap& map, float screenWidth, float screenHeight)
{
    // Starts as the whole screen, and each clipping panel can only narrow it.
    Box visible;
    visible.Add(0.0f, 0.0f);
    visible.Add(screenWidth, screenHeight);
    // Parents are measured with the map of the panel asked about, so all the boxes are in the same
    // pixels.
    for (Ref<UIPanel> p = panel; E::Object::op_Implicit(p); p = p->get_parentPanel())
    {
        if (!p->get_hasClipping())
            continue;
        const E::Vector4 region = p->get_finalClipRegion();
        const E::Vector2 soft = p->get_clipSoftness();
        // The region holds its centre in x and y and its size in z and w. A width of 200 with
        // softness 10 gives 100 - 10 = 90 on either side of the centre. Softness above half the
        // size would give a negative extent, so it is held at 0.
        const float hx = std::max(0.0f, region.z * 0.5f - soft.x);
        const float hy = std::max(0.0f, region.w * 0.5f - soft.y);
        const Ref<E::Transform> t = p->get_cachedTransform();
        Box clip;
        // Two opposite corners give the whole area as long as the panel is not rotated on screen.
        // Box::Add sorts them, so the flip of y does no harm.
        map.Add(clip, t->TransformPoint(region.x - hx, region.y - hy, 0.0f));
        map.Add(clip, t->TransformPoint(region.x + hx, region.y + hy, 0.0f));
        // Intersection: the larger of the low sides and the smaller of the high ones. Areas that
        // do not meet leave the box inside out, which Rect prints as "none".
        visible.x0 = std::max(visible.x0, clip.x0);
        visible.y0 = std::max(visible.y0, clip.y0);
        visible.x1 = std::min(visible.x1, clip.x1);
        visible.y1 = std::min(visible.y1, clip.y1);
    }
    return visible;
}

std::string LabelFields(Ref<UILabel> label, const Box& rect)
{
    // The printed size in the shot's pixels: the size in the label's units
    // times the pixels one unit covers on screen.
    const bool crisp = label->get_isCrisp();
    // A crisp label has its printed size at hand; otherwise the font size is scaled. Size 20 at
    // scale 0.5 is 10 units, and if a label 40 units high covers 80 pixels, each unit is 2 pixels
    // and the size written is 20.0.
    const float units = crisp ? float(label->mPrintedFontSize) : float(label->mFontSize) * label->mScale;
    // A height of zero would divide by zero, so one pixel per unit is taken instead.
    const float pixelsPerUnit = label->get_height() > 0 ? (rect.y1 - rect.y0) / float(label->get_height()) : 1.0f;
    const bool shrunk = crisp ? label->mPrintedFontSize < label->mFontSize : label->mScale < 1.0f;
    Ref<E::Object> font = label->get_anyFont();
    const std::string fontName = E::Object::op_Implicit(font) ? Scripting::ToUTF8(font->get_name()) : std::string();
    const char* fontKind = E::Object::op_Implicit(label->get_bitmapFont()) ? "bitmap" : "engine";
    const E::Color c = label->get_color();
    char numbers[128];
    std::snprintf(numbers, sizeof numbers, "%.1f\t%d\t%.3f %.3f %.3f %.3f", units * pixelsPerUnit, shrunk ? 1 : 0,
                  c.r, c.g, c.b, c.a);
    return std::string(numbers) + "\t" + fontKind + "\t" + Escaped(fontName) + "\t" +
           Escaped(Scripting::ToUTF8(label->get_processedText()));
}
} // namespace

bool WriteShotLayout(const std::string& path, int frameHeight, std::string* error)
{
    // Binary mode keeps line ends as written, and an older file at the path is emptied.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
    {
        *error = "cannot write " + path;
        return false;
    }
    out << "# kind\tpath\tclass\tpanel depth\tdepth\talpha\trect\tclip\tdrawn\t(label: size\tshrunk\tcolour\tfont kind\tfont\ttext)\n";
    const Ref<FastList<Ref<UIPanel>>> panels = UIPanel::get_list();
    for (std::int32_t p = 0; p < panels->size; ++p)
    {
        const Ref<UIPanel> panel = panels->buffer[p];
        if (!E::Object::op_Implicit(panel) || panel->widgets == nullptr)
            continue;
        const Ref<E::Camera> camera = LoomTools::FindCameraForLayer(panel->get_gameObject()->get_layer());
        // Without a camera there is no way to place the panel's widgets in the shot, so they get
        // no lines.
        if (!E::Object::op_Implicit(camera))
            continue;
        const ScreenMap map(camera, frameHeight);
        const E::Rect screen = camera->get_pixelRect();
        // Worked out once per panel, since its widgets share the same clipping.
        const Box visible = VisibleRegion(panel, map, screen.get_xMax(), float(frameHeight));
        for (std::int32_t w = 0; w < panel->widgets->size; ++w)
        {
            const Ref<UIWidget> widget = panel->widgets->buffer[w];
            if (!E::Object::op_Implicit(widget) || !widget->get_enabled() ||
                !widget->get_gameObject()->get_activeInHierarchy())
                continue;
            Box rect;
            const UIAnchoredRect::Corners corners = widget->get_worldCorners();
            // Missing corners leave the box empty, and the field reads "none".
            for (std::int32_t i = 0; !corners.IsNull() && i < corners.Length(); ++i)
                map.Add(rect, corners[i]);
            Box drawn;
            if (widget->get_hasVertices())
            {
                // Vertices are in the widget's own space and must be brought to world space before
                // the map can take them.
                const E::Matrix4x4 toWorld = widget->get_cachedTransform()->get_localToWorldMatrix();
                const auto& verts = widget->geometry->verts;
                for (std::int32_t i = 0; i < verts->size; ++i)
                    map.Add(drawn, toWorld.MultiplyPoint3x4(verts->buffer[i]));
            }
            // Null for a widget that is not a label; this decides both the line's kind and whether
            // the text fields follow.
            const Ref<UILabel> label = Scripting::As<UILabel>(widget);
            char numbers[64];
            std::snprintf(numbers, sizeof numbers, "%d\t%d\t%.3f", panel->get_depth(), widget->get_depth(),
                          widget->finalAlpha);
            out << (label != nullptr ? "label" : "widget") << '\t'
                << Escaped(Scripting::ToUTF8(LoomTools::GetHierarchyPath(widget->get_gameObject()))) << '\t'
                << ScriptingClassGetName(widget->GetScriptingClass()) << '\t' << numbers << '\t' << Rect(rect) << '\t'
                << Rect(visible) << '\t' << Rect(drawn);
            if (label != nullptr)
                out << '\t' << LabelFields(label, rect);
            out << '\n';
        }
    }
    // The value bars (sliders, progress and scroll bars) with their values.
    const Scripting::ArrayRef<Ref<UIProgressBar>> bars = E::Object::FindObjectsOfType<UIProgressBar>();
    // Bars are searched for by type, not through the panels, so one whose panel has no camera is
    // still written. An active object is enough; the bar's own enabled state is not asked.
    for (std::int32_t i = 0; i < bars.Length(); ++i)
    {
        const Ref<UIProgressBar> bar = bars[i];
        if (!E::Object::op_Implicit(bar) || !bar->get_gameObject()->get_activeInHierarchy())
            continue;
        char value[32];
        std::snprintf(value, sizeof value, "%.4f", bar->get_value());
        out << "value\t" << Escaped(Scripting::ToUTF8(LoomTools::GetHierarchyPath(bar->get_gameObject()))) << '\t'
            << ScriptingClassGetName(bar->GetScriptingClass()) << '\t' << value << '\n';
    }
    // Buffered output may fail only when it is flushed, so the stream is checked after this, not
    // before.
    out.flush();
    if (!out)
    {
        *error = "cannot write " + path;
        return false;
    }
    return true;
}
