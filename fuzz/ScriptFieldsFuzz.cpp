// Arbitrary bytes as the stored fields of a script class, read through the
// class's stream-read command list, its byte-swapped one and, as described
// by the class's own type tree, its safe-read one: numbers, strings, arrays of every
// element size, string arrays and a generic list. Nothing may read or write
// outside its buffers, allocate from an unchecked count, or loop without
// bound.

#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Platform/ManagedRuntime/ManagedCorlib.h"
#include "Platform/ManagedRuntime/ManagedList.h"
#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Scripting/CoreScriptingClasses.h"
#include "Runtime/Mono/ManagedFieldSerialization.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/StreamReadTransfer.h"
#include "Runtime/Serialization/TypeTreeBuildTransfer.h"
#include "Runtime/Serialization/TypeTreeReadTransfer.h"

#include <cstddef>
#include <cstdint>

namespace
{
// The class whose fields the inputs fill. Start-up registers it and builds one command list per
// way of reading, plus a type tree made from the same fields; each input is then run through all
// three lists in turn, from its first byte each time. The lists and the tree are made once and
// only read afterwards, so no input changes what the next one meets.
class FuzzFields : public System::Object
{
    ORVAN_SCRIPTING_CLASS(FuzzFields)
public:
    Scripting::Bool m_Flag;
    std::int16_t m_Short;
    std::int32_t m_Int;
    double m_Double;
    Scripting::StringRef m_Text;
    Scripting::ArrayRef<std::uint8_t> m_Bytes;
    Scripting::ArrayRef<char16_t> m_Chars;
    Scripting::ArrayRef<std::int64_t> m_Longs;
    Scripting::ArrayRef<Scripting::StringRef> m_Names;
    Scripting::Ref<System::Collections::Generic::List<float>> m_List;
};

ManagedFieldCommandList* s_List = nullptr;
ManagedFieldCommandList* s_SwapList = nullptr;
ManagedFieldCommandList* s_SafeList = nullptr;
TypeTree* s_Tree = nullptr;

// The family decides which commands are made for the fields, so a list fits only the transfer of
// its own family. It needs the class registered first, and the caller owns the list.
ManagedFieldCommandList* BuildList(const ManagedFieldFamily& family)
{
    auto* list = new ManagedFieldCommandList();
    ManagedFieldBuildArguments arguments;
    arguments.klass = FuzzFields::s_ScriptingClass;
    arguments.startClass = arguments.klass;
    arguments.coreClasses = &GetCoreScriptingClasses();
    arguments.code = family.code;
    BuildManagedFieldCommands(family, arguments, *list, false, nullptr);
    return list;
}

// Every run fills a new instance, so values left by one pass or input can't reach another. The
// list and the transfer must be of the same family: nothing here checks it.
template <class Transfer>
void RunList(const ManagedFieldCommandList& list, Transfer& transfer)
{
    ManagedFieldRunContext context;
    context.instance = NewScriptingObject(FuzzFields::s_ScriptingClass);
    context.instanceClass = FuzzFields::s_ScriptingClass;
    RunManagedFieldCommands(list, &transfer, context);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartMainThreadMemory();
    static const char* const kArgs[] = {"fuzz_scriptfields"};
    if (!InitializeScriptingRuntime("", "", 1, kArgs))
        return 1;
    // Damaged data is reported; the console would only slow fuzzing.
    SetConsoleStream(nullptr);
    // The runtime must be up by now, since the parent class comes from its core library.
    Scripting::ClassBuilder<FuzzFields> builder(CreateScriptingImage("Fuzz.dll"), "Fuzz", "FuzzFields",
                                                GetScriptingCorlibClasses().m_Object);
    // A member added to the class needs its own line here, before Register, or the lists are built
    // without it.
    ORVAN_SCRIPTING_FIELD(builder, m_Flag);
    ORVAN_SCRIPTING_FIELD(builder, m_Short);
    ORVAN_SCRIPTING_FIELD(builder, m_Int);
    ORVAN_SCRIPTING_FIELD(builder, m_Double);
    ORVAN_SCRIPTING_FIELD(builder, m_Text);
    ORVAN_SCRIPTING_FIELD(builder, m_Bytes);
    ORVAN_SCRIPTING_FIELD(builder, m_Chars);
    ORVAN_SCRIPTING_FIELD(builder, m_Longs);
    ORVAN_SCRIPTING_FIELD(builder, m_Names);
    ORVAN_SCRIPTING_FIELD(builder, m_List);
    builder.Register();

    s_List = BuildList(GetManagedStreamReadFamily());
    s_SwapList = BuildList(GetManagedStreamReadSwapFamily());
    s_SafeList = BuildList(GetManagedSafeReadFamily());
    s_Tree = new TypeTree();
    // The tree comes from running a describing list over an instance, inside a root node that the
    // fields go under. Only the tree is kept; the list has done its work once the root is closed.
    ManagedFieldCommandList* described = BuildList(GetManagedTypeTreeBuildFamily());
    TypeTreeBuildTransfer build(*s_Tree, kNoTransferInstructionFlags);
    build.BeginTransfer("Base", "FuzzFields", nullptr, kNoTransferMetaFlags);
    RunList(*described, build);
    build.EndTransfer();
    delete described;
    return 0;
}

// No value read is compared with anything: a pass fails only by crashing or hanging. An empty
// input goes through all three passes too, as a read of zero bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The cache reads from this copy, so it must outlive all three passes.
    dynamic_array<std::uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data, data + size);
    MemoryCacheReader cache(bytes);
    {
        StreamReadTransfer transfer;
        transfer.GetCachedReader().BeginRead(&cache, 0, bytes.size());
        RunList(*s_List, transfer);
        transfer.GetCachedReader().EndRead();
    }
    {
        // The same bytes give other numbers here: on a little-endian machine a 32-bit 02 00 00 00
        // is 2 in the pass above and 33554432 in this one, so small counts turn into huge ones.
        StreamReadSwapTransfer transfer;
        transfer.GetCachedReader().BeginRead(&cache, 0, bytes.size());
        RunList(*s_SwapList, transfer);
        transfer.GetCachedReader().EndRead();
    }
    {
        // The layout comes from the tree, not the input, which supplies only the values. The
        // reader belongs to the transfer, and is given the tree's root before it is given the
        // bytes.
        TypeTreeReadTransfer transfer;
        CachedReader& reader = transfer.BeginReading(s_Tree->Root(), 0, std::int64_t(bytes.size()),
                                                     kNoTransferInstructionFlags, kMemSerialization);
        reader.BeginRead(&cache, 0, bytes.size());
        transfer.BeginTransfer("Base", "FuzzFields", nullptr, true);
        RunList(*s_SafeList, transfer);
        transfer.EndTransfer();
        reader.EndRead();
    }
    return 0;
}
