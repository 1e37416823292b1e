// Seeds of the scriptfields target: the fields of its script class, filled
// and written by the class's own stream-write command list. Runs last: it
// starts the script runtime of its own.

#include "fuzz/FuzzSeeds.h"

#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Platform/ManagedRuntime/ManagedCorlib.h"
#include "Platform/ManagedRuntime/ManagedList.h"
#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Scripting/CoreScriptingClasses.h"
#include "Runtime/Mono/ManagedFieldSerialization.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/StreamWriteTransfer.h"

#include <cstdint>
#include <string>

namespace
{
// The target's class, field for field.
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
} // namespace

namespace FuzzSeeds
{
// Builds one command list for FuzzFields, then runs it over two instances, one left as created and
// one filled, so that each pass yields one seed. A failed runtime start is reported through Fail
// and saves no seed.
void ScriptFieldSeeds()
{
    static const char* const kArgs[] = {"orvan-fuzz-seeds"};
    if (!InitializeScriptingRuntime("", "", 1, kArgs))
    {
        Fail("cannot start the script runtime for the script field seeds");
        return;
    }
    // The base class passed here matches the C++ base, System::Object. Registration has to come
    // before the command list and the instances, since both go through
    // FuzzFields::s_ScriptingClass.
    Scripting::ClassBuilder<FuzzFields> builder(CreateScriptingImage("Fuzz.dll"), "Fuzz", "FuzzFields",
                                                GetScriptingCorlibClasses().m_Object);
    // All ten fields are added in the order the class declares them. A field added to the class
    // needs its own line here, ahead of Register.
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

    // Filled once and reused by both passes below, because the commands depend on the class and
    // not on an instance.
    ManagedFieldCommandList list;
    ManagedFieldBuildArguments arguments;
    arguments.klass = FuzzFields::s_ScriptingClass;
    arguments.startClass = arguments.klass;
    arguments.coreClasses = &GetCoreScriptingClasses();
    // The code comes from the same stream-write family that is passed to the build, and the
    // transfer that later runs the list is a StreamWriteTransfer. Change all three together.
    arguments.code = GetManagedStreamWriteFamily().code;
    BuildManagedFieldCommands(GetManagedStreamWriteFamily(), arguments, list, false, nullptr);

    for (int variant = 0; variant < 2; ++variant)
    {
        // This reference holds the object for the whole pass, while strings and arrays are
        // allocated and while the run context carries only a raw pointer to it.
        const Scripting::Ref<FuzzFields> fields(static_cast<FuzzFields*>(NewScriptingObject(FuzzFields::s_ScriptingClass)));
        if (variant == 1)
        {
            fields->m_Flag = true;
            fields->m_Short = -7;
            // Needs 17 bits, so a read of only 16 bits would lose part of it.
            fields->m_Int = 123456;
            fields->m_Double = 0.125;
            fields->m_Text = Scripting::NewString("stored text");
            fields->m_Bytes = Scripting::ArrayRef<std::uint8_t>::New(5);
            // Stores 0, 3, 6, 9 and 12.
            for (std::int32_t i = 0; i < 5; ++i)
                fields->m_Bytes[i] = std::uint8_t(i * 3);
            fields->m_Chars = Scripting::ArrayRef<char16_t>::New(3);
            fields->m_Chars[0] = u'a';
            // One char16_t, but two bytes in UTF-8, so it tells the two encodings apart.
            fields->m_Chars[1] = u'\u00e9';
            fields->m_Chars[2] = u'z';
            fields->m_Longs = Scripting::ArrayRef<std::int64_t>::New(2);
            fields->m_Longs[0] = -1;
            // 1099511627776, whose low 32 bits are all zero: a read cut to 32 bits would give 0.
            fields->m_Longs[1] = std::int64_t(1) << 40;
            fields->m_Names = Scripting::ArrayRef<Scripting::StringRef>::New(2);
            fields->m_Names[0] = Scripting::NewString("one");
            // An element that is an empty string, next to one with text.
            fields->m_Names[1] = Scripting::NewString("");
            fields->m_List = Scripting::NewList<float>();
            fields->m_List->Add(1.5f);
            fields->m_List->Add(-2.0f);
        }
        // Declared outside the inner block so that it outlives the writer that fills it. The bytes
        // are saved only after the write is finished and the writer and transfer are gone.
        dynamic_array<std::uint8_t> data(kMemTempAlloc);
        {
            MemoryCacheWriter cache(data);
            StreamWriteTransfer transfer(kNoTransferInstructionFlags);
            transfer.GetCachedWriter().BeginWrite(&cache);
            ManagedFieldRunContext context;
            context.instance = reinterpret_cast<ScriptingObjectPtr>(fields.Get());
            context.instanceClass = FuzzFields::s_ScriptingClass;
            RunManagedFieldCommands(list, &transfer, context);
            (void)transfer.GetCachedWriter().FinishWrite();
        }
        SaveRaw("scriptfields", variant == 0 ? "empty" : "filled", Bytes(data.begin(), data.end()));
    }
}
} // namespace FuzzSeeds
