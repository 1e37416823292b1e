// Arbitrary bytes as the preferences file, and the effect presets kept in
// it. The bytes are read as the store reads a file's contents, then laid in
// an app home of the fuzzer's own as the file the standard store opens
// (keeping a damaged one aside, as it does), and every preset slot the
// presets screen fills is loaded from it. Nothing may crash or raise; a
// loaded preset holds records of chain kinds only, each with the values
// its kind has, all finite; the store keeps every value that read whole,
// and what it writes back reads whole to the same values.

#include "App/Scripts/PresetStore.h"
#include "Platform/Foundation/NSPathUtilities.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Tests/Support/TempFolderAtExit.h"
#include "Tests/Support/UiTestScene.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace
{
using Values = std::map<std::string, NSUserDefaultsValue, std::less<>>;

// The slots the presets screen loads.
constexpr std::int32_t kSlots = 20;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

std::filesystem::path s_Preferences;

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (!UiTestScene::StartRuntime("fuzz_presets"))
        return 1;
    SetConsoleStream(nullptr);
    const std::string home = MakeTempFolderRemovedAtExit("orvan-fuzz-presets");
    if (home.empty())
        return 1;
    FoundationSetHomeDirectory(home);
    s_Preferences = std::filesystem::path(home) / "Library" / "Preferences";
    std::filesystem::create_directories(s_Preferences);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using AppScripts::PresetRecord;
    using AppScripts::PresetStore;
    ScopedLogCapture capture;
    const std::string_view contents(reinterpret_cast<const char*>(data), size);
    Values read;
    const std::size_t stop = NSUserDefaults::valuesFromFileContents(contents, read);
    Check(stop == std::string_view::npos || stop <= size);

    NSUserDefaults::resetStandardUserDefaults();
    const std::filesystem::path file = s_Preferences / "UserDefaults.prefs";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(contents.data(), std::streamsize(contents.size()));
    }
    const Values stored = NSUserDefaults::standardUserDefaults().dictionaryRepresentation();
    for (const auto& [key, value] : read)
    {
        // The store names a damaged file's kept copy under its own key.
        if (key == NSUserDefaults::kDamagedFileKey)
            continue;
        const auto kept = stored.find(key);
        Check(kept != stored.end() && kept->second == value);
    }
    for (std::int32_t slot = 0; slot < kSlots; ++slot)
    {
        const Scripting::Ref<PresetStore> preset = PresetStore::load(slot);
        if (preset == nullptr)
            continue;
        Check(preset->name != nullptr && preset->records != nullptr);
        Check(preset->records->Count() <= std::int32_t(stored.size()));
        for (std::int32_t i = 0; i < preset->records->Count(); ++i)
        {
            const Scripting::Ref<PresetRecord> record = (*preset->records)[i];
            Check(record != nullptr && PresetRecord::ValueCount(record->type) >= 0);
            Check(record->values.Length() == PresetRecord::ValueCount(record->type));
            for (std::int32_t j = 0; j < record->values.Length(); ++j)
                Check(std::isfinite(record->values[j]));
        }
    }
    // What the store writes reads whole, to the values it held.
    Check(NSUserDefaults::standardUserDefaults().synchronize());
    const Values held = NSUserDefaults::standardUserDefaults().dictionaryRepresentation();
    NSUserDefaults::resetStandardUserDefaults();
    Values back;
    Check(NSUserDefaults::valuesFromFileContents(ReadAll(file), back) == std::string_view::npos);
    Check(back == held);
    for (const auto& entry : std::filesystem::directory_iterator(s_Preferences))
        std::filesystem::remove_all(entry.path());
    return 0;
}
