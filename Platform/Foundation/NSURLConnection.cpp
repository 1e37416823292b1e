#include "Platform/Foundation/NSURLConnection.h"

#include <cstdio>
#include <string_view>

namespace
{
NSString Text(const char16_t* text)
{
    return NSString(std::u16string(text));
}

std::optional<NSData> Fail(std::optional<NSError>* error, long code, const char16_t* description)
{
    if (error != nullptr)
        *error = NSError{Text(u"NSURLErrorDomain"), code, Text(description)};
    return std::nullopt;
}

bool ReadFile(const std::string& path, NSData& out)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    std::uint8_t chunk[65536];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
        out.insert(out.end(), chunk, chunk + got);
    const bool ok = std::ferror(file) == 0;
    std::fclose(file);
    return ok;
}
} // namespace

NSMutableURLRequest NSMutableURLRequest::requestWithURL(const NSString& url)
{
    NSMutableURLRequest request;
    request.m_URL = url;
    return request;
}

std::optional<NSData> NSURLConnection::sendSynchronousRequest(const NSURLRequest& request,
                                                              std::optional<NSURLResponse>* response,
                                                              std::optional<NSError>* error)
{
    if (response != nullptr)
        response->reset();
    if (error != nullptr)
        error->reset();
    const std::optional<std::string> url = request.URL().UTF8String();
    if (!url || url->empty())
        return Fail(error, NSURLErrorBadURL, u"unsupported URL");
    constexpr std::string_view kFileScheme = "file://";
    if (url->compare(0, kFileScheme.size(), kFileScheme) != 0)
        return Fail(error, NSURLErrorNotConnectedToInternet, u"The Internet connection appears to be offline.");
    NSData body;
    if (!ReadFile(url->substr(kFileScheme.size()), body))
        return Fail(error, NSURLErrorFileDoesNotExist, u"The requested resource could not be found.");
    if (response != nullptr)
        *response = NSURLResponse{request.URL(), std::int64_t(body.size())};
    return body;
}
