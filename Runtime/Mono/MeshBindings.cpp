/*
 * Answers script calls on meshes and mesh filters by resolving the wrapper and forwarding to the
 * engine object, with booleans crossing as 0 or 1. Misuse of a mesh, such as touching one that is
 * not readable, is logged against its instance id instead of raised. A mesh filter is linked to
 * its mesh by instance id, not by pointer.
 */
#include "Runtime/Mono/InternalCallBindings.h"

#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Mono/InternalCallConventions.h"

#include <cstring>

namespace
{
Mesh& Receiver(ScriptingObjectPtr self)
{
    return *ResolveScriptingReceiver<Mesh>(self);
}

// The file and line are taken here, so mesh errors share one source location in the log and the
// instance id is what tells the meshes apart.
void ReportMeshError(const std::string& message, int instanceID)
{
    ReportLogEntry(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, instanceID);
}

// The submesh messages name the mesh by id when there is one; the script
// side calls them after its own checks, so a missing mesh is no misuse.
void ReportBadSubmesh(ScriptingObjectPtr self, const char* message)
{
    // Resolved as an argument and not as a receiver, so that a missing mesh is still reported,
    // with id 0.
    const Mesh* mesh = ResolveScriptingArgument<Mesh>(self);
    ReportMeshError(message, mesh != nullptr ? mesh->GetInstanceID() : 0);
}
} // namespace

void Mesh_Internal_Create(ScriptingObjectPtr self)
{
    CreateEngineObjectForScript(Mesh::kClassID, kMemBaseObject, self);
}

void Mesh_Clear(ScriptingObjectPtr self, std::int32_t keepVertexLayout)
{
    Receiver(self).Clear(keepVertexLayout != 0);
}

std::int32_t Mesh_get_canAccess(ScriptingObjectPtr self)
{
    return Receiver(self).GetIsReadable() ? 1 : 0;
}

void Mesh_PrintErrorCantAccessMesh(ScriptingObjectPtr self, std::int32_t channel)
{
    const Mesh& mesh = Receiver(self);
    // A channel without a script name gives null, which must be replaced before it reaches a %s.
    const char* name = GetScriptChannelName(channel);
    ReportMeshError(Format("Not allowed to access %s on mesh '%s'", name != nullptr ? name : "an unknown channel",
                           mesh.GetName()),
                    mesh.GetInstanceID());
}

void Mesh_PrintErrorCantAccessMeshForIndices(ScriptingObjectPtr self)
{
    const Mesh& mesh = Receiver(self);
    ReportMeshError(Format("Not allowed to access triangles/indices on mesh '%s'", mesh.GetName()),
                    mesh.GetInstanceID());
}

void Mesh_PrintErrorBadSubmeshIndexTriangles(ScriptingObjectPtr self)
{
    ReportBadSubmesh(self, "Failed getting triangles. Submesh index is out of bounds.");
}

void Mesh_PrintErrorBadSubmeshIndexIndices(ScriptingObjectPtr self)
{
    ReportBadSubmesh(self, "Failed getting indices. Submesh index is out of bounds.");
}

std::int32_t Mesh_HasChannel(ScriptingObjectPtr self, std::int32_t channel)
{
    const Mesh& mesh = Receiver(self);
    // The range test comes before the lookup by index. A channel such as -1 is answered like one
    // the mesh does not have.
    if (channel < 0 || channel >= kVertexChannelCount)
        return 0;
    return mesh.GetVertexData().GetChannel(channel).IsValid() ? 1 : 0;
}

ScriptingArrayPtr Mesh_ExtractArrayFromList(ScriptingObjectPtr list)
{
    // A managed list keeps its items array in its first field.
    if (list == nullptr)
        return nullptr;
    // The pointer is copied out of the bytes just behind the object header. The result is the
    // list's own storage, not a copy, and its length is the list's capacity: a list of 5 items may
    // hand back 8 elements, so the item count must come from elsewhere.
    ScriptingArrayPtr items;
    std::memcpy(&items, reinterpret_cast<const char*>(list) + kScriptingObjectHeaderSize, sizeof(items));
    return items;
}

void Mesh_RecalculateBounds(ScriptingObjectPtr self)
{
    Mesh& mesh = Receiver(self);
    // An unreadable mesh keeps its old bounds and the script sees a logged error; Mesh_MarkDynamic
    // skips such a mesh silently.
    if (!mesh.GetIsReadable())
    {
        ReportMeshError(Format("Not allowed to call RecalculateBounds() on mesh '%s'", mesh.GetName()),
                        mesh.GetInstanceID());
        return;
    }
    mesh.RecalculateBounds();
}

std::int32_t Mesh_get_vertexCount(ScriptingObjectPtr self)
{
    return std::int32_t(Receiver(self).GetVertexCount());
}

std::int32_t Mesh_get_subMeshCount(ScriptingObjectPtr self)
{
    return std::int32_t(Receiver(self).GetSubMeshCount());
}

void Mesh_MarkDynamic(ScriptingObjectPtr self)
{
    Mesh& mesh = Receiver(self);
    if (mesh.GetIsReadable())
        mesh.MarkDynamic();
}

namespace
{
// A receiver that is not a mesh filter counts as missing.
MeshFilter& MeshFilterReceiver(ScriptingObjectPtr self)
{
    MeshFilter* filter = ObjectCast<MeshFilter>(ResolveScriptingReceiver<Object>(self));
    if (filter == nullptr)
        RaiseNullReferenceExceptionForObject();
    return *filter;
}
} // namespace

void MeshFilter_set_mesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh)
{
    // A null or destroyed mesh leaves the filter without one.
    Object* object = ResolveScriptingArgument<Object>(mesh);
    MeshFilterReceiver(self).SetSharedMesh(object != nullptr ? object->GetInstanceID() : 0);
}

ScriptingObjectPtr MeshFilter_get_mesh(ScriptingObjectPtr self)
{
    // Reads the instantiated mesh, while MeshFilter_set_mesh writes the shared one.
    return ScriptingWrapperOf(MeshFilterReceiver(self).GetInstantiatedMesh());
}
