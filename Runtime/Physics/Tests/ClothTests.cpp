// The cloth over the kit's cloth stub (which hands its particles back
// unchanged), capsule geometry, and the character-controller support.

#include "Runtime/Physics/Tests/PhysicsTestSupport.h"

#include "Platform/PhysicsKit/ClothKit.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshSkinning.h"
#include "Runtime/Meshes/SharedGfxBuffer.h"
#include "Runtime/Meshes/SkinnedMeshRenderer.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/CapsuleCollider.h"
#include "Runtime/Physics/CharacterControllers.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Tests/Support/RecordingGfxDevice.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
constexpr float kNoLimit = Cloth::kNoLimit;

// Positions and normals interleaved, as a skinning buffer holds them.
struct SkinnedVertex
{
    Vector3f position;
    Vector3f normal;
};

// Runs the cloth against a fake kit backend that records its calls and a graphics device that
// records too. SetUp installs both before the physics module is made, and TearDown takes the
// module down before removing them. Tests build a mesh and a cloth with the helpers and call
// Initialize themselves when they need a kit cloth.
class ClothTest : public PhysicsTest
{
protected:
    void SetUp() override
    {
        SetGfxDevice(&m_Device);
        PhysicsKit::SetBackend(&m_Fake);
        // None of these classes is registered by the engine here.
        RegisterSkinnedMeshRendererClass();
        RegisterEngineClassCallbacks(Cloth::kClassID, &ObjectClass<Cloth>::RegisterRTTI, nullptr, nullptr, nullptr);
        RegisterEngineClassCallbacks(CapsuleCollider::kClassID, &ObjectClass<CapsuleCollider>::RegisterRTTI, nullptr,
                                     nullptr, nullptr);
        PhysicsTest::SetUp();
        // Gives the Mesh record its factory and size by hand, for ProduceObject in MakeMesh. The
        // record is used without a null check, so this has to follow the base set-up and the
        // registrations above.
        RTTI* record = FindRTTIByClassID(Mesh::kClassID);
        record->factory = &ObjectClass<Mesh>::Produce;
        record->size = static_cast<int>(sizeof(Mesh));
        CreatePhysicsModule();
        // Capturing starts last, so messages from the set-up don't count in tests that expect an
        // exact number of entries.
        m_Log = std::make_unique<ScopedLogCapture>();
    }
    void TearDown() override
    {
        // Undoes SetUp from the end: the capture, the module, the base fixture, and then the
        // backend and device they ran on.
        m_Log.reset();
        DestroyPhysicsModule();
        PhysicsTest::TearDown();
        PhysicsKit::SetBackend(nullptr);
        SetGfxDevice(nullptr);
        // Play mode is global state and some tests switch it off, so it is put back for whichever
        // test runs next.
        SetIsPlaying(true);
    }

    Mesh& MakeMesh(const std::vector<Vector3f>& positions, const std::vector<std::uint16_t>& triangles)
    {
        // Each call produces a new mesh, so two calls with equal data still give two different
        // meshes. Positions go in unchecked, which lets a test pass an infinite one on purpose.
        Mesh* mesh = ProduceObject<Mesh>();
        mesh->Reset();
        mesh->FinishLoad(AwakeFromLoadMode::Created);
        mesh->SetVertices(positions.data(), static_cast<std::uint32_t>(positions.size()));
        mesh->SetSubMeshCount(1, false);
        EXPECT_TRUE(mesh->SetIndices(triangles.data(), static_cast<std::uint32_t>(triangles.size()), 0,
                                     kPrimitiveTriangles, Mesh::kIndices16Bit));
        return *mesh;
    }

    // A unit quad in the x-z plane.
    Mesh& Quad()
    {
        // The two triangles share the edge from 1 to 2 and wind the same way, so their normals
        // agree and don't cancel at the shared vertices.
        return MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}}, {0, 1, 2, 2, 1, 3});
    }

    Cloth& MakeCloth(Mesh* mesh, bool withRenderer = true)
    {
        GameObject& gameObject = MakeObject(Vector3f::zero, {});
        if (withRenderer)
        {
            // The renderer comes before the cloth and already has its mesh, so the cloth finds it
            // on the object. Without a renderer the mesh argument goes unused.
            AddComponentByName(gameObject, "SkinnedMeshRenderer");
            RendererOf(gameObject).SetMesh(mesh);
        }
        auto& cloth = *static_cast<Cloth*>(AddComponentByName(gameObject, "Cloth"));
        // The cloth brings a renderer along when there is none.
        if (!withRenderer)
            DestroyObject(&RendererOf(gameObject), true);
        return cloth;
    }

    static SkinnedMeshRenderer& RendererOf(const Orvan::Component& component)
    {
        return RendererOf(component.GetGameObject());
    }
    static SkinnedMeshRenderer& RendererOf(const GameObject& gameObject)
    {
        // The result is dereferenced unchecked, so the object must still have its renderer; a
        // cloth made with withRenderer false must not be passed here.
        return *static_cast<SkinnedMeshRenderer*>(gameObject.QueryComponentByClassID(SkinnedMeshRenderer::kClassID));
    }

    // The cloth calls recorded since the last take, first words only.
    std::vector<std::string> TakeCallNames()
    {
        std::vector<std::string> names;
        // Cuts each record at its first blank, dropping the arguments. A record without a blank is
        // kept whole, since find then returns npos and substr takes everything.
        for (const std::string& call : m_Fake.calls)
            names.push_back(call.substr(0, call.find(' ')));
        m_Fake.calls.clear();
        return names;
    }

    RecordingGfxDevice m_Device;
    PhysicsKit::FakeBackend m_Fake;
    std::unique_ptr<ScopedLogCapture> m_Log;
};

TEST_F(ClothTest, SettersClampOutOfRangeValuesWithTheirMessage)
{
    // Initialize is not called, so the setters are exercised on a cloth that has no kit object
    // yet.
    Cloth& cloth = MakeCloth(&Quad());
    struct Case
    {
        void (Cloth::*set)(float);
        float (Cloth::*get)() const;
        float value, stored;
        const char* message;
    };
    // Two rows expect no message: frequency 240 and mass scale 7 are in range, as neither has an
    // upper limit at 1. A stretching stiffness of 0 is stored as 0 and still logs, because its
    // lower bound is exclusive while the stored value is clamped to the bound itself.
    const Case cases[] = {
        {&Cloth::SetSolverFrequency, &Cloth::GetSolverFrequency, 0.5f, 1.0f, "value must be greater than or equal to 1"},
        {&Cloth::SetSolverFrequency, &Cloth::GetSolverFrequency, 240.0f, 240.0f, nullptr},
        {&Cloth::SetBendingStiffness, &Cloth::GetBendingStiffness, -0.5f, 0.0f, "value must be greater than or equal to 0"},
        {&Cloth::SetBendingStiffness, &Cloth::GetBendingStiffness, 1.5f, 1.0f, "value must be smaller than or equal to 1"},
        {&Cloth::SetStretchingStiffness, &Cloth::GetStretchingStiffness, 0.0f, 0.0f, "value must be greater than 0"},
        {&Cloth::SetStretchingStiffness, &Cloth::GetStretchingStiffness, 2.0f, 1.0f, "value must be smaller than or equal to 1"},
        {&Cloth::SetDamping, &Cloth::GetDamping, -1.0f, 0.0f, "value must be greater than or equal to 0"},
        {&Cloth::SetDamping, &Cloth::GetDamping, 1.25f, 1.0f, "value must be smaller than or equal to 1"},
        {&Cloth::SetFriction, &Cloth::GetFriction, -0.1f, 0.0f, "value must be greater than or equal to 0"},
        {&Cloth::SetFriction, &Cloth::GetFriction, 3.0f, 1.0f, "value must be smaller than or equal to 1"},
        {&Cloth::SetCollisionMassScale, &Cloth::GetCollisionMassScale, -2.0f, 0.0f, "value must be greater than or equal to 0"},
        {&Cloth::SetCollisionMassScale, &Cloth::GetCollisionMassScale, 7.0f, 7.0f, nullptr},
        {&Cloth::SetSleepThreshold, &Cloth::GetSleepThreshold, -1.0f, 0.0f, "value must be greater than or equal to 0"},
    };
    for (const Case& c : cases)
    {
        // Clearing for each row makes the single entry expected below belong to that row's setter
        // call.
        m_Log->Clear();
        (cloth.*c.set)(c.value);
        EXPECT_EQ((cloth.*c.get)(), c.stored) << c.value;
        const std::vector<ScopedLogCapture::Entry> entries = m_Log->GetEntries();
        if (c.message == nullptr)
        {
            EXPECT_TRUE(entries.empty()) << c.value;
            continue;
        }
        // Has to be an ASSERT, since the next lines index the first entry.
        ASSERT_EQ(entries.size(), 1u) << c.message;
        EXPECT_EQ(entries[0].message, c.message);
        EXPECT_EQ(entries[0].instanceID, 0) << "no object named";
    }
}

TEST_F(ClothTest, InitializeMakesTheKitClothAndAppliesParametersInOrder)
{
    Cloth& cloth = MakeCloth(&Quad());
    // Drops whatever building the objects recorded, so the list compared below holds the calls
    // from Initialize onwards.
    m_Fake.calls.clear();
    cloth.Initialize();
    ASSERT_NE(cloth.GetKitCloth(), nullptr);
    EXPECT_EQ(RendererOf(cloth).GetCloth(), &cloth);
    ASSERT_NE(GetClothScene(), nullptr);
    EXPECT_EQ(GetClothScene()->getNbActors(PhysicsKit::kActorCloth), 1u);
    EXPECT_EQ(cloth.GetKitCloth()->userData, &cloth);
    EXPECT_EQ(cloth.GetParticleCount(), 4u);
    EXPECT_EQ(cloth.GetTriangles().size(), 6u);
    // The absolute value leaves the sign open, as it depends on the winding; the quad lies flat,
    // so the normals must run along y.
    for (const Vector3f& n : cloth.GetNormals())
        EXPECT_NEAR(std::fabs(n.y), 1.0f, 1e-6f);
    // Pins the exact order: the fabric before the cloth made from it, the collision spheres before
    // the actor joins the scene, the parameters last. Adding, removing or moving a kit call in
    // Initialize fails here, so the list must be changed along with it.
    EXPECT_EQ(TakeCallNames(),
              (std::vector<std::string>{"createClothFabric", "createCloth", "setCollisionSpheres", "addActor",
                                        "setStretchConfig", "setStretchConfig", "setStretchConfig", "setTetherConfig",
                                        "setActorFlag", "setDampingCoefficient", "setLinearInertiaScale",
                                        "setAngularInertiaScale", "setFrictionCoefficient", "setCollisionMassScale",
                                        "setClothFlag", "setVirtualParticles", "setSolverFrequency",
                                        "setSleepLinearVelocity"}));

    cloth.SetUseVirtualParticles(true);
    EXPECT_EQ(cloth.GetKitCloth()->getNbVirtualParticles(), 2u) << "one per triangle";
    // Cleanup has to undo three things: the renderer's link to the cloth, the kit cloth, and the
    // fabric, which is counted separately. The scene is checked after a further step, because that
    // is when an empty one is dropped.
    cloth.Cleanup();
    EXPECT_EQ(RendererOf(cloth).GetCloth(), nullptr);
    EXPECT_EQ(GetPxPhysics()->getNbCloths(), 0u);
    EXPECT_EQ(GetPxPhysics()->getNbClothFabrics(), 0u);
    GetPhysicsManager().StepCloth();
    EXPECT_EQ(GetClothScene(), nullptr) << "a cloth scene left empty goes at the end of the frame";
}

TEST_F(ClothTest, DegenerateTrianglesAreReplacedByTheLast)
{
    struct Case
    {
        std::vector<std::uint16_t> in, out;
    };
    // Triples that repeat an index are removed. In the second row both the first and the last
    // triangle are degenerate, so the last can't fill the gap unchecked and (0, 1, 2) alone
    // remains. In the third the middle triangle is replaced by the last, giving (0, 1, 2) and (2,
    // 1, 3).
    const Case cases[] = {
        {{0, 0, 1, 2, 2, 2, 1, 3, 3}, {}},
        {{0, 0, 1, 0, 1, 2, 3, 4, 4}, {0, 1, 2}},
        {{0, 1, 2, 1, 1, 3, 2, 1, 3}, {0, 1, 2, 2, 1, 3}},
    };
    for (const Case& c : cases)
    {
        dynamic_array<std::uint16_t> triangles(kMemTempAlloc);
        triangles.assign(c.in.begin(), c.in.end());
        RemoveDegenerateTriangles(triangles);
        EXPECT_EQ(std::vector<std::uint16_t>(triangles.begin(), triangles.end()), c.out);
    }
    const Vector3f positions[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}};
    const std::uint16_t triangle[] = {0, 1, 2};
    dynamic_array<Vector3f> normals(kMemTempAlloc);
    // The counts are 4 positions and 3 indices, not triangles. Edges (1, 0, 0) and (0, 1, 0) give
    // a normal along +z, which fixes the sign for this winding. Position 3 is used by no triangle,
    // so its sum stays zero and must come out as zero rather than as a division by zero length.
    ComputeClothNormals(positions, 4, triangle, 3, normals);
    EXPECT_FLOAT_EQ(normals[0].z, 1.0f);
    EXPECT_EQ(normals[3], Vector3f::zero) << "a particle in no triangle";
}

TEST_F(ClothTest, InitializationFailuresLogAndMakeNoCloth)
{
    Cloth& orphan = MakeCloth(&Quad(), false);
    orphan.Initialize();
    EXPECT_TRUE(m_Log->Contains("Cannot initialize Cloth: Missing SkinnedMeshRenderer component"));
    EXPECT_EQ(orphan.GetKitCloth(), nullptr);

    // One infinite coordinate is enough to make the mesh unusable, although its indices are valid.
    Cloth& broken = MakeCloth(&MakeMesh({{0, 0, 0}, {1, std::numeric_limits<float>::infinity(), 0}, {0, 0, 1}},
                                        {0, 1, 2}));
    broken.Initialize();
    EXPECT_TRUE(m_Log->Contains("Cannot initialize Cloth: Unable to extract collision mesh"));
    EXPECT_EQ(broken.GetKitCloth(), nullptr);

    Cloth& cloth = MakeCloth(&Quad());
    // Tells the stub to fail the fabric, so this attempt gets past the renderer and mesh checks
    // and stops at the kit call.
    m_Fake.failFabric = 1;
    cloth.Initialize();
    EXPECT_TRUE(m_Log->Contains("Cannot initialize Cloth: Could not create PhysX PxClothFabric"));
    EXPECT_EQ(cloth.GetKitCloth(), nullptr);

    // The coefficients outlive a re-initialisation of the same mesh.
    ASSERT_EQ(cloth.GetCoefficients().size(), 4u);
    // A maximum distance of 0 pins a particle. With the four of them pinned there is nothing to
    // simulate, so the next Initialize stops with an ordinary log line and makes no cloth.
    for (ClothSkinningCoefficient& c : cloth.GetCoefficients())
        c.maxDistance = 0.0f;
    m_Log->Clear();
    cloth.Initialize();
    ASSERT_EQ(m_Log->GetEntries().size(), 1u);
    EXPECT_EQ(m_Log->GetEntries()[0].message, "All cloth particles are fixed so the Cloth component is not initialized");
    EXPECT_EQ(m_Log->GetEntries()[0].mode, 4u) << "a plain log line";
    EXPECT_EQ(cloth.GetKitCloth(), nullptr);
}

TEST_F(ClothTest, ANewRendererMeshReinitialisesAndDropsTheCoefficients)
{
    Cloth& cloth = MakeCloth(&Quad());
    cloth.Initialize();
    // The value 0.5 is a marker: it differs from the default kNoLimit, so it shows whether the
    // coefficients were kept or made anew.
    cloth.GetCoefficients()[0].maxDistance = 0.5f;
    std::vector<SkinnedVertex> buffer(4);
    cloth.UpdateFromSkin(buffer.data(), nullptr, sizeof(SkinnedVertex));
    EXPECT_EQ(cloth.GetCoefficients()[0].maxDistance, 0.5f) << "same mesh";

    // Quad makes another mesh with the same four vertices, so it is the change of mesh and not of
    // vertex count that has to be noticed. The outcome is checked after the next UpdateFromSkin,
    // which must see the new mesh.
    RendererOf(cloth).SetMesh(&Quad());
    cloth.UpdateFromSkin(buffer.data(), nullptr, sizeof(SkinnedVertex));
    ASSERT_NE(cloth.GetKitCloth(), nullptr);
    EXPECT_EQ(cloth.GetCoefficients()[0].maxDistance, kNoLimit);
    EXPECT_EQ(GetPxPhysics()->getNbCloths(), 1u) << "the first cloth was released";
}

TEST_F(ClothTest, BlendMixesSimulatedAndSkinnedPositions)
{
    Cloth& cloth = MakeCloth(&Quad());
    cloth.Initialize();
    // The blend is the weight of the simulated position, so 0.25 leaves 0.75 to the skinned one.
    cloth.SetSimulationBlend(0.25f);
    // The skinned quad is the rest quad raised by 4, so the two sources differ in y alone.
    std::vector<SkinnedVertex> buffer = {{{0, 4, 0}, {}}, {{1, 4, 0}, {}}, {{0, 4, 1}, {}}, {{1, 4, 1}, {}}};
    // In play mode the particles stay where the (idle) simulation left them.
    GetIPhysics()->UpdateClothVertices(cloth, nullptr, buffer.data(), nullptr, sizeof(SkinnedVertex), true);
    EXPECT_EQ(cloth.GetKitCloth()->getMotionConstraints().size(), 4u) << "a blend below 1 needs the skinned places";
    for (const SkinnedVertex& v : buffer)
        EXPECT_FLOAT_EQ(v.position.y, 3.0f) << "0 x 0.25 + 4 x 0.75";
    // Both sources have x at 1 here, so any blend must leave it there: 1 x 0.25 + 1 x 0.75.
    EXPECT_FLOAT_EQ(buffer[3].position.x, 1.0f);
}

TEST_F(ClothTest, SpherePairAndCapsuleGiveFourSpheresAndTwoCapsules)
{
    GameObject& a = MakeObject(Vector3f(0, 2, 0), {"SphereCollider"});
    GameObject& b = MakeObject(Vector3f(3, 2, 0), {"SphereCollider"});
    a.QueryTransform()->SetLocalScaleAndNotify(Vector3f(2, 2, 2));
    GameObject& c = MakeObject(Vector3f(0, 0, 5), {"CapsuleCollider"});
    c.QueryTransform()->SetLocalScaleAndNotify(Vector3f(1, 2, 3));
    auto& capsule = *static_cast<CapsuleCollider*>(c.QueryComponentByClassID(CapsuleCollider::kClassID));
    capsule.SetHeight(4.0f);

    Cloth& cloth = MakeCloth(&Quad());
    const int sphereA = SphereOf(a).GetInstanceID();
    const int sphereB = SphereOf(b).GetInstanceID();
    // The first pair gives two spheres joined by a capsule. The second names one sphere twice and
    // the third names a Transform as its partner; neither may add a sphere or a capsule to the
    // counts below.
    cloth.SetSphereColliders({{sphereA, sphereB}, {sphereB, sphereB}, {sphereA, b.QueryTransform()->GetInstanceID()}});
    // The id 0 names no collider and is passed over. The real capsule becomes two spheres, its end
    // caps, and one kit capsule between them.
    cloth.SetCapsuleColliders({capsule.GetInstanceID(), 0});
    cloth.Initialize();
    const PhysicsKit::Cloth& kit = *cloth.GetKitCloth();
    const std::vector<PhysicsKit::ClothCollisionSphere>& spheres = kit.getCollisionSpheres();
    ASSERT_EQ(spheres.size(), 4u);
    EXPECT_EQ(kit.getNbCollisionCapsules(), 2u);
    EXPECT_FLOAT_EQ(spheres[0].radius, 1.0f) << "0.5 at scale 2";
    EXPECT_FLOAT_EQ(spheres[1].radius, 0.5f);
    EXPECT_FLOAT_EQ(spheres[1].pos.x, 3.0f);
    EXPECT_FLOAT_EQ(spheres[2].radius, 1.5f) << "0.5 x the larger of the x and z scales";
    EXPECT_FLOAT_EQ(spheres[3].radius, 1.5f);
    // Along y: half of 8 - 3 each way.
    EXPECT_NEAR(std::fabs(spheres[2].pos.y), 2.5f, 1e-5f);
    EXPECT_NEAR(spheres[3].pos.y, -spheres[2].pos.y, 1e-5f);
    EXPECT_NEAR(spheres[3].pos.z, 5.0f, 1e-5f);
}

TEST_F(ClothTest, SkinnedRendererGetsSkinnedPositionsAndFreshNormalsOutsidePlayMode)
{
    SetIsPlaying(false);
    Cloth& cloth = MakeCloth(&Quad());
    cloth.Initialize();
    // Skinning stood the quad up into the x-y plane.
    std::vector<SkinnedVertex> buffer = {{{0, 0, 0}, {}}, {{1, 0, 0}, {}}, {{0, 1, 0}, {}}, {{1, 1, 0}, {}}};
    // UpdateCloth writes into the buffer it is given, so the expected positions must be copied
    // beforehand.
    const std::vector<SkinnedVertex> skinned = buffer;
    RendererOf(cloth).UpdateCloth(&buffer[0].position, &buffer[0].normal, sizeof(SkinnedVertex));
    for (std::size_t i = 0; i < buffer.size(); ++i)
    {
        EXPECT_EQ(buffer[i].position, skinned[i].position) << i;
        // The mesh at rest has normals along y, so normals along z can only have been computed
        // from the skinned positions.
        EXPECT_NEAR(std::fabs(buffer[i].normal.z), 1.0f, 1e-6f) << i;
        EXPECT_NEAR(Magnitude(buffer[i].normal), 1.0f, 1e-6f) << i;
    }
    EXPECT_TRUE(cloth.GetKitCloth()->getMotionConstraints().empty()) << "no limits and full blend";

    // The frame's cloth step writes back through the scene's list too.
    buffer[0].position = Vector3f(9, 9, 9);
    // StepCloth is given no buffer, so the write-back goes to the addresses kept from UpdateCloth.
    // The buffer must therefore stay alive and unmoved until the step is over; the value 9 shows
    // that it is written again.
    GetPhysicsManager().StepCloth();
    EXPECT_EQ(buffer[0].position, skinned[0].position);
}

// ---- Capsules

TEST_F(ClothTest, CapsuleGeometryFollowsItsAxisAndScale)
{
    // Three different scales, so that choosing the wrong axis for height or radius changes the
    // result.
    const Vector3f scale(1, 2, 3);
    // Sine and cosine of 45 degrees, which make the quaternions below quarter turns.
    const float h = 0.70710677f;
    struct Case
    {
        int direction;
        float height, radius, halfHeight;
        Quaternionf rotation;
    };
    // The height scales with the capsule's own axis and the radius with the larger of the other
    // two. Direction 1: height 4 x 2 = 8, radius 0.5 x 3 = 1.5, half height 4 - 1.5 = 2.5.
    // Direction 2: height 12, radius 0.5 x 2 = 1, half height 5. In the last row the height of 1
    // is below the diameter of 3, so the segment stops at 1e-5 instead of going negative. The
    // kit's capsule lies along x, so direction 0 needs no rotation.
    const Case cases[] = {
        {0, 4.0f, 1.5f, 0.5f, Quaternionf::identity},
        {1, 4.0f, 1.5f, 2.5f, Quaternionf(0, 0, -h, h)},
        {2, 4.0f, 1.0f, 5.0f, Quaternionf(0, h, 0, h)},
        {0, 1.0f, 1.5f, 0.5e-5f, Quaternionf::identity},
    };
    for (const Case& c : cases)
    {
        const CapsuleGeometry g = ComputeCapsuleGeometry(0.5f, c.height, c.direction, scale);
        EXPECT_FLOAT_EQ(g.scaledRadius, c.radius) << c.direction;
        EXPECT_FLOAT_EQ(g.segmentLength * 0.5f, c.halfHeight) << c.direction;
        EXPECT_EQ(g.axisRotation, c.rotation) << c.direction;
    }
    // A zero radius is raised to the same kind of floor as the segment length.
    EXPECT_FLOAT_EQ(ComputeCapsuleGeometry(0.0f, 0.0f, 1, scale).scaledRadius, 1e-5f);

    GameObject& gameObject = MakeObject(Vector3f::zero, {"CapsuleCollider"});
    gameObject.QueryTransform()->SetLocalScaleAndNotify(scale);
    auto& capsule = *static_cast<CapsuleCollider*>(gameObject.QueryComponentByClassID(CapsuleCollider::kClassID));
    ASSERT_NE(capsule.GetShape(), nullptr);
    // The height goes through the module interface and must reach both the stored member and the
    // geometry of the shape that already exists. The scaled radius stays as it was.
    GetIPhysics()->SetCapsuleHeight(capsule, 6.0f);
    EXPECT_EQ(capsule.GetHeight(), 6.0f);
    EXPECT_FLOAT_EQ(capsule.GetShape()->getGeometry().halfHeight, 4.5f) << "(12 - 3) / 2";
    EXPECT_FLOAT_EQ(capsule.GetShape()->getGeometry().radius, 1.5f);
}

// ---- Character controllers

class TestController final : public PhysicsKit::Controller
{
public:
    explicit TestController(Rigidbody& body)
    {
        // The user data is the rigidbody, as on the body's actor; the hit report is expected to
        // hand it back for the other controller.
        setUserData(&body);
        // Takes the pointer once, so the body must have its actor by now and keep it for as long
        // as the controller is in use.
        m_Actor = body.GetActor();
    }
    PhysicsKit::RigidDynamic* getActor() const override { return m_Actor; }

private:
    PhysicsKit::RigidDynamic* m_Actor;
};

// Does nothing when called; what matters is that a handler is registered for the message at all.
void NoteControllerHit(Object*, int, MessageData&) {}

class ControllerTest : public ClothTest
{
protected:
    void SetUp() override
    {
        // Assigned before the inherited SetUp, so that it is in place while that runs.
        // SphereCollider gets a handler and BoxCollider does not, which is the difference the hit
        // test depends on.
        m_RegisterHandlers = [] {
            RegisterMessageHandler(SphereCollider::kClassID, kOnControllerColliderHit, &NoteControllerHit,
                                   kMessageArgScriptObject);
        };
        ClothTest::SetUp();
    }
};

TEST_F(ControllerTest, ManagerFollowsTheSceneAndFilterFollowsLayersAndIgnores)
{
    ASSERT_NE(GetCharacterControllerManager(), nullptr);
    EXPECT_EQ(&GetCharacterControllerManager()->getScene(), GetPhysicsScene());
    EXPECT_EQ(GetCharacterControllerManager()->getNbControllers(), 0u);
    // Done before the test puts a body into the scene. The manager belongs to one scene, so it has
    // to be replaced together with it.
    PhysicsManager::RecreateSceneIfEmpty();
    ASSERT_NE(GetCharacterControllerManager(), nullptr);
    EXPECT_EQ(&GetCharacterControllerManager()->getScene(), GetPhysicsScene()) << "made anew with the scene";

    GameObject& a = MakeObject(Vector3f::zero, {"Rigidbody", "BoxCollider"});
    GameObject& b = MakeObject(Vector3f(5, 0, 0), {"Rigidbody", "BoxCollider"});
    a.SetLayer(3);
    b.SetLayer(7);
    // Built after the layers are set and with bodies that have actors, as the constructor reads
    // the actor straight away.
    TestController controllerA(BodyOf(a));
    TestController controllerB(BodyOf(b));
    ControllerFilterCallback& filter = GetControllerFilterCallback();
    EXPECT_TRUE(filter.filter(controllerA, controllerB));
    m_Manager->IgnoreLayerCollision(3, 7, true);
    EXPECT_FALSE(filter.filter(controllerA, controllerB));
    // Lifted again before the next step, since otherwise the layers would hide whether ignoring a
    // single collider has an effect.
    m_Manager->IgnoreLayerCollision(3, 7, false);
    EXPECT_TRUE(filter.filter(controllerA, controllerB));
    // Entered on one side only, from a to b, and the filter is asked in that same order.
    BoxOf(a).AddIgnored(BoxOf(b));
    EXPECT_FALSE(filter.filter(controllerA, controllerB)) << "the first collider ignores the second";

    ReleaseCharacterControllerManager();
    EXPECT_EQ(GetCharacterControllerManager(), nullptr);
    // Recreating replaces a manager that exists; after a release it must not bring one back.
    RecreateCharacterControllerManager();
    EXPECT_EQ(GetCharacterControllerManager(), nullptr) << "nothing to make anew";
}

TEST_F(ControllerTest, HitsAreKeptOnlyForObjectsHandlingTheMessage)
{
    // The sphere on this object handles the message and the box on the other does not, so hits are
    // kept when the moving controller belongs to this one.
    GameObject& listening = MakeObject(Vector3f::zero, {"Rigidbody", "SphereCollider"});
    GameObject& silent = MakeObject(Vector3f(5, 0, 0), {"Rigidbody", "BoxCollider"});
    TestController mover(BodyOf(listening));
    TestController other(BodyOf(silent));
    ControllerHitReport& report = GetControllerHitReport();
    // The report is obtained from a global accessor, so hits from elsewhere are removed first, and
    // this test's own hits, which point to its objects, are removed at the end.
    report.hits.clear();

    PhysicsKit::ControllerShapeHit shapeHit;
    shapeHit.controller = &mover;
    shapeHit.shape = BoxOf(silent).GetShape();
    shapeHit.worldPos = PhysicsKit::ExtendedVec3{1.5, 2.0, -3.0};
    shapeHit.worldNormal = PhysicsKit::Vec3{0, 1, 0};
    shapeHit.dir = PhysicsKit::Vec3{1, 0, 0};
    shapeHit.length = 0.25f;
    report.onShapeHit(shapeHit);
    PhysicsKit::ControllersHit controllerHit;
    controllerHit.controller = &mover;
    controllerHit.other = &other;
    report.onControllerHit(controllerHit);
    // An obstacle has no object to report, so this call must leave the list as it is.
    report.onObstacleHit(PhysicsKit::ControllerObstacleHit{});
    // The same shape hit again, now moved by the controller whose object has no handler; it must
    // be dropped.
    shapeHit.controller = &other;
    report.onShapeHit(shapeHit);

    // Four reports were made and two remain, in the order they came: the shape hit and then the
    // controller hit.
    ASSERT_EQ(report.hits.size(), 2u);
    EXPECT_EQ(report.hits[0].object, &BoxOf(silent));
    // The kit gives the position in doubles and the record holds floats; these coordinates convert
    // exactly, so plain equality works.
    EXPECT_EQ(report.hits[0].point, Vector3f(1.5f, 2.0f, -3.0f));
    EXPECT_EQ(report.hits[0].normal, Vector3f(0, 1, 0));
    EXPECT_EQ(report.hits[0].direction, Vector3f(1, 0, 0));
    EXPECT_EQ(report.hits[0].length, 0.25f);
    EXPECT_EQ(report.hits[1].object, &BodyOf(silent)) << "the other controller's user data";
    static_assert(sizeof(ControllerHitRecord) == 48);
    report.hits.clear();
}
} // namespace

TEST_F(ClothTest, TheClothStepSkinsTheRendererIntoTheClothAndUploadsWhatItWroteBack)
{
    SetIsPlaying(false);
    Mesh& mesh = Quad();
    const Matrix4x4f pose;
    mesh.SetBindPoses(&pose, 1);
    BoneInfluence influence;
    // Full weight on one bone for each vertex, so skinning moves the whole quad rigidly with that
    // bone.
    influence.weight[0] = 1.0f;
    const std::vector<BoneInfluence> influences(4, influence);
    mesh.SetBoneInfluences(influences.data(), 4);
    Cloth& cloth = MakeCloth(&mesh);
    cloth.Initialize();
    GameObject& bone = MakeObject(Vector3f(0.0f, 5.0f, 0.0f));

    SkinnedRendererData skin;
    skin.mesh = &mesh;
    skin.bones.push_back(bone.QueryTransform()->GetInstanceID());
    skin.quality = 1;
    skin.cloth = &cloth;
    // The step later works on this very object and the test reads the results from it, so it must
    // stay in place until RemovePendingDeformation at the end.
    AddPendingDeformation(skin);
    GetPhysicsManager().StepCloth();
    // Outside play mode the cloth takes the skinned positions as they are.
    const std::vector<PhysicsKit::ClothParticle>& particles = cloth.GetKitCloth()->getParticles();
    ASSERT_EQ(particles.size(), 4u);
    // Vertex 3 rests at (1, 0, 1) and the bone stands at y = 5, which gives (1, 5, 1).
    EXPECT_EQ(particles[3].x, 1.0f);
    EXPECT_EQ(particles[3].y, 5.0f);
    EXPECT_EQ(particles[3].z, 1.0f);
    auto uploadedY = [&] {
        float y = 0.0f;
        // Reads the y of the first vertex, 4 bytes in, just past x. A missing buffer, or one under
        // 8 bytes, yields 0, so 0 also stands for nothing uploaded yet.
        if (skin.outputBuffer != nullptr && skin.outputBuffer->GetBuffer()->size >= 8)
            std::memcpy(&y, GfxDeviceNull::GetBufferData(skin.outputBuffer->GetBuffer()) + 4, sizeof(y));
        return y;
    };
    EXPECT_EQ(uploadedY(), 0.0f) << "uploaded by the step's clean-up";

    // The step has already computed the vertices, but they reach the graphics buffer here. The
    // first vertex rests at y = 0 and must arrive at 5.
    GetPhysicsManager().FinishClothStep();
    ASSERT_NE(skin.outputBuffer, nullptr);
    ASSERT_FALSE(skin.cpuOutput.empty());
    EXPECT_EQ(uploadedY(), 5.0f);
    RemovePendingDeformation(skin);
}
