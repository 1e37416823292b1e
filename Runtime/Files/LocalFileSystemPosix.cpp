/*
 * Serves file operations in two ways: through the C stream kept in the entry, and through path
 * calls such as stat, rename and unlink. Open stores the stream, the read, write and seek methods
 * fetch it with StreamOf, and Close clears it, so a null pointer marks a closed entry.
 * SetSystemError turns an errno value into both the entry's error and the method's answer. Delete
 * builds its folder walk on Enumerate, and the application folders are derived from one another.
 * Apart from the home folder, filled once, the handler object keeps no state between calls.
 */
#include "Runtime/Files/LocalFileSystemPosix.h"

#include "Runtime/Files/MoveFileOrDirectory.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Core/Utilities/TempBuffer.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/FileHelpers.h"
#include "Runtime/Files/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Nothing in this system fills it; a port that needs the application path
// writes the process's own path here.
char s_ApplicationPath[kFilePathBufferSize] = {};


// The cast holds only for entries opened by this handler, because other handlers store other types
// in the same pointer.
FILE* StreamOf(const FileEntry& entry)
{
    return static_cast<FILE*>(entry.GetOpenFile());
}

void SetCount(std::uint64_t* out, std::uint64_t value)
{
    if (out != nullptr)
        *out = value;
}

// Records the system error in the entry; true when there was none.
bool SetSystemError(FileEntry& entry, int systemError)
{
    entry.SetError(FileErrorFromSystemError(systemError));
    return systemError == 0;
}

// Follows symbolic links, so a link reports the status of its target and a broken link fails.
bool StatPath(const char* path, struct stat& status)
{
    return ::stat(path, &status) == 0;
}

// Needs lstat, which looks at the link itself; stat would describe the target and never report a
// link.
bool IsSymbolicLinkPath(const char* path)
{
    struct stat status;
    return ::lstat(path, &status) == 0 && S_ISLNK(status.st_mode);
}

// Read-write without truncation: one open(2) both opens an existing file and
// creates a missing one, so there is no window in which a file that appeared
// meanwhile could be emptied.
FILE* OpenReadWrite(const char* path)
{
    const int fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return nullptr;
    FILE* stream = ::fdopen(fd, "r+b");
    if (stream == nullptr)
    {
        // The descriptor is still ours when fdopen fails. Closing it may change errno, which the
        // caller reads to learn why the open failed, so the value is saved and put back.
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return stream;
}
} // namespace

std::int32_t FileErrorFromSystemError(int systemError)
{
    switch (systemError)
    {
        case 0:
            return kFileErrorNone;
        case EPERM:
        case EACCES:
            return kFileErrorAccessDenied;
        case ENOENT:
            return kFileErrorNotFound;
        case EXDEV:
            return kFileErrorCrossDevice;
        default:
            return kFileErrorUnknown;
    }
}

bool LocalFileSystemPosix::Open(FileEntry& entry, std::int32_t mode, std::int32_t /*flags*/)
{
    // Set before the attempt, so the entry is bound to this handler even when opening fails.
    entry.SetHandler(this);
    entry.SetAccessorHandler(this);
    const char* path = entry.GetPath();
    FILE* stream = nullptr;
    switch (mode)
    {
        case kFileModeRead:
            // The "e" in these modes marks the descriptor close-on-exec, so a child process
            // started by exec does not inherit it.
            stream = std::fopen(path, "rbe");
            break;
        case kFileModeWrite:
            stream = std::fopen(path, "wbe");
            break;
        case kFileModeReadWrite:
            stream = OpenReadWrite(path);
            break;
        case kFileModeAppend:
            stream = std::fopen(path, "abe");
            // Appended bytes go to the end anyway; the seek makes Position report the size of the
            // existing file from the start.
            if (stream != nullptr && ::fseeko(stream, 0, SEEK_END) != 0)
            {
                const int error = errno;
                std::fclose(stream);
                stream = nullptr;
                errno = error;
            }
            break;
        default:
            entry.SetOpenFile(nullptr);
            entry.SetError(kFileErrorUnknown);
            return false;
    }
    // errno is read before any further call on the entry could change it, and only when there is
    // no stream, since a success may leave an old value in it.
    const int error = stream != nullptr ? 0 : errno;
    entry.SetOpenFile(stream);
    return SetSystemError(entry, error);
}

// Moves the stream's one position: reading 20 bytes at 100 leaves it at 120, where a following
// Read or Write goes on. Fewer bytes than asked is not an error, so callers must compare the
// count.
bool LocalFileSystemPosix::ReadAt(FileEntry& entry, std::uint64_t position, std::uint64_t size, void* buffer,
                                  std::uint64_t* bytesRead)
{
    SetCount(bytesRead, 0);
    FILE* stream = StreamOf(entry);
    if (stream == nullptr)
        return false;
    // The error mark of a stream stays set until cleared; without this, ferror below would report
    // the failure of an earlier call.
    std::clearerr(stream);
    // A position above INT64_MAX would turn negative in the cast to off_t, so it is refused with
    // EINVAL, which the entry shows as the unknown error.
    if (position > std::uint64_t(INT64_MAX) || ::fseeko(stream, static_cast<off_t>(position), SEEK_SET) != 0)
        return SetSystemError(entry, position > std::uint64_t(INT64_MAX) ? EINVAL : errno);
    const std::size_t count = size != 0 ? std::fread(buffer, 1, size, stream) : 0;
    SetCount(bytesRead, count);
    return SetSystemError(entry, std::ferror(stream) ? errno : 0);
}

// On a read-write stream, C requires a seek or a flush between writing and reading. ReadAt and
// WriteAt seek themselves; callers of the plain Read and Write must call Seek when they change
// direction.
bool LocalFileSystemPosix::Read(FileEntry& entry, std::uint64_t size, void* buffer, std::uint64_t* bytesRead)
{
    SetCount(bytesRead, 0);
    FILE* stream = StreamOf(entry);
    if (stream == nullptr)
        return false;
    std::clearerr(stream);
    const std::size_t count = size != 0 ? std::fread(buffer, 1, size, stream) : 0;
    SetCount(bytesRead, count);
    // The error is recorded first, then the count decides. A file with 10 bytes left, read in
    // blocks of 8, answers true with 8, true with 2, then false with 0.
    return SetSystemError(entry, std::ferror(stream) ? errno : 0) && count != 0;
}

// On a stream opened for append the system still places the bytes at the end, whatever position is
// given.
bool LocalFileSystemPosix::WriteAt(FileEntry& entry, std::uint64_t position, std::uint64_t size, const void* buffer,
                                   std::uint64_t* bytesWritten)
{
    SetCount(bytesWritten, 0);
    FILE* stream = StreamOf(entry);
    if (stream == nullptr)
        return false;
    if (position > std::uint64_t(INT64_MAX) || ::fseeko(stream, static_cast<off_t>(position), SEEK_SET) != 0)
        return SetSystemError(entry, position > std::uint64_t(INT64_MAX) ? EINVAL : errno);
    return Write(entry, size, buffer, bytesWritten);
}

// True means that the stream took the bytes. They may still sit in its buffer, so a full disk can
// first show up in Close, whose answer matters to writers.
bool LocalFileSystemPosix::Write(FileEntry& entry, std::uint64_t size, const void* buffer, std::uint64_t* bytesWritten)
{
    SetCount(bytesWritten, 0);
    FILE* stream = StreamOf(entry);
    if (stream == nullptr)
        return false;
    std::clearerr(stream);
    const std::size_t count = size != 0 ? std::fwrite(buffer, 1, size, stream) : 0;
    SetCount(bytesWritten, count);
    return SetSystemError(entry, std::ferror(stream) ? errno : 0);
}

bool LocalFileSystemPosix::Close(FileEntry& entry)
{
    FILE* stream = StreamOf(entry);
    if (stream == nullptr)
        return true;
    const int result = std::fclose(stream);
    // The pointer is cleared even when fclose reports an error, because the stream is gone either
    // way and a second fclose on it would be undefined.
    entry.SetOpenFile(nullptr);
    return SetSystemError(entry, result == 0 ? 0 : errno);
}

// Offsets from the end are normally negative: in a file of 100 bytes, -10 with kSeekEnd leads to
// 90. An IFile would need +10 for the same place. An origin that is neither kSeekCurrent nor
// kSeekEnd counts from the start.
bool LocalFileSystemPosix::Seek(FileEntry& entry, std::int64_t offset, std::int32_t origin)
{
    FILE* stream = StreamOf(entry);
    if (stream == nullptr)
        return false;
    int whence = SEEK_SET;
    if (origin == kSeekCurrent)
        whence = SEEK_CUR;
    else if (origin == kSeekEnd)
        whence = SEEK_END;
    if (::fseeko(stream, static_cast<off_t>(offset), whence) != 0)
        return SetSystemError(entry, errno);
    return true;
}

std::uint64_t LocalFileSystemPosix::Position(FileEntry& entry)
{
    FILE* stream = StreamOf(entry);
    if (stream == nullptr)
        return 0;
    const off_t position = ::ftello(stream);
    return position < 0 ? 0 : static_cast<std::uint64_t>(position);
}

bool LocalFileSystemPosix::SetLength(FileEntry& entry, std::uint64_t length)
{
    // Writes still buffered in the stream would land after the truncation and
    // undo it.
    if (FILE* stream = StreamOf(entry))
        std::fflush(stream);
    if (length > std::uint64_t(INT64_MAX))
        return SetSystemError(entry, EINVAL);
    // Works on the path rather than on the stream, so the file must already exist; truncate
    // creates nothing.
    return SetSystemError(entry, ::truncate(entry.GetPath(), static_cast<off_t>(length)) == 0 ? 0 : errno);
}

std::uint64_t LocalFileSystemPosix::Size(FileEntry& entry)
{
    struct stat status;
    if (FILE* stream = StreamOf(entry))
    {
        // fstat sees only what has reached the system, so buffered bytes would be missing from the
        // size without this flush.
        std::fflush(stream);
        if (::fstat(::fileno(stream), &status) == 0)
            return static_cast<std::uint64_t>(status.st_size);
    }
    return StatPath(entry.GetPath(), status) ? static_cast<std::uint64_t>(status.st_size) : 0;
}

bool LocalFileSystemPosix::Owns(const char*)
{
    return true;
}

// call_once lets several threads ask at the same time; after it the string no longer changes, so
// the returned reference can be read without a lock for as long as the handler lives.
const std::string& LocalFileSystemPosix::GetHomeFolder()
{
    std::call_once(m_HomeOnce, [this] {
        if (const char* home = std::getenv("HOME"))
        {
            m_HomeFolder = home;
            return;
        }
        if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir != nullptr)
            m_HomeFolder = user->pw_dir;
    });
    return m_HomeFolder;
}

std::string LocalFileSystemPosix::ToAbsolute(const char* path)
{
    if (IsAbsolute(path))
        return path;
    if (path[0] == '~')
        return GetHomeFolder() + (path + 1);
    return PathJoin(FileSystem::GetCurrentDirectory(), path);
}

bool LocalFileSystemPosix::IsAbsolute(const char* path)
{
    return path[0] == '/';
}

const char* LocalFileSystemPosix::Name() const
{
    return "Local";
}

// Works on the text alone, and trailing slashes do not count: "a/b/" gives "a", and "/a" gives an
// empty string with true. "a" and "/" have no parent, so the answer is false and the output stays
// untouched.
bool LocalFileSystemPosix::Parent(const char* path, std::string& out)
{
    std::string text(path);
    std::replace(text.begin(), text.end(), '\\', '/');
    while (!text.empty() && text.back() == '/')
        text.pop_back();
    const std::size_t slash = text.rfind('/');
    if (slash == std::string::npos)
        return false;
    out = text.substr(0, slash);
    return true;
}

// True for a link to a folder as well, because the status follows links; Delete and Enumerate
// therefore test for a link separately.
bool LocalFileSystemPosix::IsDirectory(FileEntry& entry)
{
    struct stat status;
    return StatPath(entry.GetPath(), status) && S_ISDIR(status.st_mode);
}

bool LocalFileSystemPosix::IsSymLink(FileEntry& entry)
{
    return IsSymbolicLinkPath(entry.GetPath());
}

DateTime LocalFileSystemPosix::ModTime(FileEntry& entry)
{
    struct stat status;
    if (!StatPath(entry.GetPath(), status))
        return DateTime();
    return DateTime::FromSeconds64(static_cast<std::uint64_t>(status.st_mtime));
}

// Tests by trying to take the lock, since flock has no query. A folder counts as locked when
// something below it is, found by recursion through the child entries.
bool LocalFileSystemPosix::IsLocked(FileEntry& entry)
{
    const char* path = entry.GetPath();
    FileEntry target(path);
    if (target.IsDirectoryCreated())
    {
        // A linked folder is not walked: a link cycle would never end.
        if (IsSymbolicLinkPath(path))
            return false;
        std::set<std::string> children;
        EnumerateIntoSet(path, 0, children);
        for (const std::string& child : children)
        {
            FileEntry childEntry(child.c_str());
            if (childEntry.IsLocked())
                return true;
        }
        return false;
    }
    if (!target.Exists())
        return false;

    // The probe gets a stream of its own, so the caller's stream and position stay as they are.
    // flock ties a lock to the open file, so a lock that this same process holds through another
    // stream is detected too.
    FileEntry probe(entry);
    // The file is known to exist here, so one that cannot be opened for reading, for instance for
    // lack of permission, is reported as locked.
    if (!Open(probe, kFileModeRead, 0))
        return true;
    const int fd = ::fileno(StreamOf(probe));
    // LOCK_NB makes flock fail at once where it would otherwise wait for the holder.
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    if (!locked)
        ::flock(fd, LOCK_UN);
    Close(probe);
    return locked;
}

bool LocalFileSystemPosix::SetFileFlags(FileEntry&, std::uint32_t, std::uint32_t)
{
    return true;
}

// The "w" mode empties a file that already exists.
bool LocalFileSystemPosix::CreateAsFile(FileEntry& entry)
{
    FILE* stream = std::fopen(entry.GetPath(), "we");
    if (stream == nullptr)
        return SetSystemError(entry, errno);
    std::fclose(stream);
    return SetSystemError(entry, 0);
}

// Creates one level only: the parent must exist. A folder that is already there gives EEXIST,
// which the entry shows as the unknown error.
bool LocalFileSystemPosix::CreateAsDir(FileEntry& entry)
{
    return SetSystemError(entry, ::mkdir(entry.GetPath(), 0755) == 0 ? 0 : errno);
}

// A link to a folder is removed with unlink and its target's contents are left alone. Without the
// recursive mode, a folder that is not empty makes rmdir fail.
bool LocalFileSystemPosix::Delete(FileEntry& entry, RecursionMode recursion)
{
    const char* path = entry.GetPath();
    if (IsDirectory(entry))
    {
        const bool isLink = IsSymbolicLinkPath(path);
        if (recursion == RecursionMode::Recursive && !isLink)
        {
            FileEnumerationRecords records(kMemDynamicArray);
            std::uint64_t counter = 0;
            // One level is enough because each child deletes its own contents. The flags are 0 so
            // that nothing is filtered out; a hidden file left behind would make the rmdir fail.
            Enumerate(entry, records, RecursionMode::Single, &counter, 0);
            // A child that fails does not stop the loop; the rmdir below
            // then reports the failure.
            for (const FileEnumerationRecord& record : records)
            {
                FileEntry child(record.path);
                child.Delete(RecursionMode::Recursive);
            }
        }
        if (!isLink)
            return SetSystemError(entry, ::rmdir(path) == 0 ? 0 : errno);
    }
    return SetSystemError(entry, ::unlink(path) == 0 ? 0 : errno);
}

// A path that is not a link, even a missing one, is handed back as it is with true, so true does
// not prove a link. A link's target is returned as stored and may be relative to the link's
// folder.
bool LocalFileSystemPosix::ReadLink(FileEntry& entry, FileEntry& out)
{
    if (!IsSymbolicLinkPath(entry.GetPath()))
    {
        out.SetPath(entry.GetPath());
        return true;
    }
    char target[1024];
    const ssize_t length = ::readlink(entry.GetPath(), target, sizeof(target));
    // readlink adds no terminator and cuts long targets silently. A result that fills all 1024
    // bytes may be cut and leaves no room for the zero, so the longest accepted target has 1023
    // bytes.
    if (length < 0 || std::size_t(length) >= sizeof(target))
        return false;
    target[length] = '\0';
    out.SetPath(target);
    return true;
}

// A lock lives as long as the entry's stream: taking one opens the entry if needed, creating a
// missing file, and releasing one closes it. The operation goes to flock as it stands, so its
// values must match the system's. It never waits; a lock held elsewhere gives false.
bool LocalFileSystemPosix::Lock(FileEntry& entry, std::int32_t operation)
{
    if (operation != kFileLockUnlock)
    {
        if (StreamOf(entry) == nullptr && !Open(entry, kFileModeReadWrite, 0))
            return false;
        if (::flock(::fileno(StreamOf(entry)), operation | LOCK_NB) == 0)
            return true;
        const int error = errno;
        Close(entry);
        // Set after Close, which records its own result and would otherwise hide the reason the
        // lock failed.
        SetSystemError(entry, error);
        return false;
    }
    FILE* stream = StreamOf(entry);
    if (stream == nullptr)
        return false;
    if (::flock(::fileno(stream), LOCK_UN) != 0)
        return SetSystemError(entry, errno);
    return Close(entry);
}

bool LocalFileSystemPosix::Copy(FileEntry& from, FileEntry& to)
{
    FileAccessor source;
    FileAccessor destination;
    // The source is opened first. Opening the destination empties it, so a source that cannot be
    // read must stop the copy before that happens.
    if (!source.Open(from.GetPath(), kFileModeRead, 0) || !destination.Open(to.GetPath(), kFileModeWrite, 0))
        return false;
    return CopyAccessorContents(source, destination);
}

// rename replaces an existing destination file in one step but cannot cross file systems; that
// case ends as kFileErrorCrossDevice in the source entry, so a caller can tell it from other
// failures.
bool LocalFileSystemPosix::Move(FileEntry& from, FileEntry& to)
{
    const std::string source = ToAbsolute(from.GetPath());
    const std::string destination = ToAbsolute(to.GetPath());
    return SetSystemError(from, ::rename(source.c_str(), destination.c_str()) == 0 ? 0 : errno);
}

// Modes with the lowest bit set are refused without asking the system. For the others only
// existence is checked, so true does not promise that the file can be read or written.
bool LocalFileSystemPosix::CheckEntryAccess(FileEntry& entry, std::int32_t mode)
{
    if ((mode & 1) != 0)
        return false;
    return Exists(entry);
}

// Appends to the records without clearing them, a folder before its contents. The order within a
// folder is the system's, not sorted.
bool LocalFileSystemPosix::Enumerate(FileEntry& entry, FileEnumerationRecords& records, RecursionMode recursion,
                                     std::uint64_t* counter, std::uint32_t flags)
{
    DIR* directory = ::opendir(entry.GetPath());
    if (directory == nullptr)
        return SetSystemError(entry, errno);

    std::string base(entry.GetPath());
    // Avoids a doubled slash: both "/a" and "/a/" give "/a/", and the root stays "/".
    if (base.empty() || base.back() != '/')
        base += '/';

    bool result = true;
    while (const dirent* item = ::readdir(directory))
    {
        const char* name = item->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;

        // Filled in place: records are large, and this function recurses.
        FileEnumerationRecord& record = records.push_back(FileEnumerationRecord());
        const std::string path = base + name;
        SetEnumerationRecordPath(record, path.c_str(), path.size());
        struct stat status;
        // Fails for a broken link, which is still listed, as a link that is no folder and with a
        // default time.
        const bool hasStatus = StatPath(record.path, status);
        record.isDirectory = hasStatus && S_ISDIR(status.st_mode);
        record.modificationTime =
            hasStatus ? DateTime::FromSeconds64(static_cast<std::uint64_t>(status.st_mtime)) : DateTime();
        record.isSymbolicLink = IsSymbolicLinkPath(record.path);
        record.isHidden = name[0] == '.';

        // Comes after the fields are filled, as the filter judges the finished record. A folder
        // dropped here is not entered either, so its contents are missing from a recursive walk
        // too.
        if (flags != 0 && IsFilteredByEnumerationFlags(record, flags))
        {
            records.pop_back();
            continue;
        }

        // A link is listed but never followed: a link to an ancestor would
        // make the walk endless.
        if (recursion == RecursionMode::Recursive && record.isDirectory && !record.isSymbolicLink)
        {
            FileEntry child;
            child.SetPath(record.path);  // the reference above dies with the next push
            if (!Enumerate(child, records, recursion, counter, flags))
            {
                // A subfolder that cannot be opened ends the whole walk, since each level above
                // sees false and breaks as well. Records gathered so far stay in the list, and the
                // break still leads to closedir.
                result = false;
                break;
            }
        }
    }
    ::closedir(directory);
    return result;
}

// access follows links, so a broken link does not exist by this test, although IsSymLink is true
// for it.
bool LocalFileSystemPosix::Exists(FileEntry& entry)
{
    return ::access(entry.GetPath(), F_OK) == 0;
}

std::string LocalFileSystemPosix::GetApplicationPath()
{
    return s_ApplicationPath;
}

std::string LocalFileSystemPosix::GetApplicationContentsPath()
{
    return PathParent(GetApplicationPath());
}

std::string LocalFileSystemPosix::GetManagedPath()
{
    return PathJoin(GetDataPath(), "Managed");
}

std::string LocalFileSystemPosix::GetDataPath()
{
    return PathJoin(GetApplicationContentsPath(), "Data");
}

// Tries to create the folder on each call and returns the path without checking the outcome. It is
// empty only when there is no user data path.
std::string LocalFileSystemPosix::GetCachesFolder()
{
    const std::string userData = GetUserDataPath();
    if (userData.empty())
        return std::string();
    const std::string caches = PathJoin(userData, "Caches");
    CreateDirectory(caches.c_str());
    return caches;
}

std::string LocalFileSystemPosix::GetUserDataPath()
{
    return GetUserConfigPath();
}

// Reads "HOME" anew on each call and has no fallback to the password database, unlike
// GetHomeFolder. An unset or empty variable gives an empty string, which GetCachesFolder passes
// on.
std::string LocalFileSystemPosix::GetUserConfigPath()
{
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0')
        return std::string();
    const std::string path = PathJoin(home, ".config/orvan3d");
    struct stat status;
    if (!StatPath(path.c_str(), status) || !S_ISDIR(status.st_mode))
    {
        ConsolePrint("Creating user config folder: %s\n", path.c_str());
        ::mkdir(path.c_str(), 0700);
    }
    return path;
}

std::string LocalFileSystemPosix::GetLastErrorText()
{
    return std::string();
}

int LocalFileSystemPosix::ReservedQuery()
{
    return 0;
}
