/*
 * Works out sizes and positions for GUI controls: items carry minimum, maximum and stretch values
 * in both directions, and containers combine their children's values and hand the space out again.
 * The passes depend on each other in the order MeasureWidth, ArrangeHorizontally, MeasureHeight,
 * ArrangeVertically, because wrapped text and scroll containers need a settled width before their
 * height is known. Measuring goes from the children up, arranging from the parent down, and both
 * directions share Measure and Arrange, told apart by an Axis. Content sizes and a container's own
 * margin are written while measuring and read while arranging. NextItemChecked then gives the
 * items back in the order they were added, and the last function registers the classes with the
 * scripting runtime.
 */
#include "Scripts/IMGUI/GUILayoutItems.h"

#include "Platform/ManagedRuntime/ManagedCorlib.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Scripts/EngineApi/Core/RectTransform.h"
#include "Scripts/EngineApi/GUI/Event.h"
#include "Scripts/IMGUI/GUIStyle.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace OrvanEngine
{
    using Scripting::Ref;

    namespace
    {
        // Halves go to the even neighbour.
        float RoundHalfEven(float value) { return std::nearbyint(value); }

        // The lower bound wins when the bounds cross.
        float Clamp(float value, float lo, float hi) { return value < lo ? lo : (value > hi ? hi : value); }

        // Makes the managed object but sets none of its fields; the static New functions below
        // follow it with Construct or with direct assignments.
        template <class T>
        Ref<T> New()
        {
            return Ref<T>(static_cast<T*>(NewScriptingObject(T::s_ScriptingClass)));
        }

        // Raises the managed null reference exception for a null child and otherwise passes the
        // item through, so a call can be chained onto the result.
        Ref<GUILayoutItem> Checked(Ref<GUILayoutItem> item)
        {
            if (item == nullptr)
                ThrowScriptingNullReference();
            return item;
        }

        // Compares identity, not content: a style that merely has zero padding and margins still
        // counts as non-empty, which changes how Measure and Arrange treat margins.
        bool IsEmptyStyle(const Ref<GUIStyle>& style) { return style.Get() == GUIStyle::get_none().Get(); }

        std::string Text(float value)
        {
            // std::to_string writes six decimals. 12.500000 becomes 12.5, and 100.000000 becomes
            // "100." and then "100"; the point stops the erasing before it reaches the zeros of
            // the whole part.
            std::string text = std::to_string(value);
            text.erase(text.find_last_not_of('0') + 1);
            if (!text.empty() && text.back() == '.')
                text.pop_back();
            return text;
        }

        // The text travels as a C string, so it ends at the first zero character.
        Ref<System::String> NewText(const std::string& text)
        {
            return Ref<System::String>(Scripting::NewString(text.c_str()).Get());
        }

        // One direction of a container: the sizes and weights read and
        // written by the shared measuring and arranging below.
        struct Axis
        {
            // Pointers to members let one function body serve both directions: c.*axis.min is
            // minWidth under kWidthAxis and minHeight under kHeightAxis. The first three belong to
            // GUILayoutItem and so apply to a container and its children alike; the next three
            // exist on containers alone.
            float GUILayoutItem::*min;
            float GUILayoutItem::*max;
            std::int32_t GUILayoutItem::*stretch;
            float GUILayoutContainer::*contentMin;
            float GUILayoutContainer::*contentMax;
            std::int32_t GUILayoutContainer::*childStretch;
            // Of the edges as left, right, top, bottom.
            int lead;
            int trail;
            // These write a container's ownMargin and must name the same edges as lead and trail,
            // since Measure writes through the setters and Arrange reads back through the indices.
            void (RectOffset::*setLead)(std::int32_t);
            void (RectOffset::*setTrail)(std::int32_t);
            // Compared with a container's vertical flag to tell whether its children are stacked
            // along this axis: a row stacks widths, a column stacks heights.
            bool horizontal;
        };

        const Axis kWidthAxis{&GUILayoutItem::minWidth,
                              &GUILayoutItem::maxWidth,
                              &GUILayoutItem::stretchWidth,
                              &GUILayoutContainer::contentMinWidth,
                              &GUILayoutContainer::contentMaxWidth,
                              &GUILayoutContainer::childStretchX,
                              0,
                              1,
                              &RectOffset::set_left,
                              &RectOffset::set_right,
                              true};
        // Must list its members in the same order as kWidthAxis. Indices 2 and 3 are top and
        // bottom, matching the order in which GetMarginEdges fills Edges.
        const Axis kHeightAxis{&GUILayoutItem::minHeight,
                               &GUILayoutItem::maxHeight,
                               &GUILayoutItem::stretchHeight,
                               &GUILayoutContainer::contentMinHeight,
                               &GUILayoutContainer::contentMaxHeight,
                               &GUILayoutContainer::childStretchY,
                               2,
                               3,
                               &RectOffset::set_top,
                               &RectOffset::set_bottom,
                               false};

        std::int32_t Lead(const GUILayoutItem::Edges& edges, const Axis& axis) { return edges.value[axis.lead]; }
        std::int32_t Trail(const GUILayoutItem::Edges& edges, const Axis& axis) { return edges.value[axis.trail]; }

        // Copies the style's padding into the form that Lead and Trail read. The copy runs over
        // the whole metrics array, so Edges has to hold at least as many values.
        GUILayoutItem::Edges Padding(GUILayoutContainer& c)
        {
            const GUILayoutMetrics& metrics = c.m_Style->GetLayoutMetrics();
            GUILayoutItem::Edges edges;
            std::copy(std::begin(metrics.padding), std::end(metrics.padding), edges.value);
            return edges;
        }

        // Sets a container's minimum, maximum and stretch on one axis from its children, after
        // measuring them. On entry the minimum is a floor and a non-zero maximum counts as given.
        // Because the results land in the same fields, measuring again without zeroing the maximum
        // takes the given-maximum branch; GUILayoutScrollContainer zeroes both sizes first for
        // that reason.
        void Measure(GUILayoutContainer& c, const Axis& axis)
        {
            const GUILayoutItem::Edges padding = Padding(c);
            const std::int32_t count = c.GetItemCount();
            float& minSize = c.*axis.min;
            float& maxSize = c.*axis.max;
            if (count == 0)
            {
                // Without children the size is the padding alone, for example 3 + 5 = 8, and it
                // replaces whatever sizes were there. Content sizes and stretch weights stay as
                // they were.
                minSize = maxSize = float(Lead(padding, axis) + Trail(padding, axis));
                return;
            }
            float& contentMin = c.*axis.contentMin;
            float& contentMax = c.*axis.contentMax;
            std::int32_t& childStretch = c.*axis.childStretch;
            contentMin = contentMax = 0.0f;
            childStretch = 0;
            std::int32_t lead = 0;
            std::int32_t trail = 0;
            // The direction children are stacked in sums them; the other one
            // takes the largest.
            const bool stacked = c.vertical != axis.horizontal;
            std::int32_t previousTrail = 0;
            for (std::int32_t i = 0; i < count; ++i)
            {
                // The child is measured before its margins are read, because a container with the
                // empty style may rewrite its own margin while it is being measured.
                const Ref<GUILayoutItem> e = Checked(c.GetItem(i));
                if (axis.horizontal)
                    e->MeasureWidth();
                else
                    e->MeasureHeight();
                const GUILayoutItem::Edges m = e->GetMarginEdges();
                const std::int32_t mLead = Lead(m, axis);
                const std::int32_t mTrail = Trail(m, axis);
                if (stacked)
                {
                    // Neighbouring margins overlap instead of adding up: a trailing 4 next to a
                    // leading 6 gives a gap of 6, not 10. The first child has no gap; its leading
                    // margin is dealt with further down.
                    const float gap = i == 0 ? 0.0f : float(std::max(previousTrail, mLead));
                    contentMin += gap + e.Get()->*axis.min;
                    contentMax += gap + e.Get()->*axis.max;
                    if (i == 0)
                        lead = mLead;
                    trail = mTrail;
                    previousTrail = mTrail;
                }
                else
                {
                    // Across the stacking direction the smallest margin on each side is the part
                    // all children have in common, and that part can be moved out to the
                    // container.
                    lead = i == 0 ? mLead : std::min(lead, mLead);
                    trail = i == 0 ? mTrail : std::min(trail, mTrail);
                    // A column's widths carry the children's margins; a
                    // row's heights do not.
                    const float around = axis.horizontal ? float(mLead + mTrail) : 0.0f;
                    contentMin = std::max(contentMin, e.Get()->*axis.min + around);
                    contentMax = std::max(contentMax, e.Get()->*axis.max + around);
                }
                // Weights are summed in both directions, so one stretching child is enough to make
                // a container without a given maximum stretch too.
                childStretch += e.Get()->*axis.stretch;
            }
            if (!stacked && axis.horizontal)
            {
                // Takes the common margins out again so that they are not counted twice. Children
                // of width 100 with margins 4 and 4, and of width 80 with margins 10 and 10, give
                // max(108, 100) = 108, less 8 is a content width of 100.
                contentMin -= float(lead + trail);
                contentMax -= float(lead + trail);
            }
            float padLead = 0.0f;
            float padTrail = 0.0f;
            // Each axis looks at the constraint of the other direction: measuring widths tests
            // heightConstraintGiven, measuring heights tests widthConstraintGiven.
            const bool otherConstraint = axis.horizontal ? c.heightConstraintGiven : c.widthConstraintGiven;
            if (!IsEmptyStyle(c.m_Style) || otherConstraint)
            {
                // Padding and the children's outer margin overlap, so the larger one counts:
                // padding 10 with margin 4 reserves 10. In the other branch nothing is reserved,
                // and the children's outer margins become the container's own for its parent to
                // space.
                padLead = float(std::max(Lead(padding, axis), lead));
                padTrail = float(std::max(Trail(padding, axis), trail));
            }
            else
            {
                (c.ownMargin.Get()->*axis.setLead)(lead);
                (c.ownMargin.Get()->*axis.setTrail)(trail);
            }
            // The minimum present on entry acts as a floor: a given 200 stays 200 over content
            // that needs 150, and grows to 260 if the content needs 260.
            minSize = std::max(minSize, (padLead + contentMin) + padTrail);
            std::int32_t& stretch = c.*axis.stretch;
            // Zero stands for no maximum given. In that case the container inherits its children's
            // weights plus one if its style stretches; a given maximum turns stretching off.
            if (maxSize == 0.0f)
            {
                const GUILayoutMetrics& metrics = c.m_Style->GetLayoutMetrics();
                const bool styleStretches = axis.horizontal ? metrics.stretchWidth : metrics.stretchHeight;
                stretch += childStretch + (styleStretches ? 1 : 0);
                maxSize = (padLead + contentMax) + padTrail;
            }
            else
                stretch = 0;
            // A given maximum below what the content needs is raised to the minimum, so the range
            // handed to the parent is never inverted.
            maxSize = std::max(maxSize, minSize);
            const GUILayoutMetrics& metrics = c.m_Style->GetLayoutMetrics();
            const float fixed = axis.horizontal ? metrics.fixedWidth : metrics.fixedHeight;
            // A fixed size in the style comes last because it overrides constraints, content and
            // stretch together; zero means the style fixes nothing.
            if (fixed != 0.0f)
            {
                minSize = maxSize = fixed;
                stretch = 0;
            }
        }

        void ArrangeChild(const Ref<GUILayoutItem>& e, const Axis& axis, float position, float size)
        {
            if (axis.horizontal)
                e->ArrangeHorizontally(position, size);
            else
                e->ArrangeVertically(position, size);
        }

        // Hands a span out to the children of a container. The content sizes and the weights come
        // from Measure, which must have run on this axis before.
        void Arrange(GUILayoutContainer& c, const Axis& axis, float position, float size)
        {
            const std::int32_t count = c.GetItemCount();
            if (count == 0)
                return;
            // With resetsOrigin the children's positions count from the container's own corner
            // rather than from the space the container itself is placed in.
            float origin = c.resetsOrigin ? 0.0f : position;
            const GUILayoutItem::Edges padding = Padding(c);
            const bool stacked = c.vertical != axis.horizontal;
            if (!stacked)
            {
                // Side by side with the axis: each child over the full size,
                // margins and padding not adding up.
                const bool empty = IsEmptyStyle(c.m_Style);
                const GUILayoutItem::Edges own = c.GetMarginEdges();
                for (std::int32_t i = 0; i < count; ++i)
                {
                    const Ref<GUILayoutItem> e = Checked(c.GetItem(i));
                    const GUILayoutItem::Edges m = e->GetMarginEdges();
                    float childPosition = 0.0f;
                    float childSize = 0.0f;
                    if (!empty)
                    {
                        // With a size of 200, padding 10 on both sides and margins of 4, the child
                        // starts 10 in and is 180 wide. A margin larger than the padding wins
                        // instead.
                        const float lead = float(std::max(Lead(m, axis), Lead(padding, axis)));
                        const float trail = float(std::max(Trail(m, axis), Trail(padding, axis)));
                        childPosition = origin + lead;
                        childSize = (size - trail) - lead;
                    }
                    else
                    {
                        // Widens the span by the container's own margin, then insets each child by
                        // its own. With origin 50, size 100 and own margins 4 and 4, base is 46
                        // and full is 108: a child with margins of 4 gets 50 and 100, one with
                        // margins of 10 gets 56 and 88.
                        const float base = origin - float(Lead(own, axis));
                        const float full = float(Lead(own, axis) + Trail(own, axis)) + size;
                        childPosition = base + float(Lead(m, axis));
                        childSize = full - float(Lead(m, axis) + Trail(m, axis));
                    }
                    // A child without stretch stays within its own limits even if the container is
                    // wider; a stretching child takes the span as computed.
                    if (e.Get()->*axis.stretch == 0)
                        childSize = Clamp(childSize, e.Get()->*axis.min, e.Get()->*axis.max);
                    ArrangeChild(e, axis, childPosition, childSize);
                }
                return;
            }
            if (!IsEmptyStyle(c.m_Style))
            {
                float padLead = float(Lead(padding, axis));
                float padTrail = float(Trail(padding, axis));
                // Here the outer margins of the first and last child compete with the padding, the
                // same overlap that Measure reserved. The later loop adds no leading gap for the
                // first child, so this is where its margin takes effect.
                padLead = std::max(padLead, float(Lead(Checked(c.GetItem(0))->GetMarginEdges(), axis)));
                padTrail = std::max(padTrail, float(Trail(Checked(c.GetItem(count - 1))->GetMarginEdges(), axis)));
                origin += padLead;
                size -= padTrail + padLead;
            }
            const float contentMin = c.*axis.contentMin;
            const float contentMax = c.*axis.contentMax;
            const std::int32_t childStretch = c.*axis.childStretch;
            // How far the children have grown from minimum (0) to maximum (1). Content between 100
            // and 200 in a size of 150 gives 0.5, so each child gets the middle of its own range.
            // Equal bounds are caught first because they would divide by zero.
            const float t =
                contentMin == contentMax ? 0.0f : Clamp((size - contentMin) / (contentMax - contentMin), 0.0f, 1.0f);
            // Space beyond the content maximum is divided by weight: size 260 over a maximum of
            // 200 with a total weight of 3 gives 20 per unit, so a child of weight 2 gets 40 more.
            // With no weight the surplus stays unused.
            const float extra = size > contentMax && childStretch >= 1 ? (size - contentMax) / float(childStretch) : 0.0f;
            float cursor = origin;
            std::int32_t previousTrail = 0;
            for (std::int32_t i = 0; i < count; ++i)
            {
                const Ref<GUILayoutItem> e = Checked(c.GetItem(i));
                const GUILayoutItem::Edges m = e->GetMarginEdges();
                float w = e.Get()->*axis.min + (e.Get()->*axis.max - e.Get()->*axis.min) * t;
                const std::int32_t gap = i == 0 ? 0 : std::max(previousTrail, Lead(m, axis));
                cursor += float(gap);
                w += extra * float(e.Get()->*axis.stretch);
                // Rounds just what the child receives. The cursor advances by the unrounded size,
                // so rounding errors do not pile up along the row or column.
                ArrangeChild(e, axis, RoundHalfEven(cursor), RoundHalfEven(w));
                cursor += w;
                previousTrail = Trail(m, axis);
            }
        }
    }

    // ---- GUILayoutConstraint

    Ref<GUILayoutConstraint> GUILayoutConstraint::New(Kind kind, float value)
    {
        // The qualified name is needed: inside the class, plain New finds the static member and
        // not the namespace's template. The same holds for the other New functions below.
        Ref<GUILayoutConstraint> made = OrvanEngine::New<GUILayoutConstraint>();
        made->kind = kind;
        made->value = value;
        return made;
    }

    // Carries the flag in the number field, where ConstrainSizes turns 1 or 0 back into a stretch
    // weight.
    Ref<GUILayoutConstraint> GUILayoutConstraint::NewStretch(bool stretch)
    {
        return New(Kind::StretchWidth, stretch ? 1.0f : 0.0f);
    }

    // ---- GUILayoutItem

    Ref<GUILayoutItem> GUILayoutItem::New(float minW, float maxW, float minH, float maxH, Ref<GUIStyle> style)
    {
        Ref<GUILayoutItem> made = OrvanEngine::New<GUILayoutItem>();
        made->Construct(minW, maxW, minH, maxH, style);
        return made;
    }

    Ref<GUILayoutItem> GUILayoutItem::New(float minW, float maxW, float minH, float maxH, Ref<GUIStyle> style,
                                          GUILayoutConstraintList constraints)
    {
        Ref<GUILayoutItem> made = OrvanEngine::New<GUILayoutItem>();
        made->Construct(minW, maxW, minH, maxH, style, constraints);
        return made;
    }

    // Also clears the rectangle, which stays at zero until the arranging passes fill it in.
    void GUILayoutItem::InitializeSizes(float minW, float maxW, float minH, float maxH)
    {
        minWidth = minW;
        maxWidth = maxW;
        minHeight = minH;
        maxHeight = maxH;
        rect = Rect(0.0f, 0.0f, 0.0f, 0.0f);
    }

    void GUILayoutItem::Construct(float minW, float maxW, float minH, float maxH, Ref<GUIStyle> style)
    {
        InitializeSizes(minW, maxW, minH, maxH);
        // A null style is replaced by the shared empty one here; the overload with constraints
        // passes its style on unchanged.
        set_style(style != nullptr ? style : GUIStyle::get_none());
    }

    void GUILayoutItem::Construct(float minW, float maxW, float minH, float maxH, Ref<GUIStyle> style,
                                  GUILayoutConstraintList constraints)
    {
        InitializeSizes(minW, maxW, minH, maxH);
        set_style(style);
        // Constraints go last because they adjust the sizes and stretch values already in place.
        ApplyConstraints(constraints);
    }

    Ref<RectOffset> GUILayoutItem::get_margin() { return m_Style->get_margin(); }

    // Reads the margin from the cached style metrics for a plain item. GUILayoutContainer answers
    // from its own margin instead.
    GUILayoutItem::Edges GUILayoutItem::GetMarginEdges()
    {
        const GUILayoutMetrics& metrics = m_Style->GetLayoutMetrics();
        Edges edges;
        std::copy(std::begin(metrics.margin), std::end(metrics.margin), edges.value);
        return edges;
    }

    // Touches the horizontal half of the rectangle alone, so the vertical pass can run later, or
    // again, without disturbing it.
    void GUILayoutItem::ArrangeHorizontally(float x, float width)
    {
        rect.x = x;
        rect.width = width;
    }

    void GUILayoutItem::ArrangeVertically(float y, float height)
    {
        rect.y = y;
        rect.height = height;
    }

    // A fixed size in the style cancels its stretch flag: fixedWidth 120 with stretchWidth set
    // still gives weight 0. A null style raises before any field has changed.
    void GUILayoutItem::ApplyStyleMetrics(Ref<GUIStyle> style)
    {
        if (style == nullptr)
            ThrowScriptingNullReference();
        const GUILayoutMetrics& metrics = style->GetLayoutMetrics();
        stretchWidth = metrics.fixedWidth == 0.0f && metrics.stretchWidth ? 1 : 0;
        stretchHeight = metrics.fixedHeight == 0.0f && metrics.stretchHeight ? 1 : 0;
        m_Style = style;
    }

    void GUILayoutItem::ApplyConstraints(GUILayoutConstraintList constraints)
    {
        Sizes sizes{minWidth, maxWidth, minHeight, maxHeight, stretchWidth, stretchHeight};
        ConstrainSizes(sizes, constraints);
    }

    // Applies the constraints in array order, so later ones win. From sizes of zero, MinWidth 200
    // then MaxWidth 150 ends at 150 to 150, while MaxWidth 150 then MinWidth 200 ends at 200 to
    // 200. A null array means no constraints; a null entry raises once the entries before it have
    // been applied.
    void GUILayoutItem::ConstrainSizes(Sizes& sizes, GUILayoutConstraintList constraints)
    {
        if (constraints == nullptr)
            return;
        for (std::int32_t i = 0; i < constraints.Length(); ++i)
        {
            const Ref<GUILayoutConstraint> c = constraints[i];
            if (c == nullptr)
                ThrowScriptingNullReference();
            const float v = c->value;
            switch (c->kind)
            {
                case GUILayoutConstraint::Kind::FixedWidth:
                    // A fixed size is a range of no length, and the weight is dropped so that
                    // surplus space cannot widen it.
                    sizes.minWidth = sizes.maxWidth = v;
                    sizes.stretchWidth = 0;
                    break;
                case GUILayoutConstraint::Kind::FixedHeight:
                    sizes.minHeight = sizes.maxHeight = v;
                    sizes.stretchHeight = 0;
                    break;
                case GUILayoutConstraint::Kind::MinWidth:
                    sizes.minWidth = v;
                    // Pulls the maximum up with the minimum. This also turns a maximum of zero,
                    // meaning none given, into a definite one.
                    if (sizes.maxWidth < v)
                        sizes.maxWidth = v;
                    break;
                case GUILayoutConstraint::Kind::MaxWidth:
                    sizes.maxWidth = v;
                    if (sizes.minWidth > v)
                        sizes.minWidth = v;
                    // A maximum ends stretching, as extra space in Arrange is added on top of the
                    // maximum. A minimum leaves the weight alone.
                    sizes.stretchWidth = 0;
                    break;
                case GUILayoutConstraint::Kind::MinHeight:
                    sizes.minHeight = v;
                    if (sizes.maxHeight < v)
                        sizes.maxHeight = v;
                    break;
                case GUILayoutConstraint::Kind::MaxHeight:
                    sizes.maxHeight = v;
                    if (sizes.minHeight > v)
                        sizes.minHeight = v;
                    sizes.stretchHeight = 0;
                    break;
                case GUILayoutConstraint::Kind::StretchWidth:
                    sizes.stretchWidth = std::int32_t(v);
                    break;
            }
        }
        // Catches ranges that were inverted before the constraints ran: sizes of 50 to 30 with
        // just a height constraint end at 50 to 50. Zero is passed over because it means no
        // maximum.
        if (sizes.maxWidth != 0.0f && sizes.maxWidth < sizes.minWidth)
            sizes.maxWidth = sizes.minWidth;
        if (sizes.maxHeight != 0.0f && sizes.maxHeight < sizes.minHeight)
            sizes.maxHeight = sizes.minHeight;
    }

    // Builds the one-line debug text that scripts get from ToString, such as "button GUILayoutItem
    // [10-110, 0-20] width 100..100, height 20..20". A missing style is tolerated, and a negative
    // indent counts as zero.
    Ref<System::String> GUILayoutItem::Describe()
    {
        const std::string name = m_Style != nullptr ? ScriptingStringToUTF8(m_Style->get_name().Get()) : "(no style)";
        std::string text(std::size_t(std::max(debugIndent, 0)), ' ');
        text += name + " " + ScriptingClassGetName(GetScriptingClass()) + " [" + Text(rect.x) + "-" +
                Text(rect.x + rect.width) + ", " + Text(rect.y) + "-" + Text(rect.y + rect.height) + "] width " +
                Text(minWidth) + ".." + Text(maxWidth) + (stretchWidth != 0 ? " stretches" : "") + ", height " +
                Text(minHeight) + ".." + Text(maxHeight) + (stretchHeight != 0 ? " stretches" : "");
        return NewText(text);
    }

    // ---- GUILayoutContainer

    Ref<GUILayoutContainer> GUILayoutContainer::New()
    {
        Ref<GUILayoutContainer> made = OrvanEngine::New<GUILayoutContainer>();
        made->Construct();
        return made;
    }

    // The list and the margin object are made before Reconstruct, since ApplyStyleMetrics writes
    // into ownMargin and needs it to exist.
    void GUILayoutContainer::ConstructContainer()
    {
        items = OrvanEngine::New<System::Collections::ArrayList>();
        ownMargin = RectOffset::New();
        Reconstruct();
    }

    // Puts a container back to its starting state while keeping the list object and whatever items
    // it holds; the read position goes back to the first one.
    void GUILayoutContainer::Reconstruct()
    {
        vertical = true;
        resetsOrigin = false;
        isWindowRoot = false;
        windowId = -1;
        nextItemIndex = 0;
        // Measure replaces these weights and the content sizes below as soon as there is a child;
        // an empty container keeps them.
        childStretchX = childStretchY = 100;
        heightConstraintGiven = widthConstraintGiven = false;
        contentMinWidth = contentMaxWidth = contentMinHeight = contentMaxHeight = 100.0f;
        layoutKey = nullptr;
        previousLayout = nullptr;
        // The margin is the style's from here on, whatever it held.
        GUILayoutItem::Construct(0.0f, 0.0f, 0.0f, 0.0f, GUIStyle::get_none());
    }

    void GUILayoutContainer::Construct() { ConstructContainer(); }

    // Does not test for null; a null item comes to light when the container is measured and
    // Checked raises.
    void GUILayoutContainer::Add(Ref<GUILayoutItem> item) { items->Add(Ref<System::Object>(item.Get())); }

    // The cast does no type check, so the list must hold nothing but GUILayoutItem objects.
    Ref<GUILayoutItem> GUILayoutContainer::GetItemChecked(std::int32_t index) const
    {
        return Ref<GUILayoutItem>(static_cast<GUILayoutItem*>(items->get_Item(index).Get()));
    }

    // Returns the next item in the order of adding and moves on, so later events must ask for
    // their controls in the order the layout event added them. With 3 items the first three calls
    // return indices 0, 1 and 2; the fourth raises and reports item 3 where only 3 were laid out.
    Ref<GUILayoutItem> GUILayoutContainer::NextItemChecked()
    {
        const std::int32_t count = GetItemCount();
        if (nextItemIndex >= count)
        {
            const Ref<Event> event = Event::get_current();
            // Both the current event and its type name may be null here; the message then says
            // "none".
            const char* kind = event != nullptr ? EventTypeName(event->get_rawType()) : nullptr;
            const std::string message = "GUILayout: the controls of this event differ from the layout event's: item " +
                                        std::to_string(nextItemIndex) + " asked for where only " +
                                        std::to_string(count) + " were laid out (event " +
                                        (kind != nullptr ? kind : "none") + ")";
            // The message goes in as an argument, not as the format, so a percent sign in it would
            // not be interpreted.
            RaiseArgumentException("%s", message.c_str());
        }
        return GetItem(nextItemIndex++);
    }

    Ref<RectOffset> GUILayoutContainer::get_margin() { return ownMargin; }

    // Reads the container's own margin object because Measure may have replaced the style's values
    // there with those of the children.
    GUILayoutItem::Edges GUILayoutContainer::GetMarginEdges()
    {
        const Ref<RectOffset> margin = get_margin();
        return Edges{{margin->get_left(), margin->get_right(), margin->get_top(), margin->get_bottom()}};
    }

    void GUILayoutContainer::ApplyStyleMetrics(Ref<GUIStyle> style)
    {
        GUILayoutItem::ApplyStyleMetrics(style);
        const Ref<RectOffset> margin = style->get_margin();
        // Copies the four numbers instead of keeping the style's RectOffset. Measure writes into
        // ownMargin, and a shared object would change the margin of the style itself. The base
        // call comes first and raises on a null style before it is used here.
        ownMargin->set_left(margin->get_left());
        ownMargin->set_right(margin->get_right());
        ownMargin->set_top(margin->get_top());
        ownMargin->set_bottom(margin->get_bottom());
    }

    // Besides changing the sizes, remembers which directions were constrained, as Measure asks for
    // that when it decides where margins go.
    void GUILayoutContainer::ApplyConstraints(GUILayoutConstraintList constraints)
    {
        if (constraints == nullptr)
            return;
        // Has to come before the loop: it raises on null entries, which the loop dereferences
        // without a test.
        GUILayoutItem::ApplyConstraints(constraints);
        for (std::int32_t i = 0; i < constraints.Length(); ++i)
        {
            switch (constraints[i]->kind)
            {
                case GUILayoutConstraint::Kind::FixedWidth:
                case GUILayoutConstraint::Kind::MinWidth:
                case GUILayoutConstraint::Kind::MaxWidth:
                    widthConstraintGiven = true;
                    break;
                case GUILayoutConstraint::Kind::FixedHeight:
                case GUILayoutConstraint::Kind::MinHeight:
                case GUILayoutConstraint::Kind::MaxHeight:
                    heightConstraintGiven = true;
                    break;
                // Stretching sets a weight and not a size, so it does not count as a width
                // constraint.
                case GUILayoutConstraint::Kind::StretchWidth:
                    break;
            }
        }
    }

    void GUILayoutContainer::MeasureWidth() { Measure(*this, kWidthAxis); }

    // Relies on the widths having been arranged already, since wrapped children measure their
    // height from rect.width.
    void GUILayoutContainer::MeasureHeight() { Measure(*this, kHeightAxis); }

    // Stores the container's own span, then divides it among the children, which do the same for
    // theirs.
    void GUILayoutContainer::ArrangeHorizontally(float x, float width)
    {
        GUILayoutItem::ArrangeHorizontally(x, width);
        Arrange(*this, kWidthAxis, x, width);
    }

    void GUILayoutContainer::ArrangeVertically(float y, float height)
    {
        GUILayoutItem::ArrangeVertically(y, height);
        Arrange(*this, kHeightAxis, y, height);
    }

    Ref<System::String> GUILayoutContainer::Describe()
    {
        std::string text(std::size_t(std::max(debugIndent, 0)), ' ');
        text += ScriptingStringToUTF8(GUILayoutItem::Describe().Get()) + " content height " + Text(contentMinHeight) +
                " {\n";
        // The indent is static and shared by nested Describe calls, so raising it here shifts the
        // children's lines by four. It must be lowered by the same amount afterwards.
        debugIndent += 4;
        for (std::int32_t i = 0; i < GetItemCount(); ++i)
            text += ScriptingStringToUTF8(Checked(GetItem(i))->Describe().Get()) + "\n";
        debugIndent -= 4;
        text += std::string(std::size_t(std::max(debugIndent, 0)), ' ') + "}";
        return NewText(text);
    }

    // ---- GUILayoutScrollContainer

    Ref<GUILayoutScrollContainer> GUILayoutScrollContainer::New()
    {
        Ref<GUILayoutScrollContainer> made = OrvanEngine::New<GUILayoutScrollContainer>();
        made->Construct();
        return made;
    }

    namespace
    {
        // The largest minimum that a scroll container asks for when none was given, however big
        // its content is.
        constexpr float kScrollMinimum = 32.0f;

        // Height taken by a horizontal bar: its fixed height plus its top margin, for example 15 +
        // 1 = 16. VerticalBar does the same with the fixed width and the left margin.
        float HorizontalBar(const Ref<GUIStyle>& style)
        {
            const GUILayoutMetrics& metrics = style->GetLayoutMetrics();
            return metrics.fixedHeight + float(metrics.margin[2]);
        }
        float VerticalBar(const Ref<GUIStyle>& style)
        {
            const GUILayoutMetrics& metrics = style->GetLayoutMetrics();
            return metrics.fixedWidth + float(metrics.margin[0]);
        }
    }

    // Measures the content without the given sizes, then reports sizes suited to a view that can
    // scroll. Zeroing both fields first keeps Measure from treating the given values as a floor
    // and a limit, so the measured fields hold what the content really needs.
    void GUILayoutScrollContainer::MeasureWidth()
    {
        const float givenMin = minWidth;
        const float givenMax = maxWidth;
        minWidth = maxWidth = 0.0f;
        GUILayoutContainer::MeasureWidth();
        measuredMinWidth = minWidth;
        measuredMaxWidth = maxWidth;
        if (givenMin != 0.0f)
            minWidth = givenMin;
        else if (minWidth > kScrollMinimum)
            minWidth = kScrollMinimum;
        if (givenMax != 0.0f)
        {
            maxWidth = givenMax;
            // Measuring with the maximum at zero has added the children's weights, so they are
            // cleared again for a given maximum.
            stretchWidth = 0;
        }
    }

    // Works like MeasureWidth but also adds room for the horizontal bar. Whether that bar shows is
    // decided in ArrangeHorizontally, which therefore has to run first.
    void GUILayoutScrollContainer::MeasureHeight()
    {
        const float givenMin = minHeight;
        const float givenMax = maxHeight;
        minHeight = maxHeight = 0.0f;
        GUILayoutContainer::MeasureHeight();
        // Stored before the bar is added, so ArrangeVertically can compare content height with the
        // space left over beside the bar.
        measuredMinHeight = minHeight;
        measuredMaxHeight = maxHeight;
        if (horizontalBarShown)
        {
            const float bar = HorizontalBar(horizontalBarStyle);
            minHeight += bar;
            maxHeight += bar;
        }
        if (givenMin != 0.0f)
            minHeight = givenMin;
        else if (minHeight > kScrollMinimum)
            minHeight = kScrollMinimum;
        if (givenMax != 0.0f)
        {
            maxHeight = givenMax;
            stretchHeight = 0;
        }
    }

    // Decides whether the content must scroll sideways. In a width of 300 with a vertical bar of
    // 16, 284 remain: content needing 400 is laid out at 400 and the bar turns on, while content
    // needing 250 is laid out at 284.
    void GUILayoutScrollContainer::ArrangeHorizontally(float x, float width)
    {
        float avail = width;
        if (verticalBarShown)
            avail = width - VerticalBar(verticalBarStyle);
        minWidth = measuredMinWidth;
        maxWidth = measuredMaxWidth;
        if (avail < measuredMinWidth)
        {
            horizontalBarShown = true;
            GUILayoutContainer::ArrangeHorizontally(x, measuredMinWidth);
            viewWidth = measuredMinWidth;
        }
        else
        {
            horizontalBarShown = false;
            GUILayoutContainer::ArrangeHorizontally(x, avail);
            viewWidth = avail;
        }
        // The base call has stored the content's width in the rectangle; this puts back the width
        // of the visible area. viewWidth keeps the content's.
        rect.width = width;
    }

    void GUILayoutScrollContainer::ArrangeVertically(float y, float height)
    {
        float avail = height;
        if (horizontalBarShown)
            avail = height - HorizontalBar(horizontalBarStyle);
        if (avail < measuredMinHeight)
        {
            // The content is too tall and no bar has taken up room yet, so widths are arranged
            // again with space left for a vertical bar. Heights are then measured again, because
            // wrapped text may need more lines in the narrower width.
            if (!horizontalBarShown && !verticalBarShown)
            {
                // Never goes below the content's minimum width, so the nested ArrangeHorizontally
                // leaves the horizontal bar off. A width of 300 with a bar of 16 gives 284, or 290
                // if the content needs that much.
                viewWidth = std::max(rect.width - VerticalBar(verticalBarStyle), measuredMinWidth);
                const float outer = rect.width;
                ArrangeHorizontally(rect.x, viewWidth);
                MeasureHeight();
                // The nested pass has set the rectangle to the narrower width; the outer width is
                // restored.
                rect.width = outer;
            }
            const float savedMin = minHeight;
            const float savedMax = maxHeight;
            minHeight = measuredMinHeight;
            maxHeight = measuredMaxHeight;
            // Content needing 500 in a view of 200 is laid out at its full 500. The base call
            // stores 500 in the rectangle, so the height is set back to 200 below, and viewHeight
            // keeps 500.
            GUILayoutContainer::ArrangeVertically(y, measuredMinHeight);
            minHeight = savedMin;
            maxHeight = savedMax;
            rect.height = height;
            viewHeight = measuredMinHeight;
            return;
        }
        minHeight = measuredMinHeight;
        maxHeight = measuredMaxHeight;
        // The content fits, so it is arranged over all the space left after the bar and can
        // stretch into it.
        GUILayoutContainer::ArrangeVertically(y, avail);
        rect.height = height;
        viewHeight = avail;
    }

    // ---- GUILayoutWrappedItem

    Ref<GUILayoutWrappedItem> GUILayoutWrappedItem::New(Ref<GUIStyle> style, Ref<GUIContent> content,
                                                        GUILayoutConstraintList constraints)
    {
        Ref<GUILayoutWrappedItem> made = OrvanEngine::New<GUILayoutWrappedItem>();
        made->Construct(style, content, constraints);
        return made;
    }

    void GUILayoutWrappedItem::Construct(Ref<GUIStyle> style, Ref<GUIContent> source, GUILayoutConstraintList constraints)
    {
        GUILayoutItem::Construct(0.0f, 0.0f, 0.0f, 0.0f, style);
        content = GUIContent::New(source);
        ApplyConstraints(constraints);
        // Keeps the constrained heights apart, with zero meaning none given. MeasureHeight
        // overwrites minHeight and maxHeight, and without these copies its first result would pass
        // for a given height on the next run.
        givenMinHeight = minHeight;
        givenMaxHeight = maxHeight;
    }

    // Fills in just the widths that are still zero. Once both hold a value, later calls return
    // without measuring the text again.
    void GUILayoutWrappedItem::MeasureWidth()
    {
        if (minWidth != 0.0f && maxWidth != 0.0f)
            return;
        float minimum = 0.0f;
        float maximum = 0.0f;
        m_Style->CalcMinMaxWidth(content, &minimum, &maximum);
        if (minWidth == 0.0f)
            minWidth = minimum;
        if (maxWidth == 0.0f)
            maxWidth = maximum;
    }

    // Asks the style how tall the content is at the arranged width, so ArrangeHorizontally has to
    // come first. It tests the given heights and not the current ones, which lets a second run at
    // another width, as in a scroll container, produce a new height.
    void GUILayoutWrappedItem::MeasureHeight()
    {
        if (givenMinHeight != 0.0f && givenMaxHeight != 0.0f)
            return;
        const float h = m_Style->CalcHeight(content, rect.width);
        minHeight = givenMinHeight != 0.0f ? givenMinHeight : h;
        maxHeight = givenMaxHeight != 0.0f ? givenMaxHeight : h;
    }

    // Registers the classes with base before derived, because a builder takes the pointer returned
    // for its parent class.
    void RegisterGUILayoutItemClasses(ScriptingImagePtr image)
    {
        constexpr char kNamespace[] = "OrvanEngine";
        constexpr std::uint32_t kVirtual = kMethodAttributePublic | kMethodAttributeVirtual;
        const ScriptingClassPtr object = GetScriptingCorlibClasses().m_Object;
        {
            using C = GUILayoutConstraint;
            Scripting::ClassBuilder<C> builder(image, kNamespace, "GUILayoutConstraint", object);
            builder.Flags(kTypeAttributePublic | kTypeAttributeSealed);
            // Scripts see both fields as read-only; native code fills them in
            // GUILayoutConstraint::New.
            builder.Field("kind", &C::kind, kFieldAttributePublic | kFieldAttributeInitOnly);
            builder.Field("value", &C::value, kFieldAttributePublic | kFieldAttributeInitOnly);
            builder.Register();
        }
        // Declared outside the block because the container and the wrapped item both use it as
        // their parent.
        ScriptingClassPtr item = nullptr;
        {
            using I = GUILayoutItem;
            Scripting::ClassBuilder<I> builder(image, kNamespace, "GUILayoutItem", object);
            ORVAN_SCRIPTING_FIELD(builder, minWidth);
            ORVAN_SCRIPTING_FIELD(builder, maxWidth);
            ORVAN_SCRIPTING_FIELD(builder, minHeight);
            ORVAN_SCRIPTING_FIELD(builder, maxHeight);
            ORVAN_SCRIPTING_FIELD(builder, rect);
            ORVAN_SCRIPTING_FIELD(builder, stretchWidth);
            ORVAN_SCRIPTING_FIELD(builder, stretchHeight);
            builder.Field("m_Style", &I::m_Style, kFieldAttributePrivate);
            builder.StaticField("debugIndent", &I::debugIndent, kFieldAttributePrivate);
            builder.Method<&I::get_style>("get_style");
            builder.Method<&I::set_style>("set_style");
            // The virtual methods are registered here once; the derived builders below do not
            // repeat them.
            builder.Method<&I::get_margin>("get_margin", kVirtual);
            builder.Method<&I::MeasureWidth>("MeasureWidth", kVirtual);
            builder.Method<&I::MeasureHeight>("MeasureHeight", kVirtual);
            builder.Method<&I::ArrangeHorizontally>("ArrangeHorizontally", kVirtual);
            builder.Method<&I::ArrangeVertically>("ArrangeVertically", kVirtual);
            builder.Method<&I::ApplyStyleMetrics>("ApplyStyleMetrics", kVirtual);
            builder.Method<&I::ApplyConstraints>("ApplyConstraints", kVirtual);
            // Scripts reach Describe under the name ToString.
            builder.Method<&I::Describe>("ToString", kVirtual);
            // The accessor names must match those registered above. The margin has no setter.
            builder.Property("style", "get_style", "set_style").Property("margin", "get_margin");
            item = builder.Register();
        }
        ScriptingClassPtr container = nullptr;
        {
            using G = GUILayoutContainer;
            Scripting::ClassBuilder<G> builder(image, kNamespace, "GUILayoutContainer", item);
            ORVAN_SCRIPTING_FIELD(builder, items);
            ORVAN_SCRIPTING_FIELD(builder, vertical);
            ORVAN_SCRIPTING_FIELD(builder, resetsOrigin);
            ORVAN_SCRIPTING_FIELD(builder, isWindowRoot);
            ORVAN_SCRIPTING_FIELD(builder, windowId);
            ORVAN_SCRIPTING_FIELD(builder, nextItemIndex);
            ORVAN_SCRIPTING_FIELD(builder, childStretchX);
            ORVAN_SCRIPTING_FIELD(builder, childStretchY);
            ORVAN_SCRIPTING_FIELD(builder, heightConstraintGiven);
            ORVAN_SCRIPTING_FIELD(builder, widthConstraintGiven);
            ORVAN_SCRIPTING_FIELD(builder, contentMinWidth);
            ORVAN_SCRIPTING_FIELD(builder, contentMaxWidth);
            ORVAN_SCRIPTING_FIELD(builder, contentMinHeight);
            ORVAN_SCRIPTING_FIELD(builder, contentMaxHeight);
            ORVAN_SCRIPTING_FIELD(builder, ownMargin);
            builder.Field("layoutKey", &G::layoutKey, kFieldAttributePrivate);
            builder.Field("previousLayout", &G::previousLayout, kFieldAttributePrivate);
            // Just the two container classes register a constructor; the constraint, the plain
            // item and the wrapped item do not.
            builder.Method<&G::Construct>(".ctor", kMethodAttributePublic | kMethodAttributeSpecialName);
            ORVAN_SCRIPTING_METHOD(builder, Add);
            ORVAN_SCRIPTING_METHOD(builder, NextItem);
            ORVAN_SCRIPTING_METHOD(builder, RewindItems);
            container = builder.Register();
        }
        {
            using S = GUILayoutScrollContainer;
            Scripting::ClassBuilder<S> builder(image, kNamespace, "GUILayoutScrollContainer", container);
            ORVAN_SCRIPTING_FIELD(builder, measuredMinWidth);
            ORVAN_SCRIPTING_FIELD(builder, measuredMaxWidth);
            ORVAN_SCRIPTING_FIELD(builder, measuredMinHeight);
            ORVAN_SCRIPTING_FIELD(builder, measuredMaxHeight);
            ORVAN_SCRIPTING_FIELD(builder, viewWidth);
            ORVAN_SCRIPTING_FIELD(builder, viewHeight);
            ORVAN_SCRIPTING_FIELD(builder, horizontalBarShown);
            ORVAN_SCRIPTING_FIELD(builder, verticalBarShown);
            ORVAN_SCRIPTING_FIELD(builder, horizontalBarStyle);
            ORVAN_SCRIPTING_FIELD(builder, verticalBarStyle);
            builder.Method<&S::Construct>(".ctor", kMethodAttributePublic | kMethodAttributeSpecialName);
            builder.Register();
        }
        {
            using W = GUILayoutWrappedItem;
            // Derives from the plain item and not from the container, since it holds content and
            // no children.
            Scripting::ClassBuilder<W> builder(image, kNamespace, "GUILayoutWrappedItem", item);
            ORVAN_SCRIPTING_FIELD(builder, content);
            ORVAN_SCRIPTING_FIELD(builder, givenMinHeight);
            ORVAN_SCRIPTING_FIELD(builder, givenMaxHeight);
            builder.Register();
        }
    }
}
