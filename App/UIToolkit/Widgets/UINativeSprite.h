#pragma once
// The image widget that draws a sprite asset of the engine instead of an
// atlas record. The transparent margins the engine trimmed when packing the
// sprite become padding, as atlas padding does for UISprite. A sprite
// queued in nextSprite is swapped in by the next update. Without a sprite,
// material or texture it draws nothing. Main thread only.

#include "App/UIToolkit/Widgets/UISpriteBase.h"

class UINativeSprite : public UISpriteBase
{
    ORVAN_SCRIPTING_CLASS(UINativeSprite)
public:
    void Construct();

    Scripting::Ref<OrvanEngine::Sprite> get_sprite2D() { return mSprite; }
    void set_sprite2D(Scripting::Ref<OrvanEngine::Sprite> value);
    Scripting::Ref<OrvanEngine::Texture> get_mainTexture() override;
    Scripting::Ref<OrvanEngine::Material> get_material() override { return mMat; }
    void set_material(Scripting::Ref<OrvanEngine::Material> value) override;
    Scripting::Ref<OrvanEngine::Shader> get_shader() override;
    void set_shader(Scripting::Ref<OrvanEngine::Shader> value) override;
    bool get_premultipliedAlpha() override;
    float get_pixelSize() override { return mPixelSize; }
    Vector4 get_border() override { return mBorder; }
    void set_border(Vector4 value) override;
    Vector4 get_drawingDimensions() override;

    void MakePixelPerfect() override;
    void OnUpdate() override;
    void OnFill(List<Vector3> verts, List<Vector2> uvs, List<OrvanEngine::Color32> cols) override;

    // Stored.
    Scripting::Ref<OrvanEngine::Sprite> mSprite;
    Scripting::Ref<OrvanEngine::Material> mMat;
    Scripting::Ref<OrvanEngine::Shader> mShader;
    Vector4 mBorder;
    bool mFixedAspect;
    float mPixelSize;
    // Public: swapped in by the next update, then cleared.
    Scripting::Ref<OrvanEngine::Sprite> nextSprite;
    // Run time: -1 unknown, 0 no, 1 yes.
    std::int32_t mPMA;

private:
    // The trimmed margins (left, bottom, right, top), rounded.
    void Paddings(std::int32_t& left, std::int32_t& bottom, std::int32_t& right, std::int32_t& top);
};
