#pragma once
// What the font targets share: the object model with the font class, a null
// device that reads every glyph byte it is handed, and no installed fonts
// (faces come from the input alone).

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Platform/iOS/SystemFonts.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FontFaces.h"
#include "Runtime/Textures/Texture2D.h"

#include <cstdint>

class GlyphReadingDevice : public GfxDeviceNull
{
public:
    void UploadTextureSubData2D(TextureID, const std::uint8_t* data, int, const RectInt& rect, int, int) override
    {
        const std::uint64_t size = std::uint64_t(rect.width) * std::uint64_t(rect.height);
        for (std::uint64_t i = 0; i < size; ++i)
            m_Sum += data[i];
    }
    std::uint32_t m_Sum = 0;
};

inline SystemFontRecord NoInstalledFonts(const char*, bool, std::uint32_t)
{
    return SystemFontRecord();
}

inline void StartFontFuzzing()
{
    StartMainThreadMemory();
    SetConsoleStream(nullptr);
    CreateObjectRegistry();
    CreateEventManager();
    StartObjectModelClasses();
    FinishObjectModelClasses();
    GetGraphicsCaps().maxTextureSize = 1024;
    SetGfxDevice(new GlyphReadingDevice());
    TextureIdMap::Initialize();
    TextRenderingPrivate::SetSystemFontLookup(&NoInstalledFonts);
}

// A dynamic font with a glyph texture, its fields as the caller left them.
inline TextRenderingPrivate::Font* MakeFuzzFont()
{
    using TextRenderingPrivate::Font;
    auto* font = static_cast<Font*>(Produce(Font::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
    auto* texture = static_cast<Texture2D*>(Produce(Texture2D::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
    font->SetTexture(PPtr<Texture>(texture));
    return font;
}

inline void DestroyFuzzFont(TextRenderingPrivate::Font* font)
{
    Object* texture = DereferenceInstanceID(font->GetTexturePPtr().GetInstanceID());
    DestroyObjectHighLevel(font);
    if (texture != nullptr)
        DestroyObjectHighLevel(texture);
}
