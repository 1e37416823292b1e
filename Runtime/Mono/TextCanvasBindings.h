/*
 * Declares the native functions that managed scripts call for text, canvases and screen-space
 * geometry. Object calls take the managed object first as self, while static ones start straight
 * with their arguments. Flags travel as 32-bit integers, and structs travel by pointer, so a
 * result of struct type is written into storage the caller supplies. Text generators carry state
 * between calls: one is initialised, populated, read back through its counts and lists, and
 * finally disposed.
 */
#pragma once
// The native side of the internal calls of fonts, text generators, canvases,
// canvas groups, canvas renderers and the rect-transform utilities. Lists
// arrive as managed System.Collections.Generic.List objects and are filled
// through their items array, size and version.

#include "Platform/ManagedRuntime/Forward.h"

#include <cstdint>

// Declarations are enough here because these types are only used through pointers. Passing or
// returning one by value would need its full definition at the call site.
struct ColorRGBAf;
struct Rectf;
struct Vector2f;

// A font glyph as scripts see it (52 bytes).
struct ScriptingCharacterInfo
{
    std::int32_t index;
    // Plain float arrays keep the layout independent of Rectf, which is only declared above. Each
    // takes 16 bytes, so uv starts at offset 4, vert at 20 and width at 36.
    float uv[4];
    float vert[4];
    float width;
    std::int32_t size;
    std::int32_t style;
    // One byte at offset 48, unlike the flags in function signatures, which are 32 bits wide. The
    // named padding fills the remaining three bytes up to the 4-byte alignment of the other
    // fields.
    std::uint8_t flipped;
    std::uint8_t padding[3];
};
// The sum is 4 + 16 + 16 + 4 + 4 + 4 + 1 + 3 = 52. The check catches a changed size but not a
// changed order: swapping size and style would still give 52, so compare the field order with the
// managed struct by hand.
static_assert(sizeof(ScriptingCharacterInfo) == 52);

// The font's texture-rebuilt call into scripts and the lookups of the text
// classes, redone whenever scripts load. Before the managed runtime starts.
void InstallTextScriptingCallbacks();

// Font
ScriptingObjectPtr Font_get_material(ScriptingObjectPtr self);
// Takes a single UTF-16 unit, so a character above U+FFFF cannot be asked for whole. U+1F600, for
// example, is the pair D83D DE00.
std::int32_t Font_HasCharacter(ScriptingObjectPtr self, char16_t character);
ScriptingArrayPtr Font_get_fontNames(ScriptingObjectPtr self);
// Returns nothing, so the outcome for a character has to be looked up with Font_GetCharacterInfo,
// using the same size and style.
void Font_RequestCharactersInTexture(ScriptingObjectPtr self, ScriptingStringPtr characters, std::int32_t size,
                                     std::int32_t style);
std::int32_t Font_GetCharacterInfo(ScriptingObjectPtr self, char16_t character, ScriptingCharacterInfo* info,
                                   std::int32_t size, std::int32_t style);
std::int32_t Font_get_dynamic(ScriptingObjectPtr self);
std::int32_t Font_get_fontSize(ScriptingObjectPtr self);

// TextGenerator: the native state hangs off the managed object's native
// pointer; a missing one raises System.NullReferenceException "GetRef".
void TextGenerator_Init(ScriptingObjectPtr self);
void TextGenerator_Dispose_cpp(ScriptingObjectPtr self);
// The nine integers from style to anchor sit side by side, so two swapped arguments still compile;
// note that vertical overflow comes before horizontal. The colour arrives by pointer, but extents
// and pivot are split into separate floats.
std::int32_t TextGenerator_INTERNAL_CALL_Populate_Internal_cpp(
    ScriptingObjectPtr self, ScriptingStringPtr text, ScriptingObjectPtr font, ColorRGBAf* color,
    std::int32_t fontSize, float scaleFactor, float lineSpacing, std::int32_t style, std::int32_t richText,
    std::int32_t resizeTextForBestFit, std::int32_t resizeTextMinSize, std::int32_t resizeTextMaxSize,
    std::int32_t verticalOverflow, std::int32_t horizontalOverflow, std::int32_t updateBounds, std::int32_t anchor,
    float extentsX, float extentsY, float pivotX, float pivotY, std::int32_t generateOutOfBounds,
    std::int32_t alignByGeometry);
void TextGenerator_INTERNAL_get_rectExtents(ScriptingObjectPtr self, Rectf* result);
std::int32_t TextGenerator_get_vertexCount(ScriptingObjectPtr self);
std::int32_t TextGenerator_get_characterCount(ScriptingObjectPtr self);
std::int32_t TextGenerator_get_lineCount(ScriptingObjectPtr self);
// A null list raises System.ArgumentException "The results list cannot be
// null" before the generator is checked.
void TextGenerator_GetVerticesInternal(ScriptingObjectPtr self, ScriptingObjectPtr list);
// The version is written along with the items and size because a managed List enumerator compares
// it on each step and throws when it differs. Without that, a running foreach would carry on over
// replaced contents.
void TextGenerator_GetCharactersInternal(ScriptingObjectPtr self, ScriptingObjectPtr list);
void TextGenerator_GetLinesInternal(ScriptingObjectPtr self, ScriptingObjectPtr list);

// Canvas
std::int32_t Canvas_get_isRootCanvas(ScriptingObjectPtr self);
std::int32_t Canvas_get_overrideSorting(ScriptingObjectPtr self);
std::int32_t Canvas_get_pixelPerfect(ScriptingObjectPtr self);
std::int32_t Canvas_get_renderOrder(ScriptingObjectPtr self);
std::int32_t Canvas_get_sortingLayerID(ScriptingObjectPtr self);
std::int32_t Canvas_get_sortingOrder(ScriptingObjectPtr self);
std::int32_t Canvas_get_targetDisplay(ScriptingObjectPtr self);
float Canvas_get_referencePixelsPerUnit(ScriptingObjectPtr self);
float Canvas_get_scaleFactor(ScriptingObjectPtr self);
void Canvas_set_overrideSorting(ScriptingObjectPtr self, std::int32_t value);
void Canvas_set_referencePixelsPerUnit(ScriptingObjectPtr self, float value);
void Canvas_set_scaleFactor(ScriptingObjectPtr self, float value);
void Canvas_set_sortingLayerID(ScriptingObjectPtr self, std::int32_t value);
void Canvas_set_sortingOrder(ScriptingObjectPtr self, std::int32_t value);
ScriptingObjectPtr Canvas_get_worldCamera(ScriptingObjectPtr self);
ScriptingObjectPtr Canvas_get_rootCanvas(ScriptingObjectPtr self);
// Takes no self because the material belongs to no particular canvas.
ScriptingObjectPtr Canvas_GetDefaultCanvasMaterial();
ScriptingObjectPtr Canvas_GetETC1SupportedCanvasMaterial();
std::int32_t Canvas_get_renderMode(ScriptingObjectPtr self);

// CanvasGroup
std::int32_t CanvasGroup_get_blocksRaycasts(ScriptingObjectPtr self);
std::int32_t CanvasGroup_get_ignoreParentGroups(ScriptingObjectPtr self);
std::int32_t CanvasGroup_get_interactable(ScriptingObjectPtr self);
float CanvasGroup_get_alpha(ScriptingObjectPtr self);
void CanvasGroup_set_alpha(ScriptingObjectPtr self, float value);

// CanvasRenderer. The three stream helpers take no renderer; they check
// their lists (null, size, indices) and raise System.ArgumentException.
std::int32_t CanvasRenderer_get_cull(ScriptingObjectPtr self);
std::int32_t CanvasRenderer_get_hasMoved(ScriptingObjectPtr self);
std::int32_t CanvasRenderer_get_absoluteDepth(ScriptingObjectPtr self);
std::int32_t CanvasRenderer_get_materialCount(ScriptingObjectPtr self);
void CanvasRenderer_Clear(ScriptingObjectPtr self);
// The first seven lists come in the same order as in CanvasRenderer_SplitUIVertexStreamsInternal,
// with indices added at the end. They all share one pointer type, so swapping uv0s and uv1s goes
// unnoticed by the compiler.
void CanvasRenderer_CreateUIVertexStreamInternal(ScriptingObjectPtr vertices, ScriptingObjectPtr positions,
                                                 ScriptingObjectPtr colors, ScriptingObjectPtr uv0s,
                                                 ScriptingObjectPtr uv1s, ScriptingObjectPtr normals,
                                                 ScriptingObjectPtr tangents, ScriptingObjectPtr indices);
void CanvasRenderer_DisableRectClipping(ScriptingObjectPtr self);
void CanvasRenderer_INTERNAL_CALL_EnableRectClipping(ScriptingObjectPtr self, Rectf* rect);
// Has the same shape as the setter below, but here the pointer is the destination. Neither pointer
// is const, so the compiler does not tell the two directions apart.
void CanvasRenderer_INTERNAL_CALL_GetColor(ScriptingObjectPtr self, ColorRGBAf* result);
void CanvasRenderer_INTERNAL_CALL_SetColor(ScriptingObjectPtr self, ColorRGBAf* color);
void CanvasRenderer_SetAlphaTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture);
void CanvasRenderer_SetMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material, std::int32_t index);
void CanvasRenderer_SetMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh);
// Pop materials have their own index and their own count, separate from those of
// CanvasRenderer_SetMaterial.
void CanvasRenderer_SetPopMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material, std::int32_t index);
void CanvasRenderer_SetTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture);
// Indices are split by a call of their own, since the vertex split below takes no index list.
void CanvasRenderer_SplitIndiciesStreamsInternal(ScriptingObjectPtr vertices, ScriptingObjectPtr indices);
void CanvasRenderer_SplitUIVertexStreamsInternal(ScriptingObjectPtr vertices, ScriptingObjectPtr positions,
                                                 ScriptingObjectPtr colors, ScriptingObjectPtr uv0s,
                                                 ScriptingObjectPtr uv1s, ScriptingObjectPtr normals,
                                                 ScriptingObjectPtr tangents);
void CanvasRenderer_set_cull(ScriptingObjectPtr self, std::int32_t value);
void CanvasRenderer_set_hasPopInstruction(ScriptingObjectPtr self, std::int32_t value);
void CanvasRenderer_set_materialCount(ScriptingObjectPtr self, std::int32_t value);
void CanvasRenderer_set_popMaterialCount(ScriptingObjectPtr self, std::int32_t value);

// RectTransformUtility (null objects pass as null)
std::int32_t RectTransformUtility_INTERNAL_CALL_RectangleContainsScreenPoint(ScriptingObjectPtr rect,
                                                                             Vector2f* screenPoint,
                                                                             ScriptingObjectPtr camera);
// The point leads here, whereas the rect variant below starts with the object. Element and canvas
// have the same type, so their order must be kept by hand.
void RectTransformUtility_INTERNAL_CALL_PixelAdjustPoint(Vector2f* point, ScriptingObjectPtr element,
                                                         ScriptingObjectPtr canvas, Vector2f* result);
void RectTransformUtility_INTERNAL_CALL_PixelAdjustRect(ScriptingObjectPtr rect, ScriptingObjectPtr canvas,
                                                        Rectf* result);
