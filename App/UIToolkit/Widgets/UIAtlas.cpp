/*
 * Holds the sprite records of a texture atlas and finds them by name. An atlas can stand in for
 * another through its replacement, so accessors such as get_spriteList and GetSprite first walk to
 * the final atlas and then work on that one's own data. Name lookups use a hash index over
 * mSprites that is built on demand, with a linear scan behind it. Records in the older format are
 * converted to pixels when sprites are first asked for while mSprites is empty. MarkAsChanged
 * announces changes along the replacement chain to listeners shared by all atlases.
 */
#include "App/UIToolkit/Widgets/UIAtlas.h"

#include "App/UIToolkit/Widgets/LoomMath.h"
#include "App/UIToolkit/Widgets/NameCollation.h"
#include "App/UIToolkit/Widgets/ReplacementChain.h"
#include "App/UIToolkit/Widgets/ToolkitShaderNames.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Scripts/EngineApi/Core/Debug.h"
#include "Scripts/EngineApi/Core/PlayerPrefs.h"
#include "Scripts/EngineApi/Math/Mathf.h"

#include <algorithm>
#include <string_view>
#include <vector>

using namespace OrvanEngine;
using Scripting::Ref;
using Scripting::StringRef;

namespace
{
    // Plain function pointers: no managed references live here.
    std::vector<UIAtlas::ChangeListener>& Listeners()
    {
        // Created on first use, so a listener can be registered from another file's static
        // initialiser whatever the initialisation order.
        static std::vector<UIAtlas::ChangeListener> listeners;
        return listeners;
    }

    // The view borrows the string's characters and must not outlive it. Null reads as empty text.
    std::u16string_view View(const System::String* s)
    {
        return s == nullptr ? std::u16string_view() : std::u16string_view(s->GetChars(), std::size_t(s->GetLength()));
    }

    bool IsEmpty(const StringRef& s) { return s == nullptr || s->GetLength() == 0; }

    // The invariant culture's lower case for the scripts the toolkit's
    // sprite names use: Latin, Latin-1, Greek and Cyrillic capitals.
    char16_t Lower(char16_t c)
    {
        if (c >= u'A' && c <= u'Z')
            return char16_t(c + 32);
        // In these blocks the small letter lies 32 above the capital. 0xD7 is the multiplication
        // sign and 0x3A2 is unassigned, so both are left alone.
        if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2) ||
            (c >= 0x410 && c <= 0x42F))
            return char16_t(c + 32);
        // These Cyrillic capitals lie 80 below their small letters, not 32: 0x401 becomes 0x451.
        if (c >= 0x400 && c <= 0x40F)
            return char16_t(c + 80);
        return c;
    }

    std::u16string LowerText(std::u16string_view text)
    {
        std::u16string out(text);
        for (char16_t& c : out)
            c = Lower(c);
        return out;
    }

    // A strict ordering, as std::sort requires: equal texts, and two nulls, give false both ways.
    // Null sorts before any text. Case is ignored at first, so "apple" comes before "Banana"
    // although 'B' has the smaller code.
    bool CollatesBefore(const System::String* a, const System::String* b)
    {
        if (a == nullptr || b == nullptr)
            return a == nullptr && b != nullptr;
        const std::u16string_view va = View(a);
        const std::u16string_view vb = View(b);
        const std::size_t n = std::min(va.size(), vb.size());
        for (std::size_t i = 0; i < n; ++i)
        {
            const char16_t la = Lower(va[i]);
            const char16_t lb = Lower(vb[i]);
            if (la != lb)
                return la < lb;
        }
        // When one text is the start of the other, the shorter comes first: "icon" before "icon2".
        if (va.size() != vb.size())
            return va.size() < vb.size();
        // Lower case before upper case on a tie, as the invariant culture
        // orders them.
        for (std::size_t i = 0; i < n; ++i)
        {
            // Capitals have the smaller codes in these alphabets, so the larger code is the small
            // letter: "a" goes before "A".
            if (va[i] != vb[i])
                return va[i] > vb[i];
        }
        return false;
    }

    // Mixes in one UTF-16 unit at a time, with unsigned arithmetic that wraps. Case is not folded,
    // which fits the exact comparison in IndexLookup and IndexStore.
    std::uint32_t Hash(std::u16string_view text)
    {
        std::uint32_t h = 2166136261u;
        for (char16_t c : text)
        {
            h ^= std::uint32_t(c);
            h *= 16777619u;
        }
        return h;
    }
}

void UISpriteRecord::Construct() { name = Scripting::NewString(kDefaultName); }

Ref<UISpriteRecord> UISpriteRecord::New()
{
    Ref<UISpriteRecord> record(static_cast<UISpriteRecord*>(NewScriptingObject(s_ScriptingClass)));
    record->Construct();
    return record;
}

void UISpriteRecord::SetRect(std::int32_t inX, std::int32_t inY, std::int32_t inWidth, std::int32_t inHeight)
{
    x = inX;
    y = inY;
    width = inWidth;
    height = inHeight;
}

// The order is left, bottom, right, top, as in SetBorder. All four are plain integers, so swapped
// arguments would compile unnoticed.
void UISpriteRecord::SetPadding(std::int32_t left, std::int32_t bottom, std::int32_t right, std::int32_t top)
{
    paddingLeft = left;
    paddingBottom = bottom;
    paddingRight = right;
    paddingTop = top;
}

void UISpriteRecord::SetBorder(std::int32_t left, std::int32_t bottom, std::int32_t right, std::int32_t top)
{
    borderLeft = left;
    borderBottom = bottom;
    borderRight = right;
    borderTop = top;
}

// sd must not be null; it is read without a check.
void UISpriteRecord::CopyFrom(Ref<UISpriteRecord> sd)
{
    name = sd->name;
    x = sd->x;
    y = sd->y;
    width = sd->width;
    height = sd->height;
    CopyBorderFrom(sd);
    paddingLeft = sd->paddingLeft;
    paddingRight = sd->paddingRight;
    paddingTop = sd->paddingTop;
    paddingBottom = sd->paddingBottom;
}

// Leaves the name, rectangle and padding as they are, so a border can be taken over on its own.
void UISpriteRecord::CopyBorderFrom(Ref<UISpriteRecord> sd)
{
    borderLeft = sd->borderLeft;
    borderRight = sd->borderRight;
    borderTop = sd->borderTop;
    borderBottom = sd->borderBottom;
}

void UIAtlas::LegacySprite::Construct()
{
    name = Scripting::NewString(UISpriteRecord::kDefaultName);
    outer = Rect(0.0f, 0.0f, 1.0f, 1.0f);
    inner = Rect(0.0f, 0.0f, 1.0f, 1.0f);
}

Ref<UIAtlas::LegacySprite> UIAtlas::LegacySprite::New()
{
    Ref<LegacySprite> record(static_cast<LegacySprite*>(NewScriptingObject(s_ScriptingClass)));
    record->Construct();
    return record;
}

void UIAtlas::Construct()
{
    mSprites = Scripting::NewList<Ref<UISpriteRecord>>();
    mPixelSize = 1.0f;
    mCoordinates = Coordinates::Pixels;
    mLegacySprites = Scripting::NewList<Ref<LegacySprite>>();
    // -1 means not worked out yet; get_premultipliedAlpha replaces it with 0 or 1.
    mPmaState = -1;
}

void UIAtlas::AddChangeListener(ChangeListener listener)
{
    // A listener registered twice would otherwise be called twice for each change.
    if (std::find(Listeners().begin(), Listeners().end(), listener) == Listeners().end())
        Listeners().push_back(listener);
}

// kMaxChain limits the walk. Callers use the result at once without a null check.
UIAtlas* UIAtlas::FinalAtlas()
{
    return ReplacementChain::Final(this, kMaxChain);
}

Ref<Material> UIAtlas::get_spriteMaterial() { return FinalAtlas()->mMaterial; }

void UIAtlas::set_spriteMaterial(Ref<Material> value)
{
    UIAtlas* atlas = FinalAtlas();
    // Unknown, not "no": the first material may well be premultiplied.
    if (!Object::IsAlive(atlas->mMaterial.Get()))
    {
        atlas->mPmaState = -1;
        atlas->mMaterial = value;
        return;
    }
    // Listeners are told twice: here while the old material is still set, and again below with the
    // new one.
    atlas->MarkAsChanged();
    // The cached answer belongs to the old material and has to be worked out again.
    atlas->mPmaState = -1;
    atlas->mMaterial = value;
    atlas->MarkAsChanged();
}

// Decides by looking for a marker in the shader's name and keeps the answer until
// set_spriteMaterial resets it. A missing material or shader counts as not premultiplied.
bool UIAtlas::get_premultipliedAlpha()
{
    UIAtlas* atlas = FinalAtlas();
    if (atlas->mPmaState == -1)
    {
        Ref<Material> mat = atlas->mMaterial;
        Ref<Shader> shader = Object::IsAlive(mat.Get()) ? mat->get_shader() : nullptr;
        bool premultiplied = false;
        if (Object::IsAlive(shader.Get()))
        {
            const StringRef shaderName = shader->get_name();
            premultiplied = View(shaderName.Get()).find(std::u16string_view(ToolkitNames::kPremultipliedMarker)) !=
                            std::u16string_view::npos;
        }
        atlas->mPmaState = premultiplied ? 1 : 0;
    }
    return atlas->mPmaState == 1;
}

Ref<UIAtlas::SpriteList> UIAtlas::get_spriteList()
{
    UIAtlas* atlas = FinalAtlas();
    if (atlas->mSprites->Count() == 0)
        atlas->UpgradeOwnLegacySprites();
    // This is the atlas's own list, not a copy, so edits by the caller change the atlas.
    return atlas->mSprites;
}

void UIAtlas::set_spriteList(Ref<SpriteList> value) { FinalAtlas()->mSprites = value; }

Ref<Texture> UIAtlas::get_texture()
{
    Ref<Material> mat = FinalAtlas()->mMaterial;
    return Object::IsAlive(mat.Get()) ? mat->get_mainTexture() : nullptr;
}

float UIAtlas::get_pixelSize() { return FinalAtlas()->mPixelSize; }

void UIAtlas::set_pixelSize(float value)
{
    UIAtlas* atlas = FinalAtlas();
    // Clamped before the comparison, so setting 10 on an atlas already at 4 counts as no change
    // and notifies nobody.
    const float clamped = Mathf::Clamp(value, 0.25f, 4.0f);
    if (atlas->mPixelSize != clamped)
    {
        atlas->mPixelSize = clamped;
        atlas->MarkAsChanged();
    }
}

void UIAtlas::set_replacement(Ref<UIAtlas> value)
{
    Ref<UIAtlas> rep = value;
    // Choosing itself means having no replacement.
    if (rep.Get() == this)
        rep = nullptr;
    if (rep.Get() == mReplacement.Get())
        return;
    // Breaks a loop of two: if B already points here and this atlas is now to point to B, B gives
    // up its replacement first. The nested call passes null, so it goes no deeper.
    if (rep != nullptr && rep->mReplacement.Get() == this)
        rep->set_replacement(nullptr);
    // A longer cycle cannot be broken on one side: refuse it.
    if (rep != nullptr && rep->References(Ref<UIAtlas>(this)))
    {
        Debug::LogWarning(Scripting::NewString(kReplacementCycleWarning), Ref<Object>(this));
        return;
    }
    // Announced while the old replacement is still in place, so the chain being left is told as
    // well; the call at the end covers the new one.
    if (HasReplacement())
        MarkAsChanged();
    mReplacement = rep;
    // Reads now go to the replacement, so the own material is dropped. Removing the replacement
    // later does not bring it back.
    if (rep != nullptr)
        mMaterial = nullptr;
    MarkAsChanged();
}

// Returns a position in mSprites, or -1 when the name is not indexed. The position may be out of
// date, so GetOwnSprite checks it against the list.
std::int32_t UIAtlas::IndexLookup(const System::String* name)
{
    if (mIndexKeys.IsNull() || mIndexCount == 0)
        return -1;
    const std::u16string_view key = View(name);
    // The table length is a power of two, so the mask keeps the low bits of the hash: length 16
    // gives mask 15 and slots 0 to 15.
    const std::uint32_t mask = std::uint32_t(mIndexKeys.Length() - 1);
    // A taken slot sends the search to the next one, wrapping at the end. The loop stops only at a
    // match or an empty slot, so the table must never be full.
    for (std::uint32_t slot = Hash(key) & mask;; slot = (slot + 1) & mask)
    {
        const System::String* stored = mIndexKeys.Data()[slot].Get();
        if (stored == nullptr)
            return -1;
        if (View(stored) == key)
            return mIndexValues.Data()[slot];
    }
}

// Needs a table with a free slot, which RebuildNameIndex provides. It must probe exactly as
// IndexLookup does, or stored names could not be found again.
void UIAtlas::IndexStore(StringRef name, std::int32_t value)
{
    const std::u16string_view key = View(name.Get());
    const std::uint32_t mask = std::uint32_t(mIndexKeys.Length() - 1);
    for (std::uint32_t slot = Hash(key) & mask;; slot = (slot + 1) & mask)
    {
        const System::String* stored = mIndexKeys.Data()[slot].Get();
        if (stored == nullptr)
        {
            mIndexKeys.Data()[slot] = name;
            mIndexValues.Data()[slot] = value;
            // Counts different names, not records.
            ++mIndexCount;
            return;
        }
        if (View(stored) == key)
        {
            // A repeated name takes over the slot, so the last record of that name in the list is
            // the one found.
            mIndexValues.Data()[slot] = value;
            return;
        }
    }
}

void UIAtlas::RebuildNameIndex()
{
    const std::int32_t count = mSprites->Count();
    // At most half full, so every probe ends at an empty slot.
    std::int32_t capacity = 8;
    // Doubling keeps the length a power of two for the mask. Four records fit in 8 slots; five
    // need at least 10 and get 16.
    while (capacity < count * 2)
        capacity *= 2;
    // New arrays start with null keys, which is how the probes recognise an empty slot.
    mIndexKeys = Scripting::ArrayRef<StringRef>::New(capacity);
    mIndexValues = Scripting::ArrayRef<std::int32_t>::New(capacity);
    mIndexCount = 0;
    for (std::int32_t i = 0; i < count; ++i)
    {
        Ref<UISpriteRecord> record = (*mSprites)[i];
        if (record != nullptr && record->name != nullptr)
            IndexStore(record->name, i);
    }
}

Ref<UISpriteRecord> UIAtlas::GetSprite(StringRef name)
{
    // The final atlas answers itself: no further walk, even in a loop.
    return FinalAtlas()->GetOwnSprite(name);
}

// Looks only at this atlas and never follows the replacement. An empty name finds nothing.
Ref<UISpriteRecord> UIAtlas::GetOwnSprite(StringRef name)
{
    if (IsEmpty(name))
        return nullptr;
    if (mSprites->Count() == 0)
        UpgradeOwnLegacySprites();
    const std::int32_t count = mSprites->Count();
    if (count == 0)
        return nullptr;
    // Comparing counts is a cheap sign that records were added or removed since the index was
    // built.
    if (mIndexCount != count)
        RebuildNameIndex();
    std::int32_t index = IndexLookup(name.Get());
    if (index != -1)
    {
        // A position outside the list gets one rebuild and a second try before the search gives
        // up.
        if (index < 0 || index >= mSprites->Count())
        {
            RebuildNameIndex();
            index = IndexLookup(name.Get());
            if (index < 0 || index >= mSprites->Count())
                return nullptr;
        }
        return (*mSprites)[index];
    }
    // Reached when the index lacks the name, for example after a record was renamed in place,
    // which leaves the count unchanged. A hit rebuilds the index, so the next lookup does not need
    // the scan.
    for (std::int32_t i = 0; i < count; ++i)
    {
        Ref<UISpriteRecord> record = (*mSprites)[i];
        if (record == nullptr || IsEmpty(record->name))
            continue;
        if (System::String::Equals(record->name.Get(), name.Get()))
        {
            RebuildNameIndex();
            return record;
        }
    }
    return nullptr;
}

// An exact name is returned as it is; otherwise one of the names beginning with it is drawn at
// random. The prefix is case-sensitive, and null is returned when nothing matches.
StringRef UIAtlas::GetRandomSprite(StringRef startsWith)
{
    if (GetSprite(startsWith) != nullptr)
        return startsWith;
    if (startsWith == nullptr)
        return nullptr;
    Ref<SpriteList> list = get_spriteList();
    const std::u16string_view prefix = View(startsWith.Get());
    std::vector<StringRef> names;
    for (std::int32_t i = 0; i < list->Count(); ++i)
    {
        Ref<UISpriteRecord> record = (*list)[i];
        if (record != nullptr && record->name != nullptr && View(record->name.Get()).starts_with(prefix))
            names.push_back(record->name);
    }
    if (names.empty())
        return nullptr;
    // Passing the size as the upper bound relies on Range leaving that bound out; the last index
    // drawn is size - 1.
    return names[std::size_t(Random::Range(0, std::int32_t(names.size())))];
}

bool InvariantCollatesBefore(const System::String* a, const System::String* b)
{
    return CollatesBefore(a, b);
}

// Sorts this atlas's own records, not those of its replacement. Records with equal names may end
// up in either order, since std::sort is not stable.
void UIAtlas::SortByName()
{
    if (mSprites->Count() < 2)
        return;
    std::vector<Ref<UISpriteRecord>> records;
    for (std::int32_t i = 0; i < mSprites->Count(); ++i)
        records.push_back((*mSprites)[i]);
    std::sort(records.begin(), records.end(), [](const Ref<UISpriteRecord>& a, const Ref<UISpriteRecord>& b) {
        // A null record counts as a null name, so it moves to the front instead of being
        // dereferenced.
        const System::String* na = a == nullptr ? nullptr : a->name.Get();
        const System::String* nb = b == nullptr ? nullptr : b->name.Get();
        return CollatesBefore(na, nb);
    });
    // Written back into the same list, so everyone holding it sees the new order.
    for (std::int32_t i = 0; i < mSprites->Count(); ++i)
        (*mSprites)[i] = records[std::size_t(i)];
}

Ref<FastList<StringRef>> UIAtlas::ListSpriteNames()
{
    Ref<SpriteList> list = get_spriteList();
    Ref<FastList<StringRef>> names = FastList<StringRef>::New();
    for (std::int32_t i = 0; i < list->Count(); ++i)
    {
        Ref<UISpriteRecord> record = (*list)[i];
        if (record != nullptr && !IsEmpty(record->name))
            names->Add(record->name);
    }
    return names;
}

// Two passes: a name equal to match, ignoring case, is returned alone; otherwise each word of
// match must occur somewhere in the name, in any order. "btn red" finds "Red_Btn_Large".
Ref<FastList<StringRef>> UIAtlas::ListSpriteNames(StringRef match)
{
    if (IsEmpty(match))
        return ListSpriteNames();
    Ref<SpriteList> list = get_spriteList();
    Ref<FastList<StringRef>> names = FastList<StringRef>::New();
    const std::u16string wanted = LowerText(View(match.Get()));
    for (std::int32_t i = 0; i < list->Count(); ++i)
    {
        Ref<UISpriteRecord> record = (*list)[i];
        if (record != nullptr && !IsEmpty(record->name) && LowerText(View(record->name.Get())) == wanted)
        {
            names->Add(record->name);
            return names;
        }
    }
    std::vector<std::u16string> pieces;
    std::u16string_view rest = View(match.Get());
    while (!rest.empty())
    {
        const std::size_t space = rest.find(u' ');
        // Without a further space the length is npos and the piece takes the whole rest.
        const std::u16string_view piece = rest.substr(0, space);
        // Spaces in a row give empty pieces, which are dropped. A match of spaces alone leaves no
        // pieces, and then every named sprite passes the test below.
        if (!piece.empty())
            pieces.push_back(LowerText(piece));
        if (space == std::u16string_view::npos)
            break;
        rest.remove_prefix(space + 1);
    }
    for (std::int32_t i = 0; i < list->Count(); ++i)
    {
        Ref<UISpriteRecord> record = (*list)[i];
        if (record == nullptr || IsEmpty(record->name))
            continue;
        const std::u16string name = LowerText(View(record->name.Get()));
        const bool all = std::all_of(pieces.begin(), pieces.end(), [&](const std::u16string& piece) {
            return name.find(piece) != std::u16string::npos;
        });
        if (all)
            names->Add(record->name);
    }
    return names;
}

bool UIAtlas::References(Ref<UIAtlas> atlas)
{
    return Object::IsAlive(atlas.Get()) && ReplacementChain::Reaches(this, atlas.Get(), kMaxChain);
}

// Related means the same atlas, or either one reaching the other through replacements. A dead or
// null atlas is related to nothing.
bool UIAtlas::CheckIfRelated(Ref<UIAtlas> a, Ref<UIAtlas> b)
{
    if (!Object::IsAlive(a.Get()) || !Object::IsAlive(b.Get()))
        return false;
    return a.Get() == b.Get() || a->References(b) || b->References(a);
}

void UIAtlas::MarkAsChanged()
{
    // The whole chain is visited because a user of one atlas may be showing data read from
    // another.
    ReplacementChain::VisitFromFarEnd(this, kMaxChain, [](UIAtlas& each) { each.MarkThisAsChanged(); });
}

void UIAtlas::MarkThisAsChanged()
{
    // Copied: a listener may register another while refreshing.
    const std::vector<ChangeListener> listeners = Listeners();
    for (ChangeListener listener : listeners)
        listener(Ref<UIAtlas>(this));
}

bool UIAtlas::UpgradeLegacySprites()
{
    return FinalAtlas()->UpgradeOwnLegacySprites();
}

bool UIAtlas::UpgradeOwnLegacySprites()
{
    // Existing records are never mixed with converted ones. Without a material nothing is touched,
    // so the conversion can still happen once one is set.
    if (mSprites->Count() != 0 || mLegacySprites->Count() == 0 || !Object::IsAlive(mMaterial.Get()))
        return false;
    // The size used for the conversion when the material has no texture.
    std::int32_t width = 512;
    std::int32_t height = 512;
    Ref<Texture> tex = mMaterial->get_mainTexture();
    if (Object::IsAlive(tex.Get()))
    {
        width = tex->get_width();
        height = tex->get_height();
    }
    for (std::int32_t i = 0; i < mLegacySprites->Count(); ++i)
    {
        Ref<LegacySprite> old = (*mLegacySprites)[i];
        if (old == nullptr)
            continue;
        Rect outer = old->outer;
        Rect inner = old->inner;
        if (mCoordinates == Coordinates::TexCoords)
        {
            outer = LoomMath::TexCoordsToPixels(outer, width, height, true);
            inner = LoomMath::TexCoordsToPixels(inner, width, height, true);
        }
        Ref<UISpriteRecord> record = UISpriteRecord::New();
        record->name = old->name;
        record->x = Mathf::RoundToInt(outer.get_xMin());
        record->y = Mathf::RoundToInt(outer.get_yMin());
        record->width = Mathf::RoundToInt(outer.get_width());
        record->height = Mathf::RoundToInt(outer.get_height());
        // The old padding is a fraction of the sprite's size: 0.1 of a width of 64 is 6.4, stored
        // as 6.
        record->paddingLeft = Mathf::RoundToInt(old->paddingLeft * outer.get_width());
        record->paddingRight = Mathf::RoundToInt(old->paddingRight * outer.get_width());
        record->paddingBottom = Mathf::RoundToInt(old->paddingBottom * outer.get_height());
        record->paddingTop = Mathf::RoundToInt(old->paddingTop * outer.get_height());
        // The border is the gap between the outer and inner rectangles: outer x from 10 to 74 and
        // inner x from 14 to 70 give 4 on both sides. In y the top is yMin, so the top border is
        // measured from there and the bottom one from yMax.
        record->borderLeft = Mathf::RoundToInt(inner.get_xMin() - outer.get_xMin());
        record->borderRight = Mathf::RoundToInt(outer.get_xMax() - inner.get_xMax());
        record->borderBottom = Mathf::RoundToInt(outer.get_yMax() - inner.get_yMax());
        record->borderTop = Mathf::RoundToInt(inner.get_yMin() - outer.get_yMin());
        mSprites->Add(record);
    }
    // Emptied so that the same records cannot be converted a second time if mSprites is emptied
    // later.
    mLegacySprites->Clear();
    return true;
}
