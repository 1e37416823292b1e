/*
 * Builds a pop-up column of link buttons in code and animates it open and shut. Start creates the
 * shade, the container and the items, leaves them hidden, and attaches three tweens that Open
 * plays forward and Close plays in reverse. isOpen guards both, which keeps the shade's collider
 * and the single back-key entry in step with the menu. Start must have run before Open, because
 * the relay and the tweens it uses are created there.
 */
#include "App/Scripts/UILinksMenu.h"

#include "App/Scripts/AppBootstrap.h"
#include "App/Scripts/AppUiHelpers.h"
#include "App/Scripts/BackKeyStack.h"
#include "App/Scripts/SmallComponents.h"
#include "App/UIToolkit/Interaction/Tweens.h"
#include "App/UIToolkit/Interaction/UIButton.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/UIAtlas.h"
#include "App/UIToolkit/Widgets/UIRoot.h"
#include "App/UIToolkit/Widgets/UISprite.h"
#include "App/UIToolkit/Widgets/UIWidget.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Scripts/EngineApi/Animation/AnimationApi.h"
#include "Scripts/EngineApi/Core/Application.h"
#include "Scripts/EngineApi/Core/SceneManagement.h"
#include "Scripts/EngineApi/Core/Transform.h"
#include "Scripts/EngineApi/Physics/Colliders.h"

namespace AppScripts
{
    using OrvanEngine::GameObject;
    using OrvanEngine::Transform;
    using OrvanEngine::Vector3;
    using Scripting::Ref;
    using Scripting::StringRef;

    namespace
    {
        // Binds a parameterless member function to the menu as an event handler; the closure holds
        // a reference to the menu.
        EventDelegate::HandlerRef Handler(const Ref<UILinksMenu>& menu, void (UILinksMenu::*operation)())
        {
            return Scripting::NewClosureDelegate<EventDelegate::Handler>([menu, operation] { (menu.Get()->*operation)(); });
        }

        // A sprite of the atlas on the object, its collider following its
        // size.
        Ref<UISprite> ColliderSprite(const Ref<GameObject>& go, const Ref<UIAtlas>& atlas, const StringRef& sprite,
                                     std::int32_t depth)
        {
            // The collider has to exist for autoResizeBoxCollider to have something to resize, so
            // it is added first when the object lacks one.
            if (go->GetComponent<OrvanEngine::BoxCollider>() == nullptr)
                go->AddComponent<OrvanEngine::BoxCollider>();
            const Ref<UISprite> widget = LoomTools::GetOrAddComponent<UISprite>(go);
            widget->set_depth(depth);
            widget->autoResizeBoxCollider = true;
            widget->set_atlas(atlas);
            widget->set_spriteName(sprite);
            return widget;
        }
    }

    // Sets the default width, equal to the button's, and copies the constant tables into managed
    // arrays. links and icons are matched by index, so both tables must keep the same order and
    // length.
    void UILinksMenu::Construct()
    {
        widthShare = 1.0f;
        links = Scripting::ArrayRef<StringRef>::New(6);
        icons = Scripting::ArrayRef<StringRef>::New(6);
        for (std::int32_t i = 0; i < 6; ++i)
        {
            links[i] = Scripting::NewString(std::u16string_view(kLinks[i]));
            icons[i] = Scripting::NewString(std::u16string_view(kIcons[i]));
        }
    }

    Ref<UISprite> UILinksMenu::background() const
    {
        return backgroundRelay->get_gameObject()->GetComponent<UISprite>();
    }

    void UILinksMenu::Start()
    {
        const Ref<UILinksMenu> self(this);
        const Ref<UIAtlas> atlas =
            Scripting::As<UIAtlas>(OrvanEngine::Resources::Load(Scripting::NewString(kAtlasName), OrvanEngine::TypeOf<UIAtlas>()));
        menuButton = get_gameObject()->GetComponent<UIButton>();
        // The menu lines up with the widget the button tints, if one is set, and otherwise with
        // the button's own object.
        const Ref<GameObject> target = menuButton->colorTarget != nullptr ? menuButton->colorTarget : get_gameObject();
        // The depths form three layers: shade at -1, button face at 0, item icons at 1.
        if (const Ref<UIWidget> face = target->GetComponent<UIWidget>(); face != nullptr)
            face->set_depth(0);
        const Ref<Transform> anchor = target->get_transform();

        backgroundRelay = LoomTools::AddChild<ClickRelay>(get_gameObject());
        const Ref<UISprite> shade = ColliderSprite(backgroundRelay->get_gameObject(), atlas,
                                                   Scripting::NewString(std::u16string_view(kBackgroundSprite)), -1);
        // Without a UI root the shade stays unanchored and keeps its own size.
        const auto roots = UIRoot::get_list();
        if (roots != nullptr && roots->size > 0)
            shade->SetAnchor(roots->buffer[0]->get_gameObject());
        shade->set_alpha(0.0f);
        // Off until Open, since an invisible shade with a live collider would still take taps.
        backgroundRelay->get_gameObject()->GetComponent<OrvanEngine::BoxCollider>()->set_enabled(false);

        container = LoomTools::AddChild<UIWidget>(get_gameObject());
        container->keepAspectRatio = UIWidget::AspectRatioSource::BasedOnWidth;
        // Width over height: the column is five times as tall as it is wide, so a fifth of its
        // height makes a square icon cell.
        container->aspectRatio = 0.2f;
        // The pivot sits on the edge that touches the button, so scaling makes the column grow out
        // of the button.
        container->set_pivot(direction == 0 ? UIWidget::Pivot::Bottom : UIWidget::Pivot::Top);
        // Centres the column on the button: a widthShare of 0.8 gives anchors at 0.1 and 0.9 of
        // its width, and 1 gives the full width.
        container->leftAnchor->Set(anchor, (1.0f - widthShare) * 0.5f, 0.0f);
        container->rightAnchor->Set(anchor, (1.0f + widthShare) * 0.5f, 0.0f);
        // Direction 0 stands the column on the button's top edge; other values hang it from the
        // bottom edge. The opposite anchor is cleared so that the height can follow from the width
        // and the aspect ratio.
        if (direction == 0)
        {
            container->bottomAnchor->Set(anchor, 1.0f, 0.0f);
            container->topAnchor->target = nullptr;
        }
        else
        {
            container->topAnchor->Set(anchor, 0.0f, 0.0f);
            container->bottomAnchor->target = nullptr;
        }
        container->ResetAnchors();
        // Scale and alpha start at the tweens' from values, so the menu is hidden and the first
        // opening begins without a jump.
        container->get_transform()->set_localScale(Vector3(0.0f, 0.0f, 1.0f));
        container->set_alpha(0.0f);

        itemButtons = Scripting::ArrayRef<Ref<UIButton>>::New(links.Length());
        const Ref<Transform> column = container->get_transform();
        for (std::int32_t i = 0; i < links.Length(); ++i)
        {
            const Ref<UIButton> item = LoomTools::AddChild<UIButton>(container->get_gameObject());
            itemButtons[i] = item;
            AppUiUtility::whitenButton(item);
            const Ref<UISprite> icon = ColliderSprite(item->get_gameObject(), atlas, icons[i], 1);
            // The button's normal state names the same icon, so returning to that state keeps the
            // picture.
            item->set_normalSpriteName(icons[i]);
            icon->leftAnchor->Set(column, 0.0f, 0.0f);
            icon->rightAnchor->Set(column, 1.0f, 0.0f);
            // Link 0 lies farthest from the button in both directions. For direction 0, item 0
            // spans 1.0 to 1.2 of the column's height and item 5 spans 0 to 0.2. For direction 1,
            // item 0 spans -0.2 to 0 and item 5 spans 0.8 to 1.0. One cell thus reaches past the
            // container's far edge.
            const std::int32_t k = 5 - i;
            const float low = direction == 1 ? float(i - 1) * 0.2f : float(k) * 0.2f;
            icon->bottomAnchor->Set(column, low, 0.0f);
            icon->topAnchor->Set(column, low + 0.2f, 0.0f);
            icon->ResetAnchors();
            // Makes state colours tint this item's own icon.
            item->colorTarget = item->get_gameObject();
        }

        // The tweens are switched off as soon as they are added, so nothing plays until Open. All
        // three share one duration and therefore finish together.
        containerFade = container->get_gameObject()->AddComponent<TweenAlpha>();
        containerFade->set_enabled(false);
        containerFade->from = 0.0f;
        containerFade->to = 1.0f;
        containerFade->duration = kTweenSeconds;
        containerGrow = container->get_gameObject()->AddComponent<TweenScale>();
        containerGrow->set_enabled(false);
        containerGrow->from = Vector3(0.0f, 0.0f, 1.0f);
        containerGrow->to = Vector3(1.0f, 1.0f, 1.0f);
        containerGrow->duration = kTweenSeconds;
        // Flat tangents at both keys make the growth start and end gently: a quarter of the way
        // through, the scale is about 0.16 rather than 0.25.
        auto keys = OrvanEngine::AnimationCurve::KeyArray::New(2);
        keys[0] = OrvanEngine::Keyframe{0.0f, 0.0f, 0.0f, 0.0f};
        keys[1] = OrvanEngine::Keyframe{1.0f, 1.0f, 0.0f, 0.0f};
        containerGrow->animationCurve = OrvanEngine::AnimationCurve::New(keys);
        backgroundFade = backgroundRelay->get_gameObject()->AddComponent<TweenAlpha>();
        backgroundFade->set_enabled(false);
        backgroundFade->from = 0.0f;
        backgroundFade->to = 1.0f;
        backgroundFade->duration = kTweenSeconds;

        EventDelegate::Set(menuButton->clickEvents, Handler(self, &UILinksMenu::Toggle));
        EventDelegate::Set(backgroundRelay->onClick, Handler(self, &UILinksMenu::OnBackground));
        for (std::int32_t i = 0; i < itemButtons.Length(); ++i)
        {
            // Each closure keeps its own link, taken at build time, so later changes to the links
            // array do not reach the buttons.
            const StringRef link = links[i];
            EventDelegate::Set(itemButtons[i]->clickEvents, Scripting::NewClosureDelegate<EventDelegate::Handler>([self, link] {
                                   // Closes first, so the menu is already shutting when the link
                                   // opens.
                                   self->Close();
                                   OrvanEngine::Application::OpenURL(link);
                               }));
        }
    }

    // The early return matters for the back key: a second Push would leave an entry that the
    // single Pop in Close does not remove.
    void UILinksMenu::Open()
    {
        if (isOpen)
            return;
        backgroundRelay->get_gameObject()->GetComponent<OrvanEngine::BoxCollider>()->set_enabled(true);
        isOpen = true;
        containerFade->PlayForward();
        backgroundFade->PlayForward();
        containerGrow->PlayForward();
        BackKeyStack::Push(Scripting::NewDelegate<BackKeyStack::CloseHandler, &UILinksMenu::OnBack>(Ref<UILinksMenu>(this)));
    }

    void UILinksMenu::Close()
    {
        if (!isOpen)
            return;
        // Switched off at once rather than after the fade, so the fading shade no longer takes
        // taps.
        backgroundRelay->get_gameObject()->GetComponent<OrvanEngine::BoxCollider>()->set_enabled(false);
        isOpen = false;
        containerFade->PlayReverse();
        backgroundFade->PlayReverse();
        containerGrow->PlayReverse();
        // Removes the entry Open pushed; the isOpen check keeps pushes and pops paired.
        BackKeyStack::Pop();
        // The event is forwarded only while the bootstrap object exists; the engine's own test
        // also treats a destroyed object as absent.
        if (OrvanEngine::Object::op_Implicit(Ref<OrvanEngine::Object>(AppBootstrap::instance.Get())))
            AppBootstrap::ForwardClientEvent();
    }

    void UILinksMenu::Toggle()
    {
        if (isOpen)
            Close();
        else
            Open();
    }

    // Describes the class to the scripting runtime. direction and widthShare are registered
    // without the run-time flags, which mark the remaining fields as private and not serialized.
    // Register comes last, after the members have been added.
    void RegisterLinksMenuClasses(ScriptingImagePtr image)
    {
        constexpr std::uint32_t kConstructor = kMethodAttributePublic | kMethodAttributeSpecialName;
        constexpr std::uint32_t kRunTime = kFieldAttributePrivate | kFieldAttributeNotSerialized;
        using C = UILinksMenu;
        Scripting::ClassBuilder<C> b(image, "", "UILinksMenu", OrvanEngine::MonoBehaviour::s_ScriptingClass);
        b.Method<&C::Construct>(".ctor", kConstructor);
        ORVAN_SCRIPTING_FIELD(b, direction);
        ORVAN_SCRIPTING_FIELD(b, widthShare);
        b.Field("menuButton", &C::menuButton, kRunTime);
        b.Field("backgroundRelay", &C::backgroundRelay, kRunTime);
        b.Field("container", &C::container, kRunTime);
        b.Field("itemButtons", &C::itemButtons, kRunTime);
        b.Field("links", &C::links, kRunTime);
        b.Field("icons", &C::icons, kRunTime);
        b.Field("containerFade", &C::containerFade, kRunTime);
        b.Field("backgroundFade", &C::backgroundFade, kRunTime);
        b.Field("containerGrow", &C::containerGrow, kRunTime);
        b.Field("isOpen", &C::isOpen, kRunTime);
        ORVAN_SCRIPTING_METHOD(b, Start);
        ORVAN_SCRIPTING_METHOD(b, Open);
        ORVAN_SCRIPTING_METHOD(b, Close);
        ORVAN_SCRIPTING_METHOD(b, Toggle);
        ORVAN_SCRIPTING_METHOD(b, OnBack);
        ORVAN_SCRIPTING_METHOD(b, OnBackground);
        b.Register();
    }
}
