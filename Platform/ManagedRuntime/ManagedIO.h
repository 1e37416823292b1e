#pragma once
// The base class library's file-system part that scripts use: the folder
// listings of System.IO.Directory (full paths: the folder's path joined
// with each name, one separator between them) and a file's length through
// System.IO.FileInfo, with the exceptions the base library raises for them.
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
}
