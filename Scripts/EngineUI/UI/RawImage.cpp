/*
 * Shows a texture on a single quad and picks the part to show with a rectangle in texture
 * coordinates. The texture comes from get_mainTexture, which both the mesh building and the native
 * sizing go through, so they agree on which texture is in use. The setters store a value and mark
 * only what depends on it as dirty; the quad itself is made later in OnPopulateMesh.
 */
#include "Scripts/EngineUI/UI/RawImage.h"

#include "Platform/ManagedRuntime/ManagedArithmetic.h"

namespace OrvanEngine::UI
{
    void RawImage::Construct()
    {
        m_UVRect = Rect(0.0f, 0.0f, 1.0f, 1.0f);
        MaskableGraphic::Construct();
        useLegacyMeshGeneration = false;
    }

    Scripting::Ref<Texture> RawImage::get_mainTexture()
    {
        if (OrvanEngine::Object::IsAlive(m_Texture.Get()))
            return m_Texture;
        const Scripting::Ref<Material> material = get_material();
        if (OrvanEngine::Object::IsAlive(material.Get()))
        {
            const Scripting::Ref<Texture> texture = material->get_mainTexture();
            if (OrvanEngine::Object::IsAlive(texture.Get()))
                return texture;
        }
        return Scripting::Ref<Texture>(s_WhiteTexture);
    }

    void RawImage::set_texture(Scripting::Ref<Texture> value)
    {
        if (OrvanEngine::Object::CompareEngineObjects(m_Texture.Get(), value.Get()))
            return;
        m_Texture = value;
        SetVerticesDirty();
        // The vertices are marked as well as the material because the quad's texture coordinates
        // are scaled by the texture's size and texel size.
        SetMaterialDirty();
    }

    void RawImage::set_uvRect(Rect value)
    {
        if (Rect::op_Equality(m_UVRect, value))
            return;
        m_UVRect = value;
        SetVerticesDirty();
    }

    void RawImage::SetNativeSize()
    {
        const Scripting::Ref<Texture> texture = get_mainTexture();
        if (!OrvanEngine::Object::IsAlive(texture.Get()))
            return;
        // The size covers only the shown part, with halves rounded to the even number: a width of
        // 101 with a UV width of 0.5 gives 50.5, hence 50.
        const std::int32_t w = Scripting::ConvertToInt32(
            Scripting::RoundHalfToEven(double(float(texture->get_width()) * m_UVRect.width)));
        const std::int32_t h = Scripting::ConvertToInt32(
            Scripting::RoundHalfToEven(double(float(texture->get_height()) * m_UVRect.height)));
        const Scripting::Ref<RectTransform> rect = get_rectTransform();
        // Bringing the anchors together makes sizeDelta the actual size instead of a difference
        // from the parent's size.
        rect->set_anchorMax(rect->get_anchorMin());
        rect->set_sizeDelta(Vector2(float(w), float(h)));
    }

    void RawImage::OnPopulateMesh(Scripting::Ref<VertexHelper> vh)
    {
        const Scripting::Ref<Texture> texture = get_mainTexture();
        // Clearing comes before the texture check, so without a live texture the mesh ends up
        // empty instead of keeping earlier vertices.
        vh->Clear();
        if (!OrvanEngine::Object::IsAlive(texture.Get()))
            return;
        const Rect r = GetPixelAdjustedRect();
        const Vector4 v(r.x, r.y, r.x + r.width, r.y + r.height);
        const Vector2 texel = texture->get_texelSize();
        // The factor is 1 when the texel size is one over the width; any other texel size
        // stretches the coordinates accordingly.
        const float scaleX = float(texture->get_width()) * texel.x;
        const float scaleY = float(texture->get_height()) * texel.y;
        const Color32 color32 = Color32::op_Implicit(get_color());
        const float xMin = m_UVRect.x;
        const float yMin = m_UVRect.y;
        const float xMax = m_UVRect.x + m_UVRect.width;
        const float yMax = m_UVRect.y + m_UVRect.height;
        vh->AddVert(Vector3(v.x, v.y, 0.0f), color32, Vector2(xMin * scaleX, yMin * scaleY));
        vh->AddVert(Vector3(v.x, v.w, 0.0f), color32, Vector2(xMin * scaleX, yMax * scaleY));
        vh->AddVert(Vector3(v.z, v.w, 0.0f), color32, Vector2(xMax * scaleX, yMax * scaleY));
        vh->AddVert(Vector3(v.z, v.y, 0.0f), color32, Vector2(xMax * scaleX, yMin * scaleY));
        // The corners run bottom left, top left, top right, bottom right, so the two triangles
        // share the diagonal from corner 0 to corner 2.
        vh->AddTriangle(0, 1, 2);
        vh->AddTriangle(2, 3, 0);
    }
}
