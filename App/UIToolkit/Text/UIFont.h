#pragma once
// The toolkit's font asset: either a bitmap font (a glyph table drawn from a
// texture or from one sprite of an atlas) or a wrapper around an engine
// dynamic font with a default size and style. It also owns the symbols,
// character sequences drawn as atlas sprites. Like an atlas, a font can be
// replaced by another; reads and most writes then act on the last font of
// that chain (the final font).
//
// Missing data gives none, false, 1 by 1 or the dynamic size; nothing is an
// error. A replacement whose chain would lead back to the font is refused
// with a warning, and every walk along the chain is bounded. Main thread
// only.

#include "App/UIToolkit/Text/BitmapFontData.h"
#include "App/UIToolkit/Widgets/UIAtlas.h"
#include "Platform/ManagedRuntime/ManagedList.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Math/Rect.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"
#include "Scripts/EngineApi/Text/Font.h"

#include <cstdint>



class UIFont : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(UIFont)
public:
    using SymbolList = System::Collections::Generic::List<Scripting::Ref<BitmapSymbol>>;

    static constexpr char kMenu[] = "Loom/UI/Loom Font";
    static constexpr char kReplacementCycleWarning[] =
        "UIFont: the replacement would lead back to this font; nothing was changed";
    static constexpr char kPremultipliedDeprecation[] = "Use UIFont.premultipliedAlphaShader instead";
    static constexpr char kSizeDeprecation[] = "Use UIFont.defaultSize instead";
    // Longest replacement chain walked; a longer one is a cycle in stored
    // data.
    static constexpr std::int32_t kMaxChain = 64;

    void Construct();

    Scripting::Ref<BitmapFontData> get_fontData();
    void set_fontData(Scripting::Ref<BitmapFontData> value);
    std::int32_t get_texWidth();
    void set_texWidth(std::int32_t value);
    std::int32_t get_texHeight();
    void set_texHeight(std::int32_t value);
    bool get_hasSymbols();
    Scripting::Ref<SymbolList> get_symbols();
    Scripting::Ref<UIAtlas> get_atlas();
    void set_atlas(Scripting::Ref<UIAtlas> value);
    Scripting::Ref<OrvanEngine::Material> get_material();
    void set_material(Scripting::Ref<OrvanEngine::Material> value);
    bool get_premultipliedAlphaShader();
    bool get_premultipliedAlpha() { return get_premultipliedAlphaShader(); }
    bool get_packedFontShader();
    Scripting::Ref<OrvanEngine::Texture2D> get_texture();
    OrvanEngine::Rect get_uvRect();
    void set_uvRect(OrvanEngine::Rect value);
    Scripting::StringRef get_spriteName();
    void set_spriteName(Scripting::StringRef value);
    bool get_isValid();
    std::int32_t get_defaultSize();
    void set_defaultSize(std::int32_t value);
    std::int32_t get_size() { return get_defaultSize(); }
    void set_size(std::int32_t value) { set_defaultSize(value); }
    Scripting::Ref<UISpriteRecord> get_sprite();
    Scripting::Ref<UIFont> get_replacement() { return mReplacement; }
    void set_replacement(Scripting::Ref<UIFont> value);
    bool get_isDynamic();
    Scripting::Ref<OrvanEngine::Font> get_dynamicFont();
    void set_dynamicFont(Scripting::Ref<OrvanEngine::Font> value);
    OrvanEngine::FontStyle get_dynamicFontStyle();
    void set_dynamicFontStyle(OrvanEngine::FontStyle value);
    Scripting::Ref<OrvanEngine::Texture> get_dynamicTexture();

    void Trim();
    bool References(Scripting::Ref<UIFont> font);
    static bool CheckIfRelated(Scripting::Ref<UIFont> a, Scripting::Ref<UIFont> b);
    void MarkAsChanged();
    void UpdateUVRect();
    Scripting::Ref<BitmapSymbol> GetSymbol(Scripting::StringRef sequence, bool createIfMissing);
    Scripting::Ref<BitmapSymbol> MatchSymbol(Scripting::StringRef text, std::int32_t offset, std::int32_t textLength);
    void AddSymbol(Scripting::StringRef sequence, Scripting::StringRef spriteName);
    void RemoveSymbol(Scripting::StringRef sequence);
    void RenameSymbol(Scripting::StringRef before, Scripting::StringRef after);
    bool UsesSprite(Scripting::StringRef s);

    // Told about every changed font, so that labels drawing with it refresh.
    using ChangeListener = void (*)(Scripting::Ref<UIFont> changed);
    static void AddChangeListener(ChangeListener listener);
    // Registered once: the fonts refresh when an atlas they draw from
    // changes.
    static void ListenToAtlases();
    // No live fonts, as at start-up.
    static void ResetStatics() { sLiveFonts = nullptr; }

    // Stored with the asset.
    Scripting::Ref<OrvanEngine::Material> mMaterial;
    OrvanEngine::Rect mUVRect;
    Scripting::Ref<BitmapFontData> mFontData;
    Scripting::Ref<UIAtlas> mAtlas;
    Scripting::Ref<UIFont> mReplacement;
    Scripting::Ref<SymbolList> mSymbols;
    Scripting::Ref<OrvanEngine::Font> mDynamicFont;
    std::int32_t mDynamicFontSize;
    OrvanEngine::FontStyle mDynamicFontStyle;
    // Run time.
    Scripting::Ref<UISpriteRecord> mSprite;
    std::int32_t mPmaState;
    std::int32_t mPackedState;

    // Every font made since start-up; destroyed ones are dropped as the
    // list is walked. Fonts are assets: loaded ones count, active or not.
    inline static Scripting::Ref<System::Collections::Generic::List<Scripting::Ref<UIFont>>> sLiveFonts;

private:
    UIFont* FinalFont();
    bool HasReplacement() { return OrvanEngine::Object::IsAlive(mReplacement.Get()); }
    bool HasAtlas() { return OrvanEngine::Object::IsAlive(mAtlas.Get()); }
    void MarkThisAsChanged();
    static void OnAtlasChanged(Scripting::Ref<UIAtlas> atlas);
};

void RegisterUIFontClass(ScriptingImagePtr image);
