/*
 * Turns each text object's string into a mesh for its renderer. ApplyToMesh fetches a shared
 * layout from the text mesh cache, works out an anchor shift and scale, and copies the transformed
 * geometry into a mesh the object owns. Objects list themselves while they live, so that
 * ApplyAllTextMeshes can rebuild them all.
 */
#include "Runtime/Text/TextMesh.h"

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Core/Utilities/UTF8.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Text/CachedTextMesh.h"
#include "Runtime/Text/Font.h"

#include <algorithm>
#include <vector>

using TextRenderingPrivate::Font;

namespace
{
constexpr int kTextMeshHideFlags = 61;

// Pointers are not owned: the constructor adds one and the destructor removes it.
std::vector<TextMesh*> s_LiveTextMeshes;

std::vector<std::uint16_t> ToUtf16(const std::string& text)
{
    std::vector<std::uint16_t> units(text.size());
    const unsigned char* source = reinterpret_cast<const unsigned char*>(text.data());
    char16_t* destination = reinterpret_cast<char16_t*>(units.data());
    Utf8ToUtf16(source, source + text.size(), destination, false);
    units.resize(std::size_t(destination - reinterpret_cast<char16_t*>(units.data())));
    return units;
}
} // namespace

TextMesh::TextMesh()
{
    s_LiveTextMeshes.push_back(this);
}

TextMesh::~TextMesh()
{
    const auto self = std::find(s_LiveTextMeshes.begin(), s_LiveTextMeshes.end(), this);
    if (self != s_LiveTextMeshes.end())
        s_LiveTextMeshes.erase(self);
    if (m_Mesh != nullptr)
        DestroyObjectHighLevel(m_Mesh);
}

// Creates the mesh on first use and keeps it, so later layouts refill the same object until the
// destructor destroys it.
Mesh* TextMesh::GetMesh()
{
    if (m_Mesh == nullptr)
    {
        m_Mesh = static_cast<Mesh*>(Produce(Mesh::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
        m_Mesh->Reset();
        m_Mesh->FinishLoad(AwakeFromLoadMode::Created);
        m_Mesh->SetHideFlags(kTextMeshHideFlags);
    }
    return m_Mesh;
}

Font* TextMesh::GetFont() const
{
    if (Font* own = font.Dereference())
        return own;
    return GetDefaultTextFont();
}

void TextMesh::ApplyToMesh()
{
    Mesh* mesh = GetMesh();
    Font* textFont = GetFont();
    if (textFont == nullptr)
        return;
    const std::vector<std::uint16_t> units = ToUtf16(text);
    CachedTextMesh* entry =
        GetCachedTextMesh(units.data(), int(units.size()), textFont, anchor, alignment, richText, false, color,
                          fontSize, 0.0f, tabSize, lineSpacing, 1.0f, fontStyle);
    const float W = entry->rect.width;
    const float H = entry->rect.height;
    float ox = 0.0f, oy = 0.0f;
    if (anchor >= 0 && anchor <= 8)
    {
        const int column = anchor % 3;
        const int row = anchor / 3;
        oy = row == 0 ? 0.0f : row == 1 ? H / 2.0f : H;
        ox = column == 0 ? 0.0f : column == 1 ? -W / 2.0f : -W;
    }
    // Centred lines sit around x = 0 and right-aligned ones end there, so this first brings the
    // block's left edge to 0. With W 60, right alignment and a right anchor, -60 + 60 leaves the
    // lines ending at the origin.
    if (alignment == 1)
        ox += W / 2.0f;
    else if (alignment == 2)
        ox += W;
    const float s = textFont->GetPixelScale() * characterSize;
    Matrix4x4f translate, scale;
    // Scaling happens before translation, so the shift must itself be multiplied by s. The
    // negative y scale turns the y-down layout y up, which is why a positive oy raises the text.
    translate.SetTranslate(Vector3f(ox * s, oy * s, offsetZ));
    scale.SetScale(Vector3f(s, -s, s));
    const Matrix4x4f matrix = translate * scale;
    if (entry->mesh != nullptr)
    {
        mesh->CopyTransformed(*entry->mesh, matrix);
        AABB bounds;
        TransformAABB(entry->mesh->GetLocalAABB(), matrix, bounds);
        mesh->SetLocalAABB(bounds);
    }
    SetMeshOnRenderer(*mesh);
}

void ApplyAllTextMeshes()
{
    // A copy: laying one out may grow a font texture, which runs this again.
    const std::vector<TextMesh*> live = s_LiveTextMeshes;
    for (TextMesh* text : live)
        text->ApplyToMesh();
}
