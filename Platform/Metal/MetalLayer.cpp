/*
 * Lends textures from a pool of three as drawables and turns a presented one into an RGBA image
 * for the frame sink. nextDrawable claims a slot through TakeSlot and wraps its texture in a
 * drawable, which keeps the slot busy until it is presented or destroyed. The busy flags and the
 * presented count are atomic because a present changes them on the completion thread while the
 * main thread may be looking for a slot.
 */
#include "Platform/Metal/MetalLayer.h"

#include "Platform/GLES/ShellGL.h"
#include "Runtime/Core/Logging/LogAssert.h"

CAMetalDrawable::CAMetalDrawable(CAMetalLayer& layer, MTLTexture* texture, int slot)
    : m_Layer(&layer), m_Slot(slot), m_Texture(texture)
{
}

CAMetalDrawable::~CAMetalDrawable()
{
    // A drawable dropped without a present still holds its slot; after a present this call does
    // nothing.
    GiveBackTexture();
}

void CAMetalDrawable::GiveBackTexture()
{
    // Slot -1 marks a drawable that has no texture or gave it back. Without the reset, a second
    // call could free a slot that a newer drawable has since taken.
    if (m_Slot >= 0)
        m_Layer->m_SlotBusy[m_Slot].store(false);
    m_Slot = -1;
}

void CAMetalDrawable::present()
{
    // The exchange lets the first call through and turns later ones away, so a drawable counts
    // once.
    if (m_Presented.exchange(true))
        return;
    m_Layer->m_Presented.fetch_add(1);
    MTLTexture* texture = m_Texture.get();
    if (!m_Layer->showsOnScreen() || texture == nullptr)
    {
        GiveBackTexture();
        return;
    }
    FrameImage image;
    image.width = int(texture->width());
    image.height = int(texture->height());
    image.rgba.resize(std::size_t(image.width) * std::size_t(image.height) * 4);
    // Rows are stored top first, as the sink wants them; only the channel
    // order differs.
    const std::vector<std::uint8_t>& stored = texture->Storage(0, 0);
    for (std::size_t at = 0; at + 3 < image.rgba.size() && at + 3 < stored.size(); at += 4)
    {
        image.rgba[at + 0] = stored[at + 2];
        image.rgba[at + 1] = stored[at + 1];
        image.rgba[at + 2] = stored[at + 0];
        image.rgba[at + 3] = stored[at + 3];
    }
    // The pixels are copied by now, so the slot can be reused while the sink is still busy with
    // the image.
    GiveBackTexture();
    PresentImageToScreen(image);
}

void CAMetalLayer::setPixelFormat(MTLPixelFormat format)
{
    if (format != MTLPixelFormat::BGRA8Unorm && format != MTLPixelFormat::BGRA8Unorm_sRGB)
    {
        ConsolePrintError("CAMetalLayer: pixel format %u is not one a layer shows\n", unsigned(format));
        return;
    }
    m_PixelFormat = format;
}

void CAMetalLayer::setBackgroundColor(float red, float green, float blue, float alpha)
{
    m_Background[0] = red;
    m_Background[1] = green;
    m_Background[2] = blue;
    m_Background[3] = alpha;
}

void CAMetalLayer::setDrawableSize(std::uint32_t width, std::uint32_t height)
{
    m_Width = width;
    m_Height = height;
}

int CAMetalLayer::TakeSlot()
{
    // In turn, as a swap chain hands them out.
    for (int turn = 0; turn < 3; ++turn)
    {
        const int slot = (m_NextSlot + turn) % 3;
        bool expected = false;
        // Claims the slot before its texture is looked at; a busy one is passed over. With
        // m_NextSlot at 2 the order is 2, 0, 1.
        if (!m_SlotBusy[slot].compare_exchange_strong(expected, true))
            continue;
        MTLTexture* texture = m_Pool[slot].get();
        const bool fits = texture != nullptr && texture->width() == m_Width && texture->height() == m_Height &&
                          texture->pixelFormat() == m_PixelFormat;
        if (!fits)
        {
            MTLTextureDescriptor descriptor;
            descriptor.pixelFormat = m_PixelFormat;
            descriptor.width = m_Width;
            descriptor.height = m_Height;
            m_Pool[slot] = MTLRef<MTLTexture>::Adopt(m_Device->newTextureWithDescriptor(descriptor));
            if (!m_Pool[slot])
            {
                // Gives up the claim, or the slot would stay busy with no drawable to free it.
                m_SlotBusy[slot].store(false);
                return -1;
            }
            m_Pool[slot]->setLabel("CAMetalLayer Drawable");
        }
        m_NextSlot = (slot + 1) % 3;
        return slot;
    }
    // All three are still out: the platform would wait for one.
    return -1;
}

CAMetalDrawable* CAMetalLayer::nextDrawable()
{
    if (m_NilDrawables > 0)
    {
        --m_NilDrawables;
        return nullptr;
    }
    if (!m_Device || m_Width == 0 || m_Height == 0)
        return nullptr;
    int slot = -1;
    if (!m_WithoutTexture)
    {
        slot = TakeSlot();
        if (slot < 0)
            return nullptr;
    }
    // Counted after a slot is held, so nil answers do not raise it.
    ++m_DrawablesMade;
    auto* drawable = new CAMetalDrawable(*this, slot >= 0 ? m_Pool[slot].get() : nullptr, slot);
    drawable->autorelease();
    return drawable;
}

void WaitForPresentedDrawables()
{
    // Only a device that exists has drawables in flight; an OpenGL ES or
    // batch run never made one and must not make it on its way out.
    if (MTLDevice* device = MTLExistingSystemDefaultDevice())
        device->WaitForCompletionHandlers();
}
