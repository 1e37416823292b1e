#pragma once
// Small primitives of the engine's iOS layer: conversions between platform
// strings, engine strings and script strings, the request-header dictionary,
// the MD5 digest, the iOS form of setting file flags, and the URL-connection
// extension. They keep no state and are thread-safe as far
// as their platform calls are; the script-string calls need a thread
// attached to the script runtime.

#include "Platform/Foundation/NSDictionary.h"
#include "Platform/Foundation/NSOperationQueue.h"
#include "Platform/Foundation/NSString.h"
#include "Platform/Foundation/NSURLConnection.h"
#include "Platform/ManagedRuntime/Forward.h"
#include "Runtime/Core/Containers/LabelledString.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The UTF-8 text; empty for null or a string that has no UTF-8 form.
std::string NSStringToStdString(const NSString* string);
// The same as an engine string.
LabelledString NSStringToEngineString(const NSString* string);
// The platform string of the bytes; the empty string when they are no valid
// UTF-8.
NSString EngineStringToNSString(std::string_view text);
inline NSString EngineStringToNSString(const LabelledString& text)
{
    return EngineStringToNSString(std::string_view(text.c_str(), text.size()));
}

// The UTF-8 text of a script string; empty for null.
LabelledString ScriptStringToEngineString(ScriptingStringPtr string);
// A script String array of count elements, each made from the bytes and
// length of one engine string (embedded NULs kept). Null when the calling
// thread may not allocate.
ScriptingArrayPtr EngineStringsToScriptArray(const LabelledString* strings, std::size_t count);

// Request headers for a web request: dictionaryWithCapacity:, and one value
// stored under its name, both turned into platform strings.
NSMutableDictionary NewHeaderDictionary(std::size_t capacity);
void SetHeaderValue(NSMutableDictionary& dictionary, const LabelledString& name, const LabelledString& value);

// The MD5 digest of the bytes into out; always true.
bool ComputeMD5(const void* bytes, std::size_t length, std::uint8_t out[16]);

// File flags on the device: mask without 0x1 and 0x8 changes nothing (true).
// With 0x8 in the mask, or 0x1 or 0x8 in the value, the device-backup
// exclusion of the path is set when the value has either bit and removed
// otherwise; the answer is that call's. Otherwise true, nothing changes.
bool SetFileFlagsiPhone(const char* path, std::uint32_t mask, std::uint32_t value);

// The category NSURLConnection (NSURLConnectionExtended).
struct NSURLConnectionExtended
{
    using CompletionHandler = std::function<void(const std::optional<NSURLResponse>& response,
                                                 const std::optional<NSData>& data,
                                                 const std::optional<NSError>& error)>;
    // Adds to the queue an operation that sends the request synchronously
    // and then calls the handler, on the queue's worker thread, with the
    // response, the data and the error. The request is copied.
    static void customSendAsynchronousRequest(const NSURLRequest& request, NSOperationQueue& queue,
                                              CompletionHandler completionHandler);
};
