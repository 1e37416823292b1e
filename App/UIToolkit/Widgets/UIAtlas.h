#pragma once
// The sprite atlas asset: one material whose main texture holds many packed
// images, and the records that say where each named image lies, how wide its
// slicing borders are and how much transparent padding was trimmed from it.
// An atlas can be replaced by another so that a whole interface switches
// textures by one reference; reads and most writes act on the last atlas of
// that chain (the final atlas).
//
// Missing data gives none, false or an empty list; nothing is an error. A
// replacement whose chain would lead back to the atlas is refused with a
// warning, and every walk along the chain is bounded so that a cycle stored
// in asset data cannot hang it. Main thread only.

#include "App/UIToolkit/Widgets/FastList.h"
#include "Platform/ManagedRuntime/ManagedList.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Math/Rect.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"

#include <cstdint>

// Where one named image lies in the atlas texture, in pixels, rows counted
// downward from the top.
class UISpriteRecord : public System::Object
{
    ORVAN_SCRIPTING_CLASS(UISpriteRecord)
public:
    static constexpr char kDefaultName[] = "Sprite";

    void Construct();
    static Scripting::Ref<UISpriteRecord> New();

    bool get_hasBorder() { return (borderLeft | borderRight | borderTop | borderBottom) != 0; }
    bool get_hasPadding() { return (paddingLeft | paddingRight | paddingTop | paddingBottom) != 0; }
    void SetRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    // Both take left, bottom, right, top.
    void SetPadding(std::int32_t left, std::int32_t bottom, std::int32_t right, std::int32_t top);
    void SetBorder(std::int32_t left, std::int32_t bottom, std::int32_t right, std::int32_t top);
    void CopyFrom(Scripting::Ref<UISpriteRecord> sd);
    void CopyBorderFrom(Scripting::Ref<UISpriteRecord> sd);

    Scripting::StringRef name;
    std::int32_t x;
    std::int32_t y;
    std::int32_t width;
    std::int32_t height;
    std::int32_t borderLeft;
    std::int32_t borderRight;
    std::int32_t borderTop;
    std::int32_t borderBottom;
    std::int32_t paddingLeft;
    std::int32_t paddingRight;
    std::int32_t paddingTop;
    std::int32_t paddingBottom;
};

class UIAtlas : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(UIAtlas)
public:
    enum class Coordinates : std::int32_t
    {
        Pixels = 0,
        TexCoords = 1,
    };

    // The older record: rectangles in pixels or texture coordinates,
    // paddings as fractions of the outer size.
    class LegacySprite : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(LegacySprite)
    public:
        void Construct();
        static Scripting::Ref<LegacySprite> New();
        bool get_hasPadding() { return paddingLeft != 0.0f || paddingRight != 0.0f || paddingTop != 0.0f || paddingBottom != 0.0f; }

        Scripting::StringRef name;
        OrvanEngine::Rect outer;
        OrvanEngine::Rect inner;
        float paddingLeft;
        float paddingRight;
        float paddingTop;
        float paddingBottom;
    };

    using SpriteList = System::Collections::Generic::List<Scripting::Ref<UISpriteRecord>>;
    using LegacyList = System::Collections::Generic::List<Scripting::Ref<LegacySprite>>;
    // Told about every changed atlas, so that the fonts, sprites and labels
    // that draw from it refresh. Plain functions: each kind of user keeps
    // its own list of live objects.
    using ChangeListener = void (*)(Scripting::Ref<UIAtlas> changed);

    static constexpr char kReplacementCycleWarning[] =
        "UIAtlas: the replacement would lead back to this atlas; nothing was changed";
    // Longest replacement chain walked; a longer one is a cycle in stored
    // data.
    static constexpr std::int32_t kMaxChain = 64;

    void Construct();

    Scripting::Ref<OrvanEngine::Material> get_spriteMaterial();
    void set_spriteMaterial(Scripting::Ref<OrvanEngine::Material> value);
    bool get_premultipliedAlpha();
    Scripting::Ref<SpriteList> get_spriteList();
    void set_spriteList(Scripting::Ref<SpriteList> value);
    Scripting::Ref<OrvanEngine::Texture> get_texture();
    float get_pixelSize();
    // Clamped to 0.25..4.
    void set_pixelSize(float value);
    Scripting::Ref<UIAtlas> get_replacement() { return mReplacement; }
    void set_replacement(Scripting::Ref<UIAtlas> value);

    Scripting::Ref<UISpriteRecord> GetSprite(Scripting::StringRef name);
    // The prefix itself when a sprite has exactly that name, else a random
    // name starting with it; none without one.
    Scripting::StringRef GetRandomSprite(Scripting::StringRef startsWith);
    void RebuildNameIndex();
    // By name in the invariant collation, unnamed records first; acts on
    // this atlas's own records, not the final atlas's.
    void SortByName();
    Scripting::Ref<FastList<Scripting::StringRef>> ListSpriteNames();
    // An exact match ignoring case alone, else every name holding all the
    // space-separated pieces in any letter case.
    Scripting::Ref<FastList<Scripting::StringRef>> ListSpriteNames(Scripting::StringRef match);
    bool References(Scripting::Ref<UIAtlas> atlas);
    static bool CheckIfRelated(Scripting::Ref<UIAtlas> a, Scripting::Ref<UIAtlas> b);
    void MarkAsChanged();
    bool UpgradeLegacySprites();

    static void AddChangeListener(ChangeListener listener);

    // Stored with the asset.
    Scripting::Ref<OrvanEngine::Material> mMaterial;
    Scripting::Ref<SpriteList> mSprites;
    float mPixelSize;
    Scripting::Ref<UIAtlas> mReplacement;
    Coordinates mCoordinates;
    Scripting::Ref<LegacyList> mLegacySprites;
    // Run time: -1 unknown, 0 no, 1 yes.
    std::int32_t mPmaState;
    // The name index, open addressing over two arrays; mIndexCount counts
    // the distinct names stored.
    Scripting::ArrayRef<Scripting::StringRef> mIndexKeys;
    Scripting::ArrayRef<std::int32_t> mIndexValues;
    std::int32_t mIndexCount;

private:
    // This atlas when none is set; never follows more than kMaxChain links.
    UIAtlas* FinalAtlas();
    bool HasReplacement() { return OrvanEngine::Object::IsAlive(mReplacement.Get()); }
    // -1 when absent.
    std::int32_t IndexLookup(const System::String* name);
    void IndexStore(Scripting::StringRef name, std::int32_t value);
    void MarkThisAsChanged();
    Scripting::Ref<UISpriteRecord> GetOwnSprite(Scripting::StringRef name);
    bool UpgradeOwnLegacySprites();
};
