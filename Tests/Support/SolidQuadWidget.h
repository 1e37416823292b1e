#pragma once
// A widget that fills its drawn rectangle with one quad in its colour, for
// pixel and batching checks before image widgets exist. Its material is
// whatever the test hands it.

#include "App/UIToolkit/Widgets/UIWidget.h"

class SolidQuadWidget : public UIWidget
{
    ORVAN_SCRIPTING_CLASS(SolidQuadWidget)
public:
    Scripting::Ref<OrvanEngine::Material> get_material() override { return mMaterial; }
    void set_material(Scripting::Ref<OrvanEngine::Material> value) override;
    void OnFill(List<Vector3> verts, List<Vector2> uvs, List<OrvanEngine::Color32> cols) override;

    // How often the quad was written.
    std::int32_t fills;
    Scripting::Ref<OrvanEngine::Material> mMaterial;

    // Registers the class in the test program's script image.
    static void Register(ScriptingImagePtr image);
};
