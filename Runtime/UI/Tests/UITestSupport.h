#pragma once
// A running object model with the canvas system's classes, the engine's
// cameras and meshes, a null device and a 200 x 100 screen; helpers that
// build UI hierarchies in code.

#include "Runtime/Camera/Camera.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/Tests/TransferTestSupport.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Tools/SerializedWriter/SerializedFileWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <utility>

// The record a renderer's main handle points at.
const CanvasRendererRecord& MainRecord(const UI::CanvasRenderer& renderer);

// Writes the object into serialized files of both byte orders, then reads
// its bytes back through the stream, type-tree, swapped-stream and swapped
// type-tree readers into fresh objects of its class, each handed to
// expectCopy with the reader's name.
template <class T>
void ExpectRoundTrip(T& object, const std::function<void(T& copy, const char* reader)>& expectCopy)
{
    for (bool bigEndian : {false, true})
    {
        SerializedWriterOptions options;
        options.bigEndian = bigEndian;
        SerializedFileWriter writer(options);
        ASSERT_TRUE(writer.AddObject(object, 1)) << bigEndian;
        EXPECT_FALSE(writer.Build().empty()) << bigEndian;
    }

    const TransferInstructionFlags flags = kSkipComponentLinksTransferFlag;
    TypeTree tree;
    {
        TypeTreeBuildTransfer build(tree, flags);
        object.TransferTypeTree(build);
    }
    const Bytes bytes = WriteToBytes(object, flags);
    T* streamed = ProduceObject<T>();
    EXPECT_EQ(bytes.size(), ReadFromBytes<StreamReadTransfer>(bytes, *streamed, flags).position);
    expectCopy(*streamed, "stream");
    T* safe = ProduceObject<T>();
    SafeReadBytes(tree, bytes, *safe, flags);
    expectCopy(*safe, "type tree");

    Bytes big(bytes.begin(), bytes.end());
    ASSERT_TRUE(ConvertObjectDataByTypeTree(tree, big, true, true));
    T* swapped = ProduceObject<T>();
    EXPECT_EQ(big.size(), ReadFromBytes<StreamReadSwapTransfer>(big, *swapped, flags).position);
    expectCopy(*swapped, "swapped stream");
    T* safeSwapped = ProduceObject<T>();
    SafeReadBytes(tree, big, *safeSwapped, flags | kSwapEndianess);
    expectCopy(*safeSwapped, "swapped type tree");
}

class UITest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // The world on the given device, with the engine's shaders, materials
    // and textures when asked, on a screen of the given size (SetUp: the null
    // device, stand-ins, 200 x 100).
    void StartWorld(GfxDevice& device, ShaderClasses shaderClasses,
                    TextureClasses textureClasses = TextureClasses::StandIn, int screenWidth = 200,
                    int screenHeight = 100);

    // A UI game object (a RectTransform and the named components) under
    // parent (a root when null).
    static GameObject& MakeObject(const char* name, std::initializer_list<const char*> components,
                                  GameObject* parent = nullptr);
    static UI::Canvas& MakeCanvas(const char* name, GameObject* parent = nullptr);
    static UI::CanvasRenderer& MakeRenderer(const char* name, GameObject* parent);
    static Transform& TransformOf(const Object& component);
    static GameObject& ObjectOf(const Object& component);
    // A mesh of vertexCount vertices (all at the origin but the last, at
    // (1, 1, 0)) and one sub-mesh per (first vertex, vertex count) range,
    // each a fan of triangles over its own vertices.
    static Mesh& MakeMesh(std::initializer_list<std::pair<int, int>> subMeshRanges, int vertexCount,
                          const char* name = "mesh");
    // A quad over the area (z 0) with indices 0, 1, 2, 2, 3, 0 and the
    // corner colours when given.
    static Mesh& MakeQuadMesh(const Rectf& area, const ColorRGBA32* colors = nullptr);
    // A renderer of a quad mesh with one material under parent.
    static UI::CanvasRenderer& MakeQuad(const char* name, GameObject& parent, const Object* material, const Rectf& area);
    // The canvas's update as the frame runs it.
    static void Update(UI::Canvas& canvas) { canvas.UpdateBatches(false); }

    GfxDeviceNull m_Device;
};
