/*
 * Carries mesh script calls to the engine's internal calls, which are named by string. Vertex
 * setters, from an array or a list, meet in WriteChannel, which tests readability before passing
 * the data on. Index calls go through CanAccessSubmesh, except set_triangles, which tests
 * readability alone. A refused access prints a native error and returns, while a bad channel or
 * set number in the mapping helpers raises an exception.
 */
#include "Scripts/EngineApi/Rendering/Mesh.h"

#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Mono/EngineInternalCallSites.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Scripts/EngineApi/Core/Debug.h"
#include "Scripts/EngineApi/Core/WrapperCalls.h"

namespace OrvanEngine
{
    using Scripting::Ref;
    using WrapperCalls::As;
    using WrapperCalls::Raw;

// The method name is a plain string, so the compiler can't catch a misspelt one. MeshFilter's
// calls come after the #undef and give their own class name.
#define MESH_ICALL(name) ORVAN_ENGINE_ICALL("OrvanEngine.Mesh", name)

    namespace
    {
        // Booleans cross to native code as 32-bit integers; answers come back the same way and are
        // compared with zero.
        std::int32_t Flag(bool value) { return value ? 1 : 0; }
    }

    void Mesh::Construct() { MESH_ICALL("Internal_Create").Call<void>(Raw(this)); }

    Ref<Mesh> Mesh::New()
    {
        // Internal_Create takes the wrapper as its argument, so the object has to exist before
        // Construct runs; it is returned only after that.
        Ref<Mesh> mesh(static_cast<Mesh*>(NewScriptingObject(s_ScriptingClass)));
        mesh->Construct();
        return mesh;
    }

    void Mesh::Clear(bool keepVertexLayout) { MESH_ICALL("Clear").Call<void>(Raw(this), Flag(keepVertexLayout)); }

    Mesh::Array<Vector3> Mesh::get_vertices() { return GetAllocArrayFromChannel<Vector3>(InternalShaderChannel::Vertex); }
    void Mesh::set_vertices(Array<Vector3> values) { SetArrayForChannel(InternalShaderChannel::Vertex, values); }
    Mesh::Array<Vector3> Mesh::get_normals() { return GetAllocArrayFromChannel<Vector3>(InternalShaderChannel::Normal); }
    void Mesh::set_normals(Array<Vector3> values) { SetArrayForChannel(InternalShaderChannel::Normal, values); }
    Mesh::Array<Vector4> Mesh::get_tangents() { return GetAllocArrayFromChannel<Vector4>(InternalShaderChannel::Tangent); }
    void Mesh::set_tangents(Array<Vector4> values) { SetArrayForChannel(InternalShaderChannel::Tangent, values); }
    Mesh::Array<Vector2> Mesh::get_uv() { return GetAllocArrayFromChannel<Vector2>(InternalShaderChannel::TexCoord0); }
    void Mesh::set_uv(Array<Vector2> values) { SetArrayForChannel(InternalShaderChannel::TexCoord0, values); }
    // Reads the second set, TexCoord1. To write that set, use SetTexCoords with channel 1, which
    // UvSetChannel turns into 1 + 3 = 4, the same channel.
    Mesh::Array<Vector2> Mesh::get_uv2() { return GetAllocArrayFromChannel<Vector2>(InternalShaderChannel::TexCoord1); }

    // Colours as four bytes per element: format 2, dimension 1.
    Mesh::Array<Color32> Mesh::get_colors32()
    {
        // Format and dimension are given here because the one-argument overload would ask for
        // Float with dimension 4, which doesn't describe a Color32.
        return GetAllocArrayFromChannel<Color32>(InternalShaderChannel::Color, InternalVertexChannelType::Color, 1);
    }

    void Mesh::set_colors32(Array<Color32> values)
    {
        SetArrayForChannel(InternalShaderChannel::Color, InternalVertexChannelType::Color, 1, values);
    }

    void Mesh::SetVertices(ListOf<Vector3> values) { SetChannelFromList(InternalShaderChannel::Vertex, values); }
    void Mesh::SetNormals(ListOf<Vector3> values) { SetChannelFromList(InternalShaderChannel::Normal, values); }
    void Mesh::SetTangents(ListOf<Vector4> values) { SetChannelFromList(InternalShaderChannel::Tangent, values); }

    void Mesh::SetColors(ListOf<Color32> values)
    {
        SetChannelFromList(InternalShaderChannel::Color, InternalVertexChannelType::Color, 1, values);
    }

    void Mesh::SetTexCoords(std::int32_t channel, ListOf<Vector2> uvs) { SetUvSetFromList(channel, 2, uvs); }

    void Mesh::set_triangles(Array<std::int32_t> values)
    {
        if (!get_canAccess())
        {
            PrintErrorCantAccessMeshForIndices();
            return;
        }
        // The -1 is outside the range CanAccessSubmesh accepts, which is why this method tests
        // readability itself. calculateBounds is fixed at true here, while SetTriangles leaves it
        // to the caller.
        SetTrianglesImpl(-1, values.Get(), LengthOrZero(values), true);
    }

    void Mesh::SetTriangles(ListOf<std::int32_t> triangles, std::int32_t submesh, bool calculateBounds)
    {
        // The list is unpacked only after the check passes. Its array may have spare slots, so the
        // count travels with it: 6 indices in an 8-slot array send 6.
        if (CanAccessSubmesh(submesh, true))
            SetTrianglesImpl(submesh, ExtractArrayFromList(triangles.Get()), LengthOrZero(triangles), calculateBounds);
    }

    Mesh::Array<std::int32_t> Mesh::GetIndices(std::int32_t submesh)
    {
        if (!CanAccessSubmesh(submesh, false))
            return Array<std::int32_t>::New(0);
        return Array<std::int32_t>(MESH_ICALL("GetIndicesImpl").Call<System::Array*>(Raw(this), submesh));
    }

    void Mesh::RecalculateBounds() { MESH_ICALL("RecalculateBounds").Call<void>(Raw(this)); }
    std::int32_t Mesh::get_vertexCount() { return MESH_ICALL("get_vertexCount").Call<std::int32_t>(Raw(this)); }
    std::int32_t Mesh::get_subMeshCount() { return MESH_ICALL("get_subMeshCount").Call<std::int32_t>(Raw(this)); }
    void Mesh::MarkDynamic() { MESH_ICALL("MarkDynamic").Call<void>(Raw(this)); }
    bool Mesh::get_canAccess() { return MESH_ICALL("get_canAccess").Call<std::int32_t>(Raw(this)) != 0; }

    std::int32_t Mesh::ChannelDimension(InternalShaderChannel channel)
    {
        switch (channel)
        {
        case InternalShaderChannel::Vertex:
        case InternalShaderChannel::Normal:
            return 3;
        // Colours count as 4 only as floats; the Color32 paths pass 1 themselves and don't come
        // here.
        case InternalShaderChannel::Color:
        case InternalShaderChannel::Tangent:
            return 4;
        case InternalShaderChannel::TexCoord0:
        case InternalShaderChannel::TexCoord1:
        case InternalShaderChannel::TexCoord2:
        case InternalShaderChannel::TexCoord3:
            return 2;
        }
        // No return follows, so the function relies on this raise not coming back.
        RaiseArgumentException("%s", "Unknown vertex channel (parameter: ch).");
    }

    Mesh::InternalShaderChannel Mesh::UvSetChannel(std::int32_t uvIndex)
    {
        if (uvIndex < 0 || uvIndex > 3)
            RaiseArgumentException("%s", "A texture-coordinate set is numbered 0 to 3 (parameter: uvIndex).");
        // Works because TexCoord0 to TexCoord3 have consecutive values from 3: set 2 gives 5,
        // TexCoord2. Without the range test, 4 would give 7, which is Tangent.
        return InternalShaderChannel(uvIndex + 3);
    }

    // Readability comes first, so an unreadable mesh reports that error even if the sub-mesh
    // number is also bad. The number must name an existing sub-mesh: with a count of 2, only 0 and
    // 1 pass. errorAboutTriangles merely picks which message is printed.
    bool Mesh::CanAccessSubmesh(std::int32_t submesh, bool errorAboutTriangles)
    {
        if (!get_canAccess())
        {
            PrintErrorCantAccessMeshForIndices();
            return false;
        }
        if (submesh >= 0 && submesh < get_subMeshCount())
            return true;
        if (errorAboutTriangles)
            PrintErrorBadSubmeshIndexTriangles();
        else
            PrintErrorBadSubmeshIndexIndices();
        return false;
    }

    void Mesh::WriteChannel(InternalShaderChannel channel, InternalVertexChannelType format, std::int32_t dim,
                            System::Array* values, std::int32_t count)
    {
        // Array and list writes both pass this gate. On refusal the native write is skipped. A
        // null array or list arrives with a count of 0 and is still passed on.
        if (!get_canAccess())
        {
            PrintErrorCantAccessMesh(channel);
            return;
        }
        MESH_ICALL("SetArrayForChannelImpl").Call<void>(Raw(this), channel, format, dim, values, count);
    }

    bool Mesh::HasChannel(InternalShaderChannel channel)
    {
        return MESH_ICALL("HasChannel").Call<std::int32_t>(Raw(this), channel) != 0;
    }

    void Mesh::PrintErrorCantAccessMesh(InternalShaderChannel channel)
    {
        MESH_ICALL("PrintErrorCantAccessMesh").Call<void>(Raw(this), channel);
    }

    void Mesh::PrintErrorCantAccessMeshForIndices() { MESH_ICALL("PrintErrorCantAccessMeshForIndices").Call<void>(Raw(this)); }
    void Mesh::PrintErrorBadSubmeshIndexTriangles() { MESH_ICALL("PrintErrorBadSubmeshIndexTriangles").Call<void>(Raw(this)); }
    void Mesh::PrintErrorBadSubmeshIndexIndices() { MESH_ICALL("PrintErrorBadSubmeshIndexIndices").Call<void>(Raw(this)); }

    System::Array* Mesh::ExtractArrayFromList(System::Object* list)
    {
        return MESH_ICALL("ExtractArrayFromList").Call<System::Array*>(Raw(list));
    }

    System::Array* Mesh::GetAllocArrayFromChannelImpl(InternalShaderChannel channel, InternalVertexChannelType format,
                                                      std::int32_t dim)
    {
        return MESH_ICALL("GetAllocArrayFromChannelImpl").Call<System::Array*>(Raw(this), channel, format, dim);
    }

    void Mesh::SetTrianglesImpl(std::int32_t submesh, System::Array* values, std::int32_t count, bool calculateBounds)
    {
        MESH_ICALL("SetTrianglesImpl").Call<void>(Raw(this), submesh, values, count, Flag(calculateBounds));
    }

    void Mesh::CheckElementClass(System::Array* array, ScriptingClassPtr elementClass)
    {
        // Compares class identity with the one-dimensional array class of elementClass, so a
        // Vector3 array asked for as Vector4 is refused before it can be read with the wrong
        // element size.
        if (GetScriptingObjectClass(array) != ScriptingArrayClassOf(elementClass, 1))
            ThrowScriptingInvalidCast();
    }

    void Mesh::LogBadUvIndex()
    {
        Debug::LogError(Ref<System::Object>(Scripting::NewString("The texture-coordinate set must be 0 to 3.").Get()));
    }

#undef MESH_ICALL

    Ref<Mesh> MeshFilter::get_mesh()
    {
        return As<Mesh>(ORVAN_ENGINE_ICALL("OrvanEngine.MeshFilter", "get_mesh").Call<ScriptingObjectPtr>(Raw(this)));
    }

    void MeshFilter::set_mesh(Ref<Mesh> mesh)
    {
        ORVAN_ENGINE_ICALL("OrvanEngine.MeshFilter", "set_mesh").Call<void>(Raw(this), Raw(mesh.Get()));
    }
}
