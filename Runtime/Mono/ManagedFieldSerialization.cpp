/*
 * Compiles the fields of a script class into a flat list of commands and runs such a list against
 * one object. The builder climbs to the base classes first, picks a routine for a selected field
 * from the family's tables, and places the commands of a nested class directly behind the command
 * that owns them. The runner walks the list with a cursor that lives in the run context; a routine
 * that owns commands must move that cursor past them, or they would run again on the outer object.
 * Without a cached list, a temporary one serves the single run.
 */
#include "Runtime/Mono/ManagedFieldSerialization.h"

#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Scripting/CoreScriptingClasses.h"
#include "Runtime/Mono/ManagedArrayFields.h"
#include "Runtime/Mono/ManagedFieldCommandCache.h"
#include "Runtime/Mono/ManagedFieldSelection.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Player/ModuleInterfaces.h"

#include <string>
#include <vector>

namespace
{
constexpr std::int32_t kMetaFlagBoolean = 0x100;
constexpr std::int32_t kMetaFlagChar = 0x2000000;

bool IsReferencesOnly(ManagedTransferCode code)
{
    return (code >> 8) != 0;
}

// valueClass is the field's own class for a plain field and the element class for an array, so
// typeName names the element in that case. The names are kept as pointers, so the strings must
// outlive the list.
ManagedFieldInfo MakeFieldInfo(const ManagedFieldContext& field, ScriptingClassPtr valueClass, std::int32_t valueKind,
                               std::int32_t metaFlags)
{
    ManagedFieldInfo info;
    info.field = field.field;
    info.fieldName = field.name;
    info.typeName = valueClass != nullptr ? ScriptingClassGetName(valueClass) : "";
    info.fieldClass = field.fieldClass;
    info.kind = field.kind;
    info.offset = ScriptingFieldGetOffset(field.field);
    info.metaFlags = metaFlags;
    info.valueClass = valueClass;
    info.valueKind = valueKind;
    return info;
}

// Copies the commands of a nested build behind the command that owns them.
void AppendCommands(ManagedFieldCommandList& list, const ManagedFieldCommandList& nested)
{
    // The runner finds owned commands by position alone, so they must follow their owner at once
    // and in build order. The nested list is already flat: a class with one number and an inner
    // class of three numbers gives 1 + 1 + 3 = 5 commands.
    for (const ManagedFieldCommand& command : nested.commands)
        list.commands.push_back(command);
    list.depthWarningGiven |= nested.depthWarningGiven;
}

void AddSerializationCallbackCommand(const ManagedFieldFamily& family, ScriptingClassPtr klass, const CoreScriptingClasses& core,
                        ManagedFieldCommandList& list, bool before)
{
    if (core.m_ISerializationCallbackReceiver == nullptr ||
        !ScriptingClassIsSubclassOf(klass, core.m_ISerializationCallbackReceiver))
        return;
    const ScriptingMethodPtr declared = before ? core.m_ISerializationCallbackReceiverOnBeforeSerialize
                                               : core.m_ISerializationCallbackReceiverOnAfterDeserialize;
    // The override is found on an object of the class itself, so a base
    // class's implementation is reached too.
    const ScriptingObjectPtr probe = NewScriptingObject(klass);
    const ScriptingMethodPtr method = ScriptingObjectGetVirtualMethod(probe, declared);
    if (method == nullptr || method == declared)
        return;
    ManagedCallbackCommandPayload payload;
    payload.method = method;
    payload.before = before ? 1 : 0;
    payload.after = before ? 0 : 1;
    ManagedFieldCommand& command = AddManagedFieldCommand(list);
    command.routine = family.callbackRoutine;
    SetManagedFieldPayload(command, payload);
}

// Builds a nested class (or class-array element class) into a fresh list
// that starts with the outer list's warning byte.
ManagedFieldCommandList BuildNestedList(const ManagedFieldFamily& family, const ManagedFieldContext& field,
                                        ScriptingClassPtr klass, const ManagedFieldCommandList& outer)
{
    // A separate list is needed because the owner's payload holds the number of nested commands
    // and is written before them.
    ManagedFieldCommandList nested;
    nested.depthWarningGiven = outer.depthWarningGiven;
    ManagedFieldBuildArguments arguments;
    arguments.klass = klass;
    arguments.startClass = klass;
    arguments.coreClasses = field.coreClasses;
    arguments.depth = field.depth + 1;
    arguments.code = field.transferCode;
    // The address of the caller's field becomes the parent of the nested contexts. It points into
    // the stack of the running build, so the chain may be followed only until the build returns.
    BuildManagedFieldCommands(family, arguments, nested, false, &field);
    return nested;
}

// An array of a serializable class or struct: one command whose element
// routine runs the element class's commands, which follow it.
void AddManagedClassArrayCommand(const ManagedFieldFamily& family, const ManagedFieldContext& field,
                                 ScriptingClassPtr elementClass, std::int32_t elementKind,
                                 ManagedFieldCommandList& list)
{
    if ((elementKind != kManagedKindValueType && elementKind != kManagedKindClass) ||
        ScriptingClassIsEnum(elementClass) || !IsSerializableManagedClass(elementClass))
        return;
    ManagedFieldCommandList nested = BuildNestedList(family, field, elementClass, list);
    // A references-only list drops an array whose element class holds no references. Other
    // families keep it even with no nested commands, since its length is still to be transferred.
    if (!(IsReferencesOnly(field.transferCode) && nested.commands.empty()))
    {
        ManagedClassArrayCommandPayload payload;
        payload.array.info = MakeFieldInfo(field, elementClass, elementKind, field.metaFlags);
        payload.array.elementRoutine = family.classArrayElementRoutine;
        payload.className = ScriptingClassGetName(elementClass);
        payload.commandCount = std::int32_t(nested.commands.size());
        ManagedFieldCommand& command = AddManagedFieldCommand(list);
        command.routine = family.arrayRoutine;
        SetManagedFieldPayload(command, payload);
        AppendCommands(list, nested);
    }
    // Needed for the case where the nested commands were dropped: AppendCommands did not run then,
    // and a lost warning flag would let the same build warn again.
    list.depthWarningGiven |= nested.depthWarningGiven;
}

void AddManagedArrayCommand(const ManagedFieldFamily& family, const ManagedFieldContext& field,
                            ManagedFieldCommandList& list)
{
    ScriptingClassPtr elementClass = nullptr;
    if (field.kind == kManagedKindArray)
        elementClass = ScriptingTypeGetClassOrElementClass(field.fieldType);
    else if (const ScriptingFieldPtr items = GetScriptingListItemsField(field.fieldClass))
        elementClass = ScriptingTypeGetClassOrElementClass(ScriptingFieldGetType(items));
    if (elementClass == nullptr)
        return;
    const std::int32_t elementKind = ScriptingTypeGetKind(ScriptingClassGetType(elementClass));
    const ManagedValueSelection value =
        SelectManagedValue(elementClass, elementKind, field.field, *field.coreClasses);
    const bool referencesOnly = IsReferencesOnly(field.transferCode);
    if (value.kind != ManagedValueKind::None)
    {
        // From here on either one command is added or the field is left out; a known value kind
        // never falls through to the class-array path, even when the family has no routine for it.
        const ManagedFieldRoutine element = SelectManagedArrayElementRoutine(family, value.kind);
        if (element == nullptr || (referencesOnly && !value.touchesReferences))
            return;
        ManagedArrayCommandPayload payload;
        payload.info = MakeFieldInfo(field, elementClass, elementKind, field.metaFlags | value.metaFlags);
        payload.elementRoutine = element;
        ManagedFieldCommand& command = AddManagedFieldCommand(list);
        command.routine = family.arrayRoutine;
        SetManagedFieldPayload(command, payload);
        return;
    }
    AddManagedClassArrayCommand(family, field, elementClass, elementKind, list);
}
} // namespace

// The order matters: codes with a fixed width are settled without looking at the class, engine
// structs come before the general class tests, and what matches nothing sends the callers on to
// the nested-class path.
ManagedValueSelection SelectManagedValue(ScriptingClassPtr klass, std::int32_t kind, ScriptingFieldPtr field,
                                         const CoreScriptingClasses& core)
{
    ManagedValueSelection selection;
    switch (kind)
    {
    case 2:
        selection.metaFlags = kMetaFlagBoolean;
        selection.kind = ManagedValueKind::Byte1;
        return selection;
    case 3:
        selection.metaFlags = kMetaFlagChar;
        selection.kind = ManagedValueKind::Byte2;
        return selection;
    // Codes of equal width share a value kind; 8, 9 and 12 all become Byte4. The exact code is not
    // lost, because MakeFieldInfo keeps it in valueKind.
    case 4:
    case 5:
        selection.kind = ManagedValueKind::Byte1;
        return selection;
    case 6:
    case 7:
        selection.kind = ManagedValueKind::Byte2;
        return selection;
    case 8:
    case 9:
    case 12:
        selection.kind = ManagedValueKind::Byte4;
        return selection;
    case 10:
    case 11:
    case 13:
        selection.kind = ManagedValueKind::Byte8;
        return selection;
    case 14:
        selection.kind = ManagedValueKind::String;
        return selection;
    default:
        break;
    }
    if (klass == nullptr)
        return selection;
    const struct
    {
        ScriptingClassPtr klass;
        ManagedValueKind kind;
    } engineValues[] = {
        {core.m_Vector3, ManagedValueKind::Words3},    {core.m_Vector2, ManagedValueKind::Words2},
        {core.m_Vector4, ManagedValueKind::Words4},    {core.m_Rect, ManagedValueKind::Words4},
        {core.m_Quaternion, ManagedValueKind::Words4}, {core.m_Matrix4x4, ManagedValueKind::Matrix},
        {core.m_Bounds, ManagedValueKind::Words6},     {core.m_Color, ManagedValueKind::Words4},
        {core.m_Color32, ManagedValueKind::Color32},     {core.m_LayerMask, ManagedValueKind::Byte4},
    };
    for (const auto& value : engineValues)
    {
        if (value.klass != nullptr && value.klass == klass)
        {
            selection.kind = value.kind;
            return selection;
        }
    }
    // Only base codes 8 and 5 are taken. An enum over code 6, say, logs an error and gets no value
    // kind; the enum test in the callers then stops it from being treated as a nested struct, so
    // the field is left out.
    if (ScriptingClassIsEnum(klass))
    {
        const int base = ScriptingTypeGetKind(ScriptingClassGetEnumBaseType(klass));
        if (base == 8)
            selection.kind = ManagedValueKind::Byte4;
        else if (base == 5)
            selection.kind = ManagedValueKind::Byte1;
        else
            ReportLogEntry(UnsupportedEnumTypeMessage(field).c_str(), 0, "", 0, kLogModeError, 0);
        return selection;
    }
    const struct
    {
        ScriptingClassPtr klass;
        ManagedValueKind kind;
    } wrappers[] = {{core.m_AnimationCurve, ManagedValueKind::Curve},
                    {core.m_Gradient, ManagedValueKind::Gradient},
                    {core.m_RectOffset, ManagedValueKind::RectOffset}};
    for (const auto& wrapper : wrappers)
    {
        if (wrapper.klass != nullptr && wrapper.klass == klass)
        {
            selection.kind = wrapper.kind;
            return selection;
        }
    }
    // Without the GUI module no field is a style.
    IIMGUI* imgui = GetIIMGUI();
    if (imgui != nullptr && imgui->GetGUIStyleClass() == klass)
    {
        selection.kind = ManagedValueKind::GUIStyle;
        selection.touchesReferences = true;
        return selection;
    }
    // A class derived from the engine's object is stored as a reference and not walked into. This
    // is why SelectSerializedField can let such a class have a field of its own type.
    if (kind == kManagedKindClass && core.m_Object != nullptr && ScriptingClassHasParent(klass, core.m_Object))
    {
        selection.kind = ManagedValueKind::Reference;
        selection.touchesReferences = true;
    }
    return selection;
}

std::uint32_t ManagedValueStoredSize(ManagedValueKind kind)
{
    switch (kind)
    {
    case ManagedValueKind::Byte1:
        return 1;
    case ManagedValueKind::Byte2:
        return 2;
    case ManagedValueKind::Byte4:
    case ManagedValueKind::Color32:
    case ManagedValueKind::String:
    case ManagedValueKind::Gradient:
    case ManagedValueKind::Curve:
    case ManagedValueKind::GUIStyle:
        return 4;
    case ManagedValueKind::Byte8:
    case ManagedValueKind::Words2:
        return 8;
    case ManagedValueKind::Words3:
    case ManagedValueKind::Reference:
        return 12;
    case ManagedValueKind::Words4:
    case ManagedValueKind::RectOffset:
        return 16;
    case ManagedValueKind::Words6:
        return 24;
    case ManagedValueKind::Matrix:
        return 64;
    default:
        return 0;
    }
}

const ManagedFieldFamily* FindManagedFieldFamily(ManagedTransferCode code)
{
    switch (code)
    {
    case kManagedTransferStreamRead:
        return &GetManagedStreamReadFamily();
    case kManagedTransferStreamReadSwap:
        return &GetManagedStreamReadSwapFamily();
    case kManagedTransferStreamWrite:
        return &GetManagedStreamWriteFamily();
    case kManagedTransferTypeTreeBuild:
        return &GetManagedTypeTreeBuildFamily();
    case kManagedTransferTypeTreeRead:
        return &GetManagedSafeReadFamily();
    case kManagedTransferReferenceRemap:
        return &GetManagedReferenceRemapFamily();
    default:
        return nullptr;
    }
}

bool IsSerializableManagedClass(ScriptingClassPtr klass)
{
    // The runner creates objects for null fields and elements, which an abstract class or an
    // interface would not allow.
    if (klass == nullptr || (ScriptingClassGetFlags(klass) & kTypeAttributeSerializable) == 0 ||
        ScriptingClassIsAbstract(klass) || ScriptingClassIsInterface(klass))
        return false;
    const ScriptingImagePtr image = ScriptingClassGetImage(klass);
    if (image == nullptr || image == GetCorlibImage())
        return false;
    const MonoManager* manager = GetMonoManagerPtr();
    return manager != nullptr && manager->GetScriptingImageIndex(image) >= 0;
}

// Emits the commands in the order they will run. For a class B derived from A, itself derived from
// MonoBehaviour, the list holds B's before callback, A's fields, B's fields and B's after
// callback.
void BuildManagedFieldCommands(const ManagedFieldFamily& family, const ManagedFieldBuildArguments& arguments,
                               ManagedFieldCommandList& list, bool baseClass, const ManagedFieldContext* parent)
{
    const CoreScriptingClasses& core = *arguments.coreClasses;
    // Only the outermost call adds callbacks; a base class reached by recursion would otherwise
    // call the same override a second time.
    if (!baseClass)
        AddSerializationCallbackCommand(family, arguments.klass, core, list, true);
    const ScriptingClassPtr parentClass = ScriptingClassGetParent(arguments.klass);
    if (parentClass != nullptr && parentClass != core.m_MonoBehaviour && parentClass != core.m_ScriptableObject &&
        parentClass != core.m_Object)
    {
        // Only klass changes. Depth and parent stay, because an inherited field lies on the same
        // level as the class's own.
        ManagedFieldBuildArguments base = arguments;
        base.klass = parentClass;
        BuildManagedFieldCommands(family, base, list, true, parent);
    }
    std::vector<ScriptingFieldPtr> fields;
    GetScriptingClassFields(arguments.klass, fields);
    for (ScriptingFieldPtr field : fields)
    {
        ManagedFieldContext context;
        context.field = field;
        context.fieldType = ScriptingFieldGetType(field);
        context.fieldClass = ScriptingClassFromType(context.fieldType);
        context.kind = ScriptingTypeGetKind(context.fieldType);
        context.attributes = std::int32_t(ScriptingFieldGetFlags(field));
        context.name = ScriptingFieldGetName(field);
        context.transferCode = arguments.code;
        context.depth = arguments.depth;
        context.coreClasses = &core;
        context.parent = parent;
        if (SelectSerializedField(list, arguments.klass, arguments.depth, context, core))
            AddManagedFieldCommands(family, context, list);
    }
    if (!baseClass)
        AddSerializationCallbackCommand(family, arguments.klass, core, list, false);
}

void AddManagedFieldCommands(const ManagedFieldFamily& family, const ManagedFieldContext& field,
                             ManagedFieldCommandList& list)
{
    if (IsManagedArrayLikeClass(field.fieldClass))
    {
        AddManagedArrayCommand(family, field, list);
        return;
    }
    const ManagedValueSelection value = SelectManagedValue(field.fieldClass, field.kind, field.field, *field.coreClasses);
    const bool referencesOnly = IsReferencesOnly(field.transferCode);
    if (value.kind != ManagedValueKind::None)
    {
        const ManagedFieldRoutine routine = SelectManagedValueRoutine(family, value.kind);
        if (routine == nullptr || (referencesOnly && !value.touchesReferences))
            return;
        // The slot is appended only after every test has passed. A zeroed slot left behind would
        // make the runner call a null routine.
        ManagedFieldCommand& command = AddManagedFieldCommand(list);
        command.routine = routine;
        SetManagedFieldPayload(command,
                               MakeFieldInfo(field, field.fieldClass, field.kind, field.metaFlags | value.metaFlags));
        return;
    }
    if ((field.kind != kManagedKindValueType && field.kind != kManagedKindClass) ||
        ScriptingClassIsEnum(field.fieldClass) || !IsSerializableManagedClass(field.fieldClass))
        return;
    ManagedFieldCommandList nested = BuildNestedList(family, field, field.fieldClass, list);
    // In a references-only list a nested class without references vanishes altogether, which also
    // spares creating a default object for its null field.
    if (!(referencesOnly && nested.commands.empty()))
    {
        ManagedNestedCommandPayload payload;
        payload.info = MakeFieldInfo(field, field.fieldClass, field.kind, field.metaFlags);
        payload.commandCount = std::int32_t(nested.commands.size());
        ManagedFieldCommand& command = AddManagedFieldCommand(list);
        command.routine = family.nestedRoutine;
        SetManagedFieldPayload(command, payload);
        AppendCommands(list, nested);
    }
    list.depthWarningGiven |= nested.depthWarningGiven;
}

void RunManagedFieldCommandRange(const ManagedFieldCommand* first, const ManagedFieldCommand* end,
                                 ManagedFieldRunContext& context)
{
    ManagedFieldCursor cursor;
    cursor.first = first;
    cursor.next = first;
    cursor.end = end;
    ManagedFieldCursor* outer = context.cursor;
    context.cursor = &cursor;
    // The loop stops on equality only, so the counts in the payloads must match the commands
    // actually appended.
    while (cursor.next != cursor.end)
    {
        // The cursor moves on before the call, so the routine finds its own nested commands at
        // next. With the list N, a, b, c and a commandCount of 2 for N, next is a when N starts; N
        // sets it to c, and the loop goes on with c.
        const ManagedFieldCommand* command = cursor.next++;
        cursor.left = std::int32_t(cursor.end - cursor.next);
        command->routine(command->payload, context);
    }
    // The cursor is a local, so leaving its address in the context would leave the caller with a
    // dangling pointer.
    context.cursor = outer;
}

void RunManagedFieldCommands(const ManagedFieldCommandList& list, void* transfer, ManagedFieldRunContext& context)
{
    // The pointer is untyped here and the family's routines cast it back, so the list must have
    // been built for the family that fits the transfer.
    context.transfer = transfer;
    const ManagedFieldCommand* first = list.commands.data();
    RunManagedFieldCommandRange(first, first + list.commands.size(), context);
}

ManagedFieldRunContext GetNestedManagedFieldTarget(const ManagedFieldInfo& field,
                                                   const ManagedFieldRunContext& context)
{
    ManagedFieldRunContext target = context;
    target.instanceClass = field.fieldClass;
    target.arrayInfo = nullptr;
    if (field.kind == kManagedKindValueType)
    {
        // Struct data lies inside the outer object without a header. For a struct at offset 24
        // whose own field has offset 20, the field address is 24 + 20 - 16 = 28 from the start of
        // the object.
        target.instanceIsObject = 0;
        target.instance = context.instance != nullptr ? ManagedFieldAddress(context, field.offset) : nullptr;
        return target;
    }
    target.instanceIsObject = 1;
    // A null field is filled with a default object, and the object is kept in the field, so the
    // values the nested commands write are not lost.
    if (context.instance != nullptr)
        target.instance = GetManagedFieldObject(field, context, true);
    else
    {
        // Without an outer instance there is no field to store into; the new object serves only
        // this run, so the nested commands still have something to work on.
        const ScriptingObjectPtr created = NewScriptingObject(field.fieldClass);
        ConstructScriptingObjectOrLog(created);
        target.instance = created;
    }
    return target;
}

ManagedFieldRunContext ManagedClassArrayIterator(const ManagedArrayInfo& array,
                                                         ScriptingClassPtr elementClass, std::int32_t index,
                                                         const ManagedFieldRunContext& context)
{
    ManagedFieldRunContext target = context;
    target.instanceClass = elementClass;
    target.arrayInfo = nullptr;
    if (ScriptingClassIsValueType(elementClass))
    {
        target.instanceIsObject = 0;
        target.instance =
            ScriptingArrayElementAddress(array.array, index, int(ScriptingClassArrayElementSize(elementClass)));
        return target;
    }
    target.instanceIsObject = 1;
    ScriptingObjectPtr element = ScriptingArrayGetReference(array.array, index);
    // A null element is replaced by a default object in the array itself, even in a pass that
    // otherwise only visits. The caller keeps index below the array's count.
    if (element == nullptr)
    {
        element = NewScriptingObject(elementClass);
        ConstructScriptingObjectOrLog(element);
        ScriptingArraySetReference(array.array, index, element);
    }
    target.instance = element;
    return target;
}

void RunManagedNestedCommand(const void* payload, ManagedFieldRunContext& context)
{
    const auto& nested = GetManagedFieldPayload<ManagedNestedCommandPayload>(payload);
    const ManagedFieldCommand* first = context.cursor->next;
    const ManagedFieldCommand* end = first + nested.commandCount;
    // Stepping over the nested commands comes before anything that can skip them, so that a null
    // target does not leave them to the outer loop.
    context.cursor->next = end;
    ManagedFieldRunContext target = GetNestedManagedFieldTarget(nested.info, context);
    if (target.instance != nullptr)
        RunManagedFieldCommandRange(first, end, target);
}

// Hands the element class's commands to the caller as a range that can be run once per element,
// and moves the cursor past them. It must be called exactly once per array command, also when the
// array is empty.
void TakeManagedClassArrayCommands(const ManagedClassArrayCommandPayload& payload,
                                   const ManagedFieldRunContext& context, const ManagedFieldCommand*& first,
                                   const ManagedFieldCommand*& end)
{
    first = context.cursor->next;
    end = first + payload.commandCount;
    context.cursor->next = end;
}

void ResizeManagedArrayInfo(ManagedArrayInfo& info, ScriptingClassPtr elementClass, std::int32_t count)
{
    // An array of the right length is kept and then overwritten by the caller, so other holders of
    // it see the new values. Otherwise a new array takes its place without the old elements: going
    // from 3 to 5 gives five default ones, and a missing array (count -1) becomes an empty one for
    // 0.
    if (info.count == count)
        return;
    info.array = NewScriptingArray(elementClass, int(ScriptingClassArrayElementSize(elementClass)), count);
    info.count = count;
}

ScriptingObjectPtr ManagedReferenceFromInstanceID(int instanceID, std::uint32_t transferFlags,
                                                  const ManagedFieldInfo& field)
{
    const ScriptingObjectPtr object = TransferInstanceIDToScriptingObject(instanceID, transferFlags);
    // Nothing to check when the id gives no object or the expected class is unknown. Otherwise the
    // object must fit valueClass, which for an array is the element class; an object of another
    // class in a typed field would break the runtime's type rules.
    if (object == nullptr || field.valueClass == nullptr ||
        ScriptingClassHasParent(GetScriptingObjectClass(object), field.valueClass))
        return object;
    const std::string message = std::string("The object stored for field '") +
                                (field.fieldName != nullptr ? field.fieldName : "") + "' is not a " +
                                ScriptingClassGetName(field.valueClass) + "; the field is left empty.";
    ReportLogEntry(message.c_str(), 0, "", 0, kLogModeWarning, instanceID);
    return nullptr;
}

void InvokeManagedFieldCallback(const ManagedCallbackCommandPayload& payload, const ManagedFieldRunContext& context)
{
    // A method call needs a real object, so a struct's callbacks, whose instance has no header,
    // are passed over.
    if (context.instance == nullptr || context.instanceIsObject == 0)
        return;
    ScriptingInvocationNoArgs invocation(static_cast<ScriptingObjectPtr>(context.instance),
                                         ScriptingMethod(payload.method));
    invocation.InvokeDefault();
}

void RunManagedAfterDeserializeCallback(const void* payload, ManagedFieldRunContext& context)
{
    // Lists can hold a before command and an after command alike; a family that uses this routine
    // lets the before command pass without effect.
    const auto& callback = GetManagedFieldPayload<ManagedCallbackCommandPayload>(payload);
    if (callback.after != 0)
        InvokeManagedFieldCallback(callback, context);
}

void TransferManagedFields(const ManagedFieldFamily& family, void* transfer, ScriptingObjectPtr instance,
                           ScriptingClassPtr klass, ScriptingMethodCache* cache)
{
    std::uint8_t depthWarningGiven = 0;
    const ManagedFieldCommandList* list = GetManagedFieldCommands(cache, family.code, depthWarningGiven);
    // Declared outside the branch because list may point to it until the run has ended.
    ManagedFieldCommandList temporary;
    if (list == nullptr)
    {
        ManagedFieldBuildArguments arguments;
        arguments.klass = klass;
        arguments.startClass = klass;
        arguments.coreClasses = &GetCoreScriptingClasses();
        arguments.code = family.code;
        BuildManagedFieldCommands(family, arguments, temporary, false, nullptr);
        list = &temporary;
    }
    ManagedFieldRunContext context;
    context.instanceIsObject = 1;
    context.instance = instance;
    context.instanceClass = klass;
    RunManagedFieldCommands(*list, transfer, context);
}
