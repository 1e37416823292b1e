#pragma once
// The base class library's file-system part that scripts use: the folder
// listings of System.IO.Directory (full paths: the folder's path joined
// with each name, one separator between them), a file's length through
// System.IO.FileInfo, and System.IO.File's existence test, delete and move,
// with the exceptions the base library raises for them.
// Listings come back in ordinal order of their UTF-8 bytes, "." and ".."
// left out, hidden entries kept; an entry that is a link counts as what it
// points at, a dangling one as a file.
//
// Failures raise: a null path System.ArgumentNullException, an empty one
// System.ArgumentException, a missing folder
// System.IO.DirectoryNotFoundException, a missing file (or a folder asked
// for its length) System.IO.FileNotFoundException, refused permission
// System.UnauthorizedAccessException, anything else System.IO.IOException.
// Any attached thread.

#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Platform/ManagedRuntime/ManagedObject.h"

#include <cstdint>

namespace System
{
    class UnauthorizedAccessException final : public SystemException
    {
        ORVAN_SCRIPTING_CLASS(UnauthorizedAccessException)
    };
}

namespace System::Net
{
    // A request that failed on the network or with an error status.
    class WebException final : public SystemException
    {
        ORVAN_SCRIPTING_CLASS(WebException)
    };
}

namespace System::IO
{
    class IOException : public SystemException
    {
        ORVAN_SCRIPTING_CLASS(IOException)
    };
    class DirectoryNotFoundException final : public IOException
    {
        ORVAN_SCRIPTING_CLASS(DirectoryNotFoundException)
    };
    class FileNotFoundException final : public IOException
    {
        ORVAN_SCRIPTING_CLASS(FileNotFoundException)
    };

    class Directory final : public Object
    {
        ORVAN_SCRIPTING_CLASS(Directory)
    public:
        static Scripting::ArrayRef<Scripting::Ref<String>> GetDirectories(Scripting::Ref<String> path);
        static Scripting::ArrayRef<Scripting::Ref<String>> GetFiles(Scripting::Ref<String> path);
    };

    class File final : public Object
    {
        ORVAN_SCRIPTING_CLASS(File)
    public:
        // True only for a file that exists; never raises (null, empty and
        // folders give false).
        static bool Exists(Scripting::Ref<String> path);
        // A missing file is no error, a missing folder is; a folder at path
        // raises System.UnauthorizedAccessException.
        static void Delete(Scripting::Ref<String> path);
        // Renames within or across folders; an existing destination raises
        // System.IO.IOException and is left as it was.
        static void Move(Scripting::Ref<String> sourceFileName, Scripting::Ref<String> destFileName);
        // The whole file as text: UTF-8, or UTF-16 when a byte-order mark
        // says so (a UTF-8 mark is dropped); malformed bytes read as U+FFFD.
        static Scripting::Ref<String> ReadAllText(Scripting::Ref<String> path);
        // Replaces the file's contents with the text in UTF-8, without a
        // byte-order mark; a null text writes an empty file.
        static void WriteAllText(Scripting::Ref<String> path, Scripting::Ref<String> contents);
    };

    class FileInfo final : public Object
    {
        ORVAN_SCRIPTING_CLASS(FileInfo)
    public:
        // Null and empty paths raise here; the file need not exist yet.
        void Construct(Scripting::Ref<String> path);
        static Scripting::Ref<FileInfo> New(Scripting::Ref<String> path);

        // In bytes, read from the file system at each call.
        std::int64_t get_Length();
        Scripting::Ref<String> get_FullName() { return FullPath; }

        Scripting::Ref<String> FullPath;
        Scripting::Ref<String> OriginalPath;
    };

    // A file opened for writing. A write the file system refuses part-way
    // (a full disk, a size limit) raises System.IO.IOException with the
    // system's reason; what it wrote stays. Any call after Close raises
    // System.IO.IOException; Close itself may be called again. The stream
    // holds a descriptor until closed: its owner closes it.
    class FileStream final : public Object
    {
        ORVAN_SCRIPTING_CLASS(FileStream)
    public:
        // System.IO.FileMode's values that create.
        static constexpr std::int32_t kModeCreateNew = 1;
        static constexpr std::int32_t kModeCreate = 2;
        // System.IO.SeekOrigin.
        static constexpr std::int32_t kSeekBegin = 0;
        static constexpr std::int32_t kSeekCurrent = 1;
        static constexpr std::int32_t kSeekEnd = 2;

        // Create replaces an existing file, CreateNew raises
        // System.IO.IOException for one; other modes raise
        // System.ArgumentException.
        void Construct(Scripting::Ref<String> path, std::int32_t mode);
        static Scripting::Ref<FileStream> New(Scripting::Ref<String> path, std::int32_t mode);

        void Write(Scripting::ArrayRef<std::uint8_t> array, std::int32_t offset, std::int32_t count);
        std::int64_t Seek(std::int64_t offset, std::int32_t origin);
        std::int64_t get_Length();
        std::int64_t get_Position() { return Seek(0, kSeekCurrent); }
        Scripting::Ref<String> get_Name() { return Name; }
        void Close();
        void Dispose() { Close(); }

        Scripting::Ref<String> Name;
        std::int32_t Handle;

    private:
        void CheckOpen();
    };

    // System.IO.File.Create: FileStream (path, Create).
    Scripting::Ref<FileStream> CreateFile(Scripting::Ref<String> path);
}
