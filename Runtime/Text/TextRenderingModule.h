#pragma once
// The text rendering module: the object through which other modules reach
// text services (TextRendering::ITextRendering), and its start and stop.
//
// Main thread.

#include "Runtime/Player/ModuleInterfaces.h"

#include <cstdint>

struct ModuleCallbacks;

namespace TextRenderingPrivate
{
class Font;
}

class TextRenderingModule : public TextRendering::ITextRendering
{
public:
    virtual void ClearCachedTextMeshes();
    // Characters of text that fit into width at the size and style: the
    // position of the first that does not, the count when all fit, -1 at a
    // character without advance.
    virtual int GetCharacterIndexForWidth(TextRenderingPrivate::Font& font, const std::uint16_t* text, int length,
                                          int size, int style, float width);
};

int GetCharacterIndexForWidth(TextRenderingPrivate::Font& font, const std::uint16_t* text, int length, int size,
                              int style, float width);

// Deletes every cached text mesh; destroys those idle for more than 5
// frames (once a frame, from the player loop's text hook).
void ClearCachedTextMeshes();
void ExpireCachedTextMeshes();

void InitializeTextRenderingModule();
void CleanupTextRenderingModule();
// Enters the module's start and stop into the registry.
void RegisterTextRenderingModule(ModuleCallbacks& callbacks);
