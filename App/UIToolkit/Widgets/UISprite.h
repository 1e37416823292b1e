#pragma once
// The image widget that draws one named sprite of an atlas. The record is
// looked up lazily and cached until the atlas or the name changes; an atlas
// with no name set hands over its first record. A missing atlas, an unknown
// name or a missing texture draws nothing and raises nothing; an unknown
// name stays stored and resolves once the atlas gains the sprite.
//
// Live sprites are refreshed when an atlas they draw from changes. Main
// thread only.

#include "App/UIToolkit/Widgets/UIAtlas.h"
#include "App/UIToolkit/Widgets/UISpriteBase.h"
#include "Platform/ManagedRuntime/ManagedList.h"

class UISprite : public UISpriteBase
{
    ORVAN_SCRIPTING_CLASS(UISprite)
public:
    static constexpr char kFillCenterObsolete[] = "Use 'centerType' instead";

    void Construct();

    Scripting::Ref<OrvanEngine::Material> get_material() override;
    Scripting::Ref<UIAtlas> get_atlas() { return mAtlas; }
    void set_atlas(Scripting::Ref<UIAtlas> value);
    Scripting::StringRef get_spriteName() { return mSpriteName; }
    void set_spriteName(Scripting::StringRef value);
    bool get_isValid() { return GetAtlasSprite() != nullptr; }
    // Obsolete: the centre type says the same.
    bool get_fillCenter() { return centerType != AdvancedType::Invisible; }
    void set_fillCenter(bool value);

    Vector4 get_border() override;
    float get_pixelSize() override;
    bool get_premultipliedAlpha() override;
    std::int32_t get_minWidth() override;
    std::int32_t get_minHeight() override;
    Vector4 get_drawingDimensions() override;

    Scripting::Ref<UISpriteRecord> GetAtlasSprite();
    void SetAtlasSprite(Scripting::Ref<UISpriteRecord> sp);
    void MakePixelPerfect() override;
    void OnInit() override;
    void OnUpdate() override;
    void OnFill(List<Vector3> verts, List<Vector2> uvs, List<OrvanEngine::Color32> cols) override;

    // Re-assigns the atlas of every live sprite related to the changed one.
    static void OnAtlasChanged(Scripting::Ref<UIAtlas> changed);
    static void ResetStatics() { sLiveSprites = nullptr; }

    // Stored.
    Scripting::Ref<UIAtlas> mAtlas;
    Scripting::StringRef mSpriteName;
    bool mFillCenter;
    // Run time.
    Scripting::Ref<UISpriteRecord> mSprite;
    bool mSpriteSet;

    inline static Scripting::Ref<System::Collections::Generic::List<Scripting::Ref<UISprite>>> sLiveSprites;

private:
    std::int32_t MinWithPadding(std::int32_t base, float border, std::int32_t padding);
};
