// Arbitrary bytes as a text asset, read three ways: line by line (skipping
// control bytes or not), as key = value lines, and as CSV rows with quoted
// fields over lines. Every read ends with the reader used up, a returned
// line never holds a line break, and neither the dictionary nor a row
// outgrows the text it came from.

#include "App/UIToolkit/Text/TextAssetReader.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

Scripting::Ref<TextAssetReader> Over(const std::uint8_t* data, std::size_t size)
{
    auto bytes = Scripting::ArrayRef<std::uint8_t>::New(std::intptr_t(size));
    if (size > 0)
        std::memcpy(bytes.Data(), data, size);
    return TextAssetReader::New(bytes);
}

void ReadLines(const std::uint8_t* data, std::size_t size, bool skipEmpty)
{
    Scripting::Ref<TextAssetReader> reader = Over(data, size);
    std::size_t count = 0;
    for (Scripting::StringRef line = reader->ReadLine(skipEmpty); line != nullptr; line = reader->ReadLine(skipEmpty))
    {
        for (std::int32_t i = 0; i < line->GetLength(); ++i)
            Check(line->GetChars()[i] != u'\n' && line->GetChars()[i] != u'\r');
        Check(++count <= size + 1);
    }
    Check(!reader->get_canRead());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartMainThreadMemory();
    static const char* const kArgs[] = {"fuzz_textassetreader"};
    if (!InitializeScriptingRuntime("", "", 1, kArgs))
        return 1;
    SetConsoleStream(nullptr);
    return LoadScriptingAssembly("Assembly-CSharp.dll") != nullptr ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ReadLines(data, size, true);
    ReadLines(data, size, false);

    Scripting::Ref<TextAssetReader> dictionaryReader = Over(data, size);
    Scripting::Ref<System::Collections::Hashtable> dictionary = dictionaryReader->ReadDictionary();
    Check(dictionary != nullptr && std::size_t(dictionary->get_Count()) <= size);
    Check(!dictionaryReader->get_canRead());

    Scripting::Ref<TextAssetReader> csvReader = Over(data, size);
    std::size_t rows = 0;
    for (Scripting::Ref<TextAssetReader::Fields> fields = csvReader->ReadCSV(); fields != nullptr;
         fields = csvReader->ReadCSV())
    {
        Check(std::size_t(fields->size) <= size);
        for (std::int32_t i = 0; i < fields->size; ++i)
            Check(fields->buffer[i] != nullptr);
        Check(++rows <= size);
    }
    Check(!csvReader->get_canRead());
    return 0;
}
