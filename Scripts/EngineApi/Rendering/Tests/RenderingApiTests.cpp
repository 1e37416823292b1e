// The rendering script classes and the script camera over stand-in natives
// registered under the engine's names before the script runtime starts: the
// stand-ins record what the script side passed, so these tests check the
// script-side logic (name conversion, packing, channel table, checks).

#include "Platform/ManagedRuntime/ManagedDelegate.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Scripts/EngineApi/Core/Camera.h"
#include "Scripts/EngineApi/Rendering/Mesh.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace OrvanEngine;
using Scripting::Ref;

namespace
{
    using Channel = Mesh::InternalShaderChannel;
    using ChannelType = Mesh::InternalVertexChannelType;

    // What the stand-in natives saw and answer.
    struct Natives
    {
        // Shader ids and the material's property sheet.
        std::map<std::string, std::int32_t> ids;
        // Counts name lookups, so a test can tell a call that converts its name to an id from one
        // that passes the name on.
        std::int32_t propertyToIdCalls = 0;
        // Keyed by id, with vectors and colours sharing the store: what SetVector writes, GetColor
        // reads back.
        std::map<std::int32_t, Color> colors;
        std::map<std::int32_t, float> floats;
        std::vector<std::string> textureNamesPassed;

        // Camera.
        std::int32_t lastTrigger = -1;

        // Mesh.
        bool readable = true;
        std::int32_t subMeshCount = 1;
        // Channel numbers that HasChannel reports as present. Writing a channel does not add it
        // here, so a test fills the set itself before it reads arrays back.
        std::set<std::int32_t> channels;
        bool wrongElementType = false;
        std::vector<std::string> meshErrors;
        std::int32_t writes = 0;
        std::int32_t writtenChannel = -1, writtenFormat = -1, writtenDim = -1, writtenCount = -1;
        // Kept as a raw pointer and only compared for identity, while the list that owns the array
        // is still alive in the test.
        System::Array* writtenArray = nullptr;
        // The submesh starts at -9 rather than -1, because -1 is a value that set_triangles really
        // passes.
        std::int32_t triangleSubmesh = -9, triangleCount = -1, triangleBounds = -1;
        System::Array* triangleArray = nullptr;

        // Texture2D.
        std::int32_t width = 0, height = 0;
        std::vector<std::int32_t> created;
        std::vector<std::int32_t> pixelsBlock;
    };
    // Internal calls are plain functions with no test object to reach, so their state is global.
    // The fixture replaces it before each test.
    Natives s_Natives;

    std::int32_t PropertyToID(ScriptingStringPtr name)
    {
        ++s_Natives.propertyToIdCalls;
        // The size is read before the insertion, so the first name gets 100 and the second 101.
        // emplace leaves a known name alone, which keeps its id stable within a test.
        const auto [it, added] = s_Natives.ids.emplace(ScriptingStringToUTF8(name), std::int32_t(s_Natives.ids.size()) + 100);
        return it->second;
    }
    void SetColor(ScriptingObjectPtr, std::int32_t id, Color* color) { s_Natives.colors[id] = *color; }
    void GetColor(ScriptingObjectPtr, std::int32_t id, Color* color)
    {
        // Uses find rather than operator[], so reading an unset id gives a default colour without
        // creating an entry.
        const auto it = s_Natives.colors.find(id);
        *color = it == s_Natives.colors.end() ? Color{} : it->second;
    }
    void SetFloat(ScriptingObjectPtr, std::int32_t id, float value) { s_Natives.floats[id] = value; }
    // Takes the name as a string and records that alone; the offset value is dropped.
    void SetTextureOffset(ScriptingObjectPtr, ScriptingStringPtr name, Vector2*)
    {
        s_Natives.textureNamesPassed.push_back("offset " + ScriptingStringToUTF8(name));
    }
    void SetTextureScale(ScriptingObjectPtr, ScriptingStringPtr name, Vector2*)
    {
        s_Natives.textureNamesPassed.push_back("scale " + ScriptingStringToUTF8(name));
    }

    // Changes x and y in different ways, so the test can see that both the input and the result
    // pointer reached the native.
    void WorldToScreen(ScriptingObjectPtr, Vector3* position, Vector3* result)
    {
        *result = Vector3{position->x * 2.0f, position->y + 1.0f, position->z};
    }
    ScriptingObjectPtr RaycastTry(ScriptingObjectPtr, Ray*, float, std::int32_t, std::int32_t trigger)
    {
        s_Natives.lastTrigger = trigger;
        return nullptr;
    }

    void MeshCreate(ScriptingObjectPtr) {}
    std::int32_t MeshCanAccess(ScriptingObjectPtr) { return s_Natives.readable ? 1 : 0; }
    std::int32_t MeshSubMeshCount(ScriptingObjectPtr) { return s_Natives.subMeshCount; }
    // count on a set gives 0 or 1, which serves directly as the native's integer truth value.
    std::int32_t MeshHasChannel(ScriptingObjectPtr, std::int32_t channel) { return s_Natives.channels.count(channel); }
    void CantAccess(ScriptingObjectPtr, std::int32_t channel)
    {
        s_Natives.meshErrors.push_back("access " + std::to_string(channel));
    }
    void CantAccessIndices(ScriptingObjectPtr) { s_Natives.meshErrors.push_back("access indices"); }
    void BadTriangles(ScriptingObjectPtr) { s_Natives.meshErrors.push_back("bad triangles"); }
    void BadIndices(ScriptingObjectPtr) { s_Natives.meshErrors.push_back("bad indices"); }
    // Array and count are recorded separately because they can differ: a list's items array may be
    // longer than the part in use.
    void SetChannel(ScriptingObjectPtr, std::int32_t channel, std::int32_t format, std::int32_t dim,
                    System::Array* values, std::int32_t count)
    {
        ++s_Natives.writes;
        s_Natives.writtenChannel = channel;
        s_Natives.writtenFormat = format;
        s_Natives.writtenDim = dim;
        s_Natives.writtenArray = values;
        s_Natives.writtenCount = count;
    }
    // Ignores the requested channel, format and dimension and gives three elements. A length of 3
    // therefore means the native was reached, and 0 means the script side answered with its own
    // empty array.
    System::Array* GetChannel(ScriptingObjectPtr, std::int32_t, std::int32_t, std::int32_t)
    {
        if (s_Natives.wrongElementType)
            return Scripting::ArrayRef<Vector4>::New(3).Get();
        return Scripting::ArrayRef<Vector3>::New(3).Get();
    }
    System::Array* ExtractList(ScriptingObjectPtr list)
    {
        // Every list keeps its items array right after the object header, whatever its
        // element type; reading it through one List<T> would name the wrong dynamic type.
        if (list == nullptr)
            return nullptr;
        System::Array* items = nullptr;
        // memcpy copies the pointer's bytes, so the object is not accessed through an unrelated
        // C++ type.
        std::memcpy(&items, reinterpret_cast<const char*>(list) + kScriptingObjectHeaderSize, sizeof(items));
        return items;
    }
    void SetTriangles(ScriptingObjectPtr, std::int32_t submesh, System::Array* values, std::int32_t count,
                      std::int32_t bounds)
    {
        s_Natives.triangleSubmesh = submesh;
        s_Natives.triangleArray = values;
        s_Natives.triangleCount = count;
        s_Natives.triangleBounds = bounds;
    }
    // Six indices for any submesh, so a length of 0 in a test shows that the script-side checks
    // stopped the call first.
    System::Array* GetIndices(ScriptingObjectPtr, std::int32_t) { return Scripting::ArrayRef<std::int32_t>::New(6).Get(); }

    // Width and height come from the fields a test sets. TextureCreate does not fill them in.
    std::int32_t TextureWidth(ScriptingObjectPtr) { return s_Natives.width; }
    std::int32_t TextureHeight(ScriptingObjectPtr) { return s_Natives.height; }
    void TextureCreate(ScriptingObjectPtr, std::int32_t width, std::int32_t height, std::int32_t format,
                       std::int32_t mipmap, std::int32_t linear, void* handle)
    {
        // The handle is reduced to 0 for null and 1 otherwise, so one integer vector can hold the
        // whole call.
        s_Natives.created = {width, height, format, mipmap, linear, handle == nullptr ? 0 : 1};
    }
    void SetPixels(ScriptingObjectPtr, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, System::Array*,
                   std::int32_t mip)
    {
        s_Natives.pixelsBlock = {x, y, w, h, mip};
    }

    template <class F>
    void Fake(const char* name, F* function)
    {
        RegisterInternalCall(name, reinterpret_cast<InternalCallFunction>(function));
    }

    // The engine's natives first, then the stand-ins in their place.
    void RegisterNatives()
    {
            RegisterEngineInternalCalls();
            // Names not listed here keep the engine's function, so a test that reaches one of
            // those runs real engine code.
            Fake("OrvanEngine.Shader::PropertyToID", &PropertyToID);
            Fake("OrvanEngine.Material::INTERNAL_CALL_SetColor", &SetColor);
            Fake("OrvanEngine.Material::INTERNAL_CALL_GetColor", &GetColor);
            Fake("OrvanEngine.Material::SetFloat", &SetFloat);
            Fake("OrvanEngine.Material::INTERNAL_CALL_SetTextureOffset", &SetTextureOffset);
            Fake("OrvanEngine.Material::INTERNAL_CALL_SetTextureScale", &SetTextureScale);
            Fake("OrvanEngine.Camera::INTERNAL_CALL_WorldToScreenPoint", &WorldToScreen);
            Fake("OrvanEngine.Camera::INTERNAL_CALL_RaycastTry", &RaycastTry);
            Fake("OrvanEngine.Mesh::Internal_Create", &MeshCreate);
            Fake("OrvanEngine.Mesh::get_canAccess", &MeshCanAccess);
            Fake("OrvanEngine.Mesh::get_subMeshCount", &MeshSubMeshCount);
            Fake("OrvanEngine.Mesh::HasChannel", &MeshHasChannel);
            Fake("OrvanEngine.Mesh::PrintErrorCantAccessMesh", &CantAccess);
            Fake("OrvanEngine.Mesh::PrintErrorCantAccessMeshForIndices", &CantAccessIndices);
            Fake("OrvanEngine.Mesh::PrintErrorBadSubmeshIndexTriangles", &BadTriangles);
            Fake("OrvanEngine.Mesh::PrintErrorBadSubmeshIndexIndices", &BadIndices);
            Fake("OrvanEngine.Mesh::SetArrayForChannelImpl", &SetChannel);
            Fake("OrvanEngine.Mesh::GetAllocArrayFromChannelImpl", &GetChannel);
            Fake("OrvanEngine.Mesh::ExtractArrayFromList", &ExtractList);
            Fake("OrvanEngine.Mesh::SetTrianglesImpl", &SetTriangles);
            Fake("OrvanEngine.Mesh::GetIndicesImpl", &GetIndices);
            Fake("OrvanEngine.Texture::Internal_GetWidth", &TextureWidth);
            Fake("OrvanEngine.Texture::Internal_GetHeight", &TextureHeight);
            Fake("OrvanEngine.Texture2D::Internal_Create", &TextureCreate);
            Fake("OrvanEngine.Texture2D::SetPixels", &SetPixels);
    }

    class RenderingEnvironment : public testing::Environment
    {
    public:
        void SetUp() override
        {
            // The hook has to be set before the runtime is initialised, and the assembly can be
            // loaded only after that. A failed assertion here keeps googletest from running the
            // tests.
            SetScriptingInternalCallRegistration(&RegisterNatives);
            static const char* const kArguments[] = {"EngineApiRenderingTests"};
            ASSERT_TRUE(InitializeScriptingRuntime("Data/Managed", "Data/Managed", 1, kArguments));
            ASSERT_NE(LoadScriptingAssembly("OrvanEngine.dll"), nullptr);
        }
        void TearDown() override { CleanupScriptingRuntime(); }
    };

    // The initialiser registers the environment before main starts. Googletest takes ownership and
    // deletes the object, so nothing here may free it.
    testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new RenderingEnvironment);

    // Runs the call and gives the class name of the managed exception it raised, or a marker text
    // if there was none. Other C++ exceptions pass through and fail the test.
    std::string Raised(const std::function<void()>& call)
    {
        try
        {
            call();
        }
        catch (const ThrownScriptingException& thrown)
        {
            return ScriptingClassGetName(GetScriptingObjectClass(thrown.GetException()));
        }
        return "<nothing raised>";
    }

    template <class T>
    Ref<T> Make()
    {
        // The downcast holds because the object is created from T's own script class.
        return Ref<T>(static_cast<T*>(NewScriptingObject(T::s_ScriptingClass)));
    }

    Scripting::StringRef Text(const char* text) { return Scripting::NewString(text); }

    class RenderingApiTest : public testing::Test
    {
    protected:
        void SetUp() override { s_Natives = Natives{}; }
        void TearDown() override
        {
            // The callback slots are static. A handler left in one would still fire in later
            // tests, so they are emptied even when a test fails.
            Camera::onPreCull = nullptr;
            Camera::onPreRender = nullptr;
            Camera::onPostRender = nullptr;
        }
    };

    // Not part of Natives, so the fixture does not reset it; the test that uses it sets it to zero
    // first.
    std::int32_t s_Rendered = 0;
    void CountRender(Ref<Camera>) { ++s_Rendered; }
    void Throw(Ref<Camera>) { ThrowScriptingNullReference(); }
}

TEST_F(RenderingApiTest, CameraCallbacksFireEachCombinedHandler)
{
    const Ref<Camera> camera = Make<Camera>();
    s_Rendered = 0;
    // All three slots are still null here, and firing them must do nothing.
    Camera::FireOnPreCull(camera);
    Camera::FireOnPreRender(camera);
    Camera::FireOnPostRender(camera);

    const auto handler = Scripting::NewStaticDelegate<Camera::CameraCallback, &CountRender>();
    // Combining null with a handler gives that handler, and the second Combine adds it again
    // without merging duplicates. One fire therefore takes the count from 0 to 2.
    Camera::onPreRender = Scripting::Combine(Scripting::Combine(Camera::onPreRender, handler), handler);
    Camera::FireOnPreRender(camera);
    EXPECT_EQ(s_Rendered, 2);
    Camera::FireOnPostRender(camera);
    EXPECT_EQ(s_Rendered, 2);

    // The throwing handler comes first, so the counting one behind it is never reached and the
    // count stays at 2.
    Camera::onPostRender = Scripting::Combine(Scripting::NewStaticDelegate<Camera::CameraCallback, &Throw>(), handler);
    EXPECT_EQ(Raised([&] { Camera::FireOnPostRender(camera); }), "NullReferenceException");
    EXPECT_EQ(s_Rendered, 2) << "the exception ends the invocation";
}

TEST_F(RenderingApiTest, CameraAdaptersPassValuesThroughLocalsAndRaycastIgnoresTriggerSettings)
{
    const Ref<Camera> camera = Make<Camera>();
    const Vector3 screen = camera->WorldToScreenPoint(Vector3{1.0f, 2.0f, 3.0f});
    EXPECT_EQ(screen.x, 2.0f);
    EXPECT_EQ(screen.y, 3.0f);
    EXPECT_EQ(screen.z, 3.0f);
    camera->RaycastTry(Ray{}, 10.0f, -1);
    // The recorded value starts at -1, so 0 proves both that the native was called and what it was
    // given.
    EXPECT_EQ(s_Natives.lastTrigger, 0);
}

TEST_F(RenderingApiTest, MaterialNameFormsConvertOnEveryCall)
{
    const Ref<Material> material = Make<Material>();
    material->SetVector(Text("_Tint"), Vector4{1.0f, 2.0f, 3.0f, 4.0f});
    const Color tint = material->GetColor(Text("_Tint"));
    EXPECT_EQ((std::vector<float>{tint.r, tint.g, tint.b, tint.a}), (std::vector<float>{1, 2, 3, 4}));
    // One lookup for SetVector and one for GetColor, although the name is the same: the id is not
    // cached between calls.
    EXPECT_EQ(s_Natives.propertyToIdCalls, 2);

    // 16777217 is 2^24 + 1, which a float cannot hold. It lies halfway between two floats and
    // rounds to the even one, 16777216.
    material->SetInt(Text("_Count"), 16777217);
    EXPECT_EQ(s_Natives.floats.at(s_Natives.ids.at("_Count")), 16777216.0f);

    material->set_color(Color{0.5f, 0.0f, 0.0f, 1.0f});
    EXPECT_EQ(s_Natives.colors.at(s_Natives.ids.at(Material::kMainColorName)).r, 0.5f);
    EXPECT_EQ(material->get_color().r, 0.5f);

    // Scale and offset pass the name itself, no id.
    const std::int32_t callsBefore = s_Natives.propertyToIdCalls;
    material->set_mainTextureOffset(Vector2{0.5f, 0.0f});
    material->SetTextureScale(Text("_Detail"), Vector2{2.0f, 2.0f});
    EXPECT_EQ(s_Natives.propertyToIdCalls, callsBefore);
    EXPECT_EQ(s_Natives.textureNamesPassed,
              (std::vector<std::string>{std::string("offset ") + Material::kMainTextureName, "scale _Detail"}));
}

TEST_F(RenderingApiTest, MeshArraysFollowTheChannelTable)
{
    const Ref<Mesh> mesh = Mesh::New();
    // No channel yet: an empty array, never null.
    const auto vertices = mesh->get_vertices();
    ASSERT_FALSE(vertices.IsNull());
    EXPECT_EQ(vertices.Length(), 0);
    EXPECT_EQ(mesh->get_uv2().Length(), 0);

    s_Natives.channels = {0};
    EXPECT_EQ(mesh->get_vertices().Length(), 3);
    // Channel 3 is reported as present, but the native answers with Vector4 elements, which get_uv
    // must refuse instead of reinterpreting.
    s_Natives.channels = {3};
    s_Natives.wrongElementType = true;
    EXPECT_EQ(Raised([&] { mesh->get_uv(); }), "InvalidCastException");

    struct Case
    {
        std::function<void()> set;
        std::int32_t channel, format, dim;
    };
    // Float vectors go out as format 0 with their component count as dimension, while Color32 goes
    // out as format 2 with dimension 1. Each array has two elements, hence the count of 2 expected
    // below.
    const Case cases[] = {
        {[&] { mesh->set_vertices(Scripting::ArrayRef<Vector3>::New(2)); }, 0, 0, 3},
        {[&] { mesh->set_normals(Scripting::ArrayRef<Vector3>::New(2)); }, 1, 0, 3},
        {[&] { mesh->set_colors32(Scripting::ArrayRef<Color32>::New(2)); }, 2, 2, 1},
        {[&] { mesh->set_uv(Scripting::ArrayRef<Vector2>::New(2)); }, 3, 0, 2},
        {[&] { mesh->set_tangents(Scripting::ArrayRef<Vector4>::New(2)); }, 7, 0, 4},
    };
    for (const Case& c : cases)
    {
        c.set();
        EXPECT_EQ((std::vector<std::int32_t>{s_Natives.writtenChannel, s_Natives.writtenFormat, s_Natives.writtenDim,
                                             s_Natives.writtenCount}),
                  (std::vector<std::int32_t>{c.channel, c.format, c.dim, 2}));
    }
    mesh->set_vertices(nullptr);
    // The last case left 2 here, so 0 shows that a null array is still handed on as a write of no
    // elements.
    EXPECT_EQ(s_Natives.writtenCount, 0);

    EXPECT_EQ(Raised([] { Mesh::ChannelDimension(Channel(8)); }), "ArgumentException");
    // This helper raises for set 4, unlike SetTexCoords, which only logs the same bad index.
    EXPECT_EQ(Raised([] { Mesh::UvSetChannel(4); }), "ArgumentException");
    EXPECT_EQ(Mesh::UvSetChannel(2), Channel::TexCoord2);
}

TEST_F(RenderingApiTest, MeshListSettersHandTheListsOwnItems)
{
    const Ref<Mesh> mesh = Mesh::New();
    auto list = Scripting::NewList<Vector3>();
    // Eight items grow the item array to 8; five are removed again.
    for (int i = 0; i < 8; ++i)
        list->Add(Vector3{float(i), 0.0f, 0.0f});
    for (int i = 0; i < 5; ++i)
        list->RemoveAt(list->Count() - 1);
    // The test depends on capacity and count being different, 8 against 3; otherwise it could not
    // tell which of them is passed.
    ASSERT_EQ(list->m_Items.Length(), 8);
    mesh->SetVertices(list);
    // Same pointer, so the items were not copied. The count beside it has to be 3, or the native
    // would also read the five removed slots.
    EXPECT_EQ(s_Natives.writtenArray, list->m_Items.Get());
    EXPECT_EQ(s_Natives.writtenCount, 3);

    // An index outside 0 to 3 logs and raises nothing.
    auto uvs = Scripting::NewList<Vector2>();
    const std::int32_t writes = s_Natives.writes;
    {
        ScopedLogCapture capture;
        EXPECT_EQ(Raised([&] { mesh->SetTexCoords(4, uvs); }), "<nothing raised>");
        EXPECT_EQ(capture.GetEntries().size(), 1u);
    }
    EXPECT_EQ(s_Natives.writes, writes);
    // Set 0 is channel 3, so set 3 is channel 6. The list is empty, yet the write still takes
    // place.
    mesh->SetTexCoords(3, uvs);
    EXPECT_EQ(s_Natives.writtenChannel, 6);
    EXPECT_EQ(s_Natives.writtenDim, 2);
}

TEST_F(RenderingApiTest, MeshChecksReadabilityAndSubmeshes)
{
    const Ref<Mesh> mesh = Mesh::New();
    auto triangles = Scripting::NewList<std::int32_t>();
    triangles->Add(0);
    triangles->Add(1);
    triangles->Add(2);

    s_Natives.subMeshCount = 2;
    // With two submeshes the valid numbers are 0 and 1, so 2 is the first one out of range.
    mesh->SetTriangles(triangles, 2);
    EXPECT_EQ(s_Natives.meshErrors, (std::vector<std::string>{"bad triangles"}));
    // Still the starting value: the bad call was reported and never reached the native.
    EXPECT_EQ(s_Natives.triangleSubmesh, -9);
    EXPECT_EQ(mesh->GetIndices(-1).Length(), 0);
    EXPECT_EQ(s_Natives.meshErrors.back(), "bad indices");
    EXPECT_EQ(mesh->GetIndices(1).Length(), 6);

    mesh->SetTriangles(triangles, 1, false);
    EXPECT_EQ((std::vector<std::int32_t>{s_Natives.triangleSubmesh, s_Natives.triangleCount, s_Natives.triangleBounds}),
              (std::vector<std::int32_t>{1, 3, 0}));
    EXPECT_EQ(s_Natives.triangleArray, triangles->m_Items.Get());
    // The whole-mesh setter names no submesh: the native receives -1, the array's full length and
    // a request to recalculate bounds.
    mesh->set_triangles(Scripting::ArrayRef<std::int32_t>::New(6));
    EXPECT_EQ((std::vector<std::int32_t>{s_Natives.triangleSubmesh, s_Natives.triangleCount, s_Natives.triangleBounds}),
              (std::vector<std::int32_t>{-1, 6, 1}));

    s_Natives.readable = false;
    s_Natives.meshErrors.clear();
    // The vertex channel is present, so the empty array below can only come from the mesh being
    // unreadable.
    s_Natives.channels = {0};
    EXPECT_EQ(mesh->get_vertices().Length(), 0);
    const std::int32_t writes = s_Natives.writes;
    mesh->set_normals(Scripting::ArrayRef<Vector3>::New(1));
    EXPECT_EQ(s_Natives.writes, writes);
    mesh->set_triangles(Scripting::ArrayRef<std::int32_t>::New(3));
    EXPECT_EQ(mesh->GetIndices(0).Length(), 0);
    // One message per refused call, in call order: vertices read, normals write, triangles write,
    // indices read.
    EXPECT_EQ(s_Natives.meshErrors,
              (std::vector<std::string>{"access 0", "access 1", "access indices", "access indices"}));
}

TEST_F(RenderingApiTest, Texture2DDefaultsAndMipLevelBlocks)
{
    const Ref<Texture2D> texture = Texture2D::New(4, 16);
    // After the size come the defaults for the short form: format 5, mipmaps on, linear off and a
    // null handle.
    EXPECT_EQ(s_Natives.created, (std::vector<std::int32_t>{4, 16, 5, 1, 0, 0}));
    s_Natives.width = 4;
    s_Natives.height = 16;
    texture->SetPixels(Scripting::ArrayRef<Color>::New(2), 3);
    // At level 3 the width 4 >> 3 is 0 and is raised to 1, while the height 16 >> 3 is 2, so the
    // block is 1 x 2.
    EXPECT_EQ(s_Natives.pixelsBlock, (std::vector<std::int32_t>{0, 0, 1, 2, 3}));
    texture->SetPixels(Scripting::ArrayRef<Color>::New(64));
    EXPECT_EQ(s_Natives.pixelsBlock, (std::vector<std::int32_t>{0, 0, 4, 16, 0}));
    // The shift count wraps at 32.
    texture->SetPixels(Scripting::ArrayRef<Color>::New(64), 33);
    // 33 wraps to a shift of 1, giving 4 >> 1 = 2 and 16 >> 1 = 8. The level itself is passed on
    // unchanged as 33.
    EXPECT_EQ(s_Natives.pixelsBlock, (std::vector<std::int32_t>{0, 0, 2, 8, 33}));
}
