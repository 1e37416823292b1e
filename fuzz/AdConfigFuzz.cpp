// Arbitrary bytes as the ad layer's configuration file: found in a bundle
// folder of the fuzzer's own, read and decoded by the parsers' reader and
// parsed by every file kind, then each value read by the typed value
// readers. Nothing may crash, and a parse that failed leaves its texts
// unset.

#include "Pods/AdMediation/RBAnalyticConfigParser.h"
#include "Pods/AdMediation/RBAnalyticLiteConfigParser.h"
#include "Pods/AdMediation/RBBuilderInfoParser.h"
#include "Pods/AdMediation/RBBuildsConfigParser.h"
#include "Pods/AdMediation/RBClassesBehaviorConfigParser.h"
#include "Pods/AdMediation/RBMoPubConfigParser.h"
#include "Pods/AdMediation/RBProjectFileParser.h"
#include "Pods/AdMediation/RBURLConfigParser.h"
#include "Pods/AdMediation/RBValueParser.h"

#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSPropertyListObject.h"
#include "Tests/Support/TempFolderAtExit.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
// The bundle folder lies in the temporary folder the environment names and
// goes when the fuzzer ends.
const char* FuzzFile()
{
    static const std::string* file = [] {
        const std::string folder = MakeTempFolderRemovedAtExit("orvan-fuzz-adconfig");
        if (folder.empty())
            std::abort();
        FoundationSetMainBundlePath(folder);
        return new std::string(folder + "/fuzz.txt");
    }();
    return file->c_str();
}

void ReadEveryValue(const NSPropertyListObject& value, int depth)
{
    RBValueParser& parser = RBValueParser::shared();
    (void)parser.parseIntWithDefault(&value, 1);
    (void)parser.parseDoubleWithDefault(&value, 1.0);
    (void)parser.parseBooleanWithDefault(&value, true);
    (void)parser.parseDictionaryWithDefault(&value, nullptr);
    (void)parser.parseArrayWithDefault(&value, nullptr);
    if (depth > 4)
        return;
    for (const auto& entry : value.entries())
        ReadEveryValue(entry.second, depth + 1);
    for (const NSPropertyListObject& item : value.items())
        ReadEveryValue(item, depth + 1);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen(FuzzFile(), "wb");
    if (file == nullptr)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    int calls = 0;
    const auto handler = [&](const NSError*, const NSException*) { ++calls; };
    RBAnalyticLiteConfigParser lite("fuzz", "txt");
    if (!lite.parseWithCompletionHandler(handler) && (lite.usage_url() || lite.inst_url()))
        __builtin_trap();
    RBAnalyticConfigParser("fuzz", "txt").parseWithCompletionHandler(handler);
    RBBuildsConfigParser("fuzz", "txt").parseWithCompletionHandler(handler);
    RBBuilderInfoParser("fuzz", "txt").parseWithCompletionHandler(handler);
    RBMoPubConfigParser mopub("fuzz", "txt");
    mopub.parseWithCompletionHandler(handler);
    (void)mopub.hash();
    (void)mopub.description();
    RBClassesBehaviorConfigParser("fuzz", "txt").parseWithCompletionHandler(handler);
    RBProjectFileParser("fuzz", "txt").parseWithCompletionHandler(handler);
    RBURLConfigParser urls("fuzz", "txt");
    urls.parseWithCompletionHandler(handler);
    (void)urls.hash();

    const std::optional<NSPropertyListObject> value = NSJSONSerializationJSONObjectWithData(
        std::string_view(reinterpret_cast<const char*>(data), size), NSJSONReadingAllowFragments, nullptr);
    if (value)
    {
        ReadEveryValue(*value, 0);
        RBBuildsConfigParser builds(*value);
        RBClassesBehaviorConfigParser classes(*value);
        RBProjectFileParser project(*value);
    }
    return 0;
}
