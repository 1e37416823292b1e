#pragma once
// Base of the native ad layer's configuration-file parsers: finds a JSON
// text file by name and extension in the application's bundle (its own
// resources, then the raw-data and the two streaming-assets folders) and
// decodes it; each subclass reads its file kind's keys. A parser is made,
// parsed, read and thrown away, by one thread.
//
// Failures reach the caller only through the completion handler (an error
// for text that is no JSON, an invalid-argument exception object for a
// missing file or a value of the wrong kind), so a missing file calls it
// twice: "file %@.%@ does not exist!", then "Invalid format of %@.%@". With
// no handler the result and the unset properties tell it. Only texts are
// taken for text properties: another kind of value leaves the property
// unset. Files over kMaxConfigFileBytes are refused as undecodable.

#include "Platform/Foundation/ObjCRuntime.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class NSException;
class NSPropertyListObject;
struct NSError;

class RBAbstractConfigParser
{
public:
    using CompletionHandler = std::function<void(const NSError* error, const NSException* exception)>;
    using JsonHandler =
        std::function<void(const NSError* error, const NSException* exception, const NSPropertyListObject* value)>;

    static constexpr std::size_t kMaxConfigFileBytes = std::size_t(1) << 20;

    // initWithFileName:fileExtension:atBundle:; without an anchor class
    // (initWithFileName:fileExtension:) the parser's own code anchors it.
    // Every class of this process lives in the main bundle, so the anchor's
    // bundle and the main bundle are one folder.
    RBAbstractConfigParser(std::string_view fileName, std::string_view fileExtension, Class bundleAnchor = nullptr);
    virtual ~RBAbstractConfigParser();
    RBAbstractConfigParser(const RBAbstractConfigParser&) = default;
    RBAbstractConfigParser& operator=(const RBAbstractConfigParser&) = default;

    const std::optional<std::string>& fileName() const { return m_FileName; }
    const std::optional<std::string>& fileExtension() const { return m_FileExtension; }
    // Where the file was found at construction; unset when it was not.
    const std::optional<std::string>& filePath() const { return m_FilePath; }

    // True when the file held what the subclass reads. The base raises an
    // internal-inconsistency exception: every subclass overrides it.
    virtual bool parseWithCompletionHandler(const CompletionHandler& handler);

    // The Helper category.
    static std::optional<std::string> findPathToFileAtApplicationBundleWithName(std::string_view name,
                                                                                std::string_view extension,
                                                                                Class bundleAnchor);
    static std::optional<std::string> findPathToFileAtBundleWithClass(Class bundleAnchor, std::string_view name,
                                                                      std::string_view extension);
    static std::optional<std::string> findPathToFileAtRawFolderWithClass(Class bundleAnchor, std::string_view name,
                                                                         std::string_view extension);
    static std::optional<std::string> findPathToFileAtStreamAssetsFolderWithClass(Class bundleAnchor,
                                                                                  std::string_view name,
                                                                                  std::string_view extension);
    static std::optional<std::string> findPathToFileAtStreamAssetsOrvan5FolderWithClass(Class bundleAnchor,
                                                                                        std::string_view name,
                                                                                        std::string_view extension);
    static bool isExistsFileAtPath(const std::string& path);
    // Reads and decodes the file; a top-level value that is neither an
    // array nor an object is accepted. The handler gets the error or the
    // exception, or else the decoded value.
    void parseJsonWithCompletionHandler(const JsonHandler& handler) const;

    // The text a value holds; unset for a missing value or another kind.
    static std::optional<std::string> textOf(const NSPropertyListObject* value);

protected:
    // For parsers made from an already decoded object: no file.
    RBAbstractConfigParser() = default;

    // The parse protocol shared by the subclasses: reads the file, passes a
    // read failure on to the handler and answers the decoded object. A value
    // that is not an object is reported as "Invalid format of %@.%@"; so is
    // a file that gave no value at all, unless missing is Silent.
    enum class MissingValue
    {
        Report,
        Silent,
    };
    std::optional<NSPropertyListObject> readObject(const CompletionHandler& handler, MissingValue missing) const;
    void reportInvalidFormat(const CompletionHandler& handler) const;

private:
    std::optional<std::string> m_FileName;
    std::optional<std::string> m_FileExtension;
    std::optional<std::string> m_FilePath;
};
