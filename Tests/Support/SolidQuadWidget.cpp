/*
 * Emits a single flat quad per fill and counts the fills, so a test can tell how often the
 * geometry was rebuilt. Changing the material takes the widget out of its panel and in again;
 * Register exposes the class and its overrides to the script runtime.
 */
#include "Tests/Support/SolidQuadWidget.h"

#include "Platform/ManagedRuntime/ScriptingRegistration.h"

using namespace OrvanEngine;

void SolidQuadWidget::set_material(Scripting::Ref<Material> value)
{
    // Setting the same material again does not disturb the panel.
    if (mMaterial == value)
        return;
    // Must precede the assignment, so that get_material still answers the old material while the
    // widget leaves; CreatePanel then runs with the new one.
    RemoveFromPanel();
    mMaterial = value;
    MarkAsChanged();
    CreatePanel();
}

void SolidQuadWidget::OnFill(List<Vector3> verts, List<Vector2> uvs, List<Color32> cols)
{
    ++fills;
    // The corners go round the rectangle: (0, 0, 10, 20) gives (0,0), (0,20), (10,20), (10,0).
    const Vector4 v = get_drawingDimensions();
    verts->Add(Vector3(v.x, v.y, 0.0f));
    verts->Add(Vector3(v.x, v.w, 0.0f));
    verts->Add(Vector3(v.z, v.w, 0.0f));
    verts->Add(Vector3(v.z, v.y, 0.0f));
    for (int i = 0; i < 4; ++i)
        uvs->Add(Vector2(0.0f, 0.0f));
    Color c = mColor;
    // The final alpha replaces the colour's own alpha and is not multiplied with it.
    c.a = finalAlpha;
    const Color32 packed = Color32::op_Implicit(c);
    for (int i = 0; i < 4; ++i)
        cols->Add(packed);
}

void SolidQuadWidget::Register(ScriptingImagePtr image)
{
    // The base class handle is read here, so UIWidget has to be registered first.
    Scripting::ClassBuilder<SolidQuadWidget> builder(image, "TestWidgets", "SolidQuadWidget",
                                                     UIWidget::s_ScriptingClass);
    builder.Method<&UIWidget::Construct>(".ctor", kMethodAttributePublic | kMethodAttributeSpecialName);
    ORVAN_SCRIPTING_FIELD(builder, fills);
    builder.Field("mMaterial", &SolidQuadWidget::mMaterial, kFieldAttributePrivate);
    builder.Method<&SolidQuadWidget::get_material>("get_material", kMethodAttributePublic | kMethodAttributeVirtual);
    builder.Method<&SolidQuadWidget::set_material>("set_material", kMethodAttributePublic | kMethodAttributeVirtual);
    builder.Method<&SolidQuadWidget::OnFill>("OnFill", kMethodAttributePublic | kMethodAttributeVirtual);
    builder.Register();
}
