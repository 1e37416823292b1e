#pragma once
// The field walk of script classes: which command each selected field gets,
// base classes first, nested serializable classes and structs spliced
// inline, arrays and lists, class arrays and the serialization callbacks;
// and the runner of the flat lists it builds. Each transfer family hands
// the walk its routines as a ManagedFieldFamily; the selection of a field's
// value routine is shared by all of them.
//
// Lists are built on any thread attached to the runtime; a list is run by
// one thread at a time, on the instance of the thread that runs it.

#include "Runtime/Mono/ManagedFieldCommands.h"

class ScriptingMethodCache;
class ReferenceRemapTransfer;

// How the value of one field (or one array element) is stored.
enum class ManagedValueKind : std::uint8_t
{
    None,
    Byte1,
    Byte2,
    Byte4,
    Byte8,
    // Four bytes kept in their stored order by either byte order.
    Color32,
    // Structs of 32-bit words stored in their own order.
    Words2,
    Words3,
    Words4,
    Words6,
    // Sixteen floats stored by columns, streamed by rows.
    Matrix,
    String,
    Reference,
    // The engine's wrapper classes, transferred through their records.
    Curve,
    Gradient,
    RectOffset,
    GUIStyle,
    Count
};

struct ManagedValueSelection
{
    ManagedValueKind kind = ManagedValueKind::None;
    std::int32_t metaFlags = 0;
    bool touchesReferences = false;
};

// The value routine role of a class (or element kind code); enums backed by
// anything but a signed 32-bit or unsigned 8-bit integer log the
// unsupported-enum error for field and get none.
ManagedValueSelection SelectManagedValue(ScriptingClassPtr klass, std::int32_t kind, ScriptingFieldPtr field,
                                         const CoreScriptingClasses& coreClasses);
// Bytes one value of the kind takes in a stream at least.
std::uint32_t ManagedValueStoredSize(ManagedValueKind kind);

// The routines one transfer family gives the walk.
struct ManagedFieldFamily
{
    ManagedTransferCode code = 0;
    ManagedFieldRoutine valueRoutines[std::size_t(ManagedValueKind::Count)] = {};
    ManagedFieldRoutine elementRoutines[std::size_t(ManagedValueKind::Count)] = {};
    // Runs an array or class-array command: makes the ManagedArrayInfo and
    // calls the payload's element routine.
    ManagedFieldRoutine arrayRoutine = nullptr;
    ManagedFieldRoutine nestedRoutine = nullptr;
    ManagedFieldRoutine classArrayElementRoutine = nullptr;
    ManagedFieldRoutine callbackRoutine = nullptr;
};

// The family's routine for one value of the kind and for the elements of
// an array of it; null where the family leaves that kind out.
inline ManagedFieldRoutine SelectManagedValueRoutine(const ManagedFieldFamily& family, ManagedValueKind kind)
{
    return family.valueRoutines[std::size_t(kind)];
}
inline ManagedFieldRoutine SelectManagedArrayElementRoutine(const ManagedFieldFamily& family, ManagedValueKind kind)
{
    return family.elementRoutines[std::size_t(kind)];
}

// The families built so far; null for a code without one.
const ManagedFieldFamily* FindManagedFieldFamily(ManagedTransferCode code);
const ManagedFieldFamily& GetManagedStreamWriteFamily();
const ManagedFieldFamily& GetManagedStreamReadFamily();
const ManagedFieldFamily& GetManagedStreamReadSwapFamily();
const ManagedFieldFamily& GetManagedTypeTreeBuildFamily();
const ManagedFieldFamily& GetManagedReferenceRemapFamily();
const ManagedFieldFamily& GetManagedSafeReadFamily();

struct ManagedFieldBuildArguments
{
    ScriptingClassPtr klass = nullptr;
    ScriptingClassPtr startClass = nullptr;
    const CoreScriptingClasses* coreClasses = nullptr;
    std::int32_t depth = 0;
    ManagedTransferCode code = 0;
};

// The payload of a nested-class command; its commands follow it.
struct ManagedNestedCommandPayload
{
    ManagedFieldInfo info;
    std::int32_t commandCount = 0;
};

// The payload of a class-array command; the element commands follow it.
struct ManagedClassArrayCommandPayload
{
    ManagedArrayCommandPayload array;
    const char* className = nullptr;
    std::int32_t commandCount = 0;
};

struct ManagedCallbackCommandPayload
{
    ScriptingMethodPtr method = nullptr;
    std::uint8_t before = 0;
    std::uint8_t after = 0;
};

static_assert(sizeof(ManagedClassArrayCommandPayload) <= kManagedFieldPayloadSize, "payloads fit a command");

// Appends the commands of the arguments' class; baseClass is set while a
// base class of the class being built is walked; parent is the field that
// holds the class (null at the top).
void BuildManagedFieldCommands(const ManagedFieldFamily& family, const ManagedFieldBuildArguments& arguments,
                               ManagedFieldCommandList& list, bool baseClass, const ManagedFieldContext* parent);
// The commands of one selected field.
void AddManagedFieldCommands(const ManagedFieldFamily& family, const ManagedFieldContext& field,
                             ManagedFieldCommandList& list);

// Runs every command of the list on the context's instance.
void RunManagedFieldCommands(const ManagedFieldCommandList& list, void* transfer, ManagedFieldRunContext& context);
void RunManagedFieldCommandRange(const ManagedFieldCommand* first, const ManagedFieldCommand* end,
                                 ManagedFieldRunContext& context);

// Serializable classes and structs are walked inline: marked serializable,
// not abstract, no interface, from a script assembly of the manager.
bool IsSerializableManagedClass(ScriptingClassPtr klass);

// The target of a nested class or struct field: the object of a class field
// (a null field receives a new default object), the data of a struct field.
// Without an instance: a new unstored object, or none for a struct.
ManagedFieldRunContext GetNestedManagedFieldTarget(const ManagedFieldInfo& field,
                                                   const ManagedFieldRunContext& context);
// The target of element index of a class array: the element's data for
// structs, else the element object (a null one is replaced by a new
// default object stored into the array).
ManagedFieldRunContext ManagedClassArrayIterator(const ManagedArrayInfo& array, ScriptingClassPtr elementClass,
                                                 std::int32_t index, const ManagedFieldRunContext& context);
// The nested-class routine every data family shares: runs the nested
// commands on the target and moves the cursor past them.
void RunManagedNestedCommand(const void* payload, ManagedFieldRunContext& context);
// Takes the element commands of a class-array command out of the outer run.
void TakeManagedClassArrayCommands(const ManagedClassArrayCommandPayload& payload,
                                   const ManagedFieldRunContext& context, const ManagedFieldCommand*& first,
                                   const ManagedFieldCommand*& end);
// Replaces the info's array by a new one of count elements when the counts
// differ.
void ResizeManagedArrayInfo(ManagedArrayInfo& info, ScriptingClassPtr elementClass, std::int32_t count);
// The wrapper of the object with the instance id, found as the transfer
// flags allow; an object of a class that is not the field's would put a
// wrong type behind a typed reference: null instead, with a warning.
ScriptingObjectPtr ManagedReferenceFromInstanceID(int instanceID, std::uint32_t transferFlags,
                                                  const ManagedFieldInfo& field);
// Pushes a field's meta flags onto the remap visitor for its lifetime when
// they are not 0.
class ScopedRemapMetaFlags
{
public:
    ScopedRemapMetaFlags(ReferenceRemapTransfer& transfer, std::int32_t metaFlags);
    ~ScopedRemapMetaFlags();
    ScopedRemapMetaFlags(const ScopedRemapMetaFlags&) = delete;
    ScopedRemapMetaFlags& operator=(const ScopedRemapMetaFlags&) = delete;

private:
    ReferenceRemapTransfer& m_Transfer;
    bool m_Pushed;
};

// Invokes a callback command's method on the context's instance.
void InvokeManagedFieldCallback(const ManagedCallbackCommandPayload& payload, const ManagedFieldRunContext& context);
// The callback routine of the reading families: OnAfterDeserialize only.
void RunManagedAfterDeserializeCallback(const void* payload, ManagedFieldRunContext& context);

// The whole transfer of an instance's fields with the family: the cached
// list of the class, or a temporary one when there is no cache.
void TransferManagedFields(const ManagedFieldFamily& family, void* transfer, ScriptingObjectPtr instance,
                           ScriptingClassPtr klass, ScriptingMethodCache* cache);

template <class Payload>
void SetManagedFieldPayload(ManagedFieldCommand& command, const Payload& payload)
{
    static_assert(sizeof(Payload) <= kManagedFieldPayloadSize, "payload fits a command");
    new (command.payload) Payload(payload);
}

template <class Payload>
const Payload& GetManagedFieldPayload(const void* payload)
{
    return *static_cast<const Payload*>(payload);
}
