/*
 * Converts strings between the platform, engine and script worlds, with UTF-8 as the common form,
 * and wraps a few platform services. The engine-side conversions go through a temporary standard
 * string whose bytes and length are copied on. Text that cannot be converted to or from a platform
 * string becomes an empty string, so callers cannot tell the failure from empty input.
 */
#include "Runtime/Platform/iOS/PlatformHelpers.h"

#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Platform/iOS/BackupExclusion.h"

#include <openssl/evp.h>

namespace
{
constexpr std::uint32_t kFileFlagExcludeFromBackup = 0x1;
constexpr std::uint32_t kFileFlagExcludeFromBackupForced = 0x8;
constexpr std::uint32_t kBackupFlags = kFileFlagExcludeFromBackup | kFileFlagExcludeFromBackupForced;
} // namespace

std::string NSStringToStdString(const NSString* string)
{
    if (string == nullptr)
        return std::string();
    std::optional<std::string> utf8 = string->UTF8String();
    return utf8 ? std::move(*utf8) : std::string();
}

LabelledString NSStringToEngineString(const NSString* string)
{
    const std::string utf8 = NSStringToStdString(string);
    return LabelledString(utf8.data(), utf8.size());
}

NSString EngineStringToNSString(std::string_view text)
{
    std::optional<NSString> string = NSString::stringWithUTF8Bytes(text);
    return string ? std::move(*string) : NSString();
}

LabelledString ScriptStringToEngineString(ScriptingStringPtr string)
{
    const std::string utf8 = ScriptingStringToUTF8(string);
    return LabelledString(utf8.data(), utf8.size());
}

ScriptingArrayPtr EngineStringsToScriptArray(const LabelledString* strings, std::size_t count)
{
    // The array is created at full length first and then filled by index; a count of 0 gives an
    // empty array, not null.
    ScriptingArrayPtr array =
        NewScriptingArray(GetScriptingCorlibClasses().m_String, sizeof(ScriptingStringPtr), std::intptr_t(count));
    if (array == nullptr)
        return nullptr;
    for (std::size_t i = 0; i < count; ++i)
    {
        ScriptingStringPtr element = NewScriptingStringWithLength(strings[i].c_str(), strings[i].size());
        ScriptingArraySetReference(array, std::intptr_t(i), element);
    }
    return array;
}

NSMutableDictionary NewHeaderDictionary(std::size_t capacity)
{
    return NSMutableDictionary::dictionaryWithCapacity(capacity);
}

void SetHeaderValue(NSMutableDictionary& dictionary, const LabelledString& name, const LabelledString& value)
{
    // The value goes first and the key second. Setting a name again replaces its earlier value.
    dictionary.setObject(EngineStringToNSString(value), EngineStringToNSString(name));
}

bool ComputeMD5(const void* bytes, std::size_t length, std::uint8_t out[16])
{
    unsigned int digestLength = 0;
    EVP_Digest(bytes, length, out, &digestLength, EVP_md5(), nullptr);
    return true;
}

bool SetFileFlagsiPhone(const char* path, std::uint32_t mask, std::uint32_t value)
{
    if ((mask & kBackupFlags) == 0)
        return true;
    // The forced bit is what allows the exclusion to be removed. Mask 0x1 with value 0x0 changes
    // nothing, mask 0x8 with value 0x0 removes the exclusion, and mask 0x1 with value 0x1 sets it.
    if ((mask & kFileFlagExcludeFromBackupForced) != 0 || (value & kBackupFlags) != 0)
        return SetExcludedFromBackup(path, (value & kBackupFlags) != 0);
    return true;
}

void NSURLConnectionExtended::customSendAsynchronousRequest(const NSURLRequest& request, NSOperationQueue& queue,
                                                            CompletionHandler completionHandler)
{
    // The block runs after this function may have returned, so it owns a copy of the request and
    // the moved handler.
    queue.addOperationWithBlock([request, completionHandler = std::move(completionHandler)] {
        std::optional<NSURLResponse> response;
        std::optional<NSError> error;
        const std::optional<NSData> data = NSURLConnection::sendSynchronousRequest(request, &response, &error);
        // An empty handler is allowed; the request is still sent and its outcome dropped.
        if (completionHandler)
            completionHandler(response, data, error);
    });
}
