#include "Pods/AdMediation/RBAbstractConfigParser.h"

#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSException.h"
#include "Platform/Foundation/NSPropertyListObject.h"
#include "Platform/Foundation/NSURLConnection.h"

#include <sys/stat.h>

#include <cstdio>

namespace
{
// bundleForClass: every class of this process is in the main bundle.
NSBundle& BundleForClass(Class cls)
{
    (void)cls;
    return NSBundle::mainBundle();
}

std::optional<std::string> FindInFolder(Class anchor, std::string_view folder, std::string_view name,
                                        std::string_view extension)
{
    const std::string relative = std::string(folder) + "/" + std::string(name) + "." + std::string(extension);
    for (NSBundle* bundle : {&BundleForClass(anchor), &NSBundle::mainBundle()})
    {
        const std::string path = bundle->pathInBundle(relative);
        if (path.empty())
            continue;
        if (RBAbstractConfigParser::isExistsFileAtPath(path))
            return path;
    }
    return std::nullopt;
}

NSError ReadError(const std::string& text)
{
    NSError error;
    error.domain = NSString(u"NSCocoaErrorDomain");
    error.code = 256;
    error.localizedDescription = NSString(std::u16string(text.begin(), text.end()));
    return error;
}

// The whole file, or the error that kept it from being read.
bool ReadFile(const std::string& path, std::string& text, NSError& error)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
    {
        error = ReadError("The file couldn't be opened.");
        return false;
    }
    text.clear();
    char buffer[16384];
    bool tooLarge = false;
    for (;;)
    {
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, file);
        if (got == 0)
            break;
        if (text.size() + got > RBAbstractConfigParser::kMaxConfigFileBytes)
        {
            tooLarge = true;
            break;
        }
        text.append(buffer, got);
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (tooLarge)
    {
        error = ReadError("The file couldn't be read: it is larger than 1 MiB.");
        return false;
    }
    if (failed)
    {
        error = ReadError("The file couldn't be read.");
        return false;
    }
    return true;
}
}  // namespace

RBAbstractConfigParser::RBAbstractConfigParser(std::string_view fileName, std::string_view fileExtension,
                                               Class bundleAnchor)
    : m_FileName(std::string(fileName)),
      m_FileExtension(std::string(fileExtension)),
      m_FilePath(findPathToFileAtApplicationBundleWithName(fileName, fileExtension, bundleAnchor))
{
}

RBAbstractConfigParser::~RBAbstractConfigParser() = default;

bool RBAbstractConfigParser::parseWithCompletionHandler(const CompletionHandler& handler)
{
    (void)handler;
    NSException::raise(NSInternalInconsistencyException, "You must override this method");
}

std::optional<std::string> RBAbstractConfigParser::findPathToFileAtApplicationBundleWithName(std::string_view name,
                                                                                             std::string_view extension,
                                                                                             Class bundleAnchor)
{
    if (auto path = findPathToFileAtBundleWithClass(bundleAnchor, name, extension))
        return path;
    if (auto path = findPathToFileAtRawFolderWithClass(bundleAnchor, name, extension))
        return path;
    if (auto path = findPathToFileAtStreamAssetsFolderWithClass(bundleAnchor, name, extension))
        return path;
    return findPathToFileAtStreamAssetsOrvan5FolderWithClass(bundleAnchor, name, extension);
}

std::optional<std::string> RBAbstractConfigParser::findPathToFileAtBundleWithClass(Class bundleAnchor,
                                                                                   std::string_view name,
                                                                                   std::string_view extension)
{
    for (NSBundle* bundle : {&BundleForClass(bundleAnchor), &NSBundle::mainBundle()})
    {
        std::optional<std::string> path = bundle->pathForResource(name, extension);
        if (path)
            return isExistsFileAtPath(*path) ? path : std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> RBAbstractConfigParser::findPathToFileAtRawFolderWithClass(Class bundleAnchor,
                                                                                      std::string_view name,
                                                                                      std::string_view extension)
{
    return FindInFolder(bundleAnchor, "Data/Raw", name, extension);
}

std::optional<std::string> RBAbstractConfigParser::findPathToFileAtStreamAssetsFolderWithClass(
    Class bundleAnchor, std::string_view name, std::string_view extension)
{
    return FindInFolder(bundleAnchor, "Contents/Data/StreamingAssets", name, extension);
}

std::optional<std::string> RBAbstractConfigParser::findPathToFileAtStreamAssetsOrvan5FolderWithClass(
    Class bundleAnchor, std::string_view name, std::string_view extension)
{
    return FindInFolder(bundleAnchor, "Contents/Resources/Data/StreamingAssets", name, extension);
}

bool RBAbstractConfigParser::isExistsFileAtPath(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

void RBAbstractConfigParser::parseJsonWithCompletionHandler(const JsonHandler& handler) const
{
    if (!m_FilePath)
    {
        if (handler)
        {
            const NSException exception = NSException::exceptionWithName(
                NSInvalidArgumentException, "file %s.%s does not exist!", m_FileName.value_or("(null)").c_str(),
                m_FileExtension.value_or("(null)").c_str());
            handler(nullptr, &exception, nullptr);
        }
        return;
    }
    std::string text;
    NSError error;
    std::optional<NSPropertyListObject> value;
    if (ReadFile(*m_FilePath, text, error))
        value = NSJSONSerializationJSONObjectWithData(text, NSJSONReadingAllowFragments, &error);
    if (!handler)
        return;
    if (!value)
        handler(&error, nullptr, nullptr);
    else
        handler(nullptr, nullptr, &*value);
}

std::optional<std::string> RBAbstractConfigParser::textOf(const NSPropertyListObject* value)
{
    if (value == nullptr || !value->isKindOf(NSPropertyListObject::Kind::String))
        return std::nullopt;
    return value->stringValue();
}

std::optional<NSPropertyListObject> RBAbstractConfigParser::readObject(const CompletionHandler& handler,
                                                                       MissingValue missing) const
{
    std::optional<NSPropertyListObject> kept;
    parseJsonWithCompletionHandler(
        [&](const NSError* error, const NSException* exception, const NSPropertyListObject* value) {
            if (error != nullptr || exception != nullptr)
            {
                if (handler)
                    handler(error, exception);
                return;
            }
            if (value != nullptr)
                kept = *value;
        });
    if (kept && kept->isKindOf(NSPropertyListObject::Kind::Dictionary))
        return kept;
    if (kept || missing == MissingValue::Report)
        reportInvalidFormat(handler);
    return std::nullopt;
}

void RBAbstractConfigParser::reportInvalidFormat(const CompletionHandler& handler) const
{
    if (!handler)
        return;
    const NSException exception =
        NSException::exceptionWithName(NSInvalidArgumentException, "Invalid format of %s.%s",
                                       m_FileName.value_or("(null)").c_str(), m_FileExtension.value_or("(null)").c_str());
    handler(nullptr, &exception);
}
