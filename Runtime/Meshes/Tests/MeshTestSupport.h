#pragma once
// A running object model with the engine's Mesh class in place of its
// stand-in, a recording null device, and mesh users that record the
// messages they receive.

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Objects/Tests/TestComponents.h"
#include "Tests/Support/RecordingGfxDevice.h"

#include <functional>
#include <string>
#include <vector>

// One received message: the receiver's instance id and the message name.
struct MeshMessage
{
    int receiver;
    std::string message;
    bool operator==(const MeshMessage& other) const = default;
};
std::vector<MeshMessage>& GetMeshMessages();
// Runs inside every recorded message (null: none).
std::function<void(Object& receiver, const char* message)>& GetMeshMessageHook();

class MeshTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    static Mesh* NewMesh(const char* name = "mesh");
    // A filter (class 33) that handles the three mesh messages.
    static TestMeshFilter* NewFilter();
    // A mesh of the positions given as x, y, z triples.
    static Mesh* NewMeshWithPositions(std::initializer_list<float> coordinates);

    RecordingGfxDevice m_Device;
};
