// The internal calls of text and canvas: the list filling rule of the text
// generator, its errors in their order, a canvas setter, the fonts' plain
// getters and the three vertex-stream helpers with their checks.

#include "Runtime/Mono/TextCanvasBindings.h"

#include "Platform/ManagedRuntime/ManagedList.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextGenerator.h"
#include "Runtime/UI/Canvas.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
using MonoTests::Raised;
using System::Collections::Generic::List;

// Value records as scripts declare them, registered once as test classes.
template <class Value>
struct Record
{
    Value value;
    inline static ScriptingClassPtr s_ScriptingClass = nullptr;

    // SetUp runs before each test, but a class may be entered just once per record type. A filled
    // s_ScriptingClass therefore ends the call, and the class of the first test serves the later
    // ones.
    static void Register(const char* name)
    {
        if (s_ScriptingClass != nullptr)
            return;
        ScriptingClassDefinition definition;
        definition.m_Namespace = "TextCanvasTests";
        definition.m_Name = name;
        definition.m_Parent = GetScriptingCorlibClasses().m_ValueType;
        // OpenList refuses lists whose element class is not a value type, so the records have to
        // be registered as value types to get past it.
        definition.m_Kind = ScriptingTypeKind::ValueType;
        definition.m_Flags = kTypeAttributePublic | kTypeAttributeSealed | kTypeAttributeSequentialLayout;
        // The instance size counts a two-pointer object header and the value, the value size the
        // value alone. For Color on a 64-bit platform that is 2 * 8 + 4 = 20 bytes against 4.
        definition.m_InstanceSize = 2 * sizeof(void*) + sizeof(Value);
        definition.m_ValueSize = sizeof(Value);
        definition.m_HasReferences = false;
        s_ScriptingClass = RegisterScriptingClass(GetCorlibImage(), definition);
    }
};
using Vertex = Record<UIVertex>;
using Position = Record<Vector3f>;
using Coordinate = Record<Vector2f>;
using Tangent = Record<Vector4f>;
using Color = Record<std::uint32_t>;

// Sets the list's fields directly, so array length and size can be chosen apart: (100, 7) gives
// spare room, while (2, 5) claims more entries than the array has. Nothing is checked here;
// refusing such a list is up to the calls under test.
template <class T>
List<T>* NewListWith(std::int32_t arrayLength, std::int32_t size)
{
    List<T>* list = Scripting::NewList<T>().Get();
    list->m_Items = Scripting::ArrayRef<T>::New(arrayLength);
    list->m_Size = size;
    // A start value other than 0 shows that a fill adds one to the version instead of setting it:
    // 3 becomes 4.
    list->m_Version = 3;
    return list;
}

// The array is exactly as long as the values, without spare room. A later fill with more records
// must therefore give the list a new array.
template <class T, class Value>
List<T>* NewListOf(const std::vector<Value>& values)
{
    List<T>* list = NewListWith<T>(std::int32_t(values.size()), std::int32_t(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i)
        list->m_Items.Data()[i].value = values[i];
    return list;
}

class TextCanvasBindingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Vertex::Register("UIVertex");
        Position::Register("Vector3");
        Coordinate::Register("Vector2");
        Tangent::Register("Vector4");
        Color::Register("Color32");
        StartObjectModel(nullptr, CoreClasses::Engine, CameraClasses::Engine, CanvasClasses::Engine);
    }
    void TearDown() override { StopObjectModel(); }

    // A managed object whose first field holds the native address.
    static ScriptingObjectPtr Handle(void* native = nullptr)
    {
        // Without an argument the wrapper has a null native address, which is how a disposed
        // generator or a destroyed object looks to the calls. The tests use that form for the
        // NullReferenceException cases.
        ScriptingObjectPtr handle = NewScriptingObject(MonoTests::GetEngineObjectClass());
        SetCachedPtrOnScriptingObject(handle, native);
        return handle;
    }
    // The calls take lists as plain managed objects. The conversion through void* keeps the
    // address and drops the static type, so a list of wrong records can be passed on purpose.
    static ScriptingObjectPtr AsObject(void* list) { return static_cast<ScriptingObjectPtr>(list); }
};
} // namespace

TEST_F(TextCanvasBindingsTest, GeneratorListsKeepALongerArrayAndRaiseInOrder)
{
    ScriptingObjectPtr generator = Handle();
    TextGenerator_Init(generator);
    // The native arrays are filled by hand through this address, so the list rules are tested
    // without a font or a layout.
    auto* native = static_cast<NativeTextGenerator*>(GetCachedPtrFromScriptingObject(generator));
    ASSERT_NE(nullptr, native);
    for (int i = 0; i < 40; ++i)
    {
        UIVertex vertex;
        // The position carries the record's index, so reading x = 39 at entry 39 proves that the
        // last record was copied to the right place.
        vertex.position = Vector3f(float(i), 0.0f, 0.0f);
        native->vertices.push_back(vertex);
    }

    // 40 vertices into an array of 100: the array stays, size 40, version + 1.
    List<Vertex>* roomy = NewListWith<Vertex>(100, 7);
    // Kept to compare addresses afterwards: equal contents would not show whether the array was
    // replaced.
    const System::Array* array = roomy->m_Items.Get();
    TextGenerator_GetVerticesInternal(generator, AsObject(roomy));
    EXPECT_EQ(array, roomy->m_Items.Get());
    EXPECT_EQ(40, roomy->m_Size);
    EXPECT_EQ(4, roomy->m_Version);
    EXPECT_EQ(39.0f, roomy->m_Items.Data()[39].value.position.x);
    // Into an array of 10: a new one of exactly 40.
    List<Vertex>* tight = NewListWith<Vertex>(10, 0);
    TextGenerator_GetVerticesInternal(generator, AsObject(tight));
    EXPECT_EQ(40, tight->m_Items.Length());

    // Invalid layouts still hand over what the arrays hold; counts say 0.
    EXPECT_EQ(0, TextGenerator_get_vertexCount(generator));
    native->valid = true;
    EXPECT_EQ(40, TextGenerator_get_vertexCount(generator));
    // The extents give just width and height; the returned rectangle starts at 0, 0 whatever they
    // are.
    native->rectExtents = Vector2f(30.0f, 12.0f);
    Rectf extents;
    TextGenerator_INTERNAL_get_rectExtents(generator, &extents);
    EXPECT_EQ(Rectf(0.0f, 0.0f, 30.0f, 12.0f), extents);

    // A null list is refused before a missing generator is noticed.
    ScriptingObjectPtr empty = Handle();
    EXPECT_EQ("ArgumentException: The results list cannot be null",
              Raised([&] { TextGenerator_GetLinesInternal(empty, nullptr); }));
    // The list is wrong here as well, since it holds vertices instead of lines. The missing
    // generator is still reported first, because it is resolved before the list's element type is
    // looked at.
    EXPECT_EQ("NullReferenceException: GetRef",
              Raised([&] { TextGenerator_GetLinesInternal(empty, AsObject(roomy)); }));
    EXPECT_EQ("NullReferenceException: GetRef", Raised([&] { TextGenerator_get_lineCount(empty); }));
    // A list of other records is refused too.
    EXPECT_EQ("ArgumentException: The results list holds elements of another type",
              Raised([&] { TextGenerator_GetLinesInternal(generator, AsObject(roomy)); }));

    ColorRGBAf white(1.0f, 1.0f, 1.0f, 1.0f);
    // Text and font are null, which raises nothing: the layout ends up invalid and the call
    // returns 0. The colour needs a real address, as the binding reads it in any case.
    EXPECT_EQ(0, TextGenerator_INTERNAL_CALL_Populate_Internal_cpp(generator, nullptr, nullptr, &white, 14, 1.0f, 1.0f,
                                                                  0, 1, 0, 10, 40, 0, 0, 0, 0, 100.0f, 50.0f, 0.5f,
                                                                  0.5f, 0, 0));
    EXPECT_EQ(0, TextGenerator_get_vertexCount(generator));

    TextGenerator_Dispose_cpp(generator);
    EXPECT_EQ(nullptr, GetCachedPtrFromScriptingObject(generator));
    // The first call cleared the address in the wrapper, so the second finds nothing and returns
    // without freeing again.
    TextGenerator_Dispose_cpp(generator);
}

TEST_F(TextCanvasBindingsTest, CanvasSortingOrderKeeps16BitsAndGoneObjectsRaise)
{
    GameObject& gameObject = CreateGameObject("canvas", {"RectTransform"});
    auto* canvas = static_cast<UI::Canvas*>(AddComponentByName(gameObject, "Canvas"));
    ScriptingObjectPtr wrapper = Handle(canvas);
    // The order is kept in 16 signed bits: 70000 - 65536 = 4464. The value -2 fits and comes back
    // with its sign.
    Canvas_set_sortingOrder(wrapper, 70000);
    EXPECT_EQ(4464, Canvas_get_sortingOrder(wrapper));
    Canvas_set_sortingOrder(wrapper, -2);
    EXPECT_EQ(-2, Canvas_get_sortingOrder(wrapper));
    EXPECT_EQ(1, Canvas_get_isRootCanvas(wrapper));
    EXPECT_EQ(UI::Canvas::kWorldSpace, Canvas_get_renderMode(wrapper));
    // A wrapper with a null address and a null wrapper raise alike. The message is empty here,
    // whereas the text generator's calls report "GetRef".
    EXPECT_EQ("NullReferenceException: ", Raised([&] { Canvas_get_sortingOrder(Handle()); }));
    EXPECT_EQ("NullReferenceException: ", Raised([&] { Canvas_get_scaleFactor(nullptr); }));
}

TEST_F(TextCanvasBindingsTest, FontGettersReadTheFont)
{
    auto* font = ProduceObject<TextRenderingPrivate::Font>();
    font->SetFontSize(14);
    font->SetConvertCase(TextRenderingPrivate::Font::kDynamicConvertCase);
    font->GetFontNames() = {"DejaVu Sans", "Arial"};
    ScriptingObjectPtr wrapper = Handle(font);
    EXPECT_EQ(14, Font_get_fontSize(wrapper));
    EXPECT_EQ(1, Font_get_dynamic(wrapper));
    const ScriptingArrayPtr names = Font_get_fontNames(wrapper);
    ASSERT_EQ(2, GetScriptingArrayLength(names));
    EXPECT_EQ("Arial", ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(ScriptingArrayGetReference(names, 1))));
    // A font without a material answers null instead of raising.
    EXPECT_EQ(nullptr, Font_get_material(wrapper));
}

TEST_F(TextCanvasBindingsTest, StreamHelpersBuildAndSplitVertices)
{
    // Four corners of a square. With the indices 0, 1, 2, 2, 3, 0 they become two triangles, so
    // corners 0 and 2 are used twice and six vertices come out.
    const std::vector<Vector3f> corners = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
    const std::vector<Vector2f> uvs = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    List<Vertex>* vertices = NewListWith<Vertex>(0, 0);
    List<Position>* positions = NewListOf<Position>(corners);
    // The four colours differ, so a vertex in the result can be traced back to the corner it was
    // taken from.
    List<Color>* colors = NewListOf<Color>(std::vector<std::uint32_t>{0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, ~0u});
    List<Coordinate>* uv0s = NewListOf<Coordinate>(uvs);
    List<Coordinate>* uv1s = NewListOf<Coordinate>(uvs);
    List<Position>* normals = NewListOf<Position>(std::vector<Vector3f>(4, Vector3f(0, 0, -1)));
    List<Tangent>* tangents = NewListOf<Tangent>(std::vector<Vector4f>(4, Vector4f(1, 0, 0, -1)));
    List<std::int32_t>* indices = Scripting::NewList<std::int32_t>().Get();
    for (std::int32_t index : {0, 1, 2, 2, 3, 0})
        indices->Add(index);

    CanvasRenderer_CreateUIVertexStreamInternal(AsObject(vertices), AsObject(positions), AsObject(colors),
                                                AsObject(uv0s), AsObject(uv1s), AsObject(normals), AsObject(tangents),
                                                AsObject(indices));
    ASSERT_EQ(6, vertices->m_Size);
    // Entry 3 of the index list is 2, hence corner (1, 1, 0); entry 5 is 0, hence the first
    // colour.
    EXPECT_EQ(Vector3f(1, 1, 0), vertices->m_Items.Data()[3].value.position);
    EXPECT_EQ(0xFF0000FFu, vertices->m_Items.Data()[5].value.color);

    List<std::int32_t>* split = Scripting::NewList<std::int32_t>().Get();
    CanvasRenderer_SplitIndiciesStreamsInternal(AsObject(vertices), AsObject(split));
    ASSERT_EQ(6, split->m_Size);
    // The built stream repeats shared corners, so each vertex is its own index and the split gives
    // 0 to 5.
    for (std::int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(i, split->m_Items.Data()[i]);

    List<Position>* splitPositions = NewListWith<Position>(0, 0);
    List<Color>* splitColors = NewListWith<Color>(0, 0);
    CanvasRenderer_SplitUIVertexStreamsInternal(AsObject(vertices), AsObject(splitPositions), AsObject(splitColors),
                                                AsObject(uv0s), AsObject(uv1s), AsObject(normals),
                                                AsObject(tangents));
    ASSERT_EQ(6, splitPositions->m_Size);
    // Vertex 4 was built from index 3, so the split returns the position and the colour of corner
    // 3.
    EXPECT_EQ(Vector3f(1, 0, 0), splitPositions->m_Items.Data()[4].value);
    EXPECT_EQ(~0u, splitColors->m_Items.Data()[4].value);
    // The uv, normal and tangent lists serve as targets now. They had arrays of 4, so the fill
    // replaced those with arrays of 6; positions and colors still hold 4 entries.
    EXPECT_EQ(6, uv0s->m_Size);

    // Lists are checked before anything is read or written.
    indices->Add(4);
    struct Case
    {
        const char* name;
        std::function<void()> call;
        const char* raised;
    };
    // Just the colour list varies. The bad index 4 added above stays in place for all these calls,
    // so the two colour list errors also show that lists are opened before indices are examined.
    auto create = [&](ScriptingObjectPtr colorList) {
        CanvasRenderer_CreateUIVertexStreamInternal(AsObject(vertices), AsObject(positions), colorList, AsObject(uv0s),
                                                    AsObject(uv1s), AsObject(normals), AsObject(tangents),
                                                    AsObject(indices));
    };
    // Five entries claimed on an array of two: a read that trusted the size would run past the
    // array.
    List<Vertex>* overstated = NewListWith<Vertex>(2, 5);
    // Index 4 sits at place 6, after the six good ones. It fits the uv, normal and tangent lists
    // with their 6 entries but not positions, which is the first stream tested. The uv list is
    // refused as colours because its records are 8 bytes instead of 4.
    const Case kCases[] = {
        {"an index beyond a stream", [&] { create(AsObject(colors)); },
         "ArgumentException: Index 4 at 6 is outside the positions list (4 entries)"},
        {"a null list", [&] { create(nullptr); }, "ArgumentException: The colors list cannot be null"},
        {"a list of other records", [&] { create(AsObject(uv0s)); },
         "ArgumentException: The colors list holds elements of another type"},
        {"a size beyond the items", [&] { CanvasRenderer_SplitIndiciesStreamsInternal(AsObject(overstated), AsObject(split)); },
         "ArgumentException: The vertices list's size 5 does not fit its items"},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(c.raised, Raised(c.call)) << c.name;
    EXPECT_EQ(6, vertices->m_Size) << "left alone";
}
