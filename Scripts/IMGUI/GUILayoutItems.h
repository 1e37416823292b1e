#pragma once
// The laid-out tree of automatic layout ("OrvanEngine.dll"): constraints
// callers pass (fixed sizes, limits, stretch), the item every laid-out
// control is (a rectangle with its size limits and stretch weights), the
// container that stacks items as a column or a row with margins, padding
// and stretch, the scroll container that may be smaller than its content,
// and the word-wrapped item whose height follows its width.
//
// A tree is built in a layout event, measured and arranged once (widths
// before heights), then read back item by item in the events that follow.
// Asking a container for more items than it recorded raises an argument
// error naming the cursor, the count and the event type; null children and
// null constraint entries raise null-reference errors. Main thread only.

#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Scripts/EngineApi/Math/Rect.h"

#include <cstdint>

namespace OrvanEngine
{
    class GUIContent;
    class GUIStyle;
    class RectOffset;

    class GUILayoutConstraint : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(GUILayoutConstraint)
    public:
        enum class Kind : std::int32_t
        {
            FixedWidth = 0,
            FixedHeight = 1,
            MinWidth = 2,
            MaxWidth = 3,
            MinHeight = 4,
            MaxHeight = 5,
            StretchWidth = 6,
        };
        static Scripting::Ref<GUILayoutConstraint> New(Kind kind, float value);
        static Scripting::Ref<GUILayoutConstraint> NewStretch(bool stretch);

        Kind kind;
        // The float of kinds 0 to 5, the 0 or 1 of kind 6.
        float value;
    };

    using GUILayoutConstraintList = Scripting::ArrayRef<Scripting::Ref<GUILayoutConstraint>>;

    class GUILayoutItem : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(GUILayoutItem)
    public:
        static Scripting::Ref<GUILayoutItem> New(float minWidth, float maxWidth, float minHeight, float maxHeight,
                                                 Scripting::Ref<GUIStyle> style);
        static Scripting::Ref<GUILayoutItem> New(float minWidth, float maxWidth, float minHeight, float maxHeight,
                                                 Scripting::Ref<GUIStyle> style, GUILayoutConstraintList constraints);
        // A null style becomes the empty style.
        void Construct(float minWidth, float maxWidth, float minHeight, float maxHeight, Scripting::Ref<GUIStyle> style);
        void Construct(float minWidth, float maxWidth, float minHeight, float maxHeight, Scripting::Ref<GUIStyle> style,
                       GUILayoutConstraintList constraints);

        Scripting::Ref<GUIStyle> get_style() const { return m_Style; }
        void set_style(Scripting::Ref<GUIStyle> value) { ApplyStyleMetrics(value); }

        virtual Scripting::Ref<RectOffset> get_margin();
        // The margin's edges as left, right, top, bottom; measuring and
        // arranging read these.
        struct Edges
        {
            std::int32_t value[4];
        };
        virtual Edges GetMarginEdges();
        virtual void MeasureWidth() {}
        virtual void MeasureHeight() {}
        virtual void ArrangeHorizontally(float x, float width);
        virtual void ArrangeVertically(float y, float height);
        virtual void ApplyStyleMetrics(Scripting::Ref<GUIStyle> style);
        virtual void ApplyConstraints(GUILayoutConstraintList constraints);
        virtual Scripting::Ref<System::String> Describe();

        // The fields constraints act on, as references: a plain item's
        // own, or the values one would get (see GUILayoutUtility).
        struct Sizes
        {
            float& minWidth;
            float& maxWidth;
            float& minHeight;
            float& maxHeight;
            std::int32_t& stretchWidth;
            std::int32_t& stretchHeight;
        };
        static void ConstrainSizes(Sizes& sizes, GUILayoutConstraintList constraints);

        float minWidth;
        float maxWidth;
        float minHeight;
        float maxHeight;
        Rect rect;
        std::int32_t stretchWidth;
        std::int32_t stretchHeight;
        Scripting::Ref<GUIStyle> m_Style;

        inline static std::int32_t debugIndent = 0;

    protected:
        void InitializeSizes(float minW, float maxW, float minH, float maxH);
    };

    class GUILayoutContainer : public GUILayoutItem
    {
        ORVAN_SCRIPTING_CLASS(GUILayoutContainer)
    public:
        static Scripting::Ref<GUILayoutContainer> New();
        void Construct();
        // An emptied container back to what Construct makes, keeping its
        // list and margin objects.
        void Reconstruct();

        void Add(Scripting::Ref<GUILayoutItem> item);
        Scripting::Ref<GUILayoutItem> NextItem()
        {
            // Read in place while there is one; the call raises past the end.
            if (items != nullptr && nextItemIndex >= 0 && nextItemIndex < items->m_Size)
                return Scripting::Ref<GUILayoutItem>(
                    static_cast<GUILayoutItem*>(items->m_Items.Data()[nextItemIndex++].Get()));
            return NextItemChecked();
        }
        void RewindItems() { nextItemIndex = 0; }
        std::int32_t GetItemCount() const { return items->get_Count(); }
        Scripting::Ref<GUILayoutItem> GetItem(std::int32_t index) const
        {
            // Read in place; the list's own getter raises outside the range.
            if (std::uint32_t(index) >= std::uint32_t(items->m_Size))
                return GetItemChecked(index);
            return Scripting::Ref<GUILayoutItem>(static_cast<GUILayoutItem*>(items->m_Items.Data()[index].Get()));
        }

        Scripting::Ref<RectOffset> get_margin() override;
        Edges GetMarginEdges() override;
        void MeasureWidth() override;
        void MeasureHeight() override;
        void ArrangeHorizontally(float x, float width) override;
        void ArrangeVertically(float y, float height) override;
        void ApplyStyleMetrics(Scripting::Ref<GUIStyle> style) override;
        void ApplyConstraints(GUILayoutConstraintList constraints) override;
        Scripting::Ref<System::String> Describe() override;

        Scripting::Ref<System::Collections::ArrayList> items;
        bool vertical;
        bool resetsOrigin;
        bool isWindowRoot;
        std::int32_t windowId;
        std::int32_t nextItemIndex;
        std::int32_t childStretchX;
        std::int32_t childStretchY;
        bool heightConstraintGiven;
        bool widthConstraintGiven;
        float contentMinWidth;
        float contentMaxWidth;
        float contentMinHeight;
        float contentMaxHeight;
        Scripting::Ref<RectOffset> ownMargin;
        // What the tree held when it was last laid out (see
        // GUILayoutUtility::PerformLayout); null when it may not be reused.
        Scripting::ArrayRef<std::int32_t> layoutKey;
        // In a layout event, the container of the replaced tree in the same
        // place, whose items may serve again; null after the layout.
        Scripting::Ref<GUILayoutContainer> previousLayout;

    protected:
        void ConstructContainer();

    private:
        Scripting::Ref<GUILayoutItem> GetItemChecked(std::int32_t index) const;
        Scripting::Ref<GUILayoutItem> NextItemChecked();
    };

    class GUILayoutScrollContainer final : public GUILayoutContainer
    {
        ORVAN_SCRIPTING_CLASS(GUILayoutScrollContainer)
    public:
        static Scripting::Ref<GUILayoutScrollContainer> New();
        void Construct() { ConstructContainer(); }

        void MeasureWidth() override;
        void MeasureHeight() override;
        void ArrangeHorizontally(float x, float width) override;
        void ArrangeVertically(float y, float height) override;

        float measuredMinWidth;
        float measuredMaxWidth;
        float measuredMinHeight;
        float measuredMaxHeight;
        float viewWidth;
        float viewHeight;
        bool horizontalBarShown;
        bool verticalBarShown;
        Scripting::Ref<GUIStyle> horizontalBarStyle;
        Scripting::Ref<GUIStyle> verticalBarStyle;
    };

    class GUILayoutWrappedItem final : public GUILayoutItem
    {
        ORVAN_SCRIPTING_CLASS(GUILayoutWrappedItem)
    public:
        static Scripting::Ref<GUILayoutWrappedItem> New(Scripting::Ref<GUIStyle> style, Scripting::Ref<GUIContent> content,
                                                        GUILayoutConstraintList constraints);
        void Construct(Scripting::Ref<GUIStyle> style, Scripting::Ref<GUIContent> content,
                       GUILayoutConstraintList constraints);

        void MeasureWidth() override;
        void MeasureHeight() override;

        Scripting::Ref<GUIContent> content;
        float givenMinHeight;
        float givenMaxHeight;
    };

    void RegisterGUILayoutItemClasses(ScriptingImagePtr image);
}
