// Arbitrary bytes as localisation tables: byte 0 says where the first table
// ends; the first is loaded fresh (replacing), the rest merged into it, then
// loaded again replacing. A refused table changes nothing; after every load
// each key holds one text per known language, no language is named twice,
// and every key looks up without failing.

#include "App/UIToolkit/Interaction/Localization.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Scripts/EngineApi/Core/PlayerPrefs.h"
#include "Tests/Support/UiTestScene.h"

#include <algorithm>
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

UiTestScene* s_Scene = nullptr;

Localization::Bytes BytesOf(const std::uint8_t* data, std::size_t size)
{
    Localization::Bytes bytes = Localization::Bytes::New(std::intptr_t(size));
    if (size > 0)
        std::memcpy(bytes.Data(), data, size);
    return bytes;
}

void CheckTable()
{
    const Localization::Texts names = Localization::mLanguages;
    Check(names != nullptr && names.Length() >= 1);
    for (std::int32_t i = 0; i < names.Length(); ++i)
        for (std::int32_t j = 0; j < i; ++j)
            Check(!System::String::Equals(names[i].Get(), names[j].Get()));
    const Scripting::Ref<Localization::Table> table = Localization::mTable;
    Check(table != nullptr);
    for (std::int32_t i = 0; i < table->get_Count(); ++i)
    {
        const Localization::Texts texts(
            static_cast<System::Array*>(static_cast<System::Object*>(table->m_Values[i].Get())));
        Check(texts.Length() == names.Length());
        const Scripting::StringRef key(static_cast<System::String*>(table->m_Keys[i].Get()));
        Check(key != nullptr && key->GetLength() > 0);
        Localization::Get(key);
    }
}

void Load(const std::uint8_t* data, std::size_t size, bool merge)
{
    const Localization::Texts namesBefore = Localization::mLanguages;
    const std::int32_t countBefore = Localization::mTable == nullptr ? -1 : Localization::mTable->get_Count();
    if (Localization::LoadCsv(BytesOf(data, size), merge))
    {
        CheckTable();
        return;
    }
    Check(Localization::mLanguages == namesBefore);
    Check((Localization::mTable == nullptr ? -1 : Localization::mTable->get_Count()) == countBefore);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (!UiTestScene::StartRuntime("fuzz_localization"))
        return 1;
    SetConsoleStream(nullptr);
    s_Scene = new UiTestScene({.createHierarchy = false});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    Localization::ResetStatics();
    OrvanEngine::PlayerPrefs::DeleteAll();
    // Nothing but the given bytes: no asset is ever found by name.
    Localization::textLoader = Scripting::NewClosureDelegate<Localization::TextLoader>(
        [](Scripting::StringRef) { return Localization::Bytes(); });
    const std::size_t split = std::min<std::size_t>(data[0], size - 1);
    const std::uint8_t* first = data + 1;
    Load(first, split, false);
    Load(first + split, size - 1 - split, true);
    Load(first + split, size - 1 - split, false);
    Localization::ResetStatics();
    return 0;
}
