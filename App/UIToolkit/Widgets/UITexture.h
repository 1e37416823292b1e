#pragma once
// The image widget that draws a whole texture, or a part of it given in uv
// units, without an atlas; with its own material or only a shader. When it
// is alone in its draw call, a texture or shader swap goes straight into
// that draw call instead of rebuilding the panel. Without a texture or
// material it draws nothing. Main thread only.

#include "App/UIToolkit/Widgets/UISpriteBase.h"

class UITexture : public UISpriteBase
{
    ORVAN_SCRIPTING_CLASS(UITexture)
public:
    void Construct();

    Scripting::Ref<OrvanEngine::Texture> get_mainTexture() override;
    void set_mainTexture(Scripting::Ref<OrvanEngine::Texture> value) override;
    Scripting::Ref<OrvanEngine::Material> get_material() override { return mMat; }
    void set_material(Scripting::Ref<OrvanEngine::Material> value) override;
    Scripting::Ref<OrvanEngine::Shader> get_shader() override;
    void set_shader(Scripting::Ref<OrvanEngine::Shader> value) override;
    bool get_premultipliedAlpha() override;
    Vector4 get_border() override { return mBorder; }
    void set_border(Vector4 value) override;
    OrvanEngine::Rect get_uvRect() { return mRect; }
    void set_uvRect(OrvanEngine::Rect value);
    bool get_fixedAspect() { return mFixedAspect; }
    void set_fixedAspect(bool value);
    Vector4 get_drawingDimensions() override;

    void MakePixelPerfect() override;
    void OnUpdate() override;
    void OnFill(List<Vector3> verts, List<Vector2> uvs, List<OrvanEngine::Color32> cols) override;

    // Stored.
    OrvanEngine::Rect mRect;
    Scripting::Ref<OrvanEngine::Texture> mTexture;
    Scripting::Ref<OrvanEngine::Material> mMat;
    Scripting::Ref<OrvanEngine::Shader> mShader;
    Vector4 mBorder;
    bool mFixedAspect;
    // Run time: -1 unknown, 0 no, 1 yes.
    std::int32_t mPMA;
};

// The letterbox region that keeps an image of width / height a inside a
// widget of w x h: bands above and below, or left and right. Zero sizes
// give no region (false): the caller keeps the one it has.
bool FixedAspectRegion(float aspect, float width, float height, OrvanEngine::Vector4& region);
