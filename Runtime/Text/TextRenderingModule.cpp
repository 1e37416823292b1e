/*
 * Creates the text rendering module, connects it to the engine and takes it down again.
 * RegisterTextRenderingModule hands the initialize and cleanup functions to the module callbacks;
 * initializing publishes the module through SetITextRendering and hooks mesh expiry, cache
 * clearing and font texture rebuilding into the player loop, scene loads and device resets.
 * Cleanup undoes these connections, so a hook added to one needs its counterpart in the other.
 */
#include "Runtime/Text/TextRenderingModule.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/CallbackArray.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Player/ModuleCallbacks.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Text/Font.h"

#include <new>

namespace
{
TextRenderingModule* s_Module = nullptr;

void NoModuleRegistration() {}
} // namespace

// The leading :: selects the free function; without it the member would call itself without end.
void TextRenderingModule::ClearCachedTextMeshes()
{
    ::ClearCachedTextMeshes();
}

int TextRenderingModule::GetCharacterIndexForWidth(TextRenderingPrivate::Font& font, const std::uint16_t* text,
                                                   int length, int size, int style, float width)
{
    return ::GetCharacterIndexForWidth(font, text, length, size, style, width);
}

// Returns the index of the first character that takes the running width past the limit: advances
// of 10, 10 and 10 with width 25 give 2. If the whole text fits, the result is length; a character
// with no advance ends the search with -1.
int GetCharacterIndexForWidth(TextRenderingPrivate::Font& font, const std::uint16_t* text, int length, int size,
                              int style, float width)
{
    font.RequestCharactersInTexture(text, length, 0, 0, nullptr, 1.0f);
    float sum = 0.0f;
    for (int i = 0; i < length; ++i)
    {
        const float advance = font.GetCharacterAdvance(text[i], size, style, 1.0f);
        if (advance == 0.0f)
            return -1;
        sum += advance;
        if (sum > width)
            return i;
    }
    return length;
}

void InitializeTextRenderingModule()
{
    // A second call must not replace the live module or register the callbacks twice.
    if (s_Module != nullptr)
        return;
    void* memory = LabelledNew(sizeof(TextRenderingModule), kMemFont, alignof(TextRenderingModule), __FILE__, __LINE__);
    s_Module = new (memory) TextRenderingModule();
    SetITextRendering(s_Module);
    GetPlayerLoopHooks().TextRenderingUpdate = &ExpireCachedTextMeshes;
    GlobalCallbacks::Get().sceneLoadCompleted.Register(&ClearCachedTextMeshes);
    // Cached meshes go before the device resets; font textures are rebuilt once it is back.
    GetGfxDeviceBeforeResetCallbacks().Register(&ClearCachedTextMeshes);
    GetGfxDeviceAfterResetCallbacks().Register(&TextRenderingPrivate::RebuildAllFontTextures);
}

void CleanupTextRenderingModule()
{
    if (s_Module != nullptr)
    {
        // The module was built by placement new in labelled memory, so the destructor is called by
        // hand and the memory freed under the same label.
        s_Module->~TextRenderingModule();
        LabelledFree(s_Module, kMemFont);
        s_Module = nullptr;
    }
    SetITextRendering(nullptr);
    GetPlayerLoopHooks().TextRenderingUpdate = nullptr;
    GlobalCallbacks::Get().sceneLoadCompleted.Unregister(&ClearCachedTextMeshes);
    GetGfxDeviceBeforeResetCallbacks().Unregister(&ClearCachedTextMeshes);
    GetGfxDeviceAfterResetCallbacks().Unregister(&TextRenderingPrivate::RebuildAllFontTextures);
    ClearCachedTextMeshes();
}

void RegisterTextRenderingModule(ModuleCallbacks& callbacks)
{
    // The initialize callback marks an earlier registration, so repeated calls add nothing.
    if (callbacks.initializeModule.IsRegistered(&InitializeTextRenderingModule))
        return;
    callbacks.registerModule.Register(&NoModuleRegistration);
    callbacks.initializeModule.Register(&InitializeTextRenderingModule);
    callbacks.cleanupModule.Register(&CleanupTextRenderingModule);
}
