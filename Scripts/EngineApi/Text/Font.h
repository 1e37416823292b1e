#pragma once
// OrvanEngine.Font: the script view of a font asset ("OrvanEngine.dll").
// Every query is one internal call on the native font; the script side adds
// the overloads' defaults and the texture-rebuilt notification, which native
// text code raises by calling InvokeTextureRebuilt_Internal by name whenever
// it has rebuilt a font's texture. Main thread only.

#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Platform/ManagedRuntime/ManagedDelegate.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Events/Events.h"
#include "Scripts/EngineApi/Math/CharacterInfo.h"

#include <cstdint>

namespace OrvanEngine
{
    class Material;

    class Font : public Object
    {
        ORVAN_SCRIPTING_CLASS(Font)
    public:
        class FontTextureRebuildCallback final : public Scripting::Delegate<void()>
        {
            ORVAN_SCRIPTING_CLASS(FontTextureRebuildCallback)
        };
        using RebuiltHandler = OrvanAction<Scripting::Ref<Font>>;

        Scripting::Ref<Material> get_material();
        bool HasCharacter(char16_t character);
        Scripting::ArrayRef<Scripting::StringRef> get_fontNames();
        // Caches the characters at the size and style in the font texture,
        // which may rebuild it (and so raise the notification below). Size 0
        // is the font's own size.
        void RequestCharactersInTexture(Scripting::StringRef characters, std::int32_t size, FontStyle style);
        void RequestCharactersInTexture(Scripting::StringRef characters, std::int32_t size)
        {
            RequestCharactersInTexture(characters, size, FontStyle::Normal);
        }
        void RequestCharactersInTexture(Scripting::StringRef characters)
        {
            RequestCharactersInTexture(characters, 0, FontStyle::Normal);
        }
        // False, with info untouched, when the character is not in the
        // texture at that size and style.
        bool GetCharacterInfo(char16_t character, CharacterInfo* info, std::int32_t size, FontStyle style);
        bool GetCharacterInfo(char16_t character, CharacterInfo* info, std::int32_t size)
        {
            return GetCharacterInfo(character, info, size, FontStyle::Normal);
        }
        bool GetCharacterInfo(char16_t character, CharacterInfo* info)
        {
            return GetCharacterInfo(character, info, 0, FontStyle::Normal);
        }
        bool get_dynamic();
        std::int32_t get_fontSize();

        static void add_textureRebuilt(Scripting::Ref<RebuiltHandler> handler);
        static void remove_textureRebuilt(Scripting::Ref<RebuiltHandler> handler);
        // Called by native code with the font whose texture it rebuilt: the
        // class-wide handlers first, then the font's own callback. A null
        // font reaches the handlers and then raises
        // System.NullReferenceException.
        static void InvokeTextureRebuilt_Internal(Scripting::Ref<Font> font);

        // No class-wide handler, as at start-up.
        static void ResetStatics() { textureRebuilt = nullptr; }

        Scripting::Ref<FontTextureRebuildCallback> m_FontTextureRebuildCallback;

        inline static Scripting::Ref<RebuiltHandler> textureRebuilt;
    };

    void RegisterFontClasses(ScriptingImagePtr image);
}
