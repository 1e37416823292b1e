#pragma once
// Stencil masking ("OrvanEngine.UI.dll"): a Mask's graphic writes one
// stencil bit, every maskable graphic below draws only where all the mask
// bits above it are set, and the mask's graphic is drawn again afterwards
// to take its bit away. Stencil-testing material copies are shared through
// StencilMaterial's reference-counted cache. MaskableGraphic is also the
// rectangular masks' clipping target. Main thread only.

#include "Scripts/EngineApi/Math/Matrix4x4.h"
#include "Scripts/EngineUI/UI/Clipping.h"
#include "Scripts/EngineUI/UI/Graphic.h"

namespace OrvanEngine::UI
{
    // The stencil situation above the element changed.
    class IMaskable : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(IMaskable)
    public:
        struct Calls
        {
            void (*RecalculateMasking)(System::Object*);
        };
        template <class T>
        static constexpr Calls CallsOf()
        {
            return {[](System::Object* o) { static_cast<T*>(o)->RecalculateMasking(); }};
        }
    };

    // The engine's numbering of the stencil and colour-mask states.
    namespace StencilValues
    {
        constexpr std::int32_t kKeep = 0;
        constexpr std::int32_t kZero = 1;
        constexpr std::int32_t kReplace = 2;
        constexpr std::int32_t kEqual = 3;
        constexpr std::int32_t kAlways = 8;
        constexpr std::int32_t kColorMaskNone = 0;
        constexpr std::int32_t kColorMaskAll = 15;
    }

    class StencilMaterial : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(StencilMaterial)
    public:
        class MatEntry final : public System::Object
        {
            ORVAN_SCRIPTING_CLASS(MatEntry)
        public:
            void Construct() { compareFunction = StencilValues::kAlways; }

            Scripting::Ref<Material> baseMat;
            Scripting::Ref<Material> customMat;
            std::int32_t count;
            std::int32_t stencilId;
            std::int32_t operation;
            std::int32_t compareFunction;
            std::int32_t readMask;
            std::int32_t writeMask;
            Scripting::Bool useAlphaClip;
            std::int32_t colorMask;
        };
        using EntryList = System::Collections::Generic::List<Scripting::Ref<MatEntry>>;

        // A shared copy of baseMat with the stencil settings (counted), or
        // baseMat itself when nothing is to change or it cannot take them.
        static Scripting::Ref<Material> Add(Scripting::Ref<Material> baseMat, std::int32_t stencilID, std::int32_t operation,
                                            std::int32_t compareFunction, std::int32_t colorWriteMask,
                                            std::int32_t readMask, std::int32_t writeMask);
        static Scripting::Ref<Material> Add(Scripting::Ref<Material> baseMat, std::int32_t stencilID, std::int32_t operation,
                                            std::int32_t compareFunction, std::int32_t colorWriteMask)
        {
            return Add(baseMat, stencilID, operation, compareFunction, colorWriteMask, 255, 255);
        }
        // The copy dies with its last reference.
        static void Remove(Scripting::Ref<Material> customMat);
        static void ClearAll();
        static Scripting::Ref<EntryList> Entries();
        static void ResetStatics() { m_List = nullptr; }

        inline static Scripting::Ref<EntryList> m_List;
    };

    class Misc : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(Misc)
    public:
        static void Destroy(Scripting::Ref<OrvanEngine::Object> obj);
        static void DestroyImmediate(Scripting::Ref<OrvanEngine::Object> obj);
    };

    class MaskableGraphic : public Graphic
    {
        ORVAN_SCRIPTING_CLASS(MaskableGraphic)
    public:
        class CullStateChangedEvent final : public Events::OrvanEvent<bool>
        {
            ORVAN_SCRIPTING_CLASS(CullStateChangedEvent)
        public:
            static Scripting::Ref<CullStateChangedEvent> New() { return NewOf<CullStateChangedEvent>(s_ScriptingClass); }
        };

        void Construct();

        bool get_maskable() const { return m_Maskable; }
        void set_maskable(bool value);
        Scripting::Ref<CullStateChangedEvent> get_onCullStateChanged() const { return m_OnCullStateChanged; }
        void set_onCullStateChanged(Scripting::Ref<CullStateChangedEvent> value) { m_OnCullStateChanged = value; }

        virtual Scripting::Ref<Material> GetModifiedMaterial(Scripting::Ref<Material> baseMaterial);
        virtual void RecalculateMasking();
        virtual void RecalculateClipping() { UpdateClipParent(); }
        // Re-evaluated only when the renderer moved.
        virtual void Cull(Rect clipRect, bool validRect);
        virtual void SetClipRect(Rect clipRect, bool validRect);
        // Whether the state changed, so that the listeners ran.
        bool UpdateCull(bool cull);
        // The same, with the renderer already looked up.
        bool UpdateCull(const Scripting::Ref<CanvasRenderer>& renderer, bool cull);
        void UpdateClipParent();
        Rect get_rootCanvasRect();

        // Root canvas space as a clipping pass last found it, kept from one
        // graphic to the next while no other code has run in between: the
        // root's matrix is the same for every row of one canvas then.
        struct RootCanvasSpace
        {
            const System::Object* canvas = nullptr;
            Matrix4x4 toRoot;
            // Set once a changed cull state may have run code of others
            // (listeners, the dirty callback).
            bool othersRan = false;
        };
        // The space the clipping pass lends to the Cull it is calling; taken
        // (and so cleared) as that Cull starts.
        inline static RootCanvasSpace* s_PassSpace = nullptr;
        // Whether the object is one of this library's own graphics, whose
        // culling runs no other code until a cull state changes.
        static bool CullsOnlyItself(const System::Object* object);
        Rect RootCanvasRect(RootCanvasSpace* space);
        // The same, with the graphic's rect transform already looked up.
        Rect RootCanvasRect(const Scripting::Ref<RectTransform>& rect, RootCanvasSpace* space);
        // What the Cull that a pass makes next with the same rectangle will
        // do, provided no other code runs in between.
        enum class PassCull : std::uint8_t
        {
            // Not known (that Cull may raise, say): it is to run.
            Unknown,
            // Nothing.
            Unchanged,
            // UpdateCull with true, or with false.
            Culls,
            Shows,
        };
        // SetClipRect, then what the Cull to follow will do. For this
        // library's own graphics, whose two calls touch the same objects.
        PassCull SetClipRectAndForeseeCull(const Rect& clipRect, bool validRect, RootCanvasSpace& space);
        // Cull's last step: UpdateCull, noting in the pass's space what ran.
        void UpdateCullInPass(const Scripting::Ref<CanvasRenderer>& renderer, bool cull, RootCanvasSpace* space);

        void OnEnable() override;
        void OnDisable() override;
        void OnTransformParentChanged() override;
        void OnCanvasHierarchyChanged() override;

        Scripting::Bool m_ShouldRecalculateStencil;
        Scripting::Ref<Material> m_MaskMaterial;
        Scripting::Ref<RectMask2D> m_ParentMask;
        Scripting::Bool m_Maskable;
        Scripting::Ref<CullStateChangedEvent> m_OnCullStateChanged;
        std::int32_t m_StencilValue;
        Scripting::ArrayRef<Vector3> m_Corners;
    };

    class Mask : public EventSystems::UIBehaviour
    {
        ORVAN_SCRIPTING_CLASS(Mask)
    public:
        void Construct();

        Scripting::Ref<RectTransform> get_rectTransform();
        bool get_showMaskGraphic() const { return m_ShowMaskGraphic; }
        void set_showMaskGraphic(bool value);
        Scripting::Ref<Graphic> get_graphic();
        virtual bool MaskEnabled();
        bool IsRaycastLocationValid(Vector2 sp, Scripting::Ref<Camera> eventCamera);
        virtual Scripting::Ref<Material> GetModifiedMaterial(Scripting::Ref<Material> baseMaterial);

        void OnEnable() override;
        void OnDisable() override;

        Scripting::Ref<RectTransform> m_RectTransform;
        Scripting::Bool m_ShowMaskGraphic;
        Scripting::Ref<Graphic> m_Graphic;
        Scripting::Ref<Material> m_MaskMaterial;
        Scripting::Ref<Material> m_UnmaskMaterial;
    };

    void RegisterMaskingClasses(ScriptingImagePtr image);
}
