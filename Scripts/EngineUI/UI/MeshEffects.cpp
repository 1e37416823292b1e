/*
 * Rewrites the vertices of the graphic on the same object and marks that graphic dirty when an
 * effect is enabled, disabled, animated or given new settings. The mesh form wraps the mesh in a
 * VertexHelper, passes it to the derived class's helper form and writes the result back. Shadow
 * and Outline expand the helper into a pooled triangle list, put tinted copies ahead of the
 * originals and refill the helper from that list. PositionAsUV1 instead edits the helper's
 * vertices in place.
 */
#include "Scripts/EngineUI/UI/MeshEffects.h"

#include "Platform/ManagedRuntime/ScriptingException.h"

namespace OrvanEngine::UI
{
    Scripting::Ref<Graphic> BaseMeshEffect::get_graphic()
    {
        // A null or destroyed cached graphic is looked up again; the lookup may find none, which
        // is why DirtyGraphic tests the result.
        if (!OrvanEngine::Object::IsAlive(m_Graphic.Get()))
            m_Graphic = GetComponent<Graphic>();
        return m_Graphic;
    }

    void BaseMeshEffect::DirtyGraphic()
    {
        if (const Scripting::Ref<Graphic> graphic = get_graphic(); OrvanEngine::Object::IsAlive(graphic.Get()))
            graphic->SetVerticesDirty();
    }

    void BaseMeshEffect::OnEnable()
    {
        UIBehaviour::OnEnable();
        DirtyGraphic();
    }

    void BaseMeshEffect::OnDisable()
    {
        DirtyGraphic();
        UIBehaviour::OnDisable();
    }

    void BaseMeshEffect::OnDidApplyAnimationProperties()
    {
        DirtyGraphic();
    }

    void BaseMeshEffect::ModifyMesh(Scripting::Ref<Mesh> mesh)
    {
        const Scripting::Ref<VertexHelper> vh = VertexHelper::New(mesh);
        // The helper is disposed on both paths, and an effect that throws skips FillMesh.
        try
        {
            ModifyMesh(vh);
            vh->FillMesh(mesh);
        }
        catch (...)
        {
            vh->Dispose();
            throw;
        }
        vh->Dispose();
    }

    // ---- Shadow ----

    void Shadow::Construct()
    {
        m_EffectColor = Color(0.0f, 0.0f, 0.0f, 0.5f);
        m_EffectDistance = Vector2(1.0f, -1.0f);
        m_UseGraphicAlpha = true;
    }

    void Shadow::set_effectColor(Color value)
    {
        m_EffectColor = value;
        DirtyGraphic();
    }

    void Shadow::set_effectDistance(Vector2 value)
    {
        constexpr float kMax = 600.0f;
        // Clamping comes before the comparison, so setting 700 on an axis already at 600 counts as
        // no change and dirties nothing.
        value.x = value.x > kMax ? kMax : (value.x < -kMax ? -kMax : value.x);
        value.y = value.y > kMax ? kMax : (value.y < -kMax ? -kMax : value.y);
        if (Vector2::op_Equality(m_EffectDistance, value))
            return;
        m_EffectDistance = value;
        DirtyGraphic();
    }

    void Shadow::set_useGraphicAlpha(bool value)
    {
        m_UseGraphicAlpha = value;
        DirtyGraphic();
    }

    void Shadow::Reserve(VertexList& verts, std::int32_t capacity)
    {
        // Only the backing array is replaced; Count stays the same, and later Adds use the spare
        // slots.
        if (verts.m_Items.IsNull() || verts.m_Items.Length() < capacity)
        {
            auto items = Scripting::ArrayRef<UIVertex>::New(capacity);
            for (std::int32_t i = 0; i < verts.Count(); ++i)
                items[i] = verts[i];
            verts.m_Items = items;
        }
    }

    void Shadow::ApplyShadowZeroAlloc(Scripting::Ref<VertexList> verts, Color32 color, std::int32_t start,
                                      std::int32_t end, float x, float y)
    {
        Reserve(*verts, verts->Count() + end - start);
        // The end index is fixed beforehand because each Add lengthens the list during the loop.
        // The original moves to the tail and its old slot takes the copy, so the shadow comes
        // first in triangle order and is drawn behind.
        for (std::int32_t i = start; i < end; ++i)
        {
            UIVertex vt = (*verts)[i];
            verts->Add(vt);
            vt.position.x += x;
            vt.position.y += y;
            Color32 newColor = color;
            // Slot i still holds the original here, so its alpha scales the tint: 128 and 128 give
            // 16384 / 255 = 64.
            if (m_UseGraphicAlpha)
                newColor.a = std::uint8_t((std::int32_t(newColor.a) * std::int32_t((*verts)[i].color.a)) / 255);
            vt.color = newColor;
            (*verts)[i] = vt;
        }
    }

    void Shadow::ModifyMesh(Scripting::Ref<VertexHelper> vh)
    {
        if (!IsActive())
            return;
        const auto output = ListPool<UIVertex>::Get();
        vh->GetUIVertexStream(output);
        ApplyShadowZeroAlloc(output, Color32::op_Implicit(m_EffectColor), 0, output->Count(), m_EffectDistance.x,
                             m_EffectDistance.y);
        vh->Clear();
        vh->AddUIVertexTriangleStream(output);
        ListPool<UIVertex>::Release(output);
    }

    void Outline::ModifyMesh(Scripting::Ref<VertexHelper> vh)
    {
        if (!IsActive())
            return;
        const auto verts = ListPool<UIVertex>::Get();
        vh->GetUIVertexStream(verts);
        // Room for the originals and four copies is reserved once, so the Reserve in each pass
        // finds enough.
        const std::int32_t neededCapacity = verts->Count() * 5;
        Reserve(*verts, neededCapacity);
        const Color32 color = Color32::op_Implicit(m_EffectColor);
        const float x = m_EffectDistance.x;
        const float y = m_EffectDistance.y;
        std::int32_t start = 0;
        std::int32_t end = verts->Count();
        ApplyShadowZeroAlloc(verts, color, start, verts->Count(), x, y);
        // The next pass must cover just the originals that the last one moved to the tail, or
        // copies would be copied again. With 6 vertices the passes cover 0..5, 6..11, 12..17 and
        // 18..23, leaving the originals at 24..29.
        start = end;
        end = verts->Count();
        ApplyShadowZeroAlloc(verts, color, start, verts->Count(), x, -y);
        start = end;
        end = verts->Count();
        ApplyShadowZeroAlloc(verts, color, start, verts->Count(), -x, y);
        start = end;
        end = verts->Count();
        ApplyShadowZeroAlloc(verts, color, start, verts->Count(), -x, -y);
        (void)end;
        vh->Clear();
        vh->AddUIVertexTriangleStream(verts);
        ListPool<UIVertex>::Release(verts);
    }

    void PositionAsUV1::ModifyMesh(Scripting::Ref<VertexHelper> vh)
    {
        UIVertex vert{};
        for (std::int32_t i = 0; i < vh->get_currentVertCount(); ++i)
        {
            // vert is a local copy, so the new uv1 takes effect only through SetUIVertex.
            vh->PopulateUIVertex(vert, i);
            vert.uv1 = Vector2(vert.position.x, vert.position.y);
            vh->SetUIVertex(vert, i);
        }
    }
}
