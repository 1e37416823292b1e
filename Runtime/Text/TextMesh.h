#pragma once
// The text rebuild of text-mesh components: the component's text laid out
// through the text mesh cache and copied, scaled by the font's pixel scale
// and the character size and placed by anchor and alignment, into the
// component's own mesh. No class takes the text-mesh id in this engine;
// a component that wants this holds a TextMesh and gives it its renderer.
// Every live TextMesh is laid out again after a font change, since the uv
// rectangles of its glyphs no longer hold.
//
// Main thread only.

#include "Runtime/Objects/PPtr.h"

#include <cstdint>
#include <string>

class Mesh;
namespace TextRenderingPrivate
{
class Font;
}

class TextMesh
{
public:
    TextMesh();
    virtual ~TextMesh();
    // Each owns its mesh.
    TextMesh(const TextMesh&) = delete;
    TextMesh& operator=(const TextMesh&) = delete;

    // UTF-8.
    std::string text;
    PPtr<TextRenderingPrivate::Font> font;
    float offsetZ = 0.0f;
    std::int16_t alignment = 0;
    std::int16_t anchor = 0;
    float characterSize = 1.0f;
    float lineSpacing = 1.0f;
    float tabSize = 4.0f;
    std::int32_t fontSize = 0;
    std::int32_t fontStyle = 0;
    std::uint32_t color = 0xFFFFFFFFu;
    bool richText = true;

    void ApplyToMesh();
    // Made on first use, hidden and not saved.
    Mesh* GetMesh();
    // The font reference, or the built-in "Arial.ttf".
    TextRenderingPrivate::Font* GetFont() const;

protected:
    // Hands the mesh to the game object's mesh renderer, when it has one.
    virtual void SetMeshOnRenderer(Mesh& mesh) { (void)mesh; }

private:
    Mesh* m_Mesh = nullptr;
};

// ApplyToMesh on every live TextMesh, oldest first.
void ApplyAllTextMeshes();
