/*
 * Builds the objects the UI tests work on and gives the scripted test components their behaviour.
 * Fonts and sprites are produced as native objects, filled in by hand and returned as their
 * scripting wrappers, so no asset has to be imported. The event log and the platform number are
 * process-wide and keep their value from one test to the next unless someone resets them. The
 * component classes have to be registered with the scripting runtime before a test can add one to
 * an object.
 */
#include "Scripts/EngineUI/UI/Tests/LayoutTestSupport.h"

#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Mono/ScriptingObjectHelpers.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/Textures/Texture2D.h"
#include "Scripts/EngineApi/UI/Canvas.h"

#include <fstream>
#include <iterator>

namespace EngineUITests
{
    using namespace OrvanEngine::UI;

    // Everything a loaded font asset would carry is set before FinishLoad, which then treats the
    // object as read from a file. The data, texture and material therefore have to be in place by
    // that call.
    Ref<OrvanEngine::Font> DynamicFont(const std::vector<char>& bytes)
    {
        using NativeFont = TextRenderingPrivate::Font;
        auto* font = static_cast<NativeFont*>(Produce(NativeFont::kClassID, 0, kMemFont, ObjectCreationMode::Default));
        font->SetConvertCase(NativeFont::kDynamicConvertCase);
        font->SetFontSize(16);
        font->GetFontData().assign(bytes.begin(), bytes.end());
        font->GetFontNames().push_back("DejaVu Sans");
        auto* texture = static_cast<::Texture2D*>(Produce(::Texture2D::kClassID, 0, kMemTexture, ObjectCreationMode::Default));
        font->SetTexture(PPtr<Texture>(texture));
        // A font asset carries a material over its glyph texture.
        const Ref<OrvanEngine::Material> material =
            OrvanEngine::Material::New(OrvanEngine::Canvas::GetDefaultCanvasMaterial());
        // The lookup by instance ID yields the wrapper as a plain scripting object. The casts to
        // the typed wrapper are unchecked, so the ID must belong to an object of that type.
        material->set_mainTexture(Ref<OrvanEngine::Texture>(static_cast<OrvanEngine::Texture*>(
            static_cast<System::Object*>(InstanceIDToScriptingObject(texture->GetInstanceID())))));
        font->SetDefaultMaterial(PPtr<Material>(material->GetInstanceID()));
        font->FinishLoad(AwakeFromLoadMode::LoadedFromFile);
        return Ref<OrvanEngine::Font>(static_cast<OrvanEngine::Font*>(
            static_cast<System::Object*>(InstanceIDToScriptingObject(font->GetInstanceID()))));
    }

    Ref<OrvanEngine::Font> DejaVuFont()
    {
        std::ifstream in(kFontFile, std::ios::binary);
        // The extra parentheses around the first argument keep the line from being parsed as a
        // function declaration.
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A file that cannot be opened reads as no bytes, so a machine without the font gets null
        // here instead of a failure.
        return bytes.empty() ? nullptr : DynamicFont(bytes);
    }

    // Returns a reference, so a test sets the platform by assigning to the call.
    std::int32_t& TestPlatform()
    {
        static std::int32_t platform = 8;
        return platform;
    }

    // Reads the number anew at each call, so a test can change the platform half way through.
    std::int32_t TestPlatformCall() { return TestPlatform(); }

    // Built at first use and never emptied here; a test clears it before the part it wants to
    // check.
    std::vector<std::string>& Events()
    {
        static std::vector<std::string> events;
        return events;
    }

    // The call is logged before anything else, so a rebuild that throws still leaves its entry.
    // The entry is the name and the stage's number, such as "a:0" for an element named "a" at
    // stage 0. Registering again and throwing follow only if the test has set the fields for them.
    void QueuedElement::Rebuild(CanvasUpdate executing)
    {
        Events().push_back(Name(Ref<OrvanEngine::Component>(this)) + ":" + std::to_string(std::int32_t(executing)));
        if (executing == CanvasUpdate::Prelayout && registerDuringPrelayout != nullptr)
            CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(
                CanvasUpdateRegistry::AsElement(registerDuringPrelayout.Get()));
        // Tries to queue itself while the graphic rebuild is running and logs the registry's
        // answer right after the stage's own entry.
        if (executing == CanvasUpdate::PreRender && registerGraphicAgain)
            Events().push_back(CanvasUpdateRegistry::TryRegisterCanvasElementForGraphicRebuild(
                                   CanvasUpdateRegistry::AsElement(this))
                                   ? "accepted"
                                   : "refused");
        if (throws)
            ThrowScriptingException(NewScriptingException(System::Exception::s_ScriptingClass, "rebuild failed"));
    }
    namespace
    {
        // A destroyed element still gets its completion call.
        std::string Label(QueuedElement* element)
        {
            // The name is not asked of a destroyed element, so the log gets a fixed word in its
            // place.
            return element->IsDestroyed() ? std::string("(destroyed)") : Name(Ref<OrvanEngine::Component>(element));
        }
    }
    void QueuedElement::LayoutComplete() { Events().push_back(Label(this) + ":layout done"); }
    void QueuedElement::GraphicUpdateComplete() { Events().push_back(Label(this) + ":graphic done"); }

    // Moves the element to the mask that applies now. An inactive element has none, so it leaves
    // its old mask and joins no other.
    void ClipTarget::RecalculateClipping()
    {
        const Ref<RectMask2D> found =
            IsActive() ? MaskUtilities::GetRectMaskForClippable(Ref<IClippable>(reinterpret_cast<IClippable*>(this)))
                       : nullptr;
        // With the same mask as before nothing is done, which avoids a second registration and
        // keeps the culled state.
        if (found.Get() == mask.Get())
            return;
        // Leaves the old mask before joining the new one, so that it is never registered with
        // both.
        if (mask != nullptr)
            mask->RemoveClippable(Ref<IClippable>(reinterpret_cast<IClippable*>(this)));
        mask = found;
        if (mask != nullptr)
            mask->AddClippable(Ref<IClippable>(reinterpret_cast<IClippable*>(this)));
        culled = false;
    }
    // Mirrors the leaving half of RecalculateClipping; without it the mask would keep a disabled
    // element in its list.
    void ClipTarget::OnDisable()
    {
        if (mask != nullptr)
            mask->RemoveClippable(Ref<IClippable>(reinterpret_cast<IClippable*>(this)));
        mask = nullptr;
        culled = false;
    }
    void ClipTarget::Cull(Rect clipRect, bool validRect)
    {
        (void)clipRect;
        // Only the validity counts here: a valid rectangle never culls, wherever it lies, and an
        // invalid one does.
        culled = !validRect;
    }
    void ClipTarget::SetClipRect(Rect clipRect, bool validRect)
    {
        clip = clipRect;
        clipping = validRect;
        // Invoked after both fields are stored, so the callback already sees the new rectangle.
        if (onClipRect != nullptr)
            onClipRect->Invoke(validRect);
    }

    // The sprite covers its whole texture: for one of 32 x 16 both rectangles are (0, 0, 32, 16).
    // The border is copied component by component in the same order.
    Ref<OrvanEngine::Sprite> NewSprite(const Ref<OrvanEngine::Texture2D>& texture, OrvanEngine::Vector4 border)
    {
        auto* sprite = static_cast<::Sprite*>(Produce(::Sprite::kClassID, 0, kMemSprites, ObjectCreationMode::Default));
        sprite->m_RD.texture = PPtr<::Texture2D>(texture->GetInstanceID());
        const Rectf rect(0.0f, 0.0f, float(texture->get_width()), float(texture->get_height()));
        sprite->m_Rect = rect;
        sprite->m_RD.textureRect = rect;
        sprite->m_Border = Vector4f(border.x, border.y, border.z, border.w);
        return Ref<OrvanEngine::Sprite>(static_cast<OrvanEngine::Sprite*>(
            static_cast<System::Object*>(InstanceIDToScriptingObject(sprite->GetInstanceID()))));
    }

    Ref<RectTransform> LayoutTest::NewRect(const char* name, const Ref<RectTransform>& parent, Vector2 size)
    {
        // The object is created with a RectTransform from the start, so there is no plain
        // transform to replace.
        auto types = Scripting::ArrayRef<Ref<System::Type>>::New(1);
        types[0] = OrvanEngine::TypeOf<RectTransform>();
        const Ref<OrvanEngine::GameObject> object = OrvanEngine::GameObject::New(Scripting::NewString(name), types);
        const Ref<RectTransform> rect = object->GetComponent<RectTransform>();
        // A null parent leaves the object at the root. The false keeps its local values instead of
        // its world position.
        if (parent != nullptr)
            rect->SetParent(parent, false);
        // With both anchors and the pivot at the lower left corner, positions count from the
        // parent's lower left and sizeDelta is the actual size, so 160 x 30 stays that whatever
        // the parent measures.
        rect->set_anchorMin(Vector2(0.0f, 0.0f));
        rect->set_anchorMax(Vector2(0.0f, 0.0f));
        rect->set_pivot(Vector2(0.0f, 0.0f));
        rect->set_anchoredPosition(Vector2(0.0f, 0.0f));
        rect->set_sizeDelta(size);
        return rect;
    }

    namespace
    {
        void RegisterTestScripts()
        {
            const ScriptingImagePtr image = CreateScriptingImage("EngineUILayoutTestScripts.dll");
            // The base classes must already be registered at this point, since their scripting
            // classes are read here and passed on to the builders.
            const ScriptingClassPtr behaviour = OrvanEngine::EventSystems::UIBehaviour::s_ScriptingClass;
            {
                Scripting::ClassBuilder<QueuedElement> builder(image, "EngineUITests", "QueuedElement", behaviour);
                ORVAN_SCRIPTING_FIELD(builder, throws);
                ORVAN_SCRIPTING_FIELD(builder, registerGraphicAgain);
                ORVAN_SCRIPTING_FIELD(builder, registerDuringPrelayout);
                // Finishes the class together with its interface, which lets the registry treat
                // the component as a canvas element.
                RegisterImplementing<ICanvasElement>(builder);
            }
            {
                Scripting::ClassBuilder<FixedLayoutElement> builder(image, "EngineUITests", "FixedLayoutElement", behaviour);
                ORVAN_SCRIPTING_FIELD(builder, minWidth);
                ORVAN_SCRIPTING_FIELD(builder, preferredWidth);
                ORVAN_SCRIPTING_FIELD(builder, flexibleWidth);
                ORVAN_SCRIPTING_FIELD(builder, minHeight);
                ORVAN_SCRIPTING_FIELD(builder, preferredHeight);
                ORVAN_SCRIPTING_FIELD(builder, flexibleHeight);
                ORVAN_SCRIPTING_FIELD(builder, priority);
                RegisterImplementing<ILayoutElement>(builder);
            }
            {
                Scripting::ClassBuilder<TestQuad> builder(image, "EngineUITests", "TestQuad",
                                                          MaskableGraphic::s_ScriptingClass);
                // This class names its constructor itself and ends in a plain Register, as it adds
                // no interface of its own to what the graphic base brings.
                builder.Method<&TestQuad::Construct>(".ctor", kMethodAttributePublic | kMethodAttributeSpecialName);
                ORVAN_SCRIPTING_FIELD(builder, populated);
                builder.Register();
            }
            {
                Scripting::ClassBuilder<ClipTarget> builder(image, "EngineUITests", "ClipTarget", behaviour);
                ORVAN_SCRIPTING_FIELD(builder, mask);
                ORVAN_SCRIPTING_FIELD(builder, clip);
                ORVAN_SCRIPTING_FIELD(builder, clipping);
                ORVAN_SCRIPTING_FIELD(builder, culled);
                RegisterImplementing<IClippable>(builder);
            }
        }
    }

    // Called by the program's environment once the assembly is loaded.
    void RegisterLayoutTestScripts() { RegisterTestScripts(); }
}
