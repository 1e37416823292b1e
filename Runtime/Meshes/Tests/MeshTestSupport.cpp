/*
 * Brings up the object model around each mesh test and logs the messages that mesh users receive.
 * RecordMessage, registered for the filter class, appends to the list behind GetMeshMessages and
 * then runs the hook. List and hook are function statics that outlive a test, so SetUp resets both
 * before the model starts.
 */
#include "Runtime/Meshes/Tests/MeshTestSupport.h"

#include "Runtime/Objects/MessageHandler.h"

namespace
{
void RecordMessage(Object* receiver, int messageIndex, MessageData& data)
{
    const char* name = GetMessageHandlerTable().GetMessageName(messageIndex);
    // Every mesh message carries its mesh.
    EXPECT_EQ(data.kind, Mesh::kClassID);
    EXPECT_NE(data.GetPointer(), nullptr);
    // Pushed before the hook runs, so a hook already finds its own message at the end of the list.
    GetMeshMessages().push_back(MeshMessage{receiver->GetInstanceID(), name});
    if (GetMeshMessageHook())
        GetMeshMessageHook()(*receiver, name);
}

void RegisterMeshMessageHandlers()
{
    for (const MessageIdentifier* message : {&kOnDidModifyMesh, &kOnDidModifyMeshBounds, &kOnDidModifyMeshDelete})
        RegisterMessageHandler(TestMeshFilter::kClassID, *message, &RecordMessage, 0);
}
}  // namespace

std::vector<MeshMessage>& GetMeshMessages()
{
    static std::vector<MeshMessage> s_Messages;
    return s_Messages;
}

std::function<void(Object&, const char*)>& GetMeshMessageHook()
{
    static std::function<void(Object&, const char*)> s_Hook;
    return s_Hook;
}

void MeshTest::SetUp()
{
    GetMeshMessages().clear();
    GetMeshMessageHook() = nullptr;
    SetGfxDevice(&m_Device);
    StartObjectModel(&RegisterMeshMessageHandlers);
    InstallTestComponentFactories();
    // The object model's tests put a stand-in under class 43; these tests
    // make the engine's meshes.
    RTTI* record = FindRTTIByClassID(Mesh::kClassID);
    // Factory and size change together, after the model has started and before a test produces its
    // first mesh.
    record->factory = &ObjectClass<Mesh>::Produce;
    record->size = static_cast<int>(sizeof(Mesh));
}

void MeshTest::TearDown()
{
    // A hook may capture locals of the finished test by reference, so it goes before the shutdown
    // can send anything.
    GetMeshMessageHook() = nullptr;
    StopObjectModel();
    SetGfxDevice(nullptr);
}

Mesh* MeshTest::NewMesh(const char* name)
{
    Mesh* mesh = ProduceObject<Mesh>();
    mesh->Reset();
    mesh->SetName(name);
    mesh->FinishLoad(AwakeFromLoadMode::Created);
    return mesh;
}

TestMeshFilter* MeshTest::NewFilter()
{
    TestMeshFilter* filter = ProduceObject<TestMeshFilter>();
    filter->Reset();
    return filter;
}

Mesh* MeshTest::NewMeshWithPositions(std::initializer_list<float> coordinates)
{
    Mesh* mesh = NewMesh();
    const std::vector<float> values(coordinates);
    std::vector<Vector3f> positions;
    // An incomplete triple at the end is dropped: seven floats give two positions.
    for (std::size_t i = 0; i + 2 < values.size(); i += 3)
        positions.emplace_back(values[i], values[i + 1], values[i + 2]);
    mesh->SetVertices(positions.data(), std::uint32_t(positions.size()));
    return mesh;
}
