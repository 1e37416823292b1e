#pragma once
// The records of the immediate-mode GUI that scripts hold in serialized
// fields: RectOffset (four integer edges) and GUIStyle with its eight
// states, in their serialized order. Texture and font references are
// instance ids in memory.
//
// A style also draws itself with a content for the current GUI context
// (background per interaction state with a nine-slice border, image and
// text, cursor, selection and composition underline) and measures content
// for the layout. Drawing happens on repaint, through the GUI clip
// materials and the cached text meshes.
//
// The records are plain values (any thread); drawing and measuring run on
// the main thread.

#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/SerializeMathTraits.h"

#include <cstdint>
#include <string>
#include <type_traits>

class StreamReadSwapTransfer;
class TypeTreeReadTransfer;
struct RectOffset;
struct DisplayGUIContext;
struct GUIContentData;
struct CachedTextMesh;
namespace TextRenderingPrivate
{
class Font;
}

// The readers of outside data name their reads of a style's offsets and
// font; the scripting bridge defines them.
// False when the data lacks the offsets.
bool TransferRectOffsetSafeRead(TypeTreeReadTransfer& transfer, RectOffset& offsets, const char* name);
void TransferFontPPtrSafeRead(PPtr<Object>& reference, TypeTreeReadTransfer& transfer);
void TransferFontPPtrStreamedSwapRead(PPtr<Object>& reference, StreamReadSwapTransfer& transfer);

struct RectOffset
{
    std::int32_t m_Left = 0;
    std::int32_t m_Right = 0;
    std::int32_t m_Top = 0;
    std::int32_t m_Bottom = 0;

    int GetHorizontal() const { return m_Left + m_Right; }
    int GetVertical() const { return m_Top + m_Bottom; }
    // The rectangle grown (Add) or shrunk (Remove) by the four edges.
    Rectf Add(const Rectf& r) const
    {
        return Rectf(r.x - float(m_Left), r.y - float(m_Top), r.width + float(GetHorizontal()),
                     r.height + float(GetVertical()));
    }
    Rectf Remove(const Rectf& r) const
    {
        return Rectf(r.x + float(m_Left), r.y + float(m_Top), r.width - float(GetHorizontal()),
                     r.height - float(GetVertical()));
    }

    static const char* GetTypeString() { return "RectOffset"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Left, "m_Left");
        transfer.Transfer(m_Right, "m_Right");
        transfer.Transfer(m_Top, "m_Top");
        transfer.Transfer(m_Bottom, "m_Bottom");
    }
    void TransferSafeRead(TypeTreeReadTransfer& transfer);
    void TransferStreamedSwapRead(StreamReadSwapTransfer& transfer);
};

struct GUIStyleState
{
    PPtr<Object> m_Background;
    ColorRGBAf m_TextColor{0.0f, 0.0f, 0.0f, 1.0f};

    static const char* GetTypeString() { return "GUIStyleState"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferWithTypeString(m_Background, "m_Background", "PPtr<Texture2D>");
        transfer.Transfer(m_TextColor, "m_TextColor");
    }
};

class GUIStyle
{
public:
    std::string m_Name;
    GUIStyleState m_Normal;
    GUIStyleState m_Hover;
    GUIStyleState m_Active;
    GUIStyleState m_Focused;
    GUIStyleState m_OnNormal;
    GUIStyleState m_OnHover;
    GUIStyleState m_OnActive;
    GUIStyleState m_OnFocused;
    RectOffset m_Border;
    RectOffset m_Margin;
    RectOffset m_Padding;
    RectOffset m_Overflow;
    PPtr<Object> m_Font;
    std::int32_t m_FontSize = 0;
    std::int32_t m_FontStyle = 0;
    std::int32_t m_Alignment = 0;
    bool m_WordWrap = false;
    bool m_RichText = true;
    std::int32_t m_TextClipping = 0;
    std::int32_t m_ImagePosition = 0;
    Vector2f m_ContentOffset{0.0f, 0.0f};
    // Where the text is clipped from; not serialized.
    Vector2f m_ClipOffset{0.0f, 0.0f};
    float m_FixedWidth = 0.0f;
    float m_FixedHeight = 0.0f;
    bool m_StretchWidth = true;
    bool m_StretchHeight = false;

    static const char* GetTypeString() { return "GUIStyle"; }
    // Member-wise, the unserialized offset included.
    void CopyFrom(const GUIStyle& other) { *this = other; }

    // State index 0 to 7 (normal, hover, active, focused, then the "on"
    // four); offset index 0 to 3 (border, margin, padding, overflow). Null
    // for another index.
    GUIStyleState* GetStyleState(int index);
    RectOffset* GetRectOffset(int index);

    // Drawing, for the context's current event and colours.
    void Draw(DisplayGUIContext& context, const Rectf& rect, const GUIContentData& content, bool isHover,
              bool isActive, bool on, bool hasKeyboardFocus) const;
    // The four flags from the hot and keyboard controls and the mouse.
    void DrawWithControlId(DisplayGUIContext& context, const Rectf& rect, const GUIContentData& content,
                           int controlId, bool on) const;
    void DrawWithTextSelection(DisplayGUIContext& context, const Rectf& rect, const GUIContentData& content,
                               bool isHover, bool isActive, bool on, bool hasKeyboardFocus, bool drawAsComposition,
                               int firstPosition, int lastPosition, const ColorRGBAf& cursorColor,
                               const ColorRGBAf& selectionColor) const;
    void DrawCursor(DisplayGUIContext& context, const Rectf& rect, const GUIContentData& content, int position,
                    const ColorRGBAf& color) const;

    // Caret geometry; (0, 0) or 0 without text services.
    Vector2f GetCursorPixelPosition(DisplayGUIContext& context, const Rectf& rect, const GUIContentData& content,
                                    int index) const;
    int GetCursorStringIndex(DisplayGUIContext& context, const Rectf& rect, const GUIContentData& content,
                             const Vector2f& point) const;
    int GetNumCharactersThatFitWithinWidth(const std::u16string& text, float width) const;

    // Measuring.
    Vector2f CalcSize(DisplayGUIContext& context, const GUIContentData& content) const;
    Vector2f CalcSizeWithConstraints(DisplayGUIContext& context, const GUIContentData& content,
                                     const Vector2f& maximum) const;
    float CalcHeight(DisplayGUIContext& context, const GUIContentData& content, float width) const;
    void CalcMinMaxWidth(DisplayGUIContext& context, const GUIContentData& content, float& minimum,
                         float& maximum) const;
    float GetLineHeight() const;

    // Its own font, else the scripts' default, else the built-in one.
    TextRenderingPrivate::Font* GetCurrentFont() const;
    // The scripts' default font for every style without its own; null
    // clears it.
    static void SetDefaultFont(TextRenderingPrivate::Font* font);
    // The text laid out in rect less the padding, in colour (8-bit
    // channels); null without text services or for an image-only wrapped
    // style.
    CachedTextMesh* GetTextGenerator(const DisplayGUIContext& context, const Rectf& rect,
                                     const GUIContentData& content, std::uint32_t color) const;

    void TransferSafeRead(TypeTreeReadTransfer& transfer);
    void TransferStreamedSwapRead(StreamReadSwapTransfer& transfer);

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Normal, "m_Normal");
        transfer.Transfer(m_Hover, "m_Hover");
        transfer.Transfer(m_Active, "m_Active");
        transfer.Transfer(m_Focused, "m_Focused");
        transfer.Transfer(m_OnNormal, "m_OnNormal");
        transfer.Transfer(m_OnHover, "m_OnHover");
        transfer.Transfer(m_OnActive, "m_OnActive");
        transfer.Transfer(m_OnFocused, "m_OnFocused");
        TransferOffsets(transfer, m_Border, "m_Border");
        TransferOffsets(transfer, m_Margin, "m_Margin");
        TransferOffsets(transfer, m_Padding, "m_Padding");
        TransferOffsets(transfer, m_Overflow, "m_Overflow");
        if constexpr (std::is_same_v<TransferFunction, TypeTreeReadTransfer>)
            TransferFontPPtrSafeRead(m_Font, transfer);
        else if constexpr (std::is_same_v<TransferFunction, StreamReadSwapTransfer>)
            TransferFontPPtrStreamedSwapRead(m_Font, transfer);
        else
            transfer.TransferWithTypeString(m_Font, "m_Font", "PPtr<Font>");
        transfer.Transfer(m_FontSize, "m_FontSize");
        transfer.Transfer(m_FontStyle, "m_FontStyle");
        transfer.Transfer(m_Alignment, "m_Alignment");
        transfer.Transfer(m_WordWrap, "m_WordWrap");
        transfer.Transfer(m_RichText, "m_RichText");
        transfer.Align();
        transfer.Transfer(m_TextClipping, "m_TextClipping");
        transfer.Transfer(m_ImagePosition, "m_ImagePosition");
        transfer.Transfer(m_ContentOffset, "m_ContentOffset");
        transfer.Transfer(m_FixedWidth, "m_FixedWidth");
        transfer.Transfer(m_FixedHeight, "m_FixedHeight");
        transfer.Transfer(m_StretchWidth, "m_StretchWidth");
        transfer.Transfer(m_StretchHeight, "m_StretchHeight");
        transfer.Align();
    }

private:
    template <class TransferFunction>
    static void TransferOffsets(TransferFunction& transfer, RectOffset& offsets, const char* name)
    {
        if constexpr (std::is_same_v<TransferFunction, TypeTreeReadTransfer>)
            TransferRectOffsetSafeRead(transfer, offsets, name);
        else
            transfer.Transfer(offsets, name);
    }
};
