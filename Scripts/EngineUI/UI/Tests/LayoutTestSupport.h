#pragma once
// What the rebuild, clipping and layout tests share: a headless scene with
// the engine UI's assembly, rectangles made in code, and small script
// components standing in for graphics (a queued element, a fixed-size
// layout element, a clipping target).

#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Core/RectTransform.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"
#include "Scripts/EngineApi/Text/Font.h"
#include "Scripts/EngineUI/EventSystems/UIBehaviour.h"
#include "Scripts/EngineUI/UI/CanvasUpdateRegistry.h"
#include "Scripts/EngineUI/UI/Clipping.h"
#include "Scripts/EngineUI/UI/EngineUIAssembly.h"
#include "Scripts/EngineUI/UI/Masking.h"
#include "Tests/Support/UiTestScene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace EngineUITests
{
    using Scripting::Ref;
    using OrvanEngine::RectTransform;
    using OrvanEngine::Rect;
    using OrvanEngine::Vector2;

    std::vector<std::string>& Events();
    inline std::string Name(const Ref<OrvanEngine::Component>& component)
    {
        return Scripting::ToUTF8(component->get_gameObject()->get_name());
    }
    // The stand-ins' registration, once the engine UI's assembly is loaded.
    void RegisterLayoutTestScripts();

    // Records its rebuilds as "name:stage"; may throw, or register
    // another element from its pre-layout rebuild.
    class QueuedElement : public OrvanEngine::EventSystems::UIBehaviour
    {
        ORVAN_SCRIPTING_CLASS(QueuedElement)
    public:
        void Rebuild(OrvanEngine::UI::CanvasUpdate executing);
        void LayoutComplete();
        void GraphicUpdateComplete();
        bool IsDestroyed() { return UIBehaviour::IsDestroyed(); }

        Scripting::Bool throws;
        Scripting::Bool registerGraphicAgain;
        Ref<QueuedElement> registerDuringPrelayout;
    };

    // Reports fixed sizes, as text or an image would.
    class FixedLayoutElement : public OrvanEngine::EventSystems::UIBehaviour
    {
        ORVAN_SCRIPTING_CLASS(FixedLayoutElement)
    public:
        void CalculateLayoutInputHorizontal() {}
        void CalculateLayoutInputVertical() {}
        float get_minWidth() const { return minWidth; }
        float get_preferredWidth() const { return preferredWidth; }
        float get_flexibleWidth() const { return flexibleWidth; }
        float get_minHeight() const { return minHeight; }
        float get_preferredHeight() const { return preferredHeight; }
        float get_flexibleHeight() const { return flexibleHeight; }
        std::int32_t get_layoutPriority() const { return priority; }

        float minWidth, preferredWidth, flexibleWidth, minHeight, preferredHeight, flexibleHeight;
        std::int32_t priority;
    };

    // A clipping target: finds its mask as a maskable graphic does and
    // keeps what the mask handed it.
    class ClipTarget : public OrvanEngine::EventSystems::UIBehaviour
    {
        ORVAN_SCRIPTING_CLASS(ClipTarget)
    public:
        void RecalculateClipping();
        Ref<RectTransform> get_rectTransform() { return GetComponent<RectTransform>(); }
        void Cull(Rect clipRect, bool validRect);
        void SetClipRect(Rect clipRect, bool validRect);
        void OnEnable() override { RecalculateClipping(); }
        void OnDisable() override;

        Ref<OrvanEngine::UI::RectMask2D> mask;
        Rect clip;
        Scripting::Bool clipping;
        Scripting::Bool culled;
        // Run with the valid flag when a rectangle is handed over.
        Ref<OrvanEngine::OrvanAction<bool>> onClipRect;
    };

    // A maskable quad built through the vertex helper, counting its
    // geometry builds.
    class TestQuad : public OrvanEngine::UI::MaskableGraphic
    {
        ORVAN_SCRIPTING_CLASS(TestQuad)
    public:
        void Construct()
        {
            MaskableGraphic::Construct();
            useLegacyMeshGeneration = false;
        }
        void OnPopulateMesh(Ref<OrvanEngine::UI::VertexHelper> vh) override
        {
            ++populated;
            MaskableGraphic::OnPopulateMesh(vh);
        }
        using MaskableGraphic::OnPopulateMesh;
        std::int32_t populated;
    };

    // The DejaVu face the player's built-in font is, as a dynamic font of
    // size 16, from the bytes of kFontFile.
    inline constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    Ref<OrvanEngine::Font> DynamicFont(const std::vector<char>& bytes);
    // The same read from kFontFile; null when it is not installed.
    Ref<OrvanEngine::Font> DejaVuFont();

    // The platform number scripts read (the player's own, 8, unless a test
    // sets another); the test environment binds it.
    std::int32_t& TestPlatform();
    std::int32_t TestPlatformCall();

    // An engine sprite over the whole texture with those borders (left,
    // bottom, right, top; pixels).
    Ref<OrvanEngine::Sprite> NewSprite(const Ref<OrvanEngine::Texture2D>& texture, OrvanEngine::Vector4 border);

    class LayoutTest : public testing::Test
    {
    protected:
        LayoutTest() : scene(Empty()) { Events().clear(); }
        ~LayoutTest() override
        {
            OrvanEngine::UI::ResetEngineUIStatics();
            Events().clear();
            TestPlatform() = 8;
        }
        static UiTestScene::Options Empty()
        {
            UiTestScene::Options options;
            options.createHierarchy = false;
            return options;
        }
    public:
        // A rectangle of that size under parent (at the top without one),
        // anchored at its parent's lower left corner.
        static Ref<RectTransform> NewRect(const char* name, const Ref<RectTransform>& parent, Vector2 size);

    protected:
        UiTestScene scene;
    };
}
