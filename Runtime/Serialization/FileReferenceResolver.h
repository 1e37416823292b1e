#pragma once
// What the reference transfers ask of the persistent manager when a
// transfer runs with kReadWriteFromSerializedFile: turning a reference
// relative to the file being read into an instance id, and an instance id
// into a reference relative to the file being written.
//
// The persistent manager installs itself when it is created and removes
// itself when it is destroyed. Without a resolver, references read resolve
// to 0 and references written are {0, 0}.
//
// Threads: installed on the main thread; called on the thread that runs the
// transfer (the resolver locks on its own).

#include <cstdint>

// A reference inside a file: file index 0 is the file itself, i >= 1 its
// external reference i - 1; local id 0 is the null reference.
struct FileReference
{
    std::int32_t fileIndex = 0;
    std::int64_t localID = 0;
};

class IFileReferenceResolver
{
public:
    virtual int FileRefToInstanceID(const FileReference& reference) = 0;
    virtual FileReference InstanceIDToFileRef(int instanceID) = 0;

protected:
    ~IFileReferenceResolver() = default;
};

// Null removes the resolver.
void SetFileReferenceResolver(IFileReferenceResolver* resolver);
IFileReferenceResolver* GetFileReferenceResolver();

// Through the installed resolver, or the defaults above.
int ResolveFileReference(const FileReference& reference);
FileReference MakeFileReference(int instanceID);
