#pragma once
// A texture drawn as one quad that fills its rectangle ("OrvanEngine.UI.dll"),
// showing the part chosen by a rectangle in texture coordinates. Main
// thread only.

#include "Scripts/EngineUI/UI/Masking.h"

namespace OrvanEngine::UI
{
    class RawImage : public MaskableGraphic
    {
        ORVAN_SCRIPTING_CLASS(RawImage)
    public:
        void Construct();

        // Its texture, else its material's, else the shared white one.
        Scripting::Ref<Texture> get_mainTexture() override;
        Scripting::Ref<Texture> get_texture() const { return m_Texture; }
        void set_texture(Scripting::Ref<Texture> value);
        Rect get_uvRect() const { return m_UVRect; }
        void set_uvRect(Rect value);
        void SetNativeSize() override;
        using MaskableGraphic::OnPopulateMesh;
        void OnPopulateMesh(Scripting::Ref<VertexHelper> vh) override;

        Scripting::Ref<Texture> m_Texture;
        Rect m_UVRect;
    };

    void RegisterRawImage(ScriptingImagePtr image);
}
