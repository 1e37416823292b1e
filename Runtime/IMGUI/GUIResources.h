#pragma once
// What the immediate-mode GUI draws with when scripts give nothing: the
// 16 x 16 clip texture "OrvanGUIClip" (transparent outer texels), the two
// materials that clip against the GUI clip rectangle by sampling it
// ("Hidden/Internal-GUITextureClip" for textures, "...ClipText" for glyph
// alpha), the built-in font "Arial.ttf" and the built-in skin
// "GameSkin/GameSkin.guiskin". Each is made or looked up on first use and
// looked up again when its object went away; a missing shader or resource
// gives null. Also the texture maker from a per-pixel callback, and the
// placement of generated text in a rectangle by its anchor.
//
// Main thread only.

#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector2f.h"

#include <cstdint>

class Material;
class Object;
class Texture;
class Texture2D;
struct CachedTextMesh;
enum class TextureFormat : std::int32_t;
namespace TextRenderingPrivate
{
class Font;
}

// Called once per pixel, rows from y 0 and columns from x 0, with the pixel
// to fill.
using TextureFillCallback = void (*)(Texture* texture, std::uint8_t* pixel, int x, int y, int width, int height);
// A runtime texture (hidden, not saved), filled and uploaded; value is
// stored as its colour space.
Texture2D* CreateTextureFromCallback(const char* name, int width, int height, TextureFormat format,
                                     TextureFillCallback fill, int value, bool mipMaps);

Texture2D* GetGUIClipTexture();
Material* GetGUIClipMaterial();
Material* GetGUIClipTextMaterial();

// Logs "Couldn't load default font or font material!" on every request that
// finds the font missing.
TextRenderingPrivate::Font* GetBuiltinGUIFont();
// The font a style without its own draws with (0 = none, then the built-in
// one), set by scripts through GUIStyle::SetDefaultFont.
std::int32_t GetGUIDefaultFont();
// The built-in skin's object, or null.
Object* GetDefaultGUISkin();
// Names the skin the GUI draws with where no player data holds the built-in
// one (the tests' scenes); null goes back to the built-in resources.
void SetDefaultGUISkin(Object* skin);

// The top-left point where generated text is drawn inside rect by its
// anchor (0 to 8; (0, 0) for another), snapped when it is pixel correct.
Vector2f GetTextAnchorPosition(const CachedTextMesh& generator, const Rectf& rect);
