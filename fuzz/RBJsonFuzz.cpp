// Arbitrary bytes as UTF-16 text (two bytes a unit) through the ad client's
// JSON codec: read, the value written, the written text read back and
// written again (the same text: the general number form round-trips), and
// laid out, which must read back to the same value. The reader reports
// failure only through its flag: nothing may raise.

#include "App/Scripts/Ads/RBJson.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool SameText(const Scripting::StringRef& a, const Scripting::StringRef& b)
{
    return System::String::Equals(a.Get(), b.Get());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartMainThreadMemory();
    static const char* const kArgs[] = {"fuzz_rbjson"};
    if (!InitializeScriptingRuntime("", "", 1, kArgs))
        return 1;
    SetConsoleStream(nullptr);
    return LoadScriptingAssembly("Assembly-CSharp.dll") != nullptr ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using AdScripts::RBJson;
    std::u16string units;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        units.push_back(char16_t(data[i] | (data[i + 1] << 8)));
    try
    {
        Scripting::Bool success = false;
        const Scripting::Ref<System::Object> value = RBJson::Deserialize(Scripting::NewString(std::u16string_view(units)), success);
        if (!success)
            return 0;
        const Scripting::StringRef written = RBJson::Serialize(value);
        Check(written != nullptr);
        Scripting::Bool again = false;
        const Scripting::Ref<System::Object> back = RBJson::Deserialize(written, again);
        Check(again);
        Check(SameText(RBJson::Serialize(back), written));
        const Scripting::StringRef laidOut = RBJson::PrettyPrint(written);
        Scripting::Bool fromLayout = false;
        const Scripting::Ref<System::Object> relaid = RBJson::Deserialize(laidOut, fromLayout);
        Check(fromLayout);
        Check(SameText(RBJson::Serialize(relaid), written));
    }
    catch (const ThrownScriptingException&)
    {
        std::abort();
    }
    return 0;
}
