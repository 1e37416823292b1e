/*
 * Turns each entry of the description's "skins" list into 26 small painted textures and one
 * MonoBehaviour that holds twenty styles. Constant tables drive it: one gives each texture's
 * colours, the other gives each style's texture numbers, offsets and sizes. Pixels are painted
 * from the first table, then the styles refer to those textures by keys built from the same
 * numbers. Results gather in a separate list and join "objects" only once every skin has passed
 * its checks, so an error leaves the description's content as it was.
 */
#include "Tools/DataBuilder/SkinStep.h"
#include "Tools/DataBuilder/PrefabObjects.h"

#include <array>
#include <cstdint>

using namespace PrefabObjects;

// The position in this list is what ties everything together: entry t is painted by
// kTexturePaints[t], gets the key number t + 1 and the local id of the skin plus 1 + t. Moving or
// inserting a name therefore shifts the numbers in kStylePaints and the ids of the textures after
// it.
const char* const kSkinTextureNames[kSkinTextureCount] = {
    "box.png", "button active.png", "button hover.png", "button on hover.png", "button on.png", "button.png",
    "horizontal scrollbar thumb.png", "horizontal scrollbar.png", "horizontalslider.png", "slider thumb active.png",
    "slider thumb.png", "slidert humb hover.png", "toggle active.png", "toggle hover.png", "toggle on hover.png",
    "toggle on.png", "toggle on active.png", "toggle.png", "vertical scrollbar thumb.png", "vertical scrollbar.png",
    "verticalslider.png", "window on.png", "window.png", "textfield.png", "textfield on.png", "textfield hover.png",
};

namespace
{
using Rgba = std::array<int, 4>;

// One square texture, with colours as red, green, blue and alpha from 0 to 255, the order in which
// PaintTexture writes them.
struct TexturePaint
{
    // Width and height in pixels.
    int size;
    Rgba fill;
    Rgba rim;
    bool mark; // a toggle that is on
};

// In the order of kSkinTextureNames.
constexpr TexturePaint kTexturePaints[kSkinTextureCount] = {
    {12, {40, 40, 40, 200}, {20, 20, 20, 230}, false},    // box
    {12, {50, 50, 50, 240}, {130, 130, 130, 255}, false}, // button active
    {12, {88, 88, 88, 240}, {30, 30, 30, 255}, false},    // button hover
    {12, {68, 94, 134, 240}, {30, 30, 30, 255}, false},   // button on hover
    {12, {54, 76, 112, 240}, {30, 30, 30, 255}, false},   // button on
    {12, {70, 70, 70, 240}, {25, 25, 25, 255}, false},    // button
    {12, {100, 100, 100, 230}, {40, 40, 40, 255}, false}, // horizontal scrollbar thumb
    {12, {30, 30, 30, 180}, {15, 15, 15, 200}, false},    // horizontal scrollbar
    {12, {30, 30, 30, 200}, {15, 15, 15, 220}, false},    // horizontalslider
    {12, {150, 150, 150, 255}, {60, 60, 60, 255}, false}, // slider thumb active
    {12, {110, 110, 110, 255}, {40, 40, 40, 255}, false}, // slider thumb
    {12, {130, 130, 130, 255}, {40, 40, 40, 255}, false}, // slider thumb hover
    {14, {50, 50, 50, 240}, {130, 130, 130, 255}, false}, // toggle active
    {14, {80, 80, 80, 240}, {30, 30, 30, 255}, false},    // toggle hover
    {14, {80, 80, 80, 240}, {30, 30, 30, 255}, true},     // toggle on hover
    {14, {60, 60, 60, 240}, {25, 25, 25, 255}, true},     // toggle on
    {14, {50, 50, 50, 240}, {130, 130, 130, 255}, true},  // toggle on active
    {14, {60, 60, 60, 240}, {25, 25, 25, 255}, false},    // toggle
    {12, {100, 100, 100, 230}, {40, 40, 40, 255}, false}, // vertical scrollbar thumb
    {12, {30, 30, 30, 180}, {15, 15, 15, 200}, false},    // vertical scrollbar
    {12, {30, 30, 30, 200}, {15, 15, 15, 220}, false},    // verticalslider
    {24, {38, 38, 44, 240}, {80, 80, 100, 255}, false},   // window on
    {24, {35, 35, 35, 235}, {15, 15, 15, 255}, false},    // window
    {12, {25, 25, 25, 230}, {70, 70, 70, 255}, false},    // textfield
    {12, {25, 25, 25, 230}, {90, 130, 200, 255}, false},  // textfield on
    {12, {25, 25, 25, 230}, {100, 100, 100, 255}, false}, // textfield hover
};

// Texture numbers (1 to 26, 0 for none) of normal, hover, active, focused,
// then the "on" four.
using States = std::array<int, 8>;
using Offsets = std::array<int, 4>; // left, right, top, bottom

// One style of the skin. The texture numbers in states count from 1, so that an empty list means
// no background at all. In the toggle's {18, 14, 13, 0, 16, 15, 17, 0}, 18 is entry 17 of the
// texture tables, "toggle.png", and the zeros leave the two focused states bare.
struct StylePaint
{
    // The member of the skin's behaviour this style is stored under; name is the text stored
    // inside the style itself.
    const char* field;
    const char* name;
    States states;
    Offsets border;
    Offsets margin;
    Offsets padding;
    int alignment; // upper left 0, upper centre 1, middle left 3, middle centre 4
    // Zero leaves a direction unfixed. The horizontal slider fixes only its height, at 12, and
    // stretches in width; the vertical one fixes only its width.
    float fixedWidth;
    float fixedHeight;
    bool stretchWidth;
    bool wordWrap;
};

// The skin's twenty slots in their stored order, under the names the skin
// registers them by.
const StylePaint kStylePaints[] = {
    {"boxStyle", "box", {1, 0, 0, 0, 1, 0, 0, 0}, {6, 6, 6, 6}, {4, 4, 4, 4}, {4, 4, 4, 4}, 1, 0, 0, true, false},
    {"buttonStyle", "button", {6, 3, 2, 0, 5, 4, 2, 0}, {6, 6, 6, 6}, {4, 4, 4, 4}, {6, 6, 3, 3}, 4, 0, 0, true, false},
    {"toggleStyle", "toggle", {18, 14, 13, 0, 16, 15, 17, 0}, {14, 0, 14, 0}, {4, 4, 4, 4}, {15, 0, 3, 0}, 3, 0, 0,
     true, false},
    {"labelStyle", "label", {}, {}, {4, 4, 4, 4}, {2, 2, 3, 3}, 0, 0, 0, true, true},
    {"textFieldStyle", "text field", {24, 26, 0, 25, 25, 0, 0, 25}, {4, 4, 4, 4}, {4, 4, 4, 4}, {3, 3, 3, 3}, 0, 0, 0,
     true, false},
    {"textAreaStyle", "text area", {24, 26, 0, 25, 25, 0, 0, 25}, {4, 4, 4, 4}, {4, 4, 4, 4}, {3, 3, 3, 3}, 0, 0, 0,
     true, true},
    {"windowStyle", "window", {23, 0, 0, 0, 22, 0, 0, 0}, {8, 8, 18, 8}, {0, 0, 0, 0}, {8, 8, 20, 8}, 1, 0, 0, true,
     false},
    {"horizontalSliderStyle", "slider h", {9, 0, 0, 0, 0, 0, 0, 0}, {3, 3, 0, 0}, {4, 4, 4, 4}, {}, 0, 0, 12, true,
     false},
    {"horizontalSliderThumbStyle", "slider h knob", {11, 12, 10, 0, 0, 0, 0, 0}, {4, 4, 4, 4}, {}, {}, 0, 10, 12, false,
     false},
    {"verticalSliderStyle", "slider v", {21, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 3, 3}, {4, 4, 4, 4}, {}, 0, 12, 0, false,
     false},
    {"verticalSliderThumbStyle", "slider v knob", {11, 12, 10, 0, 0, 0, 0, 0}, {4, 4, 4, 4}, {}, {}, 0, 12, 10, false,
     false},
    {"horizontalScrollbarStyle", "scrollbar h", {8, 0, 0, 0, 0, 0, 0, 0}, {4, 4, 0, 0}, {4, 4, 1, 4}, {}, 0, 0, 12,
     true, false},
    {"horizontalScrollbarThumbStyle", "scrollbar h knob", {7, 0, 0, 0, 0, 0, 0, 0}, {4, 4, 4, 4}, {}, {}, 0, 0, 12,
     true, false},
    {"horizontalScrollbarLeftButtonStyle", "scrollbar h back", {}, {}, {}, {}, 0, 0, 0, false, false},
    {"horizontalScrollbarRightButtonStyle", "scrollbar h forward", {}, {}, {}, {}, 0, 0, 0, false, false},
    {"verticalScrollbarStyle", "scrollbar v", {20, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 4, 4}, {1, 4, 4, 4}, {}, 0, 12, 0,
     false, false},
    {"verticalScrollbarThumbStyle", "scrollbar v knob", {19, 0, 0, 0, 0, 0, 0, 0}, {4, 4, 4, 4}, {}, {}, 0, 12, 0,
     false, false},
    {"verticalScrollbarUpButtonStyle", "scrollbar v back", {}, {}, {}, {}, 0, 0, 0, false, false},
    {"verticalScrollbarDownButtonStyle", "scrollbar v forward", {}, {}, {}, {}, 0, 0, 0, false, false},
    {"scrollViewStyle", "scroll view", {}, {}, {}, {}, 0, 0, 0, true, false},
};
// The table takes its length from its entries, so a dropped or extra row would otherwise compile
// and give a skin with the wrong number of styles.
static_assert(sizeof(kStylePaints) / sizeof(kStylePaints[0]) == 20, "one paint per slot");

// In the order of States, so that one index picks both the texture number and the member it
// belongs to.
constexpr const char* kStateFields[8] = {"m_Normal",   "m_Hover",   "m_Active",   "m_Focused",
                                         "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused"};

// A flat panel with a one-pixel rim and its corner pixels left out, so that
// nine-slicing keeps the corners round; the toggles that are on carry a
// light square in the middle. Symmetric, so the row order does not matter.
Json PaintTexture(const TexturePaint& paint, rapidjson::Document::AllocatorType& a)
{
    const int n = paint.size;
    Json pixels(rapidjson::kArrayType);
    // One array element per channel, so a 14 pixel texture reserves 784 and the loops below never
    // have to grow the array.
    pixels.Reserve(rapidjson::SizeType(n * n * 4), a);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
        {
            const bool edgeX = x == 0 || x == n - 1;
            const bool edgeY = y == 0 || y == n - 1;
            // The tests run from the outside in: corner, then rim, then mark, since a corner pixel
            // is on both edges and would otherwise get the rim colour. For n = 14, n / 4 is 3, so
            // the mark covers 4 to 9 both ways, a six pixel square that leaves four pixels free on
            // each side.
            Rgba colour = paint.fill;
            if (edgeX && edgeY)
                colour = {0, 0, 0, 0};
            else if (edgeX || edgeY)
                colour = paint.rim;
            else if (paint.mark && x >= n / 4 + 1 && x < n - n / 4 - 1 && y >= n / 4 + 1 && y < n - n / 4 - 1)
                colour = {225, 225, 225, 255};
            for (int channel : colour)
                pixels.PushBack(channel, a);
        }
    return pixels;
}

// Takes the offsets as left, right, top, bottom, so the window's border {8, 8, 18, 8} has its 18
// at the top. Missing table values are zero and are still written.
Json OffsetFields(const Offsets& offsets, rapidjson::Document::AllocatorType& a)
{
    Json fields(rapidjson::kObjectType);
    fields.AddMember("m_Left", offsets[0], a);
    fields.AddMember("m_Right", offsets[1], a);
    fields.AddMember("m_Top", offsets[2], a);
    fields.AddMember("m_Bottom", offsets[3], a);
    return fields;
}
}

// Returns true with nothing done when there are no skins, and otherwise removes "skins" after
// expanding it, so a second call finds nothing to do. An empty list still needs "objects" to be
// present.
bool ExpandSkins(rapidjson::Document& description, std::string* error)
{
    if (!description.IsObject() || !description.HasMember("skins"))
        return true;
    rapidjson::Document::AllocatorType& a = description.GetAllocator();
    const Json& skins = description["skins"];
    if (!skins.IsArray())
        return Fail(error, "skins: expected a list");
    if (!description.HasMember("objects") || !description["objects"].IsArray())
        return Fail(error, "objects: expected a list");

    // Built with the description's own allocator, so its entries can later be moved into "objects"
    // without a deep copy.
    Json added(rapidjson::kArrayType);
    for (rapidjson::SizeType i = 0; i < skins.Size(); ++i)
    {
        const std::string path = "skins[" + std::to_string(i) + "]";
        const Json& skin = skins[i];
        if (!skin.IsObject())
            return Fail(error, path + ": expected an object");
        std::string key, file, script, font;
        // These three are required and must not be empty: the key is the prefix of every texture
        // key, and the other two go into the written objects.
        for (const auto& [field, out] : {std::pair{"key", &key}, std::pair{"file", &file}, std::pair{"script", &script}})
        {
            if (!ReadText(skin, field, out) || out->empty())
                return Fail(error, path + "." + field + ": expected a text");
        }
        // The font may be missing, but one that is given must be a non-empty text. After this
        // check, an empty font means that none was given.
        if (skin.HasMember("font") && (!ReadText(skin, "font", &font) || font.empty()))
            return Fail(error, path + ".font: expected a text");
        // Zero is refused because Writer::Add would leave the id out. A skin with id 100 takes 100
        // for itself and 101 to 126 for its textures, so other objects in the same file must keep
        // clear of that whole range.
        if (!skin.HasMember("localID") || !skin["localID"].IsInt64() || skin["localID"].GetInt64() <= 0)
            return Fail(error, path + ".localID: expected a whole number above 0");
        const std::int64_t localID = skin["localID"].GetInt64();

        Writer writer(a, added, file, key);
        // Shared by the textures and the styles that refer to them, so both spell a key alike:
        // skin "Skin" and number 6 give "SkinTexture6".
        const auto textureKey = [&](int number) { return key + "Texture" + std::to_string(number); };
        for (int t = 0; t < kSkinTextureCount; ++t)
        {
            const TexturePaint& paint = kTexturePaints[t];
            std::string name = kSkinTextureNames[t];
            // Drops the last four characters, so each name in the table must end in a four
            // character extension.
            name.erase(name.size() - 4); // ".png"
            writer.AddTexture(textureKey(t + 1), name, paint.size, paint.size, PaintTexture(paint, a), false,
                              localID + 1 + t);
        }

        Json fields(rapidjson::kObjectType);
        fields.AddMember("m_Enabled", 1, a);
        fields.AddMember("m_Script", writer.Text(script), a);
        fields.AddMember("m_Name", "GameSkin", a);
        if (!font.empty())
            fields.AddMember("m_Font", writer.Text(font), a);
        // Every style writes all eight states, even one without textures, because the text colour
        // is needed there too.
        for (const StylePaint& paint : kStylePaints)
        {
            Json style(rapidjson::kObjectType);
            style.AddMember("m_Name", Json(paint.name, a), a);
            for (int s = 0; s < 8; ++s)
            {
                Json state(rapidjson::kObjectType);
                // A zero has no texture behind it, so the member is left out instead of naming a
                // key that doesn't exist.
                if (paint.states[s] != 0)
                    state.AddMember("m_Background", writer.Text(textureKey(paint.states[s])), a);
                // Light text on the dark screens; brighter where the pointer is.
                const double light = s == 1 || s == 5 ? 1.0 : 0.9;
                state.AddMember("m_TextColor", writer.Numbers({light, light, light, 1.0}), a);
                // The name comes from a pointer, not a literal, so it is copied with the
                // allocator.
                style.AddMember(Json(kStateFields[s], a), state, a);
            }
            style.AddMember("m_Border", OffsetFields(paint.border, a), a);
            style.AddMember("m_Margin", OffsetFields(paint.margin, a), a);
            style.AddMember("m_Padding", OffsetFields(paint.padding, a), a);
            style.AddMember("m_Alignment", paint.alignment, a);
            style.AddMember("m_WordWrap", paint.wordWrap, a);
            style.AddMember("m_FixedWidth", paint.fixedWidth, a);
            style.AddMember("m_FixedHeight", paint.fixedHeight, a);
            style.AddMember("m_StretchWidth", paint.stretchWidth, a);
            fields.AddMember(Json(paint.field, a), style, a);
        }
        // Added after its textures but under the lowest id; the references go by key.
        writer.Add(key, "MonoBehaviour", std::move(fields), localID);
    }
    // Nothing can fail from here on. PushBack moves each entry and leaves a null in added, which
    // is not read again.
    Json& objects = description["objects"];
    for (rapidjson::SizeType i = 0; i < added.Size(); ++i)
        objects.PushBack(added[i], a);
    // Must come last: rapidjson fills the gap with the last member, so the references skins and
    // objects can't be relied on afterwards.
    description.RemoveMember("skins");
    return true;
}
