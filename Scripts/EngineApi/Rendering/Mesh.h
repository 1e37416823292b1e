/*
 * Declares the mesh wrappers and holds the template half of their channel access. Short overloads
 * fill in the Float format and ChannelDimension, then call the full ones; a list is reduced to an
 * array and a count and joins the array path at WriteChannel. Reads go through
 * GetAllocArrayFromChannel, which tests readability, then presence, then the element class of what
 * comes back. The templates keep no state; the mesh data stays behind the native calls.
 */
#pragma once
// The mesh and mesh filter script classes of "OrvanEngine.dll". The script
// side maps each accessor to its vertex channel with element format and
// dimension, checks readability and sub-mesh numbers (printing the native
// errors instead of copying), and moves typed arrays and list contents in
// and out of the native channels: a list hands its own item array and count
// to native code, with no copy. Main thread only.

#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Platform/ManagedRuntime/ManagedList.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Math/Color.h"
#include "Scripts/EngineApi/Math/Vectors.h"

#include <cstdint>

namespace OrvanEngine
{
    class Mesh : public Object
    {
        ORVAN_SCRIPTING_CLASS(Mesh)
    public:
        template <class T>
        using Array = Scripting::ArrayRef<T>;
        template <class T>
        using ListOf = Scripting::Ref<System::Collections::Generic::List<T>>;

        // The numbers are passed to native code as they stand, and UvSetChannel counts on
        // TexCoord0 to TexCoord3 being consecutive from 3, so the values can't be changed freely.
        enum class InternalShaderChannel : std::int32_t
        {
            Vertex = 0,
            Normal = 1,
            Color = 2,
            TexCoord0 = 3,
            TexCoord1 = 4,
            TexCoord2 = 5,
            TexCoord3 = 6,
            Tangent = 7,
        };

        enum class InternalVertexChannelType : std::int32_t
        {
            Float = 0,
            // Paired with dimension 1 in the Color32 accessors: the whole four-byte colour counts
            // as one element.
            Color = 2,
        };

        void Construct();
        static Scripting::Ref<Mesh> New();

        void Clear(bool keepVertexLayout);
        void Clear() { Clear(true); }
        Array<Vector3> get_vertices();
        void set_vertices(Array<Vector3> values);
        Array<Vector3> get_normals();
        void set_normals(Array<Vector3> values);
        Array<Vector4> get_tangents();
        void set_tangents(Array<Vector4> values);
        Array<Vector2> get_uv();
        void set_uv(Array<Vector2> values);
        Array<Vector2> get_uv2();
        Array<Color32> get_colors32();
        void set_colors32(Array<Color32> values);
        void SetVertices(ListOf<Vector3> values);
        void SetNormals(ListOf<Vector3> values);
        void SetTangents(ListOf<Vector4> values);
        void SetColors(ListOf<Color32> values);
        // An index outside 0 to 3 logs an error and sets nothing.
        void SetTexCoords(std::int32_t channel, ListOf<Vector2> uvs);
        // The whole index set becomes one sub-mesh.
        void set_triangles(Array<std::int32_t> values);
        void SetTriangles(ListOf<std::int32_t> triangles, std::int32_t submesh) { SetTriangles(triangles, submesh, true); }
        void SetTriangles(ListOf<std::int32_t> triangles, std::int32_t submesh, bool calculateBounds);
        // Gives an empty array when the mesh is unreadable or the sub-mesh doesn't exist, after
        // printing the error.
        Array<std::int32_t> GetIndices(std::int32_t submesh);
        void RecalculateBounds();
        std::int32_t get_vertexCount();
        std::int32_t get_subMeshCount();
        void MarkDynamic();
        bool get_canAccess();

        // The helpers behind the accessors.
        template <class T>
        static std::int32_t LengthOrZero(Array<T> values)
        {
            // Lets a null array travel on with a count of 0, instead of asking it for a length.
            return values.IsNull() ? 0 : values.Length();
        }
        template <class T>
        static std::int32_t LengthOrZero(ListOf<T> values)
        {
            return values == nullptr ? 0 : values->Count();
        }
        // Raises System.ArgumentException for a value outside the table.
        static std::int32_t ChannelDimension(InternalShaderChannel channel);
        // Raises System.ArgumentException outside 0 to 3, whereas SetUvSetFromList tests the range
        // first and only logs.
        static InternalShaderChannel UvSetChannel(std::int32_t uvIndex);
        bool CanAccessSubmesh(std::int32_t submesh, bool errorAboutTriangles);
        void WriteChannel(InternalShaderChannel channel, InternalVertexChannelType format, std::int32_t dim,
                          System::Array* values, std::int32_t count);

        template <class T>
        Array<T> GetAllocArrayFromChannel(InternalShaderChannel channel, InternalVertexChannelType format,
                                          std::int32_t dim);
        template <class T>
        Array<T> GetAllocArrayFromChannel(InternalShaderChannel channel)
        {
            // Nothing at compile time ties T to the channel: Normal gives dimension 3, so the
            // caller has to name Vector3 here.
            return GetAllocArrayFromChannel<T>(channel, InternalVertexChannelType::Float, ChannelDimension(channel));
        }
        template <class T>
        void SetArrayForChannel(InternalShaderChannel channel, InternalVertexChannelType format, std::int32_t dim,
                                Array<T> values)
        {
            WriteChannel(channel, format, dim, values.Get(), LengthOrZero(values));
        }
        template <class T>
        void SetArrayForChannel(InternalShaderChannel channel, Array<T> values)
        {
            SetArrayForChannel(channel, InternalVertexChannelType::Float, ChannelDimension(channel), values);
        }
        template <class T>
        void SetChannelFromList(InternalShaderChannel channel, InternalVertexChannelType format, std::int32_t dim,
                                ListOf<T> values)
        {
            // Both arguments are worked out before WriteChannel tests readability, so the list is
            // unpacked even if the write is then refused. The count must be the list's, not the
            // array's length: 5 items in an 8-slot array send 5.
            WriteChannel(channel, format, dim, ExtractArrayFromList(values.Get()), LengthOrZero(values));
        }
        template <class T>
        void SetChannelFromList(InternalShaderChannel channel, ListOf<T> values)
        {
            SetChannelFromList(channel, InternalVertexChannelType::Float, ChannelDimension(channel), values);
        }
        template <class T>
        void SetUvSetFromList(std::int32_t uvIndex, std::int32_t dim, ListOf<T> values);

        // The natives the helpers use.
        bool HasChannel(InternalShaderChannel channel);
        void PrintErrorCantAccessMesh(InternalShaderChannel channel);
        void PrintErrorCantAccessMeshForIndices();
        void PrintErrorBadSubmeshIndexTriangles();
        void PrintErrorBadSubmeshIndexIndices();
        // The list's own item array (capacity may exceed its count); null for
        // a null list.
        static System::Array* ExtractArrayFromList(System::Object* list);
        // Makes no readability, presence or element class check; GetAllocArrayFromChannel wraps it
        // with all three.
        System::Array* GetAllocArrayFromChannelImpl(InternalShaderChannel channel, InternalVertexChannelType format,
                                                    std::int32_t dim);
        // Makes no checks of its own; set_triangles and SetTriangles do theirs first.
        void SetTrianglesImpl(std::int32_t submesh, System::Array* values, std::int32_t count, bool calculateBounds);

    private:
        // Raises System.InvalidCastException unless array's elements are of
        // elementClass.
        static void CheckElementClass(System::Array* array, ScriptingClassPtr elementClass);
        static void LogBadUvIndex();
    };

    template <class T>
    Scripting::ArrayRef<T> Mesh::GetAllocArrayFromChannel(InternalShaderChannel channel,
                                                          InternalVertexChannelType format, std::int32_t dim)
    {
        // An unreadable mesh prints an error and gives an empty array; a readable one without the
        // channel gives an empty array silently below, so callers can't tell the two apart by the
        // result alone.
        if (!get_canAccess())
        {
            PrintErrorCantAccessMesh(channel);
            return Array<T>::New(0);
        }
        if (!HasChannel(channel))
            return Array<T>::New(0);
        System::Array* result = GetAllocArrayFromChannelImpl(channel, format, dim);
        // A null result skips the class check and is returned as a null array, so callers may meet
        // null as well as empty.
        if (result != nullptr)
            CheckElementClass(result, Scripting::ClassOf<T>::Get());
        return Array<T>(result);
    }

    template <class T>
    void Mesh::SetUvSetFromList(std::int32_t uvIndex, std::int32_t dim, ListOf<T> values)
    {
        // Tested here so that a bad index is logged and the call returns; UvSetChannel would raise
        // for the same index. After this test its own check can't fail.
        if (uvIndex < 0 || uvIndex > 3)
        {
            LogBadUvIndex();
            return;
        }
        // Index 3 becomes 3 + 3 = 6, TexCoord3. dim must be T's number of floats: SetTexCoords
        // passes 2 for Vector2.
        SetChannelFromList(UvSetChannel(uvIndex), InternalVertexChannelType::Float, dim, values);
    }

    class MeshFilter : public Component
    {
        ORVAN_SCRIPTING_CLASS(MeshFilter)
    public:
        Scripting::Ref<Mesh> get_mesh();
        // Null is accepted.
        void set_mesh(Scripting::Ref<Mesh> mesh);
    };
}
