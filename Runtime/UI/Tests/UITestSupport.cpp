/*
 * Builds and tears down the small engine world that the UI tests run in, and makes the objects
 * they work on. StartWorld sets up the screen, graphics device and object model in that order, and
 * TearDown takes them down again in reverse. The object helpers all go through MakeObject, so each
 * object has a RectTransform and its parent before its components arrive. The mesh helpers need
 * the Mesh class that StartWorld registers.
 */
#include "Runtime/UI/Tests/UITestSupport.h"

#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Shaders/Renderers/ScreenManager.h"

#include <vector>

namespace
{
// The screen's creator is a lambda without captures, so the size reaches SizedScreen through these
// two variables. They outlive a test, and each StartWorld writes them anew.
int s_ScreenWidth = 200;
int s_ScreenHeight = 100;

class SizedScreen final : public ScreenManager
{
public:
    int GetWidth() const override { return s_ScreenWidth; }
    int GetHeight() const override { return s_ScreenHeight; }
};
} // namespace

// The renderer must already have a main record, for instance after an update of its canvas:
// neither the records pointer nor the index is tested here.
const CanvasRendererRecord& MainRecord(const UI::CanvasRenderer& renderer)
{
    const CanvasRendererHandle& handle = renderer.GetMainHandle();
    return handle.records->GetRecord(handle.recordIndex);
}

void UITest::SetUp()
{
    StartWorld(m_Device, ShaderClasses::StandIn);
}

void UITest::StartWorld(GfxDevice& device, ShaderClasses shaderClasses, TextureClasses textureClasses,
                        int screenWidth, int screenHeight)
{
    s_ScreenWidth = screenWidth;
    s_ScreenHeight = screenHeight;
    // The property names the batch sheets use.
    RunInitCallbacks();
    // The creator has to be in place before CreateScreenManager, which uses it to make the screen.
    SetScreenManagerCreator([]() -> ScreenManager* { return new SizedScreen(); });
    CreateScreenManager();
    SetGfxDevice(&device);
    StartObjectModel(nullptr, CoreClasses::Engine, CameraClasses::Engine, CanvasClasses::Engine, shaderClasses,
                     textureClasses);
    // The object model's tests put a stand-in under class 43.
    RTTI* record = FindRTTIByClassID(Mesh::kClassID);
    // ProduceObject goes by the class record, so the factory and the size must change together,
    // and only after StartObjectModel has filled the table.
    record->factory = &ObjectClass<Mesh>::Produce;
    record->size = static_cast<int>(sizeof(Mesh));
}

void UITest::TearDown()
{
    // Objects go first, while the device and the screen they may use still exist.
    StopObjectModel();
    SetGfxDevice(nullptr);
    DestroyScreenManager();
    SetScreenManagerCreator(nullptr);
}

GameObject& UITest::MakeObject(const char* name, std::initializer_list<const char*> components, GameObject* parent)
{
    GameObject& gameObject = CreateGameObject(name, {"RectTransform"});
    if (parent != nullptr)
    {
        EXPECT_TRUE(gameObject.QueryTransform()->SetParent(parent->QueryTransform(),
                                                          TransformParentMode::LocalPositionStays));
    }
    // Components are added after the parent is set, so a new Canvas or CanvasRenderer finds the
    // canvas above it at once. A name that cannot be added is reported by the check.
    for (const char* component : components)
        EXPECT_NE(AddComponentByName(gameObject, component), nullptr) << component;
    return gameObject;
}

UI::Canvas& UITest::MakeCanvas(const char* name, GameObject* parent)
{
    return *MakeObject(name, {"Canvas"}, parent).QueryComponent<UI::Canvas>();
}

UI::CanvasRenderer& UITest::MakeRenderer(const char* name, GameObject* parent)
{
    return *MakeObject(name, {"CanvasRenderer"}, parent).QueryComponent<UI::CanvasRenderer>();
}

GameObject& UITest::ObjectOf(const Object& component)
{
    // An unchecked downcast: the argument must really be a component, though its type is only
    // Object.
    return static_cast<const Orvan::Component&>(component).GetGameObject();
}

Transform& UITest::TransformOf(const Object& component)
{
    return *ObjectOf(component).QueryTransform();
}

// Each pair is a first vertex and a vertex count, and becomes one submesh drawn as a fan around
// the first vertex. {4, 4} gives the triangles 4,5,6 and 4,6,7; a count below 3 gives an empty
// submesh. first + count must not exceed vertexCount.
Mesh& UITest::MakeMesh(std::initializer_list<std::pair<int, int>> subMeshRanges, int vertexCount, const char* name)
{
    Mesh* mesh = ProduceObject<Mesh>();
    mesh->Reset();
    mesh->SetName(name);
    mesh->FinishLoad(AwakeFromLoadMode::Created);
    std::vector<Vector3f> positions(static_cast<std::size_t>(vertexCount), Vector3f::zero);
    // One corner away from the origin keeps the positions from all falling on a single point. The
    // test for zero is needed because back() on an empty vector is undefined.
    if (vertexCount > 0)
        positions.back() = Vector3f(1.0f, 1.0f, 0.0f);
    mesh->SetVertices(positions.data(), static_cast<std::uint32_t>(positions.size()));
    mesh->SetSubMeshCount(static_cast<unsigned>(subMeshRanges.size()), false);
    int subMesh = 0;
    for (const auto& [first, count] : subMeshRanges)
    {
        std::vector<std::uint32_t> indices;
        for (int i = 1; i + 1 < count; ++i)
            indices.insert(indices.end(), {std::uint32_t(first), std::uint32_t(first + i), std::uint32_t(first + i + 1)});
        EXPECT_TRUE(mesh->SetTriangles(indices.data(), static_cast<std::uint32_t>(indices.size()), subMesh++, 0, true));
    }
    return *mesh;
}

Mesh& UITest::MakeQuadMesh(const Rectf& area, const ColorRGBA32* colors)
{
    Mesh* mesh = ProduceObject<Mesh>();
    mesh->Reset();
    mesh->SetName("quad");
    mesh->FinishLoad(AwakeFromLoadMode::Created);
    // Corners run from the minimum corner up, across and down again; the two triangles share the
    // diagonal from 0 to 2. Colours, when given, must be four in this same order.
    const Vector3f corners[4] = {Vector3f(area.x, area.y, 0.0f), Vector3f(area.x, area.y + area.height, 0.0f),
                                 Vector3f(area.x + area.width, area.y + area.height, 0.0f),
                                 Vector3f(area.x + area.width, area.y, 0.0f)};
    mesh->SetVertices(corners, 4);
    if (colors != nullptr)
        mesh->SetColors32(colors, 4);
    const std::uint32_t indices[6] = {0, 1, 2, 2, 3, 0};
    EXPECT_TRUE(mesh->SetTriangles(indices, 6, 0, 0, true));
    return *mesh;
}

UI::CanvasRenderer& UITest::MakeQuad(const char* name, GameObject& parent, const Object* material, const Rectf& area)
{
    UI::CanvasRenderer& renderer = MakeRenderer(name, &parent);
    renderer.SetMesh(&MakeQuadMesh(area));
    // The slot count comes first, so that slot 0 exists when the material is set.
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(material, 0);
    return renderer;
}
