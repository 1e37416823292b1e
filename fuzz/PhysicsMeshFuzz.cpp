// Arbitrary bytes as cooked collision mesh data, made into a triangle mesh
// and into a convex hull through the physics module. Nothing may read past
// the bytes, allocate from a count the bytes cannot hold, or keep a mesh
// whose indices leave its vertices.

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartMainThreadMemory();
    SetConsoleStream(nullptr);
    InitializePhysics();
    CreatePhysicsModule();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    IPhysics* physics = GetIPhysics();
    if (physics == nullptr)
        return 0;
    for (bool convex : {false, true})
    {
        void* mesh = physics->CreateMeshFromCookedData(convex, bytes, static_cast<std::uint32_t>(size));
        if (mesh == nullptr)
            continue;
        const PhysicsKit::CollisionMeshData& data =
            convex ? static_cast<const PhysicsKit::CollisionMeshData&>(*static_cast<PhysicsKit::ConvexMesh*>(mesh))
                   : static_cast<const PhysicsKit::CollisionMeshData&>(*static_cast<PhysicsKit::TriangleMesh*>(mesh));
        for (std::uint32_t i = 0; i < data.getNbTriangles() * 3; ++i)
            if (data.getTriangles()[i] >= data.getNbVertices())
                std::abort();
        if (convex)
            physics->ReleaseConvexMesh(mesh);
        else
            physics->ReleaseTriangleMesh(mesh);
    }
    return 0;
}
