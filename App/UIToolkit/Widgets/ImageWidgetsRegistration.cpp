// The image widgets and the layout containers of "Assembly-CSharp.dll".

#include "App/UIToolkit/Widgets/ToolkitShaderNames.h"
#include "App/UIToolkit/Widgets/UIGrid.h"
#include "App/UIToolkit/Widgets/UINativeSprite.h"
#include "App/UIToolkit/Widgets/UIPanel.h"
#include "App/UIToolkit/Widgets/UISprite.h"
#include "App/UIToolkit/Widgets/UITable.h"
#include "App/UIToolkit/Widgets/UITexture.h"
#include "App/UIToolkit/Widgets/WidgetsRegistrationInternal.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Scripts/EngineApi/Core/EngineAttributes.h"

using Scripting::ClassBuilder;

namespace
{
    constexpr std::uint32_t kConstructor = kMethodAttributePublic | kMethodAttributeSpecialName;
    constexpr std::uint32_t kVirtual = kMethodAttributePublic | kMethodAttributeVirtual;
    constexpr std::uint32_t kRuntimeOnly = kFieldAttributePrivate | kFieldAttributeNotSerialized;
    constexpr std::uint32_t kPublicRuntime = kFieldAttributePublic | kFieldAttributeNotSerialized;

    // A private field stored with the asset but not shown.
    template <class B, class M>
    void Hidden(B& builder, const char* name, M member)
    {
        builder.Field(name, member, kFieldAttributePrivate);
        builder.template Attribute<OrvanEngine::SerializeField>().template Attribute<OrvanEngine::HideInInspector>();
    }

    void RegisterSpriteBase(ScriptingImagePtr image)
    {
        using S = UISpriteBase;
        ClassBuilder<S> builder(image, "", "UISpriteBase", UIWidget::s_ScriptingClass);
        builder.Flags(kTypeAttributePublic | kTypeAttributeAbstract);
        builder.Method<&S::Construct>(".ctor", kConstructor);
        Hidden(builder, "mType", &S::mType);
        Hidden(builder, "mFillDirection", &S::mFillDirection);
        Hidden(builder, "mFillAmount", &S::mFillAmount);
        Hidden(builder, "mInvert", &S::mInvert);
        Hidden(builder, "mFlip", &S::mFlip);
        builder.Field("mInnerUV", &S::mInnerUV, kRuntimeOnly);
        builder.Field("mOuterUV", &S::mOuterUV, kRuntimeOnly);
        ORVAN_SCRIPTING_FIELD(builder, centerType);
        ORVAN_SCRIPTING_FIELD(builder, leftType);
        ORVAN_SCRIPTING_FIELD(builder, rightType);
        ORVAN_SCRIPTING_FIELD(builder, bottomType);
        ORVAN_SCRIPTING_FIELD(builder, topType);
        builder.StaticField("mTempPos", &S::tempPos, kFieldAttributePrivate);
        builder.StaticField("mTempUVs", &S::tempUVs, kFieldAttributePrivate);
        ORVAN_SCRIPTING_METHOD(builder, get_flip);
        ORVAN_SCRIPTING_METHOD(builder, set_flip);
        ORVAN_SCRIPTING_METHOD(builder, get_fillDirection);
        ORVAN_SCRIPTING_METHOD(builder, set_fillDirection);
        ORVAN_SCRIPTING_METHOD(builder, get_fillAmount);
        ORVAN_SCRIPTING_METHOD(builder, set_fillAmount);
        ORVAN_SCRIPTING_METHOD(builder, get_invert);
        ORVAN_SCRIPTING_METHOD(builder, set_invert);
        ORVAN_SCRIPTING_METHOD(builder, get_hasBorder);
        ORVAN_SCRIPTING_METHOD(builder, get_drawingUVs);
        ORVAN_SCRIPTING_METHOD(builder, get_drawingColor);
        ORVAN_SCRIPTING_METHOD(builder, Fill);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, AddQuad);
        builder.Method<static_cast<bool (*)(S::Points, S::Points, float, bool, std::int32_t)>(&S::RadialCut)>(
            "RadialCut", kMethodAttributePublic | kMethodAttributeStatic);
        builder.Method<static_cast<void (*)(S::Points, float, float, bool, std::int32_t)>(&S::RadialCut)>(
            "RadialCut", kMethodAttributePublic | kMethodAttributeStatic);
        // Overrides of the widget's, then its own in slot order.
        builder.Method<&S::get_minWidth>("get_minWidth", kVirtual);
        builder.Method<&S::get_minHeight>("get_minHeight", kVirtual);
        builder.Method<&S::get_type>("get_type", kVirtual);
        builder.Method<&S::set_type>("set_type", kVirtual);
        builder.Method<&S::get_premultipliedAlpha>("get_premultipliedAlpha", kVirtual);
        builder.Method<&S::get_pixelSize>("get_pixelSize", kVirtual);
        builder.Method<&S::get_border>("get_border", kVirtual);
        builder.Method<&S::set_border>("set_border", kVirtual);
        builder.Property("type", "get_type", "set_type")
            .Property("flip", "get_flip", "set_flip")
            .Property("fillDirection", "get_fillDirection", "set_fillDirection")
            .Property("fillAmount", "get_fillAmount", "set_fillAmount")
            .Property("invert", "get_invert", "set_invert")
            .Property("hasBorder", "get_hasBorder")
            .Property("premultipliedAlpha", "get_premultipliedAlpha")
            .Property("pixelSize", "get_pixelSize")
            .Property("border", "get_border", "set_border")
            .Property("drawingUVs", "get_drawingUVs")
            .Property("drawingColor", "get_drawingColor");
        const ScriptingClassPtr klass = builder.Register();
        Scripting::RegisterEnum<S::Type>(image, "", "Type", klass);
        Scripting::RegisterEnum<S::FillDirection>(image, "", "FillDirection", klass);
        Scripting::RegisterEnum<S::Flip>(image, "", "Flip", klass);
        Scripting::RegisterEnum<S::AdvancedType>(image, "", "AdvancedType", klass);
    }

    void RegisterSprite(ScriptingImagePtr image)
    {
        using S = UISprite;
        ClassBuilder<S> builder(image, "", "UISprite", UISpriteBase::s_ScriptingClass);
        builder.ClassAttribute<OrvanEngine::ComponentMenuAttribute>(Scripting::NewString(ToolkitNames::kSpriteMenu));
        builder.Method<&S::Construct>(".ctor", kConstructor);
        Hidden(builder, "mAtlas", &S::mAtlas);
        Hidden(builder, "mSpriteName", &S::mSpriteName);
        Hidden(builder, "mFillCenter", &S::mFillCenter);
        builder.Field("mSprite", &S::mSprite, kRuntimeOnly);
        builder.Field("mSpriteSet", &S::mSpriteSet, kRuntimeOnly);
        builder.StaticField("sLiveSprites", &S::sLiveSprites, kFieldAttributePrivate);
        ORVAN_SCRIPTING_METHOD(builder, get_atlas);
        ORVAN_SCRIPTING_METHOD(builder, set_atlas);
        ORVAN_SCRIPTING_METHOD(builder, get_spriteName);
        ORVAN_SCRIPTING_METHOD(builder, set_spriteName);
        ORVAN_SCRIPTING_METHOD(builder, get_isValid);
        ORVAN_SCRIPTING_METHOD(builder, get_fillCenter).Attribute<System::ObsoleteAttribute>(S::kFillCenterObsolete);
        ORVAN_SCRIPTING_METHOD(builder, set_fillCenter).Attribute<System::ObsoleteAttribute>(S::kFillCenterObsolete);
        ORVAN_SCRIPTING_METHOD(builder, GetAtlasSprite);
        ORVAN_SCRIPTING_METHOD(builder, SetAtlasSprite);
        builder.Method<&S::get_drawingDimensions>("get_drawingDimensions", kVirtual);
        builder.Method<&S::get_material>("get_material", kVirtual);
        builder.Method<&S::MakePixelPerfect>("MakePixelPerfect", kVirtual);
        builder.Method<&S::get_minWidth>("get_minWidth", kVirtual);
        builder.Method<&S::get_minHeight>("get_minHeight", kVirtual);
        builder.Method<&S::get_border>("get_border", kVirtual);
        builder.Method<&S::OnFill>("OnFill", kVirtual);
        builder.Method<&S::get_premultipliedAlpha>("get_premultipliedAlpha", kVirtual);
        builder.Method<&S::get_pixelSize>("get_pixelSize", kVirtual);
        builder.Method<&S::OnInit>("OnInit", kVirtual);
        builder.Method<&S::OnUpdate>("OnUpdate", kVirtual);
        builder.Property("atlas", "get_atlas", "set_atlas")
            .Property("spriteName", "get_spriteName", "set_spriteName")
            .Property("isValid", "get_isValid")
            .Property("fillCenter", "get_fillCenter", "set_fillCenter");
        builder.Register();
    }

    void RegisterTexture(ScriptingImagePtr image)
    {
        using T = UITexture;
        ClassBuilder<T> builder(image, "", "UITexture", UISpriteBase::s_ScriptingClass);
        builder.ClassAttribute<OrvanEngine::ComponentMenuAttribute>(Scripting::NewString(ToolkitNames::kTextureMenu));
        builder.Method<&T::Construct>(".ctor", kConstructor);
        Hidden(builder, "mRect", &T::mRect);
        Hidden(builder, "mTexture", &T::mTexture);
        Hidden(builder, "mMat", &T::mMat);
        Hidden(builder, "mShader", &T::mShader);
        Hidden(builder, "mBorder", &T::mBorder);
        Hidden(builder, "mFixedAspect", &T::mFixedAspect);
        builder.Field("mPMA", &T::mPMA, kRuntimeOnly);
        ORVAN_SCRIPTING_METHOD(builder, get_uvRect);
        ORVAN_SCRIPTING_METHOD(builder, set_uvRect);
        ORVAN_SCRIPTING_METHOD(builder, get_fixedAspect);
        ORVAN_SCRIPTING_METHOD(builder, set_fixedAspect);
        builder.Method<&T::get_drawingDimensions>("get_drawingDimensions", kVirtual);
        builder.Method<&T::get_material>("get_material", kVirtual);
        builder.Method<&T::set_material>("set_material", kVirtual);
        builder.Method<&T::get_mainTexture>("get_mainTexture", kVirtual);
        builder.Method<&T::set_mainTexture>("set_mainTexture", kVirtual);
        builder.Method<&T::get_shader>("get_shader", kVirtual);
        builder.Method<&T::set_shader>("set_shader", kVirtual);
        builder.Method<&T::MakePixelPerfect>("MakePixelPerfect", kVirtual);
        builder.Method<&T::get_border>("get_border", kVirtual);
        builder.Method<&T::set_border>("set_border", kVirtual);
        builder.Method<&T::OnFill>("OnFill", kVirtual);
        builder.Method<&T::get_premultipliedAlpha>("get_premultipliedAlpha", kVirtual);
        builder.Method<&T::OnUpdate>("OnUpdate", kVirtual);
        builder.Property("uvRect", "get_uvRect", "set_uvRect").Property("fixedAspect", "get_fixedAspect", "set_fixedAspect");
        builder.Register();
    }

    void RegisterNativeSprite(ScriptingImagePtr image)
    {
        using N = UINativeSprite;
        ClassBuilder<N> builder(image, "", "UINativeSprite", UISpriteBase::s_ScriptingClass);
        builder.ClassAttribute<OrvanEngine::ComponentMenuAttribute>(
            Scripting::NewString(ToolkitNames::kNativeSpriteMenu));
        builder.Method<&N::Construct>(".ctor", kConstructor);
        Hidden(builder, "mSprite", &N::mSprite);
        Hidden(builder, "mMat", &N::mMat);
        Hidden(builder, "mShader", &N::mShader);
        Hidden(builder, "mBorder", &N::mBorder);
        Hidden(builder, "mFixedAspect", &N::mFixedAspect);
        Hidden(builder, "mPixelSize", &N::mPixelSize);
        ORVAN_SCRIPTING_FIELD(builder, nextSprite);
        builder.Field("mPMA", &N::mPMA, kRuntimeOnly);
        ORVAN_SCRIPTING_METHOD(builder, get_sprite2D);
        ORVAN_SCRIPTING_METHOD(builder, set_sprite2D);
        builder.Method<&N::get_drawingDimensions>("get_drawingDimensions", kVirtual);
        builder.Method<&N::get_material>("get_material", kVirtual);
        builder.Method<&N::set_material>("set_material", kVirtual);
        builder.Method<&N::get_mainTexture>("get_mainTexture", kVirtual);
        builder.Method<&N::get_shader>("get_shader", kVirtual);
        builder.Method<&N::set_shader>("set_shader", kVirtual);
        builder.Method<&N::MakePixelPerfect>("MakePixelPerfect", kVirtual);
        builder.Method<&N::get_border>("get_border", kVirtual);
        builder.Method<&N::set_border>("set_border", kVirtual);
        builder.Method<&N::OnFill>("OnFill", kVirtual);
        builder.Method<&N::get_premultipliedAlpha>("get_premultipliedAlpha", kVirtual);
        builder.Method<&N::get_pixelSize>("get_pixelSize", kVirtual);
        builder.Method<&N::OnUpdate>("OnUpdate", kVirtual);
        builder.Property("sprite2D", "get_sprite2D", "set_sprite2D");
        builder.Register();
    }
}

void RegisterToolkitImageWidgets(ScriptingImagePtr image)
{
    RegisterSpriteBase(image);
    RegisterSprite(image);
    RegisterTexture(image);
    RegisterNativeSprite(image);
}

void RegisterToolkitLayouts(ScriptingImagePtr image)
{
    ClassBuilder<UIWidgetContainer> container(image, "", "UIWidgetContainer",
                                              OrvanEngine::MonoBehaviour::s_ScriptingClass);
    container.ClassAttribute<OrvanEngine::ComponentMenuAttribute>(
        Scripting::NewString(ToolkitNames::kWidgetContainerMenu));
    container.Register();

    {
        using G = UIGrid;
        ClassBuilder<G> builder(image, "", "UIGrid", UIWidgetContainer::s_ScriptingClass);
        builder.ClassAttribute<OrvanEngine::ComponentMenuAttribute>(Scripting::NewString(ToolkitNames::kGridMenu));
        builder.Method<&G::Construct>(".ctor", kConstructor);
        ORVAN_SCRIPTING_FIELD(builder, arrangement);
        ORVAN_SCRIPTING_FIELD(builder, sorting);
        ORVAN_SCRIPTING_FIELD(builder, pivot);
        ORVAN_SCRIPTING_FIELD(builder, maxPerLine);
        ORVAN_SCRIPTING_FIELD(builder, cellWidth);
        ORVAN_SCRIPTING_FIELD(builder, cellHeight);
        ORVAN_SCRIPTING_FIELD(builder, animateSmoothly);
        ORVAN_SCRIPTING_FIELD(builder, hideInactive);
        ORVAN_SCRIPTING_FIELD(builder, keepWithinPanel);
        builder.Field("onReposition", &G::onReposition, kPublicRuntime);
        builder.Field("onCustomSort", &G::onCustomSort, kPublicRuntime);
        Hidden(builder, "sorted", &G::sorted);
        builder.Field("mReposition", &G::mReposition, kRuntimeOnly);
        builder.Field("mPanel", &G::mPanel, kRuntimeOnly);
        builder.Field("mInitDone", &G::mInitDone, kRuntimeOnly);
        ORVAN_SCRIPTING_METHOD(builder, set_repositionNow);
        ORVAN_SCRIPTING_METHOD(builder, GetChildList);
        ORVAN_SCRIPTING_METHOD(builder, GetChild);
        ORVAN_SCRIPTING_METHOD(builder, GetIndex);
        builder.Method<static_cast<void (G::*)(Scripting::Ref<OrvanEngine::Transform>)>(&G::AddChild)>("AddChild");
        builder.Method<static_cast<void (G::*)(Scripting::Ref<OrvanEngine::Transform>, bool)>(&G::AddChild)>(
            "AddChild");
        ORVAN_SCRIPTING_METHOD(builder, RemoveChild);
        ORVAN_SCRIPTING_METHOD(builder, OnValidate);
        builder.Method<&G::Init>("Init", kVirtual);
        builder.Method<&G::Start>("Start", kVirtual);
        builder.Method<&G::Update>("Update", kVirtual);
        builder.Method<&G::Sort>("Sort", kVirtual);
        builder.Method<&G::Reposition>("Reposition", kVirtual);
        builder.Method<&G::ResetPosition>("ResetPosition", kVirtual);
        builder.Property("repositionNow", nullptr, "set_repositionNow");
        const ScriptingClassPtr grid = builder.Register();
        Scripting::RegisterEnum<G::Arrangement>(image, "", "Arrangement", grid);
        Scripting::RegisterEnum<G::Sorting>(image, "", "Sorting", grid);
        ClassBuilder<G::OnReposition> reposition(image, "", "OnReposition", System::MulticastDelegate::s_ScriptingClass);
        reposition.DeclaringType(grid);
        reposition.Register();
        ClassBuilder<G::TransformComparison> comparison(image, "", "TransformComparison",
                                                        System::MulticastDelegate::s_ScriptingClass);
        comparison.DeclaringType(grid);
        comparison.Register();
    }
    {
        using T = UITable;
        ClassBuilder<T> builder(image, "", "UITable", OrvanEngine::MonoBehaviour::s_ScriptingClass);
        builder.ClassAttribute<OrvanEngine::ComponentMenuAttribute>(Scripting::NewString(ToolkitNames::kTableMenu));
        builder.Method<&T::Construct>(".ctor", kConstructor);
        ORVAN_SCRIPTING_FIELD(builder, columns);
        ORVAN_SCRIPTING_FIELD(builder, direction);
        ORVAN_SCRIPTING_FIELD(builder, sorting);
        ORVAN_SCRIPTING_FIELD(builder, pivot);
        ORVAN_SCRIPTING_FIELD(builder, cellAlignment);
        ORVAN_SCRIPTING_FIELD(builder, hideInactive);
        ORVAN_SCRIPTING_FIELD(builder, keepWithinPanel);
        ORVAN_SCRIPTING_FIELD(builder, padding);
        builder.Field("onReposition", &T::onReposition, kPublicRuntime);
        builder.Field("onCustomSort", &T::onCustomSort, kPublicRuntime);
        builder.Field("mPanel", &T::mPanel, kRuntimeOnly);
        builder.Field("mInitDone", &T::mInitDone, kRuntimeOnly);
        builder.Field("mReposition", &T::mReposition, kRuntimeOnly);
        ORVAN_SCRIPTING_METHOD(builder, set_repositionNow);
        ORVAN_SCRIPTING_METHOD(builder, GetChildList);
        ORVAN_SCRIPTING_METHOD(builder, OnValidate);
        builder.Method<&T::Sort>("Sort", kVirtual);
        builder.Method<&T::Start>("Start", kVirtual);
        builder.Method<&T::Init>("Init", kVirtual);
        builder.Method<&T::LateUpdate>("LateUpdate", kVirtual);
        builder.Method<&T::Reposition>("Reposition", kVirtual);
        builder.Property("repositionNow", nullptr, "set_repositionNow");
        const ScriptingClassPtr table = builder.Register();
        Scripting::RegisterEnum<T::Direction>(image, "", "Direction", table);
        ClassBuilder<T::OnReposition> reposition(image, "", "OnReposition",
                                                 System::MulticastDelegate::s_ScriptingClass);
        reposition.DeclaringType(table);
        reposition.Register();
    }
}
