// System.IO's folder listings, file length and file operations over
// std::filesystem, with the base library's exceptions and messages.

#include "Platform/ManagedRuntime/ManagedIO.h"

#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Platform/ManagedRuntime/ScriptingRuntimeInternal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace System::IO
{
    using Scripting::Ref;
    namespace fs = std::filesystem;

    namespace
    {
        // Splits a folder's entries into two groups for List, so that each entry belongs to
        // exactly one of them.
        enum class Entries
        {
            Folders,
            Files,
        };

        // The throw unwinds C++ locals such as strings and vectors, but a raw file descriptor is
        // not released by it. A caller holding one must close it before raising.
        [[noreturn]] void Raise(ScriptingClassPtr klass, const std::string& message)
        {
            ThrowScriptingException(NewScriptingException(klass, message.c_str()));
        }

        // The exception the base library raises for a failed call on path.
        [[noreturn]] void RaiseFor(const std::error_code& error, const std::string& path, ScriptingClassPtr missing)
        {
            // Comparing with std::errc matches by meaning, so codes built here from errno and
            // codes reported by std::filesystem can take the same branches.
            if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted)
                Raise(UnauthorizedAccessException::s_ScriptingClass, "Access to the path '" + path + "' is denied.");
            if (error == std::errc::no_such_file_or_directory)
            {
                // The caller's choice of class also decides the wording. A missing "a.txt" in
                // ReadAllText gives FileNotFoundException with "Could not find file 'a.txt'",
                // while List passes DirectoryNotFoundException and gets the other message.
                if (missing == FileNotFoundException::s_ScriptingClass)
                    Raise(missing, "Could not find file '" + path + "'");
                Raise(missing, "Could not find a part of the path '" + path + "'.");
            }
            // Everything else becomes an IOException with the system's own text first, as when a
            // full disk stops a write.
            Raise(IOException::s_ScriptingClass, error.message() + " : '" + path + "'");
        }

        // Turns a managed path into UTF-8 for the system calls, raising for null and for text that
        // is empty or only blanks. Blanks around a real name are kept, because they may belong to
        // it. The parameter name only serves the null message; Move passes its own so that the two
        // paths can be told apart.
        std::string CheckedPath(const Ref<String>& path, const char* parameter = "path")
        {
            if (path == nullptr)
            {
                Raise(System::ArgumentNullException::s_ScriptingClass,
                      std::string("Value cannot be null.\nParameter name: ") + parameter);
            }
            const std::string text = Scripting::ToUTF8(path);
            if (text.find_first_not_of(" \t\r\n") == std::string::npos)
                Raise(System::ArgumentException::s_ScriptingClass, "The path is empty.");
            return text;
        }

        bool EndsWithSeparator(const std::string& path)
        {
            return !path.empty() && (path.back() == '/' || path.back() == '\\');
        }

        // Lists one level of a folder, without descending into subfolders. The names are gathered
        // natively first, because the managed array needs its final length when it is made and the
        // count is known only after the walk.
        Scripting::ArrayRef<Ref<String>> List(const Ref<String>& path, Entries wanted)
        {
            const std::string folder = CheckedPath(path);
            std::error_code error;
            fs::directory_iterator it(fs::path(folder), error);
            if (error)
                RaiseFor(error, folder, DirectoryNotFoundException::s_ScriptingClass);
            std::vector<std::string> names;
            for (const fs::directory_iterator end; it != end; it.increment(error))
            {
                if (error)
                    RaiseFor(error, folder, DirectoryNotFoundException::s_ScriptingClass);
                std::error_code statError;
                // Follows links; a dangling one is no folder.
                const bool isFolder = it->is_directory(statError);
                // Keeps folders when folders are wanted and everything else when files are wanted.
                // The file list therefore also holds dangling links, and entries whose type could
                // not be read.
                if (isFolder == (wanted == Entries::Folders))
                    names.push_back(it->path().filename().string());
            }
            // A failed increment turns the iterator into the end iterator, which leaves the loop
            // as if the folder were finished. Without this check a partial listing would be
            // returned as complete.
            if (error)
                RaiseFor(error, folder, DirectoryNotFoundException::s_ScriptingClass);
            // The directory iterator gives no particular order, so sorting makes results
            // repeatable. The comparison is by bytes: "B.txt" comes before "a.txt".
            std::sort(names.begin(), names.end());

            // Results are the caller's path plus the name, so a relative path gives relative
            // results. Both "Assets" and "Assets/" lead to "Assets/a.txt", without a doubled
            // slash.
            const std::string prefix = EndsWithSeparator(folder) ? folder : folder + "/";
            Scripting::ArrayRef<Ref<String>> result = Scripting::ArrayRef<Ref<String>>::New(std::intptr_t(names.size()));
            for (std::size_t i = 0; i < names.size(); ++i)
                result[std::intptr_t(i)] = Scripting::NewString(prefix + names[i]);
            return result;
        }
    }

    Scripting::ArrayRef<Ref<String>> Directory::GetDirectories(Ref<String> path)
    {
        return List(path, Entries::Folders);
    }

    Scripting::ArrayRef<Ref<String>> Directory::GetFiles(Ref<String> path)
    {
        return List(path, Entries::Files);
    }

    // Answers false instead of raising: for null or empty paths, for folders, and when the file's
    // status cannot be read. A link counts if it leads to a regular file.
    bool File::Exists(Ref<String> path)
    {
        if (path == nullptr || path->GetLength() == 0)
            return false;
        std::error_code error;
        return fs::is_regular_file(fs::path(Scripting::ToUTF8(path)), error);
    }

    void File::Delete(Ref<String> path)
    {
        const std::string file = CheckedPath(path);
        std::error_code error;
        // The link itself is examined, not its target, so a link to a folder is not refused as a
        // folder and a dangling link still counts as present and can be removed.
        const fs::file_status status = fs::symlink_status(fs::path(file), error);
        if (fs::is_directory(status))
            RaiseFor(std::make_error_code(std::errc::permission_denied), file, FileNotFoundException::s_ScriptingClass);
        if (!fs::exists(status))
        {
            // Only the file may be missing: its folder must be there.
            const fs::path folder = fs::path(file).parent_path();
            // Deleting a missing file is no error, but a missing folder is: "gone.txt" has an
            // empty parent and returns quietly, while "nofolder/gone.txt" raises
            // DirectoryNotFoundException.
            if (!folder.empty() && !fs::is_directory(folder, error))
                RaiseFor(std::make_error_code(std::errc::no_such_file_or_directory), file,
                         DirectoryNotFoundException::s_ScriptingClass);
            return;
        }
        // remove returns false with no error when the file vanished after the status check; that
        // counts as deleted, so both conditions are needed.
        if (!fs::remove(fs::path(file), error) && error)
            RaiseFor(error, file, FileNotFoundException::s_ScriptingClass);
    }

    void File::Move(Ref<String> sourceFileName, Ref<String> destFileName)
    {
        const std::string source = CheckedPath(sourceFileName, "sourceFileName");
        const std::string dest = CheckedPath(destFileName, "destFileName");
        std::error_code error;
        // A source that is a folder is reported the same way as a missing one, since only regular
        // files can be moved here.
        if (!fs::is_regular_file(fs::path(source), error))
            RaiseFor(std::make_error_code(std::errc::no_such_file_or_directory), source,
                     FileNotFoundException::s_ScriptingClass);
        // rename would replace the destination; the base library refuses.
        if (fs::exists(fs::symlink_status(fs::path(dest), error)))
            Raise(IOException::s_ScriptingClass, "Cannot create a file when that file already exists.");
        fs::rename(fs::path(source), fs::path(dest), error);
        if (error == std::errc::cross_device_link)
        {
            // Another volume: copied, then the source goes, as the base
            // library moves across volumes.
            error.clear();
            // The source is removed only after a complete copy, so a failed copy leaves it in
            // place. If just the removal fails, both files remain and the error is raised below.
            if (fs::copy_file(fs::path(source), fs::path(dest), error))
                fs::remove(fs::path(source), error);
        }
        // The source was found above, so a missing path at this point is taken to be the
        // destination's folder, hence the destination in the message and the directory class.
        if (error)
            RaiseFor(error, dest, DirectoryNotFoundException::s_ScriptingClass);
    }

    // Reads the whole file as bytes, then picks the encoding from the byte order mark at the
    // start. The mark is not part of the returned text.
    Ref<String> File::ReadAllText(Ref<String> path)
    {
        const std::string file = CheckedPath(path);
        std::error_code error;
        // Opening a folder for reading can succeed and fail only at the first read. Testing
        // beforehand gives the access-denied exception instead of a general IOException.
        if (fs::is_directory(fs::path(file), error))
            RaiseFor(std::make_error_code(std::errc::permission_denied), file, FileNotFoundException::s_ScriptingClass);
        const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0)
            RaiseFor(std::error_code(errno, std::generic_category()), file, FileNotFoundException::s_ScriptingClass);
        std::string bytes;
        char buffer[65536];
        for (;;)
        {
            const ssize_t got = ::read(descriptor, buffer, sizeof(buffer));
            // A signal can interrupt the read before any data arrives; nothing was lost, so the
            // same read is tried again.
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
            {
                // close may overwrite errno, so the reason is saved first. The descriptor has to
                // be closed before the raise, which leaves the method.
                const int reason = errno;
                ::close(descriptor);
                RaiseFor(std::error_code(reason, std::generic_category()), file, FileNotFoundException::s_ScriptingClass);
            }
            if (got == 0)
                break;
            bytes.append(buffer, std::size_t(got));
        }
        ::close(descriptor);
        // The length is passed explicitly and checked first, so a file shorter than the mark
        // simply does not match.
        auto starts = [&bytes](const char* mark, std::size_t length) {
            return bytes.size() >= length && bytes.compare(0, length, mark, length) == 0;
        };
        if (starts("\xEF\xBB\xBF", 3))
            return Scripting::NewString(std::string_view(bytes).substr(3));
        const bool little = starts("\xFF\xFE", 2);
        if (little || starts("\xFE\xFF", 2))
        {
            std::u16string units;
            // Starts behind the two-byte mark and joins bytes in pairs. FF FE 41 00 and FE FF 00
            // 41 both give the single unit 0x0041, "A". A lone last byte has no partner and is
            // left out.
            for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            {
                const auto a = std::uint8_t(bytes[i]);
                const auto b = std::uint8_t(bytes[i + 1]);
                units.push_back(little ? char16_t(a | (b << 8)) : char16_t((a << 8) | b));
            }
            return Scripting::NewString(std::u16string_view(units));
        }
        return Scripting::NewString(bytes);
    }

    void File::WriteAllText(Ref<String> path, Ref<String> contents)
    {
        // Opening already empties an existing file, before the new contents are converted or
        // written.
        Ref<FileStream> stream = CreateFile(path);
        const std::string text = Scripting::ToUTF8(contents);
        try
        {
            auto bytes = Scripting::ArrayRef<std::uint8_t>::New(std::intptr_t(text.size()));
            if (!text.empty())
                std::memcpy(bytes.Data(), text.data(), text.size());
            stream->Write(bytes, 0, std::int32_t(text.size()));
        }
        catch (...)
        {
            // The stream is closed here because nothing else would release its descriptor when the
            // write raises. The handler must catch everything, as managed exceptions do not derive
            // from std::exception.
            stream->Close();
            throw;
        }
        // Kept outside the try block, so an error reported by closing reaches the caller without a
        // second Close.
        stream->Close();
    }

    void FileInfo::Construct(Ref<String> path)
    {
        // Called only for its exceptions on a null or blank path. The file need not exist yet;
        // that is first tested when the length is asked for.
        CheckedPath(path);
        // Both fields keep the path as given, without making it absolute. A relative one is
        // resolved against the current directory at each length query.
        OriginalPath = path;
        FullPath = path;
    }

    Ref<FileInfo> FileInfo::New(Ref<String> path)
    {
        // Creating the object runs no constructor, so Construct has to be called by hand before
        // the object is handed out.
        Ref<FileInfo> info(static_cast<FileInfo*>(NewScriptingObject(s_ScriptingClass)));
        info->Construct(path);
        return info;
    }

    std::int64_t FileInfo::get_Length()
    {
        const std::string path = Scripting::ToUTF8(FullPath);
        std::error_code error;
        const fs::file_status status = fs::status(fs::path(path), error);
        // A missing file can show up here as an error too. It is let through so that the next
        // check reports missing files and folders alike as FileNotFoundException.
        if (error && error != std::errc::no_such_file_or_directory)
            RaiseFor(error, path, FileNotFoundException::s_ScriptingClass);
        if (!fs::is_regular_file(status))
            RaiseFor(std::make_error_code(std::errc::no_such_file_or_directory), path,
                     FileNotFoundException::s_ScriptingClass);
        const std::uintmax_t size = fs::file_size(fs::path(path), error);
        if (error)
            RaiseFor(error, path, FileNotFoundException::s_ScriptingClass);
        return std::int64_t(size);
    }

    void FileStream::Construct(Ref<String> path, std::int32_t mode)
    {
        const std::string file = CheckedPath(path);
        int flags = O_WRONLY | O_CREAT | O_CLOEXEC;
        // Create empties an existing file, while CreateNew makes the open fail if the file is
        // there. Any other mode is refused before the file system is touched.
        if (mode == kModeCreate)
            flags |= O_TRUNC;
        else if (mode == kModeCreateNew)
            flags |= O_EXCL;
        else
            Raise(System::ArgumentException::s_ScriptingClass, "The file mode is not one that creates.");
        std::error_code error;
        // The open would fail on a folder anyway, but with a code that becomes a plain
        // IOException; this test turns it into an access-denied exception.
        if (fs::is_directory(fs::path(file), error))
            RaiseFor(std::make_error_code(std::errc::permission_denied), file, FileNotFoundException::s_ScriptingClass);
        const int fd = ::open(file.c_str(), flags, 0644);
        if (fd < 0)
        {
            // Saved at once, because building the message strings may change errno. EEXIST comes
            // from the CreateNew mode; a missing path means the folder is absent, since the open
            // creates the file itself.
            const int code = errno;
            if (code == EEXIST)
                Raise(IOException::s_ScriptingClass, "The file '" + file + "' already exists.");
            RaiseFor(std::error_code(code, std::generic_category()), file,
                     DirectoryNotFoundException::s_ScriptingClass);
        }
        Name = path;
        Handle = fd;
    }

    Ref<FileStream> FileStream::New(Ref<String> path, std::int32_t mode)
    {
        Ref<FileStream> stream(static_cast<FileStream*>(NewScriptingObject(s_ScriptingClass)));
        // A negative Handle means closed, whereas 0 is a valid descriptor. Setting it before
        // Construct keeps the stream marked closed if opening raises.
        stream->Handle = -1;
        stream->Construct(path, mode);
        return stream;
    }

    void FileStream::CheckOpen()
    {
        if (Handle < 0)
            Raise(IOException::s_ScriptingClass, "Cannot access a closed file.");
    }

    void FileStream::Write(Scripting::ArrayRef<std::uint8_t> array, std::int32_t offset, std::int32_t count)
    {
        if (array.IsNull())
            Raise(System::ArgumentNullException::s_ScriptingClass, "Value cannot be null.\nParameter name: array");
        // The sum is taken in 64 bits: offset 2147483647 plus count 1 gives 2147483648 and is
        // rejected, where 32-bit arithmetic would overflow.
        if (offset < 0 || count < 0 || std::int64_t(offset) + count > array.Length())
            Raise(System::ArgumentException::s_ScriptingClass, "Offset and length were out of bounds for the array.");
        CheckOpen();
        const std::uint8_t* bytes = &array[offset];
        std::size_t left = std::size_t(count);
        // One write may take only part of the data. If 4096 of 10000 bytes are accepted, the
        // pointer moves on by 4096 and 5904 are left for the next round.
        while (left > 0)
        {
            const ssize_t written = ::write(Handle, bytes, left);
            if (written < 0)
            {
                if (errno == EINTR)
                    continue;
                RaiseFor(std::error_code(errno, std::generic_category()), ToUTF8(Name),
                         FileNotFoundException::s_ScriptingClass);
            }
            // No progress without an error would repeat forever, so it is treated as a full disk
            // and raised as an IOException.
            if (written == 0)
                RaiseFor(std::make_error_code(std::errc::no_space_on_device), ToUTF8(Name),
                         FileNotFoundException::s_ScriptingClass);
            bytes += written;
            left -= std::size_t(written);
        }
    }

    std::int64_t FileStream::Seek(std::int64_t offset, std::int32_t origin)
    {
        CheckOpen();
        // Unknown origins map to -1, which none of the system's constants use, so the test below
        // can reject them.
        const int whence = origin == kSeekBegin ? SEEK_SET : origin == kSeekCurrent ? SEEK_CUR : origin == kSeekEnd ? SEEK_END : -1;
        if (whence < 0)
            Raise(System::ArgumentException::s_ScriptingClass, "Invalid seek origin.");
        // Moving past the end is allowed and does not change the length by itself; the file grows
        // only when something is written there.
        const off_t at = ::lseek(Handle, off_t(offset), whence);
        if (at < 0)
        {
            // With the origin already validated, EINVAL points to a position before the start, as
            // with offset -5 from the beginning.
            if (errno == EINVAL)
                Raise(IOException::s_ScriptingClass,
                      "An attempt was made to move the position before the beginning of the stream.");
            RaiseFor(std::error_code(errno, std::generic_category()), ToUTF8(Name),
                     FileNotFoundException::s_ScriptingClass);
        }
        return std::int64_t(at);
    }

    std::int64_t FileStream::get_Length()
    {
        CheckOpen();
        struct stat info{};
        // Asks the open descriptor rather than the path, so the answer stays right if the file is
        // renamed. Write keeps no buffer of its own, so bytes it has written are counted.
        if (::fstat(Handle, &info) != 0)
            RaiseFor(std::error_code(errno, std::generic_category()), ToUTF8(Name),
                     FileNotFoundException::s_ScriptingClass);
        return std::int64_t(info.st_size);
    }

    void FileStream::Close()
    {
        if (Handle < 0)
            return;
        const int fd = Handle;
        // Marked closed before the system call, so that an exception from it cannot leave a stale
        // number behind that a later open might reuse. It also makes a second Close do nothing.
        // After EINTR the close is not repeated, since the descriptor may already be gone.
        Handle = -1;
        // The last buffered bytes may only fail here (a remote file system).
        if (::close(fd) != 0 && errno != EINTR)
            RaiseFor(std::error_code(errno, std::generic_category()), ToUTF8(Name),
                     FileNotFoundException::s_ScriptingClass);
    }

    Ref<FileStream> CreateFile(Ref<String> path)
    {
        return FileStream::New(path, FileStream::kModeCreate);
    }
}

void RegisterScriptingIO(ScriptingImagePtr image, ScriptingClassPtr systemException)
{
    using namespace System::IO;
    constexpr std::uint32_t kPublic = kTypeAttributePublic | kTypeAttributeSerializable;
    constexpr std::uint32_t kStatic = kMethodAttributePublic | kMethodAttributeStatic;
    {
        Scripting::ClassOptions options;
        options.m_Flags = kPublic;
        Scripting::RegisterClass<System::UnauthorizedAccessException>(image, "System", "UnauthorizedAccessException",
                                                                      systemException, options);
        // Kept because the two not-found classes derive from it, so managed code that catches
        // IOException catches them as well. It must be registered before them.
        const ScriptingClassPtr io =
            Scripting::RegisterClass<IOException>(image, "System.IO", "IOException", systemException, options);
        Scripting::RegisterClass<DirectoryNotFoundException>(image, "System.IO", "DirectoryNotFoundException", io,
                                                             options);
        Scripting::RegisterClass<FileNotFoundException>(image, "System.IO", "FileNotFoundException", io, options);
        Scripting::RegisterClass<System::Net::WebException>(image, "System.Net", "WebException", systemException, options);
    }
    {
        Scripting::ClassBuilder<Directory> builder(image, "System.IO", "Directory", GetScriptingCorlibClasses().m_Object);
        // Sealed together with abstract is how the runtime's metadata expresses a static class: it
        // can be neither instantiated nor derived from.
        builder.Flags(kTypeAttributePublic | kTypeAttributeSealed | kTypeAttributeAbstract);
        builder.Method<&Directory::GetDirectories>("GetDirectories", kStatic);
        builder.Method<&Directory::GetFiles>("GetFiles", kStatic);
        builder.Register();
    }
    {
        Scripting::ClassBuilder<File> builder(image, "System.IO", "File", GetScriptingCorlibClasses().m_Object);
        builder.Flags(kTypeAttributePublic | kTypeAttributeSealed | kTypeAttributeAbstract);
        builder.Method<&File::Exists>("Exists", kStatic);
        builder.Method<&File::Delete>("Delete", kStatic);
        builder.Method<&File::Move>("Move", kStatic);
        builder.Method<&File::ReadAllText>("ReadAllText", kStatic);
        builder.Method<&File::WriteAllText>("WriteAllText", kStatic);
        builder.Register();
    }
    {
        Scripting::ClassBuilder<FileInfo> builder(image, "System.IO", "FileInfo", GetScriptingCorlibClasses().m_Object);
        builder.Flags(kPublic | kTypeAttributeSealed);
        builder.Field("FullPath", &FileInfo::FullPath, kFieldAttributeFamily);
        builder.Field("OriginalPath", &FileInfo::OriginalPath, kFieldAttributeFamily);
        // Managed code reaches Construct under this name, whereas native code calls New, which
        // runs the same method.
        builder.Method<&FileInfo::Construct>(".ctor", kMethodAttributePublic | kMethodAttributeSpecialName);
        builder.Method<&FileInfo::get_Length>("get_Length");
        builder.Method<&FileInfo::get_FullName>("get_FullName");
        // Properties name their getters by string, so these must match the names given to the
        // methods above.
        builder.Property("Length", "get_Length").Property("FullName", "get_FullName");
        builder.Register();
    }
    {
        Scripting::ClassBuilder<FileStream> builder(image, "System.IO", "FileStream",
                                                    GetScriptingCorlibClasses().m_Object);
        builder.Flags(kTypeAttributePublic);
        builder.Field("Name", &FileStream::Name, kFieldAttributePrivate);
        builder.Field("Handle", &FileStream::Handle, kFieldAttributePrivate);
        // The mode comes straight from managed callers here, so Construct has to cope with any
        // integer.
        builder.Method<&FileStream::Construct>(".ctor", kMethodAttributePublic | kMethodAttributeSpecialName);
        builder.Method<&FileStream::Write>("Write");
        builder.Method<&FileStream::Seek>("Seek");
        builder.Method<&FileStream::get_Length>("get_Length");
        builder.Method<&FileStream::get_Position>("get_Position");
        builder.Method<&FileStream::get_Name>("get_Name");
        builder.Method<&FileStream::Close>("Close");
        builder.Method<&FileStream::Dispose>("Dispose");
        builder.Property("Length", "get_Length").Property("Position", "get_Position").Property("Name", "get_Name");
        builder.Register();
    }
}
