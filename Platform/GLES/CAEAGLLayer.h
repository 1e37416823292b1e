#pragma once
// The layer an OpenGL ES view draws into: its drawable is the storage of a
// renderbuffer (RGBA8, the layer's size in pixels), and presenting that
// renderbuffer shows it. There is no screen here: a presented frame goes to
// the frame sink (and a desktop window) when its context is the shell's main
// one, and is dropped otherwise. Main thread, like the view owning it.

#include <functional>

// The one colour format the layer offers.
inline constexpr const char* kEAGLColorFormatRGBA8 = "EAGLColorFormatRGBA8";

class CAEAGLLayer
{
public:
    // The size in pixels is asked of the owner (its bounds at its scale)
    // whenever storage is made.
    using PixelSizeSource = std::function<void(int& width, int& height)>;
    explicit CAEAGLLayer(PixelSizeSource pixelSize) : m_PixelSize(std::move(pixelSize)) {}

    void setOpaque(bool opaque) { m_Opaque = opaque; }
    bool isOpaque() const { return m_Opaque; }
    // kEAGLDrawablePropertyRetainedBacking and kEAGLDrawablePropertyColorFormat.
    void setDrawableProperties(bool retainedBacking, const char* colorFormat)
    {
        m_RetainedBacking = retainedBacking;
        m_ColorFormat = colorFormat;
    }
    bool retainedBacking() const { return m_RetainedBacking; }
    const char* colorFormat() const { return m_ColorFormat; }

    // At least 1 x 1.
    void pixelSize(int& width, int& height) const;

private:
    PixelSizeSource m_PixelSize;
    bool m_Opaque = false;
    bool m_RetainedBacking = false;
    const char* m_ColorFormat = kEAGLColorFormatRGBA8;
};
