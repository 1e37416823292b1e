#include "App/UIToolkit/Text/UIFont.h"

#include "App/UIToolkit/Widgets/LoomMath.h"
#include "App/UIToolkit/Widgets/ReplacementChain.h"
#include "App/UIToolkit/Widgets/ToolkitShaderNames.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Scripts/EngineApi/Core/Debug.h"
#include "Scripts/EngineApi/Core/EngineAttributes.h"
#include "Scripts/EngineApi/Math/Mathf.h"

#include <algorithm>
#include <string_view>
#include <vector>

using namespace OrvanEngine;
using Scripting::Ref;
using Scripting::StringRef;

namespace
{
    std::vector<UIFont::ChangeListener>& Listeners()
    {
        static std::vector<UIFont::ChangeListener> listeners;
        return listeners;
    }

    std::u16string_view View(const System::String* s)
    {
        return s == nullptr ? std::u16string_view() : std::u16string_view(s->GetChars(), std::size_t(s->GetLength()));
    }

    bool IsEmpty(const StringRef& s) { return s == nullptr || s->GetLength() == 0; }

    bool NameHolds(const Ref<Material>& mat, std::u16string_view marker)
    {
        if (!Object::IsAlive(mat.Get()))
            return false;
        Ref<Shader> shader = mat->get_shader();
        if (!Object::IsAlive(shader.Get()))
            return false;
        const StringRef name = shader->get_name();
        return View(name.Get()).find(marker) != std::u16string_view::npos;
    }

    StringRef FirstFontName(const Ref<Font>& font)
    {
        Scripting::ArrayRef<StringRef> names = font->get_fontNames();
        if (names.IsNull() || names.Length() == 0)
            return nullptr;
        return names.Data()[0];
    }
}

void UIFont::Construct()
{
    mUVRect = Rect(0.0f, 0.0f, 1.0f, 1.0f);
    mFontData = BitmapFontData::New();
    mSymbols = Scripting::NewList<Ref<BitmapSymbol>>();
    mDynamicFontSize = 16;
    mDynamicFontStyle = FontStyle::Normal;
    mPmaState = -1;
    mPackedState = -1;
    if (sLiveFonts == nullptr)
        sLiveFonts = Scripting::NewList<Ref<UIFont>>();
    sLiveFonts->Add(Ref<UIFont>(this));
    ListenToAtlases();
}

void UIFont::AddChangeListener(ChangeListener listener)
{
    if (std::find(Listeners().begin(), Listeners().end(), listener) == Listeners().end())
        Listeners().push_back(listener);
}

void UIFont::ListenToAtlases() { UIAtlas::AddChangeListener(&UIFont::OnAtlasChanged); }

void UIFont::OnAtlasChanged(Ref<UIAtlas> atlas)
{
    if (sLiveFonts == nullptr)
        return;
    // Copied: a refresh may make another font.
    std::vector<Ref<UIFont>> fonts;
    for (std::int32_t i = sLiveFonts->Count() - 1; i >= 0; --i)
    {
        Ref<UIFont> font = (*sLiveFonts)[i];
        if (Object::IsAlive(font.Get()))
            fonts.push_back(font);
        else
            sLiveFonts->RemoveAt(i);
    }
    for (auto it = fonts.rbegin(); it != fonts.rend(); ++it)
    {
        Ref<UIFont> font = *it;
        Ref<UIAtlas> own = font->get_atlas();
        if (UIAtlas::CheckIfRelated(atlas, own))
        {
            font->set_atlas(nullptr);
            font->set_atlas(own);
        }
    }
}

UIFont* UIFont::FinalFont()
{
    return ReplacementChain::Final(this, kMaxChain);
}

Ref<BitmapFontData> UIFont::get_fontData() { return FinalFont()->mFontData; }

void UIFont::set_fontData(Ref<BitmapFontData> value) { FinalFont()->mFontData = value; }

std::int32_t UIFont::get_texWidth()
{
    UIFont* font = FinalFont();
    return font->mFontData != nullptr ? font->mFontData->texWidth : 1;
}

void UIFont::set_texWidth(std::int32_t value)
{
    UIFont* font = FinalFont();
    if (font->mFontData != nullptr)
        font->mFontData->texWidth = value;
}

std::int32_t UIFont::get_texHeight()
{
    UIFont* font = FinalFont();
    return font->mFontData != nullptr ? font->mFontData->texHeight : 1;
}

void UIFont::set_texHeight(std::int32_t value)
{
    UIFont* font = FinalFont();
    if (font->mFontData != nullptr)
        font->mFontData->texHeight = value;
}

bool UIFont::get_hasSymbols()
{
    UIFont* font = FinalFont();
    return font->mSymbols != nullptr && font->mSymbols->Count() != 0;
}

Ref<UIFont::SymbolList> UIFont::get_symbols() { return FinalFont()->mSymbols; }

Ref<UIAtlas> UIFont::get_atlas() { return FinalFont()->mAtlas; }

void UIFont::set_atlas(Ref<UIAtlas> value)
{
    UIFont* font = FinalFont();
    if (font->mAtlas.Get() == value.Get())
        return;
    font->mPmaState = -1;
    font->mAtlas = value;
    if (Object::IsAlive(value.Get()))
    {
        font->mMaterial = value->get_spriteMaterial();
        // A record cached from the previous atlas must not decide the
        // rectangle: resolve it in the new one, which refreshes uvRect.
        font->mSprite = nullptr;
        font->get_sprite();
    }
    font->MarkAsChanged();
}

Ref<Material> UIFont::get_material()
{
    UIFont* font = FinalFont();
    if (font->HasAtlas())
        return font->mAtlas->get_spriteMaterial();
    if (Object::IsAlive(font->mMaterial.Get()))
    {
        if (Object::IsAlive(font->mDynamicFont.Get()))
        {
            Ref<Material> dynamicMaterial = font->mDynamicFont->get_material();
            // The dynamic font rebuilds its texture as characters are asked
            // for, so the own material follows it on every read.
            if (Object::IsAlive(dynamicMaterial.Get()) && dynamicMaterial.Get() != font->mMaterial.Get())
                font->mMaterial->set_mainTexture(dynamicMaterial->get_mainTexture());
        }
        return font->mMaterial;
    }
    if (Object::IsAlive(font->mDynamicFont.Get()))
        return font->mDynamicFont->get_material();
    return nullptr;
}

void UIFont::set_material(Ref<Material> value)
{
    UIFont* font = FinalFont();
    if (font->mMaterial.Get() == value.Get())
        return;
    font->mPmaState = -1;
    font->mMaterial = value;
    font->MarkAsChanged();
}

bool UIFont::get_premultipliedAlphaShader()
{
    UIFont* font = FinalFont();
    if (font->HasAtlas())
        return font->mAtlas->get_premultipliedAlpha();
    if (font->mPmaState == -1)
        font->mPmaState = NameHolds(font->get_material(), ToolkitNames::kPremultipliedMarker) ? 1 : 0;
    return font->mPmaState == 1;
}

bool UIFont::get_packedFontShader()
{
    UIFont* font = FinalFont();
    if (font->HasAtlas())
        return false;
    if (font->mPackedState == -1)
        font->mPackedState = NameHolds(font->get_material(), ToolkitNames::kPackedMarker) ? 1 : 0;
    return font->mPackedState == 1;
}

Ref<Texture2D> UIFont::get_texture()
{
    Ref<Material> mat = FinalFont()->get_material();
    if (!Object::IsAlive(mat.Get()))
        return nullptr;
    return Scripting::As<Texture2D>(mat->get_mainTexture());
}

Rect UIFont::get_uvRect()
{
    UIFont* font = FinalFont();
    if (font->HasAtlas() && font->get_sprite() != nullptr)
        return font->mUVRect;
    return Rect(0.0f, 0.0f, 1.0f, 1.0f);
}

void UIFont::set_uvRect(Rect value)
{
    UIFont* font = FinalFont();
    if (font->get_sprite() != nullptr)
        return;
    if (font->mUVRect != value)
    {
        font->mUVRect = value;
        font->MarkAsChanged();
    }
}

StringRef UIFont::get_spriteName()
{
    UIFont* font = FinalFont();
    return font->mFontData != nullptr ? font->mFontData->spriteName : nullptr;
}

void UIFont::set_spriteName(StringRef value)
{
    UIFont* font = FinalFont();
    if (font->mFontData == nullptr)
        return;
    if (!System::String::Equals(font->mFontData->spriteName.Get(), value.Get()))
    {
        font->mFontData->spriteName = value;
        font->MarkAsChanged();
    }
}

bool UIFont::get_isValid()
{
    return Object::IsAlive(mDynamicFont.Get()) || (mFontData != nullptr && mFontData->get_isValid());
}

std::int32_t UIFont::get_defaultSize()
{
    UIFont* font = FinalFont();
    if (font->get_isDynamic() || font->mFontData == nullptr)
        return font->mDynamicFontSize;
    return font->mFontData->charSize;
}

void UIFont::set_defaultSize(std::int32_t value) { FinalFont()->mDynamicFontSize = value; }

Ref<UISpriteRecord> UIFont::get_sprite()
{
    UIFont* font = FinalFont();
    if (font->mSprite != nullptr)
        return font->mSprite;
    if (!font->HasAtlas() || font->mFontData == nullptr || IsEmpty(font->mFontData->spriteName))
        return font->mSprite;
    font->mSprite = font->mAtlas->GetSprite(font->mFontData->spriteName);
    if (font->mSprite == nullptr)
        font->mSprite = font->mAtlas->GetSprite(font->get_name());
    if (font->mSprite != nullptr)
        font->UpdateUVRect();
    else
        font->mFontData->spriteName = nullptr;
    for (std::int32_t i = 0; i < font->mSymbols->Count(); ++i)
    {
        Ref<BitmapSymbol> symbol = (*font->mSymbols)[i];
        if (symbol != nullptr)
            symbol->MarkAsChanged();
    }
    return font->mSprite;
}

void UIFont::set_replacement(Ref<UIFont> value)
{
    Ref<UIFont> rep = value;
    if (rep.Get() == this)
        rep = nullptr;
    if (rep.Get() == mReplacement.Get())
        return;
    if (rep != nullptr && rep->mReplacement.Get() == this)
        rep->set_replacement(nullptr);
    // A longer cycle cannot be broken on one side: refuse it.
    if (rep != nullptr && rep->References(Ref<UIFont>(this)))
    {
        Debug::LogWarning(Scripting::NewString(kReplacementCycleWarning), Ref<Object>(this));
        return;
    }
    if (HasReplacement())
        MarkAsChanged();
    mReplacement = rep;
    if (rep != nullptr)
    {
        mPmaState = -1;
        mMaterial = nullptr;
        mFontData = nullptr;
        mDynamicFont = nullptr;
    }
    MarkAsChanged();
}

bool UIFont::get_isDynamic() { return Object::IsAlive(FinalFont()->mDynamicFont.Get()); }

Ref<Font> UIFont::get_dynamicFont() { return FinalFont()->mDynamicFont; }

void UIFont::set_dynamicFont(Ref<Font> value)
{
    UIFont* font = FinalFont();
    if (font->mDynamicFont.Get() == value.Get())
        return;
    if (Object::IsAlive(font->mDynamicFont.Get()))
        font->set_material(nullptr);
    font->mDynamicFont = value;
    font->MarkAsChanged();
}

FontStyle UIFont::get_dynamicFontStyle() { return FinalFont()->mDynamicFontStyle; }

void UIFont::set_dynamicFontStyle(FontStyle value)
{
    UIFont* font = FinalFont();
    if (font->mDynamicFontStyle != value)
    {
        font->mDynamicFontStyle = value;
        font->MarkAsChanged();
    }
}

Ref<Texture> UIFont::get_dynamicTexture()
{
    UIFont* font = FinalFont();
    if (!Object::IsAlive(font->mDynamicFont.Get()))
        return nullptr;
    Ref<Material> mat = font->mDynamicFont->get_material();
    return Object::IsAlive(mat.Get()) ? mat->get_mainTexture() : nullptr;
}

void UIFont::Trim()
{
    if (!HasAtlas() || mSprite == nullptr || mFontData == nullptr)
        return;
    Ref<Texture> atlasTexture = mAtlas->get_texture();
    Ref<Texture2D> tex = get_texture();
    if (!Object::IsAlive(atlasTexture.Get()) || !Object::IsAlive(tex.Get()))
        return;
    const Rect full = LoomMath::TexCoordsToPixels(mUVRect, tex->get_width(), tex->get_height(), true);
    const Rect trimmed(float(mSprite->x), float(mSprite->y), float(mSprite->width), float(mSprite->height));
    mFontData->Trim(Mathf::RoundToInt(trimmed.get_xMin() - full.get_xMin()),
                    Mathf::RoundToInt(trimmed.get_yMin() - full.get_yMin()),
                    Mathf::RoundToInt(trimmed.get_xMax() - full.get_xMin()),
                    Mathf::RoundToInt(trimmed.get_yMax() - full.get_yMin()));
}

bool UIFont::References(Ref<UIFont> font)
{
    return Object::IsAlive(font.Get()) && ReplacementChain::Reaches(this, font.Get(), kMaxChain);
}

bool UIFont::CheckIfRelated(Ref<UIFont> a, Ref<UIFont> b)
{
    if (!Object::IsAlive(a.Get()) || !Object::IsAlive(b.Get()))
        return false;
    if (a->get_isDynamic() && b->get_isDynamic())
    {
        const StringRef nameA = FirstFontName(a->get_dynamicFont());
        const StringRef nameB = FirstFontName(b->get_dynamicFont());
        if (nameA != nullptr && nameB != nullptr && System::String::Equals(nameA.Get(), nameB.Get()))
            return true;
    }
    return a.Get() == b.Get() || a->References(b) || b->References(a);
}

void UIFont::MarkAsChanged()
{
    ReplacementChain::VisitFromFarEnd(this, kMaxChain, [](UIFont& each) { each.MarkThisAsChanged(); });
}

void UIFont::MarkThisAsChanged()
{
    mSprite = nullptr;
    // Copied: a listener may register another while refreshing.
    const std::vector<ChangeListener> listeners = Listeners();
    for (ChangeListener listener : listeners)
        listener(Ref<UIFont>(this));
    for (std::int32_t i = 0; mSymbols != nullptr && i < mSymbols->Count(); ++i)
    {
        Ref<BitmapSymbol> symbol = (*mSymbols)[i];
        if (symbol != nullptr)
            symbol->MarkAsChanged();
    }
}

void UIFont::UpdateUVRect()
{
    if (!HasAtlas() || mSprite == nullptr)
        return;
    Ref<Texture> tex = mAtlas->get_texture();
    if (!Object::IsAlive(tex.Get()))
        return;
    const UISpriteRecord& s = *mSprite;
    const Rect padded(float(s.x - s.paddingLeft), float(s.y - s.paddingTop),
                      float(s.width + s.paddingLeft + s.paddingRight), float(s.height + s.paddingTop + s.paddingBottom));
    mUVRect = LoomMath::PixelsToTexCoords(padded, tex->get_width(), tex->get_height());
    if (mSprite->get_hasPadding())
        Trim();
}

Ref<BitmapSymbol> UIFont::GetSymbol(StringRef sequence, bool createIfMissing)
{
    for (std::int32_t i = 0; i < mSymbols->Count(); ++i)
    {
        Ref<BitmapSymbol> symbol = (*mSymbols)[i];
        if (symbol != nullptr && System::String::Equals(symbol->sequence.Get(), sequence.Get()))
            return symbol;
    }
    if (!createIfMissing)
        return nullptr;
    Ref<BitmapSymbol> symbol = BitmapSymbol::New();
    symbol->sequence = sequence;
    mSymbols->Add(symbol);
    return symbol;
}

Ref<BitmapSymbol> UIFont::MatchSymbol(StringRef text, std::int32_t offset, std::int32_t textLength)
{
    if (mSymbols == nullptr || text == nullptr || offset < 0)
        return nullptr;
    // A length beyond the text itself is never read past its end.
    const std::int32_t remaining = std::min(textLength, text->GetLength()) - offset;
    const std::u16string_view rest = View(text.Get()).substr(std::size_t(std::min(offset, text->GetLength())));
    for (std::int32_t i = 0; i < mSymbols->Count(); ++i)
    {
        Ref<BitmapSymbol> symbol = (*mSymbols)[i];
        if (symbol == nullptr)
            continue;
        const std::int32_t length = symbol->get_length();
        if (length == 0 || length > remaining)
            continue;
        const std::u16string_view sequence = View(symbol->sequence.Get());
        if (rest.substr(0, std::size_t(length)) != sequence.substr(0, std::size_t(length)))
            continue;
        if (symbol->Validate(get_atlas()))
            return symbol;
    }
    return nullptr;
}

void UIFont::AddSymbol(StringRef sequence, StringRef spriteName)
{
    GetSymbol(sequence, true)->spriteName = spriteName;
    MarkAsChanged();
}

void UIFont::RemoveSymbol(StringRef sequence)
{
    Ref<BitmapSymbol> symbol = GetSymbol(sequence, false);
    for (std::int32_t i = 0; symbol != nullptr && i < mSymbols->Count(); ++i)
    {
        if ((*mSymbols)[i].Get() == symbol.Get())
        {
            mSymbols->RemoveAt(i);
            break;
        }
    }
    MarkAsChanged();
}

void UIFont::RenameSymbol(StringRef before, StringRef after)
{
    Ref<BitmapSymbol> symbol = GetSymbol(before, false);
    if (symbol != nullptr)
        symbol->sequence = after;
    MarkAsChanged();
}

bool UIFont::UsesSprite(StringRef s)
{
    if (IsEmpty(s))
        return false;
    if (System::String::Equals(s.Get(), get_spriteName().Get()))
        return true;
    Ref<SymbolList> list = get_symbols();
    for (std::int32_t i = 0; list != nullptr && i < list->Count(); ++i)
    {
        Ref<BitmapSymbol> symbol = (*list)[i];
        if (symbol != nullptr && System::String::Equals(s.Get(), symbol->spriteName.Get()))
            return true;
    }
    return false;
}

void RegisterUIFontClass(ScriptingImagePtr image)
{
    constexpr std::uint32_t kConstructor = kMethodAttributePublic | kMethodAttributeSpecialName;
    constexpr std::uint32_t kRuntimeOnly = kFieldAttributePrivate | kFieldAttributeNotSerialized;

    using F = UIFont;
    Scripting::ClassBuilder<F> builder(image, "", "UIFont", MonoBehaviour::s_ScriptingClass);
    builder.ClassAttribute<ComponentMenuAttribute>(Scripting::NewString(F::kMenu));
    builder.Method<&F::Construct>(".ctor", kConstructor);
    builder.Field("mMaterial", &F::mMaterial, kFieldAttributePrivate);
    builder.Attribute<SerializeField>().Attribute<HideInInspector>();
    builder.Field("mUVRect", &F::mUVRect, kFieldAttributePrivate);
    builder.Attribute<SerializeField>().Attribute<HideInInspector>();
    builder.Field("mFontData", &F::mFontData, kFieldAttributePrivate);
    builder.Attribute<SerializeField>().Attribute<HideInInspector>();
    builder.Field("mAtlas", &F::mAtlas, kFieldAttributePrivate);
    builder.Attribute<SerializeField>().Attribute<HideInInspector>();
    builder.Field("mReplacement", &F::mReplacement, kFieldAttributePrivate);
    builder.Attribute<SerializeField>().Attribute<HideInInspector>();
    builder.Field("mSymbols", &F::mSymbols, kFieldAttributePrivate);
    builder.Attribute<SerializeField>().Attribute<HideInInspector>();
    builder.Field("mDynamicFont", &F::mDynamicFont, kFieldAttributePrivate);
    builder.Attribute<SerializeField>().Attribute<HideInInspector>();
    builder.Field("mDynamicFontSize", &F::mDynamicFontSize, kFieldAttributePrivate);
    builder.Attribute<SerializeField>().Attribute<HideInInspector>();
    builder.Field("mDynamicFontStyle", &F::mDynamicFontStyle, kFieldAttributePrivate);
    builder.Attribute<SerializeField>().Attribute<HideInInspector>();
    builder.Field("mSprite", &F::mSprite, kRuntimeOnly);
    builder.Field("mPmaState", &F::mPmaState, kRuntimeOnly);
    builder.Field("mPackedState", &F::mPackedState, kRuntimeOnly);
    ORVAN_SCRIPTING_METHOD(builder, get_fontData);
    ORVAN_SCRIPTING_METHOD(builder, set_fontData);
    ORVAN_SCRIPTING_METHOD(builder, get_texWidth);
    ORVAN_SCRIPTING_METHOD(builder, set_texWidth);
    ORVAN_SCRIPTING_METHOD(builder, get_texHeight);
    ORVAN_SCRIPTING_METHOD(builder, set_texHeight);
    ORVAN_SCRIPTING_METHOD(builder, get_hasSymbols);
    ORVAN_SCRIPTING_METHOD(builder, get_symbols);
    ORVAN_SCRIPTING_METHOD(builder, get_atlas);
    ORVAN_SCRIPTING_METHOD(builder, set_atlas);
    ORVAN_SCRIPTING_METHOD(builder, get_material);
    ORVAN_SCRIPTING_METHOD(builder, set_material);
    ORVAN_SCRIPTING_METHOD(builder, get_premultipliedAlphaShader);
    ORVAN_SCRIPTING_METHOD(builder, get_premultipliedAlpha).Attribute<System::ObsoleteAttribute>(
        F::kPremultipliedDeprecation);
    ORVAN_SCRIPTING_METHOD(builder, get_packedFontShader);
    ORVAN_SCRIPTING_METHOD(builder, get_texture);
    ORVAN_SCRIPTING_METHOD(builder, get_uvRect);
    ORVAN_SCRIPTING_METHOD(builder, set_uvRect);
    ORVAN_SCRIPTING_METHOD(builder, get_spriteName);
    ORVAN_SCRIPTING_METHOD(builder, set_spriteName);
    ORVAN_SCRIPTING_METHOD(builder, get_isValid);
    ORVAN_SCRIPTING_METHOD(builder, get_defaultSize);
    ORVAN_SCRIPTING_METHOD(builder, set_defaultSize);
    ORVAN_SCRIPTING_METHOD(builder, get_size).Attribute<System::ObsoleteAttribute>(F::kSizeDeprecation);
    ORVAN_SCRIPTING_METHOD(builder, set_size).Attribute<System::ObsoleteAttribute>(F::kSizeDeprecation);
    ORVAN_SCRIPTING_METHOD(builder, get_sprite);
    ORVAN_SCRIPTING_METHOD(builder, get_replacement);
    ORVAN_SCRIPTING_METHOD(builder, set_replacement);
    ORVAN_SCRIPTING_METHOD(builder, get_isDynamic);
    ORVAN_SCRIPTING_METHOD(builder, get_dynamicFont);
    ORVAN_SCRIPTING_METHOD(builder, set_dynamicFont);
    ORVAN_SCRIPTING_METHOD(builder, get_dynamicFontStyle);
    ORVAN_SCRIPTING_METHOD(builder, set_dynamicFontStyle);
    ORVAN_SCRIPTING_METHOD(builder, get_dynamicTexture);
    ORVAN_SCRIPTING_METHOD(builder, Trim);
    ORVAN_SCRIPTING_METHOD(builder, References);
    ORVAN_SCRIPTING_STATIC_METHOD(builder, CheckIfRelated);
    ORVAN_SCRIPTING_METHOD(builder, MarkAsChanged);
    ORVAN_SCRIPTING_METHOD(builder, UpdateUVRect);
    ORVAN_SCRIPTING_METHOD(builder, GetSymbol);
    ORVAN_SCRIPTING_METHOD(builder, MatchSymbol);
    ORVAN_SCRIPTING_METHOD(builder, AddSymbol);
    ORVAN_SCRIPTING_METHOD(builder, RemoveSymbol);
    ORVAN_SCRIPTING_METHOD(builder, RenameSymbol);
    ORVAN_SCRIPTING_METHOD(builder, UsesSprite);
    builder.Property("fontData", "get_fontData", "set_fontData")
        .Property("texWidth", "get_texWidth", "set_texWidth")
        .Property("texHeight", "get_texHeight", "set_texHeight")
        .Property("hasSymbols", "get_hasSymbols")
        .Property("symbols", "get_symbols")
        .Property("atlas", "get_atlas", "set_atlas")
        .Property("material", "get_material", "set_material")
        .Property("premultipliedAlphaShader", "get_premultipliedAlphaShader")
        .Property("premultipliedAlpha", "get_premultipliedAlpha")
        .Property("packedFontShader", "get_packedFontShader")
        .Property("texture", "get_texture")
        .Property("uvRect", "get_uvRect", "set_uvRect")
        .Property("spriteName", "get_spriteName", "set_spriteName")
        .Property("isValid", "get_isValid")
        .Property("defaultSize", "get_defaultSize", "set_defaultSize")
        .Property("size", "get_size", "set_size")
        .Property("sprite", "get_sprite")
        .Property("replacement", "get_replacement", "set_replacement")
        .Property("isDynamic", "get_isDynamic")
        .Property("dynamicFont", "get_dynamicFont", "set_dynamicFont")
        .Property("dynamicFontStyle", "get_dynamicFontStyle", "set_dynamicFontStyle")
        .Property("dynamicTexture", "get_dynamicTexture");
    builder.StaticField("sLiveFonts", &F::sLiveFonts, kFieldAttributePrivate);
    builder.Register();
}
