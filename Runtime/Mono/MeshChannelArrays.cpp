/*
 * Copies vertex channels and index lists between a native mesh and managed arrays. Reading
 * allocates an array of one element per vertex and fills it, with colours going through the mesh's
 * own getters and other channels through a generic channel copy. Writing first settles the element
 * size, then checks the count against the array, and then passes a raw pointer to the matching
 * mesh setter. The internal calls at the end resolve the wrapper and turn integer flags into
 * booleans.
 */
#include "Runtime/Mono/MeshChannelArrays.h"

#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Scripting/CoreScriptingClasses.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Math/Vector4f.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Mono/InternalCallBindings.h"
#include "Runtime/Mono/InternalCallConventions.h"
#include "Runtime/Mono/ScriptingExceptions.h"

#include <cstring>

namespace
{
// Null for an unsupported dimension such as 1 or 5, which GetAllocArrayFromChannel passes on as a
// null array.
ScriptingClassPtr VectorClass(int dimension)
{
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    switch (dimension)
    {
    case 2: return core.m_Vector2;
    case 3: return core.m_Vector3;
    case 4: return core.m_Vector4;
    default: return nullptr;
    }
}

// The bytes of one element the channel takes, 0 for none.
int ElementBytes(int channel, bool asColor32, int dimension)
{
    // The dimension counts for texture coordinates alone. Positions and normals take 12 bytes and
    // tangents 16, whatever dimension the script passed.
    switch (channel)
    {
    case kShaderChannelVertex:
    case kShaderChannelNormal: return 12;
    case kShaderChannelColor: return asColor32 ? 4 : 16;
    case kShaderChannelTangent: return 16;
    default: break;
    }
    // Two-float coordinates take 2 * 4 = 8 bytes per element and four-float ones 16.
    if (channel >= kShaderChannelTexCoord0 && channel <= kShaderChannelTexCoord3 && dimension >= 2 && dimension <= 4)
        return dimension * 4;
    return 0;
}

// The elements of a managed array to hand over. The count travels apart
// from the array, so one outside the array's length is refused with
// System.ArgumentException before anything is read.
const void* TakeElements(ScriptingArrayPtr array, int count, int elementBytes)
{
    const std::int32_t length = GetScriptingArrayLength(array);
    // With an array of 8 elements, counts 0 to 8 pass, while -1 and 9 raise.
    if (count < 0 || count > length)
        RaiseArgumentException("Count %d is outside the array of %d elements.", count, length);
    // An empty array has no element 0 to take the address of, so null is handed over.
    return array != nullptr && length > 0 ? ScriptingArrayElementAddress(array, 0, elementBytes) : nullptr;
}
} // namespace

ScriptingArrayPtr GetAllocArrayFromChannel(Mesh& mesh, int channel, bool asColor32, int dimension)
{
    const std::uint32_t count = mesh.GetVertexCount();
    // Colours have their own branch because they come in two element types of 4 or 16 bytes, and
    // the mesh fills either from its own getter.
    if (channel == kShaderChannelColor)
    {
        const CoreScriptingClasses& core = GetCoreScriptingClasses();
        ScriptingClassPtr klass = asColor32 ? core.m_Color32 : core.m_Color;
        if (klass == nullptr)
            return nullptr;
        const int bytes = asColor32 ? 4 : 16;
        ScriptingArrayPtr array = NewScriptingArray(klass, bytes, count);
        if (count == 0)
            return array;
        if (asColor32)
            mesh.GetColors32(static_cast<ColorRGBA32*>(ScriptingArrayElementAddress(array, 0, bytes)));
        else
            mesh.GetColors(static_cast<ColorRGBAf*>(ScriptingArrayElementAddress(array, 0, bytes)));
        return array;
    }
    ScriptingClassPtr klass = VectorClass(dimension);
    // The channel is checked here because it is used below both as an index and as a shift
    // distance.
    if (klass == nullptr || channel < 0 || channel >= kVertexChannelCount)
        return nullptr;
    ScriptingArrayPtr array = NewScriptingArray(klass, dimension * 4, count);
    const VertexData& vertices = mesh.GetVertexData();
    // A channel the mesh lacks still gives a full-length array, left as it was allocated.
    if (count == 0 || !vertices.GetChannel(channel).IsValid() || vertices.GetData() == nullptr)
        return array;
    // The view describes the managed array as vertex data with one float channel, so the copy
    // below writes straight into the array and no temporary buffer is needed.
    VertexData view;
    InitChannelView(view, ScriptingArrayElementAddress(array, 0, dimension * 4), count, channel,
                    {kVertexFormatFloat, static_cast<std::uint8_t>(dimension)});
    // The mask selects the one channel to copy: channel 3 gives 1 << 3 = 8.
    CopyVertexChannels(count, 1u << channel, vertices.GetChannels(), vertices.GetStreams(), vertices.GetData(),
                       view.GetStreams(), view.GetChannels(), view.GetData());
    return array;
}

void SetArrayForChannel(Mesh& mesh, int channel, bool asColor32, int dimension, ScriptingArrayPtr values, int count)
{
    const int elementBytes = ElementBytes(channel, asColor32, dimension);
    // A channel and dimension that do not fit together are ignored silently, before the count is
    // looked at.
    if (elementBytes == 0)
        return;
    const void* data = TakeElements(values, count, elementBytes);
    // TakeElements has already refused negative counts; without that, -1 would become 4294967295
    // here.
    const auto elements = static_cast<std::uint32_t>(count);
    switch (channel)
    {
    case kShaderChannelVertex: mesh.SetVertices(static_cast<const Vector3f*>(data), elements); break;
    case kShaderChannelNormal: mesh.SetNormals(static_cast<const Vector3f*>(data), elements); break;
    case kShaderChannelColor:
        if (asColor32)
            mesh.SetColors32(static_cast<const ColorRGBA32*>(data), elements);
        else
            mesh.SetColors(static_cast<const ColorRGBAf*>(data), elements);
        break;
    case kShaderChannelTangent: mesh.SetTangents(static_cast<const Vector4f*>(data), elements); break;
    default:
        // Other channels were dropped by the size check above, so what arrives here is a texture
        // coordinate channel, and the subtraction gives set 0 to 3.
        mesh.SetUv(channel - kShaderChannelTexCoord0, static_cast<const float*>(data), dimension, elements);
        break;
    }
}

ScriptingArrayPtr GetIndicesArray(Mesh& mesh, int submesh)
{
    dynamic_array<std::uint32_t> indices(kMemTempAlloc);
    mesh.GetIndices(indices, submesh);
    ScriptingArrayPtr array = NewScriptingArray(GetScriptingCorlibClasses().m_Int32, 4, std::intptr_t(indices.size()));
    // An empty list skips the copy, since the array then has no first element to address.
    if (!indices.empty())
        std::memcpy(ScriptingArrayElementAddress(array, 0, 4), indices.data(), indices.size() * 4);
    return array;
}

void SetTrianglesArray(Mesh& mesh, int submesh, ScriptingArrayPtr indices, int count, bool calculateBounds)
{
    // The managed 32-bit integers are reinterpreted as unsigned without a conversion, so an index
    // of -1 reaches the mesh as 4294967295.
    const void* data = TakeElements(indices, count, 4);
    SetTrianglesFromScript(mesh, static_cast<const std::uint32_t*>(data), static_cast<std::uint32_t>(count), submesh,
                           calculateBounds);
}

// The internal calls; InternalVertexChannelType 0 is floats, any other value
// the four-byte colour elements.

ScriptingArrayPtr Mesh_GetAllocArrayFromChannelImpl(ScriptingObjectPtr self, std::int32_t channel, std::int32_t format,
                                                    std::int32_t dimension)
{
    return GetAllocArrayFromChannel(*ResolveScriptingReceiver<Mesh>(self), channel, format != 0, dimension);
}

ScriptingArrayPtr Mesh_GetIndicesImpl(ScriptingObjectPtr self, std::int32_t submesh)
{
    return GetIndicesArray(*ResolveScriptingReceiver<Mesh>(self), submesh);
}

void Mesh_SetArrayForChannelImpl(ScriptingObjectPtr self, std::int32_t channel, std::int32_t format,
                                 std::int32_t dimension, ScriptingArrayPtr values, std::int32_t count)
{
    SetArrayForChannel(*ResolveScriptingReceiver<Mesh>(self), channel, format != 0, dimension, values, count);
}

void Mesh_SetTrianglesImpl(ScriptingObjectPtr self, std::int32_t submesh, ScriptingArrayPtr indices,
                           std::int32_t count, std::int32_t calculateBounds)
{
    SetTrianglesArray(*ResolveScriptingReceiver<Mesh>(self), submesh, indices, count, calculateBounds != 0);
}
