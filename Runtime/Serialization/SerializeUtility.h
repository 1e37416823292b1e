#pragma once
// Whole-object operations over the transfer visitors: an object's state to
// and from a byte array, copying one object's state into another, building
// a class's type tree from an object, and collecting every object an object
// reaches through references.
//
// Main thread (they run objects' transfer routines and may load objects).
// Failures are logged; nothing throws.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/Forward.h"
#include "Runtime/Serialization/GenerateIDFunctor.h"
#include "Runtime/Serialization/TransferBase.h"

class TypeTree;

// The object's stream-write transfer into the array, which is emptied first.
// Logs "Error while writing serialized data." when the store fails.
void SerializeObjectToBuffer(Object& object, dynamic_array<std::uint8_t>& buffer, TransferInstructionFlags flags);
// The object's stream-read transfer from the array. Logs "Error while
// reading serialized data." when the object read past the array's end.
void DeserializeObjectFromBuffer(Object& object, dynamic_array<std::uint8_t>& buffer,
                                 TransferInstructionFlags flags);
// Copies the state of source into destination (same class, and for script
// behaviours the same type tree), then CheckConsistency and FinishLoad(0).
// Logs "Source and Destination Types do not match" and copies nothing
// otherwise.
void CopyObjectState(Object& source, Object& destination);

// Resets the tree and fills it from the object's type-tree transfer.
void BuildTypeTreeForObject(Object& object, TypeTree& tree, TransferInstructionFlags flags);

// The object and everything reachable from it through references whose
// accumulated meta flags hold kStrongReferenceMetaFlag.
void CollectReferencedObjects(Object& object, InstanceIDSet& ids);

// The second data area of a script behaviour for byte offsets in type trees:
// its managed instance and that instance's size. The scripting bridge
// installs the provider; without one there is no second area.
using ScriptingInstanceAreaProvider = bool (*)(Object& behaviour, const void** base, std::int32_t* size);
void SetScriptingInstanceAreaProvider(ScriptingInstanceAreaProvider provider);
