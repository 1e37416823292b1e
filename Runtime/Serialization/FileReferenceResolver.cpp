/*
 * Keeps one process-wide resolver pointer and routes both directions of reference conversion
 * through it, with fixed results while none is installed.
 */
#include "Runtime/Serialization/FileReferenceResolver.h"

#include <atomic>

namespace
{
std::atomic<IFileReferenceResolver*> s_Resolver{nullptr};
}

void SetFileReferenceResolver(IFileReferenceResolver* resolver)
{
    s_Resolver.store(resolver);
}

IFileReferenceResolver* GetFileReferenceResolver()
{
    return s_Resolver.load();
}

int ResolveFileReference(const FileReference& reference)
{
    // Loaded once into a local, so the null test and the call use the same pointer.
    IFileReferenceResolver* resolver = s_Resolver.load();
    return resolver != nullptr ? resolver->FileRefToInstanceID(reference) : 0;
}

FileReference MakeFileReference(int instanceID)
{
    IFileReferenceResolver* resolver = s_Resolver.load();
    return resolver != nullptr ? resolver->InstanceIDToFileRef(instanceID) : FileReference{};
}
