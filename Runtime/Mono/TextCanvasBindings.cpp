/*
 * Carries the script calls for fonts, text generators, canvases, canvas groups, canvas renderers
 * and rect-transform helpers to their native objects. Calls on an instance turn the managed
 * wrapper into its native object, raising when there is none, and convert what passes: flags cross
 * as 1 or 0, structs through pointers, objects through WrapperOf. Bulk data goes into managed
 * lists in two steps: OpenList checks the list and finds its fields, then FillList writes the
 * records. A cached table of script classes, rebuilt when scripts load, serves the generator's
 * type checks and the font's rebuild callback.
 */
#include "Runtime/Mono/TextCanvasBindings.h"

#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Scripting/ScriptingLookups.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Math/Vector4f.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/InternalCallConventions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextGenerator.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/RectTransformUtility.h"

#include <cstring>
#include <new>
#include <vector>

using TextRenderingPrivate::Font;

namespace
{
constexpr const char* kEngineAssembly = "OrvanEngine.dll";
constexpr const char* kEngineNamespace = "OrvanEngine";

// The managed classes of the records handed to scripts and the method the
// font calls when its texture is rebuilt; found again whenever scripts load.
struct TextScriptClasses
{
    ScriptingClassPtr characterInfo;
    ScriptingClassPtr textGenerator;
    ScriptingClassPtr uiCharInfo;
    ScriptingClassPtr uiLineInfo;
    ScriptingClassPtr uiVertex;
    // Null when the scripts define no such method; a texture rebuild is then not reported to them.
    ScriptingMethodPtr invokeTextureRebuilt;
};

// Owned here and null while no table is built. The classes in it belong to the loaded scripts, so
// the table must not outlast them.
TextScriptClasses* s_TextClasses = nullptr;

// May be called with no table present. Clearing the pointer makes GetTextScriptClasses build a new
// table on the next use.
void ReleaseTextScriptClasses()
{
    if (s_TextClasses == nullptr)
        return;
    LabelledFree(s_TextClasses, kMemScriptManager);
    s_TextClasses = nullptr;
}

void BuildTextScriptClasses()
{
    // This runs on each script load as well as on first use, so a table may exist already. Without
    // the release it would leak.
    ReleaseTextScriptClasses();
    // The memory comes back raw, without a constructor run, so each field has to be assigned
    // below. A field added to the struct needs its lookup here too.
    auto* table = static_cast<TextScriptClasses*>(
        LabelledAlloc(sizeof(TextScriptClasses), 16, kMemScriptManager, kAllocateOptionNone, __FILE__, __LINE__));
    table->characterInfo = FindScriptingClassByName(kEngineAssembly, kEngineNamespace, "CharacterInfo");
    table->textGenerator = FindScriptingClassByName(kEngineAssembly, kEngineNamespace, "TextGenerator");
    table->uiCharInfo = FindScriptingClassByName(kEngineAssembly, kEngineNamespace, "UICharInfo");
    table->uiLineInfo = FindScriptingClassByName(kEngineAssembly, kEngineNamespace, "UILineInfo");
    table->uiVertex = FindScriptingClassByName(kEngineAssembly, kEngineNamespace, "UIVertex");
    table->invokeTextureRebuilt =
        FindScriptingMethodByName(kEngineAssembly, kEngineNamespace, "Font", "InvokeTextureRebuilt_Internal");
    // Published last, once all fields are set, so a reader does not meet a half-filled table.
    s_TextClasses = table;
}

// Builds the table on first use and then registers the callbacks that keep it in step with script
// loads. The reference must not be stored: the next load frees the table behind it.
const TextScriptClasses& GetTextScriptClasses()
{
    if (s_TextClasses == nullptr)
    {
        BuildTextScriptClasses();
        RegisterScriptingClassLookups(&BuildTextScriptClasses, &ReleaseTextScriptClasses);
    }
    return *s_TextClasses;
}

// Installed as the font's rebuild callback. It may run when no scripting runtime is up, in which
// case there is nobody to tell.
void InvokeFontTextureRebuilt(Font& font)
{
    if (!IsScriptingRuntimeInitialized())
        return;
    const ScriptingMethodPtr method = GetTextScriptClasses().invokeTextureRebuilt;
    if (method == nullptr)
        return;
    // A thrown exception is logged; the rebuild goes on.
    ScriptingInvocation invocation{ScriptingMethod(method)};
    // The method receives the font's wrapper as its one argument.
    invocation.m_Arguments.AddObject(font.GetCachedScriptingObject());
    // Ties a logged exception to the font whose rebuild caused it.
    invocation.m_InstanceIDForExceptionLog = font.GetInstanceID();
    invocation.InvokeDefault();
}

// A missing native object becomes a null reference in the script, so getters can pass their result
// straight through.
ScriptingObjectPtr WrapperOf(Object* object)
{
    return object != nullptr ? object->GetCachedScriptingObject() : nullptr;
}

// Lists -----------------------------------------------------------------------------

// A managed List<T> reached through its fields.
struct ListView
{
    // Points at the field inside the list object, not at the array, so FillList can put a new
    // array into the list. The same holds for size and version: they are the live fields, and
    // Count() sees each change at once.
    ScriptingArrayPtr* items = nullptr;
    std::int32_t* size = nullptr;
    std::int32_t* version = nullptr;
    // Taken from the declared type of the items field, not from the array, so it is known even
    // while the list has no array.
    ScriptingClassPtr elementClass = nullptr;
    std::uint32_t elementSize = 0;

    std::int32_t Count() const { return *size; }
    template <class T>
    const T* Data() const
    {
        // A raw address into the managed array. It goes stale when the list gets another array,
        // and T must have the size that OpenList compared.
        return static_cast<const T*>(ScriptingArrayElementAddress(*items, 0, int(sizeof(T))));
    }
};

// The list of value records of recordSize bytes; a null list, another kind
// of object or a list of other records raise System.ArgumentException.
ListView OpenList(ScriptingObjectPtr list, std::uint32_t recordSize, const char* what)
{
    // The code below each test relies on the raise not returning, since the next lines use what
    // was tested.
    if (list == nullptr)
        RaiseArgumentException("The %s list cannot be null", what);
    const ScriptingClassPtr klass = GetScriptingObjectClass(list);
    // Each lookup depends on the one before: for an object that is no generic list the items field
    // is null, which makes the other two null as well. The single test below thus covers both a
    // foreign object and a list without the expected fields.
    const ScriptingFieldPtr itemsField = IsScriptingGenericListClass(klass) ? GetScriptingListItemsField(klass) : nullptr;
    const ScriptingFieldPtr sizeField = itemsField != nullptr ? ScriptingClassGetFieldFromName(klass, "_size") : nullptr;
    const ScriptingFieldPtr versionField =
        itemsField != nullptr ? ScriptingClassGetFieldFromName(klass, "_version") : nullptr;
    if (sizeField == nullptr || versionField == nullptr)
        RaiseArgumentException("The %s argument is not a list", what);
    ListView view;
    // Field offsets count from the start of the object, so the fields are reached from its own
    // address.
    char* base = reinterpret_cast<char*>(list);
    view.items = reinterpret_cast<ScriptingArrayPtr*>(base + ScriptingFieldGetOffset(itemsField));
    view.size = reinterpret_cast<std::int32_t*>(base + ScriptingFieldGetOffset(sizeField));
    view.version = reinterpret_cast<std::int32_t*>(base + ScriptingFieldGetOffset(versionField));
    view.elementClass = ScriptingTypeGetClassOrElementClass(ScriptingFieldGetType(itemsField));
    view.elementSize = ScriptingClassArrayElementSize(view.elementClass);
    // Kind and size are compared, not the class itself: any value record of 4 bytes passes as a
    // colour. That lets scripts use their own equal-sized types; CheckRecordClass adds the
    // stricter test for generator results.
    if (!ScriptingClassIsValueType(view.elementClass) || view.elementSize != recordSize)
        RaiseArgumentException("The %s list holds elements of another type", what);
    return view;
}

// A list whose entries the caller reads: its size must fit its array.
ListView OpenListToRead(ScriptingObjectPtr list, std::uint32_t recordSize, const char* what)
{
    ListView view = OpenList(list, recordSize, what);
    // An array of 2 with size 5 is refused, and so is a negative size. Lists that are just filled
    // do not need this, because FillList overwrites their size.
    if (view.Count() < 0 || view.Count() > GetScriptingArrayLength(*view.items))
        RaiseArgumentException("The %s list's size %d does not fit its items", what, view.Count());
    return view;
}

// The list's array replaced by one of exactly count elements when shorter;
// the records copied to its start; size count, version raised by one.
void FillList(ListView view, const void* records, std::int32_t count)
{
    // With 40 records an array of 100 stays, while one of 10 gives way to a new one of exactly 40.
    // In a longer array the entries behind count keep their old contents. The new array goes into
    // the list at once, and since allocating may disturb raw addresses, the records must not lie
    // in managed memory.
    if (*view.items == nullptr || GetScriptingArrayLength(*view.items) < count)
        *view.items = NewScriptingArray(view.elementClass, int(view.elementSize), count);
    // With no records there may be no element to take an address of and no source either, so the
    // copy is skipped. The list still ends with size 0 and a new version.
    if (count > 0)
        std::memcpy(ScriptingArrayElementAddress(*view.items, 0, int(view.elementSize)), records,
                    std::size_t(count) * view.elementSize);
    *view.size = count;
    // An enumerator compares the version it started with, so a script's running foreach notices
    // the change.
    ++*view.version;
}

template <class T>
void FillList(ScriptingObjectPtr list, const T* records, std::int32_t count, const char* what)
{
    FillList(OpenList(list, sizeof(T), what), records, count);
}

// The record class a list must hold when the scripts define it.
void CheckRecordClass(const ListView& view, ScriptingClassPtr expected)
{
    // Without a class from the scripts there is nothing to compare, and the size test in OpenList
    // has to do.
    if (expected != nullptr && view.elementClass != expected)
        RaiseArgumentException("The results list holds elements of another type");
}

// Text generator ---------------------------------------------------------------------

NativeTextGenerator& Generator(ScriptingObjectPtr self)
{
    // For a wrapper without a native generator, be it not initialised or disposed, this raises a
    // NullReferenceException with the text "GetRef".
    return *ResolveScriptingCompanion<NativeTextGenerator>(self, kCompanionMissingGetRef);
}

// The records are handed over whether or not the layout is valid; just the count getters look at
// that flag. The message text is the same for a wrong size and a wrong class.
template <class Record>
void FillResults(ScriptingObjectPtr list, const dynamic_array<Record>& records, ScriptingClassPtr recordClass)
{
    const ListView view = OpenList(list, sizeof(Record), "results");
    CheckRecordClass(view, recordClass);
    FillList(view, records.data(), std::int32_t(records.size()));
}

// Gives the same text as OpenList would for "results". It runs on its own so that a null list is
// reported before a missing generator.
void RequireResultsList(ScriptingObjectPtr list)
{
    if (list == nullptr)
        RaiseArgumentException("%s", "The results list cannot be null");
}
} // namespace

// Bridge start-up ----------------------------------------------------------------------

void InstallTextScriptingCallbacks()
{
    // The font code reaches scripts through this function pointer alone. The lookups registered
    // next keep the class table current when scripts load or go.
    SetFontTextureRebuiltFunction(&InvokeFontTextureRebuilt);
    RegisterScriptingClassLookups(&BuildTextScriptClasses, &ReleaseTextScriptClasses);
}

// Font -------------------------------------------------------------------------------------

ScriptingObjectPtr Font_get_material(ScriptingObjectPtr self)
{
    // The font stores a reference that may lead to no object; the script then gets null.
    return WrapperOf(ResolveScriptingReceiver<Font>(self)->GetDefaultMaterial().Dereference());
}

std::int32_t Font_HasCharacter(ScriptingObjectPtr self, char16_t character)
{
    return ResolveScriptingReceiver<Font>(self)->HasCharacter(character, 0, 0) ? 1 : 0;
}

ScriptingArrayPtr Font_get_fontNames(ScriptingObjectPtr self)
{
    Font& font = *ResolveScriptingReceiver<Font>(self);
    const std::vector<std::string>& names = font.GetFontNames();
    // A new array on each call, so a script that changes it does not change the font. A font
    // without names gives an array of length 0.
    ScriptingArrayPtr array =
        NewScriptingArray(GetScriptingCorlibClasses().m_String, sizeof(void*), std::intptr_t(names.size()));
    // Each string is stored in the array as soon as it is made, so the array keeps it alive while
    // the next ones are allocated.
    for (std::size_t i = 0; i < names.size(); ++i)
        ScriptingArraySetReference(array, std::intptr_t(i),
                                   reinterpret_cast<ScriptingObjectPtr>(NewScriptingString(names[i].c_str())));
    return array;
}

void Font_RequestCharactersInTexture(ScriptingObjectPtr self, ScriptingStringPtr characters, std::int32_t size,
                                     std::int32_t style)
{
    // The font is resolved before the text is tested, so a destroyed font raises even when the
    // text is null. A null text on a living font does nothing.
    Font& font = *ResolveScriptingReceiver<Font>(self);
    if (characters == nullptr)
        return;
    // Copied: a glyph request may allocate managed memory.
    const std::vector<std::uint16_t> units(characters->GetChars(), characters->GetChars() + characters->GetLength());
    // The length counts UTF-16 units: a character outside the basic plane takes two of them.
    font.RequestCharactersInTexture(units.data(), int(units.size()), size, style, nullptr, 1.0f);
}

std::int32_t Font_GetCharacterInfo(ScriptingObjectPtr self, char16_t character, ScriptingCharacterInfo* info,
                                   std::int32_t size, std::int32_t style)
{
    Font& font = *ResolveScriptingReceiver<Font>(self);
    // The glyph must already be in the texture in this size and style, as after
    // Font_RequestCharactersInTexture. If it is not, the call returns 0 and leaves the caller's
    // record untouched.
    if (!font.HasCharacterInTexture(character, size, style, 1.0f))
        return 0;
    Rectf vert;
    Rectf uv;
    bool flipped = false;
    font.GetCharacterInfo(character, size, style, 1.0f, &vert, &uv, &flipped);
    info->index = character;
    info->size = size;
    info->style = style;
    info->vert[0] = vert.x;
    info->vert[1] = vert.y;
    info->vert[2] = vert.width;
    info->vert[3] = vert.height;
    info->uv[0] = uv.x;
    info->uv[1] = uv.y;
    info->uv[2] = uv.width;
    info->uv[3] = uv.height;
    info->flipped = flipped ? 1 : 0;
    // This is the distance to the next character, not the width of the glyph's rectangle, which is
    // in vert[2].
    info->width = font.GetCharacterAdvance(character, size, style, 1.0f);
    return 1;
}

std::int32_t Font_get_dynamic(ScriptingObjectPtr self)
{
    return ResolveScriptingReceiver<Font>(self)->IsDynamic() ? 1 : 0;
}

std::int32_t Font_get_fontSize(ScriptingObjectPtr self)
{
    return ResolveScriptingReceiver<Font>(self)->GetFontSize();
}

// Text generator ---------------------------------------------------------------------

void TextGenerator_Init(ScriptingObjectPtr self)
{
    // Tested before anything is allocated, so the raise leaves no memory behind.
    if (self == nullptr)
        RaiseNullReferenceException("%s", kCompanionMissingGetRef);
    // Allocation and construction are separate steps here, and TextGenerator_Dispose_cpp undoes
    // them one by one with the same memory label. Both places have to change together.
    void* memory =
        LabelledNew(sizeof(NativeTextGenerator), kMemDynamicArray, alignof(NativeTextGenerator), __FILE__, __LINE__);
    // Expects a wrapper without a native generator, as the address is stored without looking at an
    // earlier one.
    SetCachedPtrOnScriptingObject(self, new (memory) NativeTextGenerator());
}

void TextGenerator_Dispose_cpp(ScriptingObjectPtr self)
{
    auto* generator = static_cast<NativeTextGenerator*>(GetCachedPtrFromScriptingObject(self));
    // Covers a wrapper that was not initialised and a repeated disposal; both leave quietly.
    if (generator == nullptr)
        return;
    // Cleared before the generator is destroyed, so the wrapper does not point at freed memory at
    // any time.
    SetCachedPtrOnScriptingObject(self, nullptr);
    generator->~NativeTextGenerator();
    LabelledDelete(generator, kMemDynamicArray);
}

std::int32_t TextGenerator_INTERNAL_CALL_Populate_Internal_cpp(
    ScriptingObjectPtr self, ScriptingStringPtr text, ScriptingObjectPtr font, ColorRGBAf* color,
    std::int32_t fontSize, float scaleFactor, float lineSpacing, std::int32_t style, std::int32_t richText,
    std::int32_t resizeTextForBestFit, std::int32_t resizeTextMinSize, std::int32_t resizeTextMaxSize,
    std::int32_t verticalOverflow, std::int32_t horizontalOverflow, std::int32_t updateBounds, std::int32_t anchor,
    float extentsX, float extentsY, float pivotX, float pivotY, std::int32_t generateOutOfBounds,
    std::int32_t alignByGeometry)
{
    NativeTextGenerator& generator = Generator(self);
    TextGenerationSettings settings;
    // The settings get a UTF-8 copy of their own, so the layout does not depend on the managed
    // string staying in place.
    settings.text = ScriptingStringToUTF8(text);
    // Resolved as an argument, not as a receiver: a null font raises nothing and leads to an
    // invalid layout with the result 0.
    settings.font = ResolveScriptingArgument<Font>(font);
    // The script's float colour is reduced to a packed 32-bit one. The pointer is read without a
    // test, so the caller must pass an address.
    settings.color = ConvertToColorRGBA32(color->r, color->g, color->b, color->a);
    settings.fontSize = fontSize;
    settings.scaleFactor = scaleFactor;
    settings.lineSpacing = lineSpacing;
    settings.fontStyle = style;
    settings.richText = richText != 0;
    settings.resizeTextForBestFit = resizeTextForBestFit != 0;
    settings.resizeTextMinSize = resizeTextMinSize;
    settings.resizeTextMaxSize = resizeTextMaxSize;
    // The vertical value comes before the horizontal one in the parameter list. Both are plain
    // integers, so the compiler would not notice if they were exchanged.
    settings.verticalOverflow = verticalOverflow;
    settings.horizontalOverflow = horizontalOverflow;
    settings.updateBounds = updateBounds != 0;
    settings.textAnchor = anchor;
    settings.generationExtents = Vector2f(extentsX, extentsY);
    settings.pivot = Vector2f(pivotX, pivotY);
    settings.generateOutOfBounds = generateOutOfBounds != 0;
    settings.alignByGeometry = alignByGeometry != 0;
    // The result stays in the generator, where the count getters and the list calls read it later.
    // The return value just tells whether the layout is valid.
    TextGenerator::Populate(generator, settings);
    return generator.valid ? 1 : 0;
}

void TextGenerator_INTERNAL_get_rectExtents(ScriptingObjectPtr self, Rectf* result)
{
    // The generator keeps a width and a height; the rectangle is placed at 0, 0. The valid flag is
    // not consulted.
    const NativeTextGenerator& generator = Generator(self);
    *result = Rectf(0.0f, 0.0f, generator.rectExtents.x, generator.rectExtents.y);
}

std::int32_t TextGenerator_get_vertexCount(ScriptingObjectPtr self)
{
    // An invalid layout counts as 0 even while the array still holds records.
    // TextGenerator_GetVerticesInternal fills the list with them all the same, so the two may
    // differ.
    const NativeTextGenerator& generator = Generator(self);
    return generator.valid ? std::int32_t(generator.vertices.size()) : 0;
}

std::int32_t TextGenerator_get_characterCount(ScriptingObjectPtr self)
{
    const NativeTextGenerator& generator = Generator(self);
    return generator.valid ? std::int32_t(generator.characters.size()) : 0;
}

std::int32_t TextGenerator_get_lineCount(ScriptingObjectPtr self)
{
    const NativeTextGenerator& generator = Generator(self);
    return generator.valid ? std::int32_t(generator.lines.size()) : 0;
}

void TextGenerator_GetVerticesInternal(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    RequireResultsList(list);
    // The generator is resolved while the arguments are evaluated, before FillResults opens the
    // list. The errors thus come in a fixed order: null list, missing generator, wrong element
    // type.
    FillResults(list, Generator(self).vertices, GetTextScriptClasses().uiVertex);
}

void TextGenerator_GetCharactersInternal(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    RequireResultsList(list);
    FillResults(list, Generator(self).characters, GetTextScriptClasses().uiCharInfo);
}

void TextGenerator_GetLinesInternal(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    RequireResultsList(list);
    FillResults(list, Generator(self).lines, GetTextScriptClasses().uiLineInfo);
}

// Canvas ----------------------------------------------------------------------------------

namespace
{
// The canvas calls go through here for their receiver. A null wrapper or one whose native object
// is gone raises a NullReferenceException with an empty message, so the result needs no test.
UI::Canvas& CanvasOf(ScriptingObjectPtr self)
{
    return *ResolveScriptingReceiver<UI::Canvas>(self);
}

UI::CanvasGroup& GroupOf(ScriptingObjectPtr self)
{
    return *ResolveScriptingReceiver<UI::CanvasGroup>(self);
}

UI::CanvasRenderer& RendererOf(ScriptingObjectPtr self)
{
    return *ResolveScriptingReceiver<UI::CanvasRenderer>(self);
}
} // namespace

std::int32_t Canvas_get_isRootCanvas(ScriptingObjectPtr self)
{
    return CanvasOf(self).IsRootCanvas() ? 1 : 0;
}

std::int32_t Canvas_get_overrideSorting(ScriptingObjectPtr self)
{
    return CanvasOf(self).GetOverrideSorting() ? 1 : 0;
}

std::int32_t Canvas_get_pixelPerfect(ScriptingObjectPtr self)
{
    return CanvasOf(self).GetPixelPerfect() ? 1 : 0;
}

std::int32_t Canvas_get_renderOrder(ScriptingObjectPtr self)
{
    UI::Canvas& canvas = CanvasOf(self);
    const CanvasManager* manager = GetCanvasManager();
    // Without a canvas manager there is no order to ask for, and the answer is 0. The canvas is
    // resolved first, so a destroyed one raises in either case.
    return manager != nullptr ? manager->GetRenderOrder(canvas) : 0;
}

std::int32_t Canvas_get_sortingLayerID(ScriptingObjectPtr self)
{
    return CanvasOf(self).GetSortingLayerID();
}

std::int32_t Canvas_get_sortingOrder(ScriptingObjectPtr self)
{
    return CanvasOf(self).GetSortingOrder();
}

std::int32_t Canvas_get_targetDisplay(ScriptingObjectPtr self)
{
    return CanvasOf(self).GetTargetDisplay();
}

float Canvas_get_referencePixelsPerUnit(ScriptingObjectPtr self)
{
    return CanvasOf(self).GetReferencePixelsPerUnit();
}

float Canvas_get_scaleFactor(ScriptingObjectPtr self)
{
    return CanvasOf(self).GetScaleFactor();
}

void Canvas_set_overrideSorting(ScriptingObjectPtr self, std::int32_t value)
{
    // Any value other than 0 counts as true, the usual reading of a flag that arrives as an
    // integer.
    CanvasOf(self).SetOverrideSorting(value != 0);
}

void Canvas_set_referencePixelsPerUnit(ScriptingObjectPtr self, float value)
{
    CanvasOf(self).SetReferencePixelsPerUnit(value);
}

void Canvas_set_scaleFactor(ScriptingObjectPtr self, float value)
{
    CanvasOf(self).SetScaleFactor(value);
}

void Canvas_set_sortingLayerID(ScriptingObjectPtr self, std::int32_t value)
{
    CanvasOf(self).SetSortingLayerID(value);
}

void Canvas_set_sortingOrder(ScriptingObjectPtr self, std::int32_t value)
{
    // The canvas keeps 16 signed bits of this: 70000 reads back as 70000 - 65536 = 4464, while -2
    // reads back unchanged.
    CanvasOf(self).SetSortingOrder(value);
}

ScriptingObjectPtr Canvas_get_worldCamera(ScriptingObjectPtr self)
{
    // The canvas names its camera by instance ID. The script gets null when the ID leads to no
    // object and also when it leads to something that is not a camera.
    return WrapperOf(dynamic_cast<Camera*>(DereferenceInstanceID(CanvasOf(self).GetRootCameraID())));
}

ScriptingObjectPtr Canvas_get_rootCanvas(ScriptingObjectPtr self)
{
    return WrapperOf(CanvasOf(self).GetRootCanvas());
}

// A call without a receiver: the material is shared by the class, so there is no wrapper to
// resolve. The same goes for the next one.
ScriptingObjectPtr Canvas_GetDefaultCanvasMaterial()
{
    return WrapperOf(UI::Canvas::GetDefaultCanvasMaterial());
}

ScriptingObjectPtr Canvas_GetETC1SupportedCanvasMaterial()
{
    return WrapperOf(UI::Canvas::GetETC1SupportedCanvasMaterial());
}

std::int32_t Canvas_get_renderMode(ScriptingObjectPtr self)
{
    return CanvasOf(self).GetRenderMode();
}

// Canvas group --------------------------------------------------------------------------

std::int32_t CanvasGroup_get_blocksRaycasts(ScriptingObjectPtr self)
{
    return GroupOf(self).GetBlocksRaycasts() ? 1 : 0;
}

std::int32_t CanvasGroup_get_ignoreParentGroups(ScriptingObjectPtr self)
{
    return GroupOf(self).GetIgnoreParentGroups() ? 1 : 0;
}

std::int32_t CanvasGroup_get_interactable(ScriptingObjectPtr self)
{
    return GroupOf(self).GetInteractable() ? 1 : 0;
}

float CanvasGroup_get_alpha(ScriptingObjectPtr self)
{
    return GroupOf(self).GetAlpha();
}

void CanvasGroup_set_alpha(ScriptingObjectPtr self, float value)
{
    GroupOf(self).SetAlpha(value);
}

// Canvas renderer -----------------------------------------------------------------------

std::int32_t CanvasRenderer_get_cull(ScriptingObjectPtr self)
{
    return RendererOf(self).GetCull() ? 1 : 0;
}

std::int32_t CanvasRenderer_get_hasMoved(ScriptingObjectPtr self)
{
    return RendererOf(self).HasMoved() ? 1 : 0;
}

std::int32_t CanvasRenderer_get_absoluteDepth(ScriptingObjectPtr self)
{
    return RendererOf(self).GetAbsoluteDepth();
}

std::int32_t CanvasRenderer_get_materialCount(ScriptingObjectPtr self)
{
    return RendererOf(self).GetMaterialCount();
}

void CanvasRenderer_Clear(ScriptingObjectPtr self)
{
    RendererOf(self).Clear();
}

void CanvasRenderer_DisableRectClipping(ScriptingObjectPtr self)
{
    RendererOf(self).DisableRectClipping();
}

void CanvasRenderer_INTERNAL_CALL_EnableRectClipping(ScriptingObjectPtr self, Rectf* rect)
{
    // Structs arrive by address, because the script passes them by reference. The pointer is used
    // without a test.
    RendererOf(self).EnableRectClipping(*rect);
}

// The colour goes back through result instead of a return value. If the renderer is gone, the
// raise comes first and result is not written.
void CanvasRenderer_INTERNAL_CALL_GetColor(ScriptingObjectPtr self, ColorRGBAf* result)
{
    *result = RendererOf(self).GetColor();
}

void CanvasRenderer_INTERNAL_CALL_SetColor(ScriptingObjectPtr self, ColorRGBAf* color)
{
    RendererOf(self).SetColor(*color);
}

void CanvasRenderer_SetAlphaTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    // Textures, materials and meshes are resolved as arguments, so a null one is not refused here
    // but reaches the renderer as a null pointer.
    RendererOf(self).SetAlphaTexture(ResolveScriptingArgument<Texture>(texture));
}

void CanvasRenderer_SetMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material, std::int32_t index)
{
    // Material and index are handed on as they come; the pop materials have an index and a count
    // of their own.
    RendererOf(self).SetMaterial(ResolveScriptingArgument<Material>(material), index);
}

void CanvasRenderer_SetMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh)
{
    RendererOf(self).SetMesh(ResolveScriptingArgument<Mesh>(mesh));
}

void CanvasRenderer_SetPopMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material, std::int32_t index)
{
    RendererOf(self).SetPopMaterial(ResolveScriptingArgument<Material>(material), index);
}

void CanvasRenderer_SetTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    RendererOf(self).SetTexture(ResolveScriptingArgument<Texture>(texture));
}

void CanvasRenderer_set_cull(ScriptingObjectPtr self, std::int32_t value)
{
    RendererOf(self).SetCull(value != 0);
}

void CanvasRenderer_set_hasPopInstruction(ScriptingObjectPtr self, std::int32_t value)
{
    RendererOf(self).SetHasPopInstruction(value != 0);
}

void CanvasRenderer_set_materialCount(ScriptingObjectPtr self, std::int32_t value)
{
    RendererOf(self).SetMaterialCount(value);
}

void CanvasRenderer_set_popMaterialCount(ScriptingObjectPtr self, std::int32_t value)
{
    RendererOf(self).SetPopMaterialCount(value);
}

// The stream helpers ----------------------------------------------------------------------

void CanvasRenderer_SplitUIVertexStreamsInternal(ScriptingObjectPtr vertices, ScriptingObjectPtr positions,
                                                 ScriptingObjectPtr colors, ScriptingObjectPtr uv0s,
                                                 ScriptingObjectPtr uv1s, ScriptingObjectPtr normals,
                                                 ScriptingObjectPtr tangents)
{
    // Every list is checked before any is changed.
    const ListView source = OpenListToRead(vertices, sizeof(UIVertex), "vertices");
    // These slots put normals second, unlike the parameter list, and the FillList calls below
    // depend on the slot order. Positions and normals have records of one size, so OpenList would
    // not notice if the two were exchanged.
    const ListView targets[] = {OpenList(positions, sizeof(Vector3f), "positions"),
                                OpenList(normals, sizeof(Vector3f), "normals"),
                                OpenList(colors, sizeof(ColorRGBA32), "colors"),
                                OpenList(uv0s, sizeof(Vector2f), "uv0S"),
                                OpenList(uv1s, sizeof(Vector2f), "uv1S"),
                                OpenList(tangents, sizeof(Vector4f), "tangents")};
    // Taken once, because Count() reads the list's live field.
    const std::int32_t n = source.Count();
    // Copied first: filling a list may allocate and the source array is
    // read through a raw address.
    const std::vector<UIVertex> records(source.Data<UIVertex>(), source.Data<UIVertex>() + n);
    // FillList copies one unbroken block of records, so each part of the vertices is first
    // gathered in an array of its own. These arrays are native memory and stay put while the fills
    // allocate managed arrays.
    std::vector<Vector3f> positionValues(static_cast<std::size_t>(n));
    std::vector<Vector3f> normalValues(static_cast<std::size_t>(n));
    // Plain 32-bit integers stand in for the packed colours. The copy goes by the element size
    // checked as sizeof(ColorRGBA32), so the two sizes have to agree.
    std::vector<std::uint32_t> colorValues(static_cast<std::size_t>(n));
    std::vector<Vector2f> uv0Values(static_cast<std::size_t>(n));
    std::vector<Vector2f> uv1Values(static_cast<std::size_t>(n));
    std::vector<Vector4f> tangentValues(static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < records.size(); ++i)
    {
        positionValues[i] = records[i].position;
        normalValues[i] = records[i].normal;
        colorValues[i] = records[i].color;
        uv0Values[i] = records[i].uv0;
        uv1Values[i] = records[i].uv1;
        tangentValues[i] = records[i].tangent;
    }
    // From here on the scripts' lists change. With no vertices each list ends with size 0 and a
    // raised version, keeping the array it had.
    FillList(targets[0], positionValues.data(), n);
    FillList(targets[1], normalValues.data(), n);
    FillList(targets[2], colorValues.data(), n);
    FillList(targets[3], uv0Values.data(), n);
    FillList(targets[4], uv1Values.data(), n);
    FillList(targets[5], tangentValues.data(), n);
}

// Each vertex of the stream becomes its own index: six vertices give 0, 1, 2, 3, 4, 5. Equal
// vertices are not merged, so this fits streams in which shared corners are already repeated.
void CanvasRenderer_SplitIndiciesStreamsInternal(ScriptingObjectPtr vertices, ScriptingObjectPtr indices)
{
    // The vertices' contents are not read, just their number; the check still matters, because a
    // negative size would make an enormous array below.
    const ListView source = OpenListToRead(vertices, sizeof(UIVertex), "vertices");
    const ListView target = OpenList(indices, sizeof(std::int32_t), "indices");
    std::vector<std::int32_t> values(static_cast<std::size_t>(source.Count()));
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = std::int32_t(i);
    FillList(target, values.data(), std::int32_t(values.size()));
}

// The way back from separate streams to vertices: vertex j takes entry indices[j] of each stream.
// Indices 0, 1, 2, 2, 3, 0 over four corners give six vertices, with corners 0 and 2 repeated.
void CanvasRenderer_CreateUIVertexStreamInternal(ScriptingObjectPtr vertices, ScriptingObjectPtr positions,
                                                 ScriptingObjectPtr colors, ScriptingObjectPtr uv0s,
                                                 ScriptingObjectPtr uv1s, ScriptingObjectPtr normals,
                                                 ScriptingObjectPtr tangents, ScriptingObjectPtr indices)
{
    // Opened without the size check of the others, since nothing is read from it and the fill
    // replaces its size.
    const ListView target = OpenList(vertices, sizeof(UIVertex), "vertices");
    const ListView position = OpenListToRead(positions, sizeof(Vector3f), "positions");
    const ListView color = OpenListToRead(colors, sizeof(ColorRGBA32), "colors");
    const ListView uv0 = OpenListToRead(uv0s, sizeof(Vector2f), "uv0S");
    const ListView uv1 = OpenListToRead(uv1s, sizeof(Vector2f), "uv1S");
    const ListView normal = OpenListToRead(normals, sizeof(Vector3f), "normals");
    const ListView tangent = OpenListToRead(tangents, sizeof(Vector4f), "tangents");
    const ListView index = OpenListToRead(indices, sizeof(std::int32_t), "indices");
    const std::int32_t n = index.Count();
    // A raw address into the managed index array. It holds because no managed memory is allocated
    // between here and the final FillList, apart from a raise, which ends the call.
    const std::int32_t* order = index.Data<std::int32_t>();
    struct Stream
    {
        const ListView* list;
        const char* name;
    };
    // The order decides which list an error names: an index too large for several streams is
    // reported for the first of them.
    const Stream streams[] = {{&position, "positions"}, {&color, "colors"}, {&uv0, "uv0S"},
                              {&uv1, "uv1S"},       {&normal, "normals"}, {&tangent, "tangents"}};
    // All indices are tested against all streams before a vertex is built. With 0, 1, 2, 2, 3, 0,
    // 4 and four positions it raises "Index 4 at 6". The streams may differ in length as long as
    // each covers the indices used.
    for (std::int32_t j = 0; j < n; ++j)
        for (const Stream& stream : streams)
            if (order[j] < 0 || order[j] >= stream.list->Count())
                RaiseArgumentException("Index %d at %d is outside the %s list (%d entries)", order[j], j, stream.name,
                                       stream.list->Count());
    dynamic_array<UIVertex> built(kMemTempAlloc);
    // The elements start with undefined contents, so the loop below has to write every field that
    // a vertex hands to scripts.
    built.resize_uninitialized(static_cast<std::size_t>(n));
    for (std::int32_t j = 0; j < n; ++j)
    {
        // Used without a further test: the loop above has shown that it lies within all six
        // streams.
        const std::int32_t k = order[j];
        UIVertex& vertex = built[std::size_t(j)];
        vertex.position = position.Data<Vector3f>()[k];
        vertex.normal = normal.Data<Vector3f>()[k];
        vertex.color = color.Data<std::uint32_t>()[k];
        vertex.uv0 = uv0.Data<Vector2f>()[k];
        vertex.uv1 = uv1.Data<Vector2f>()[k];
        vertex.tangent = tangent.Data<Vector4f>()[k];
    }
    // The one step that touches the vertices list, and the last one. Any raise before it leaves
    // the script's list as it was.
    FillList(target, built.data(), n);
}

// Rect-transform utilities -------------------------------------------------------------

std::int32_t RectTransformUtility_INTERNAL_CALL_RectangleContainsScreenPoint(ScriptingObjectPtr rect,
                                                                             Vector2f* screenPoint,
                                                                             ScriptingObjectPtr camera)
{
    // There is no receiver here: rect and camera are both arguments, so a null one goes on to the
    // utility as a null pointer instead of raising for a missing object.
    return RectTransformUtility::RectangleContainsScreenPoint(ResolveScriptingArgument<UI::RectTransform>(rect),
                                                              *screenPoint, ResolveScriptingArgument<Camera>(camera))
               ? 1
               : 0;
}

// The point goes in and comes out by address, and the result is written after the utility has
// returned.
void RectTransformUtility_INTERNAL_CALL_PixelAdjustPoint(Vector2f* point, ScriptingObjectPtr element,
                                                         ScriptingObjectPtr canvas, Vector2f* result)
{
    *result = RectTransformUtility::PixelAdjustPoint(*point, ResolveScriptingArgument<Transform>(element),
                                                     ResolveScriptingArgument<UI::Canvas>(canvas));
}

void RectTransformUtility_INTERNAL_CALL_PixelAdjustRect(ScriptingObjectPtr rect, ScriptingObjectPtr canvas,
                                                        Rectf* result)
{
    *result = RectTransformUtility::PixelAdjustRect(ResolveScriptingArgument<UI::RectTransform>(rect),
                                                    ResolveScriptingArgument<UI::Canvas>(canvas));
}
