// Collision meshes from Mesh assets, the cooked stream and the module
// interface.

#include "Runtime/Physics/Tests/PhysicsTestSupport.h"

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/CollisionMeshes.h"
#include "Runtime/Physics/MemoryStream.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Tests/Support/RecordingGfxDevice.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// Fixture for tests that need real Mesh objects on top of the physics setup. It supplies a
// recording graphics device and makes sure that producing a Mesh by class yields the actual type.
class CollisionMeshTest : public PhysicsTest
{
protected:
    void SetUp() override
    {
        // The device is installed before the base setup and removed after the base teardown, so
        // anything created or destroyed in between still finds one.
        SetGfxDevice(&m_Device);
        PhysicsTest::SetUp();
        // The object model's tests put a stand-in under class 43.
        RTTI* record = FindRTTIByClassID(Mesh::kClassID);
        // Factory and size are replaced together, because the record must describe a single type;
        // the size of one class with the factory of another would not match.
        record->factory = &ObjectClass<Mesh>::Produce;
        record->size = static_cast<int>(sizeof(Mesh));
    }
    void TearDown() override
    {
        PhysicsTest::TearDown();
        // The device is a member of the fixture, so the global pointer has to be cleared before
        // the fixture is destroyed.
        SetGfxDevice(nullptr);
    }

    // A mesh of the positions with the given submeshes (indices, topology).
    Mesh& MakeMesh(const std::vector<Vector3f>& positions,
                   const std::vector<std::pair<std::vector<std::uint16_t>, int>>& submeshes)
    {
        Mesh* mesh = ProduceObject<Mesh>();
        mesh->Reset();
        mesh->SetName("Rock");
        mesh->FinishLoad(AwakeFromLoadMode::Created);
        mesh->SetVertices(positions.data(), static_cast<std::uint32_t>(positions.size()));
        // The count has to be set before the loop, which addresses submeshes by index. EXPECT is
        // used inside it because googletest's ASSERT macros work only in functions returning void.
        mesh->SetSubMeshCount(static_cast<unsigned>(submeshes.size()), false);
        for (std::size_t i = 0; i < submeshes.size(); ++i)
            EXPECT_TRUE(mesh->SetIndices(submeshes[i].first.data(), static_cast<std::uint32_t>(submeshes[i].first.size()),
                                         static_cast<int>(i), submeshes[i].second, Mesh::kIndices16Bit));
        return *mesh;
    }

    static std::vector<Vector3f> Cube()
    {
        std::vector<Vector3f> corners;
        // Bits 0, 1 and 2 of i choose the sign of x, y and z. Corner 5 is binary 101, so it lies
        // at (0.5, -0.5, 0.5). Index lists in the tests rely on this numbering.
        for (int i = 0; i < 8; ++i)
            corners.emplace_back(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f);
        return corners;
    }

    RecordingGfxDevice m_Device;
};
} // namespace

TEST_F(CollisionMeshTest, ExtractionErrorsNameTheMesh)
{
    std::vector<Vector3f> ten(10, Vector3f(0.0f, 0.0f, 0.0f));
    for (int i = 0; i < 10; ++i)
        ten[i].x = static_cast<float>(i);
    // The triangle uses only vertices 0 to 2, so an error about vertex 7 shows that all positions
    // are checked, not just the referenced ones.
    ten[7].y = std::numeric_limits<float>::infinity();
    Mesh& broken = MakeMesh(ten, {{{0, 1, 2}, kPrimitiveTriangles}});
    dynamic_array<Vector3f> vertices;
    dynamic_array<std::uint16_t> indices, remap;
    // One capture serves the whole test, so each case must look for text that no earlier case
    // could have logged.
    ScopedLogCapture log;
    EXPECT_FALSE(ExtractCollisionMeshData(broken, vertices, indices, remap));
    EXPECT_TRUE(log.Contains("Failed extracting collision mesh because vertex at index 7 contains a non-finite "
                             "value (7.000000, inf, 0.000000). , Mesh asset path \"\" Mesh name \"Rock\""));

    // Submesh 0 is valid on purpose: the message has to name submesh 1, and one bad submesh fails
    // the whole mesh.
    Mesh& lines = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}},
                           {{{0, 1, 2}, kPrimitiveTriangles}, {{0, 1, 2, 3}, kPrimitiveLines}});
    EXPECT_FALSE(ExtractCollisionMeshData(lines, vertices, indices, remap));
    EXPECT_TRUE(log.Contains("Failed to extract collision data: Submesh 1 uses unsupported primitive type \"Lines\". "
                             "Please use either \"TriangleStrip\" or \"Triangles\"."));

    // Quads are refused too, but with a hint about the import setting.
    Mesh& quads = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{{0, 1, 3, 2}, kPrimitiveQuads}});
    EXPECT_FALSE(ExtractCollisionMeshData(quads, vertices, indices, remap));
    EXPECT_TRUE(log.Contains("Please make sure you have unchecked \"Keep Quads\" on your model's Import Settings."));

    Mesh& hidden = MakeMesh(Cube(), {{{0, 1, 2}, kPrimitiveTriangles}});
    hidden.SetIsReadable(false);
    EXPECT_FALSE(ExtractCollisionMeshData(hidden, vertices, indices, remap));
    EXPECT_TRUE(log.Contains("CollisionMeshData couldn't be created because the mesh has been marked as non-accessible."));

    // As a mesh file may hold it: the index list outlives vertices it named.
    Mesh& shrunk = MakeMesh(Cube(), {{{0, 1, 7}, kPrimitiveTriangles}});
    // Index 7 was valid when the mesh had eight vertices. After the cut to four the highest valid
    // index is 3, so extraction must check the range itself rather than read past the vertices.
    shrunk.ResizeVertices(4, 1u << kShaderChannelVertex);
    ASSERT_EQ(shrunk.GetVertexCount(), 4u);
    EXPECT_FALSE(ExtractCollisionMeshData(shrunk, vertices, indices, remap));
    EXPECT_TRUE(log.Contains("Failed getting triangles. Submesh 0 has index 7 past the 4 vertices."));
}

TEST_F(CollisionMeshTest, StripsAndWelding)
{
    // Vertex 5 sits where vertex 0 does.
    Mesh& strip = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {0, 0, 0}},
                           {{{0, 1, 2, 2, 3, 4}, kPrimitiveTriangleStrip}, {{5, 1, 2}, kPrimitiveTriangles}});
    dynamic_array<Vector3f> vertices;
    dynamic_array<std::uint16_t> indices, remap;
    ASSERT_TRUE(ExtractCollisionMeshData(strip, vertices, indices, remap));
    // The strip yields (0,1,2), then two windows that repeat vertex 2 and are dropped, then
    // (2,3,4). That last one sits at an odd position, so its first two indices swap to 3, 2, 4 to
    // keep the winding. The second submesh's 5, 1, 2 is appended as 0, 1, 2; welding does not
    // remove the repeated triangle.
    EXPECT_EQ(std::vector<std::uint16_t>(indices.begin(), indices.end()),
              (std::vector<std::uint16_t>{0, 1, 2, 3, 2, 4, 0, 1, 2}));
    EXPECT_EQ(vertices.size(), 5u);
    // The remap is indexed by source vertex and gives the welded one, so six vertices become five
    // and 5 points to 0.
    EXPECT_EQ(remap[5], 0u);
}

TEST_F(CollisionMeshTest, CookedMeshesRoundTripThroughTheModule)
{
    CreatePhysicsModule();
    IPhysics* physics = GetIPhysics();
    ASSERT_NE(physics, nullptr);
    // Twelve indices make four triangles, covering only two opposite faces but touching all eight
    // corners. That difference separates the two mesh kinds below.
    Mesh& cube = MakeMesh(Cube(), {{{0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5}, kPrimitiveTriangles}});

    dynamic_array<std::uint8_t> bytes;
    physics->CookCollisionMesh(cube, false, 9, bytes);
    ASSERT_GT(bytes.size(), 16u);
    // The cooking object is shared, so a target platform left behind by one call would leak into
    // the next.
    EXPECT_EQ(GetPhysicsCooking()->getParams().targetPlatform, 0u) << "the parameters are restored";
    // The module returns an untyped pointer. The flag passed in decides the real type, false for
    // triangles and true for convex, and both the cast and the release call must agree with it.
    auto* triangles = static_cast<PhysicsKit::TriangleMesh*>(
        physics->CreateMeshFromCookedData(false, bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    ASSERT_NE(triangles, nullptr);
    EXPECT_EQ(triangles->getNbTriangles(), 4u);
    EXPECT_TRUE(triangles->has16BitIndices());
    physics->ReleaseTriangleMesh(triangles);
    EXPECT_EQ(GetPxPhysics()->getNbTriangleMeshes(), 0u);

    // The wrong kind, a cut stream and a bad magic are refused.
    EXPECT_EQ(physics->CreateMeshFromCookedData(true, bytes.data(), static_cast<std::uint32_t>(bytes.size())), nullptr);
    // One missing byte at the end is enough for the stream to be refused.
    EXPECT_EQ(physics->CreateMeshFromCookedData(false, bytes.data(), static_cast<std::uint32_t>(bytes.size() - 1)),
              nullptr);
    // Flips every bit of the first byte. This case comes last because the buffer is unusable from
    // here on.
    bytes[0] ^= 0xFF;
    EXPECT_EQ(physics->CreateMeshFromCookedData(false, bytes.data(), static_cast<std::uint32_t>(bytes.size())), nullptr);

    // Builds directly from the mesh without a separate cooked buffer. The hull closes the open
    // sides: eight corners and six faces of two triangles each give 12, against 4 in the triangle
    // mesh.
    auto* hull = static_cast<PhysicsKit::ConvexMesh*>(physics->CreateCollisionMesh(cube, true, Matrix4x4f::identity, 0));
    ASSERT_NE(hull, nullptr);
    EXPECT_EQ(hull->getNbVertices(), 8u);
    EXPECT_EQ(hull->getNbTriangles(), 12u);
    physics->ReleaseConvexMesh(hull);
    // A null pointer has to be accepted here without any effect.
    physics->FreeCookedData(nullptr);
    DestroyPhysicsModule();
    EXPECT_EQ(GetIPhysics(), nullptr);
}

TEST_F(CollisionMeshTest, FlipAndTransformAtCooking)
{
    Mesh& triangle = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{{0, 1, 2}, kPrimitiveTriangles}});
    Matrix4x4f shift;
    shift.SetTranslate(Vector3f(0.0f, 0.0f, 3.0f));
    // Starts empty and is filled by cooking; the same stream is then read back by
    // createTriangleMesh.
    MemoryStream stream(nullptr, 0);
    ASSERT_TRUE(CookCollisionMeshToStream(triangle, false, shift, kCollisionMeshFlipNormals, stream));
    auto* mesh = GetPxPhysics()->createTriangleMesh(stream);
    ASSERT_NE(mesh, nullptr);
    // The matrix is baked into the vertices, so the corner at the origin comes out at z = 3.
    EXPECT_EQ(mesh->getVertices()[0].z, 3.0f);
    // The source order is 0, 1, 2, so a 2 in second place shows that two corners were exchanged.
    EXPECT_EQ(mesh->getTriangles()[1], 2u) << "flipped winding";
    // Created directly from the kit, so the test releases it itself instead of going through the
    // module.
    mesh->release();
}

TEST_F(CollisionMeshTest, RigidbodyStateRoundTrip)
{
    CreatePhysicsModule();
    GameObject& gameObject = MakeObject(Vector3f(1.0f, 2.0f, 3.0f), {"Rigidbody", "SphereCollider"});
    Rigidbody& body = BodyOf(gameObject);
    body.SetVelocity(Vector3f(1.0f, 0.0f, 2.0f));
    // Unlike in the other rigidbody test, the velocity goes in before the constraint. After the
    // state is written back, z must read 0 and x must keep its 1.
    body.SetConstraints(Rigidbody::kFreezePositionZ);
    IPhysics::RigidbodyState state;
    GetIPhysics()->GetRigidbodyState(body, state);
    EXPECT_EQ(state.position, Vector3f(1.0f, 2.0f, 3.0f));
    GetIPhysics()->SetRigidbodyState(body, state);
    EXPECT_EQ(body.GetPosition(), Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(body.GetVelocity().x, 1.0f);
    EXPECT_EQ(body.GetVelocity().z, 0.0f) << "frozen components become 0";

    ScopedLogCapture log;
    // A w of 2 makes the quaternion at least 2 long whatever its other components are, so the
    // rotation is certain to be reported.
    state.rotation[3] = 2.0f;
    state.position = Vector3f(4.0f, 0.0f, 0.0f);
    GetIPhysics()->SetRigidbodyState(body, state);
    EXPECT_TRUE(log.Contains("Rotation quaternions must be unit length."));
    EXPECT_EQ(body.GetPosition().x, 4.0f) << "the other setters still apply";
    EXPECT_EQ(GetIPhysics()->GetGravity(), Vector3f(0.0f, -9.81f, 0.0f));
    DestroyPhysicsModule();
}

TEST_F(CollisionMeshTest, NewCollidersFitTheirRenderer)
{
    // A box from (-1, 0, -0.5) to (3, 2, 0.5).
    std::vector<Vector3f> corners;
    for (int i = 0; i < 8; ++i)
        corners.emplace_back(i & 1 ? 3.0f : -1.0f, i & 2 ? 2.0f : 0.0f, i & 4 ? 0.5f : -0.5f);
    Mesh& mesh = MakeMesh(corners, {{{0, 1, 2, 1, 3, 2, 4, 6, 5, 5, 6, 7}, kPrimitiveTriangles}});

    GameObject& drawn = MakeObject(Vector3f(5.0f, 0.0f, 0.0f), {"MeshRenderer"});
    auto& renderer = *drawn.QueryComponent<MeshRenderer>();
    // The mesh has to be assigned before the colliders are added, because they take their size
    // from the renderer at that moment.
    renderer.SetMesh(mesh.GetInstanceID());
    AddComponentByName(drawn, "BoxCollider");
    AddComponentByName(drawn, "SphereCollider");
    EXPECT_EQ(BoxOf(drawn).GetSize(), Vector3f(4.0f, 2.0f, 1.0f));
    // The centre is in local space: the middle of -1 and 3 is 1, and the object's own x of 5 plays
    // no part.
    EXPECT_EQ(BoxOf(drawn).GetCenter(), Vector3f(1.0f, 1.0f, 0.0f));
    // Half of the longest side, 4 / 2. The sphere therefore spans the box along x but does not
    // reach its corners, which lie about 2.29 from the centre.
    EXPECT_EQ(SphereOf(drawn).GetRadius(), 2.0f);
    EXPECT_EQ(SphereOf(drawn).GetCenter(), Vector3f(1.0f, 1.0f, 0.0f));

    // No renderer, or one without a mesh: the unit shapes.
    for (bool withRenderer : {false, true})
    {
        GameObject& plain = MakeObject(Vector3f::zero, {});
        if (withRenderer)
            AddComponentByName(plain, "MeshRenderer");
        AddComponentByName(plain, "BoxCollider");
        AddComponentByName(plain, "SphereCollider");
        EXPECT_EQ(BoxOf(plain).GetSize(), Vector3f::one);
        EXPECT_EQ(BoxOf(plain).GetCenter(), Vector3f::zero);
        EXPECT_EQ(SphereOf(plain).GetRadius(), 0.5f);
    }

    // Fitting a live box again to a statically combined mesh warns at the
    // next step; fitting it once more after the batch is gone withdraws it.
    renderer.SetMaterialCount(1);
    renderer.SetSubsetIndex(0, 0);
    // Confirms that the subset index really marked the renderer as batched; without that the
    // warning checks below would prove nothing.
    ASSERT_NE(renderer.GetStaticBatchMeshID(), 0);
    BoxOf(drawn).OnReset();
    EXPECT_EQ(m_Manager->GetDeferredMessageCount(), 1u);
    // The batch only causes a warning; the fit itself still gives the same size.
    EXPECT_EQ(BoxOf(drawn).GetSize(), Vector3f(4.0f, 2.0f, 1.0f));
    renderer.ClearSubsetIndices();
    BoxOf(drawn).OnReset();
    EXPECT_EQ(m_Manager->GetDeferredMessageCount(), 0u);
    // Batches the renderer once more so that a warning is pending when the report runs and its
    // text can be compared.
    renderer.SetSubsetIndex(0, 0);
    BoxOf(drawn).OnReset();
    ScopedLogCapture log;
    m_Manager->ReportDeferredMessages();
    ASSERT_EQ(log.GetEntries().size(), 1u);
    EXPECT_EQ(log.GetEntries()[0].message.rfind(BoxCollider::kStaticBatchWarning, 0), 0u);
}
