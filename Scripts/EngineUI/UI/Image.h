/*
 * Holds a sprite, a possible override for it and the settings that shape its quads, and offers
 * them to the canvas, to layout and to pointer hit tests. Scripts go through the accessors, while
 * scene data fills the same fields directly and is followed by OnAfterDeserialize. The private
 * generators match the members of Type one to one. The scratch arrays are static, so all images
 * work in the same buffers.
 */
#pragma once
// The graphic that draws a sprite ("OrvanEngine.UI.dll"): stretched,
// nine-sliced by the sprite's borders, tiled, or partly revealed (linear and
// radial fills); it reports the sprite's sizes to layout, takes its native
// size, and can refuse pointer hits on transparent pixels. Main thread only.

#include "Scripts/EngineUI/UI/Masking.h"

namespace OrvanEngine::UI
{
    class Image : public MaskableGraphic
    {
        ORVAN_SCRIPTING_CLASS(Image)
    public:
        // The number is what a scene stores for m_Type, so renumbering a member changes the
        // meaning of data already saved.
        enum class Type : std::int32_t
        {
            Simple = 0,
            Sliced = 1,
            Tiled = 2,
            Filled = 3,
        };
        // Stored by number in m_FillMethod, like Type. The meaning and range of m_FillOrigin
        // depend on the method chosen here.
        enum class FillMethod : std::int32_t
        {
            Horizontal = 0,
            Vertical = 1,
            Radial90 = 2,
            Radial180 = 3,
            Radial360 = 4,
        };

        void Construct();

        Scripting::Ref<Sprite> get_sprite() const { return m_Sprite; }
        void set_sprite(Scripting::Ref<Sprite> value);
        // Reads back the active sprite and not m_OverrideSprite itself, so a getter call does not
        // tell whether an override was set.
        Scripting::Ref<Sprite> get_overrideSprite() { return get_activeSprite(); }
        void set_overrideSprite(Scripting::Ref<Sprite> value);
        Scripting::Ref<Sprite> get_activeSprite();
        Type get_type() const { return m_Type; }
        void set_type(Type value);
        bool get_preserveAspect() const { return m_PreserveAspect; }
        void set_preserveAspect(bool value);
        bool get_fillCenter() const { return m_FillCenter; }
        void set_fillCenter(bool value);
        FillMethod get_fillMethod() const { return m_FillMethod; }
        // A new method starts from origin 0.
        void set_fillMethod(FillMethod value);
        float get_fillAmount() const { return m_FillAmount; }
        // Kept within 0..1.
        void set_fillAmount(float value);
        bool get_fillClockwise() const { return m_FillClockwise; }
        void set_fillClockwise(bool value);
        std::int32_t get_fillOrigin() const { return m_FillOrigin; }
        void set_fillOrigin(std::int32_t value);
        float get_alphaHitTestMinimumThreshold() const { return m_AlphaHitTestMinimumThreshold; }
        void set_alphaHitTestMinimumThreshold(float value) { m_AlphaHitTestMinimumThreshold = value; }
        // The same threshold seen from the other end: a stored 0.25 reads here as 0.75, and
        // setting 0.75 stores 0.25 again. There is one field behind both properties, so the last
        // setter called wins.
        float get_eventAlphaThreshold() const { return 1.0f - m_AlphaHitTestMinimumThreshold; }
        void set_eventAlphaThreshold(float value) { m_AlphaHitTestMinimumThreshold = 1.0f - value; }
        bool get_hasBorder();
        float get_pixelsPerUnit();
        static Scripting::Ref<Material> get_defaultETC1GraphicMaterial();

        Scripting::Ref<Material> get_material() override;
        Scripting::Ref<Texture> get_mainTexture() override;
        void UpdateMaterial() override;
        void SetNativeSize() override;
        using MaskableGraphic::OnPopulateMesh;
        // The using-declaration above keeps the base class's other overloads callable; this
        // override would hide them by name.
        void OnPopulateMesh(Scripting::Ref<VertexHelper> toFill) override;

        // Both layout passes are empty because nothing is cached for them: the size getters below
        // answer when they are asked.
        void CalculateLayoutInputHorizontal() {}
        void CalculateLayoutInputVertical() {}
        float get_minWidth() const { return 0.0f; }
        float get_preferredWidth();
        float get_flexibleWidth() const { return -1.0f; }
        float get_minHeight() const { return 0.0f; }
        float get_preferredHeight();
        float get_flexibleHeight() const { return -1.0f; }
        std::int32_t get_layoutPriority() const { return 0; }

        // Passes without a threshold or a sprite; an unreadable texture is
        // logged and passes.
        bool IsRaycastLocationValid(Vector2 screenPoint, Scripting::Ref<Camera> eventCamera);
        void OnBeforeSerialize() {}
        // Fill origins outside their method's range start over at 0.
        void OnAfterDeserialize();

        // Lets go of the cached material alone; the scratch arrays stay.
        static void ResetStatics() { s_ETC1DefaultUI = nullptr; }

        Scripting::Ref<Sprite> m_Sprite;
        // Registered without SerializeField, unlike m_Sprite, so it is run-time state beside the
        // stored sprite.
        Scripting::Ref<Sprite> m_OverrideSprite;
        Type m_Type;
        Scripting::Bool m_PreserveAspect;
        Scripting::Bool m_FillCenter;
        FillMethod m_FillMethod;
        float m_FillAmount;
        Scripting::Bool m_FillClockwise;
        std::int32_t m_FillOrigin;
        float m_AlphaHitTestMinimumThreshold;

        inline static Scripting::Ref<Material> s_ETC1DefaultUI;
        // Null until they are first created, so code that writes to them needs EnsureScratch to
        // have run.
        inline static Scripting::ArrayRef<Vector2> s_VertScratch;
        inline static Scripting::ArrayRef<Vector2> s_UVScratch;
        inline static Scripting::ArrayRef<Vector3> s_Xy;
        inline static Scripting::ArrayRef<Vector3> s_Uv;

    private:
        Vector4 GetDrawingDimensions(bool shouldPreserveAspect);
        Vector4 GetAdjustedBorders(Vector4 border, Rect rect);
        void GenerateSimpleSprite(const Scripting::Ref<VertexHelper>& vh, bool preserveAspect);
        void GenerateSlicedSprite(const Scripting::Ref<VertexHelper>& toFill);
        void GenerateTiledSprite(const Scripting::Ref<VertexHelper>& toFill);
        void GenerateFilledSprite(const Scripting::Ref<VertexHelper>& toFill, bool preserveAspect);
        Vector2 MapCoordinate(Vector2 local, Rect rect);
        static void EnsureScratch();
    };

    void RegisterImage(ScriptingImagePtr image);
}
