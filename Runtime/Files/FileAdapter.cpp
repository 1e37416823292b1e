/*
 * Makes an existing IFile usable wherever an accessor handler is expected. CreateFileAdapterEntry
 * puts a new adapter in an entry, Open stores the wrapped file as that entry's open file, and the
 * other operations fetch it from there. Close ends the adapter's life, so nothing may use the
 * adapter after it.
 */
#include "Runtime/Files/FileAdapter.h"

#include "Runtime/Files/FilesMemoryInternal.h"
#include "Runtime/Files/IFile.h"

namespace
{
// The cast back from void pointer is valid because Open stored exactly an IFile pointer; an entry
// not yet opened gives null, which the callers answer with false or 0.
IFile* OpenFileOf(FileEntry& entry)
{
    return static_cast<IFile*>(entry.GetOpenFile());
}
} // namespace

IFileAdapter::IFileAdapter(IFile* file, MemoryLabel label, bool ownsFile)
    : m_File(file), m_Label(label), m_OwnsFile(ownsFile)
{
}

// Mode and flags have no effect here: the wrapped file is handed over as it is.
bool IFileAdapter::Open(FileEntry& entry, std::int32_t, std::int32_t)
{
    entry.SetOpenFile(m_File);
    return true;
}

bool IFileAdapter::ReadAt(FileEntry& entry, std::uint64_t position, std::uint64_t size, void* buffer,
                          std::uint64_t* bytesRead)
{
    IFile* file = OpenFileOf(entry);
    return file != nullptr && file->ReadAt(position, size, buffer, bytesRead);
}

bool IFileAdapter::Read(FileEntry& entry, std::uint64_t size, void* buffer, std::uint64_t* bytesRead)
{
    IFile* file = OpenFileOf(entry);
    return file != nullptr && file->Read(size, buffer, bytesRead);
}

bool IFileAdapter::WriteAt(FileEntry& entry, std::uint64_t position, std::uint64_t size, const void* buffer,
                           std::uint64_t* bytesWritten)
{
    IFile* file = OpenFileOf(entry);
    return file != nullptr && file->WriteAt(position, size, buffer, bytesWritten);
}

bool IFileAdapter::Write(FileEntry& entry, std::uint64_t size, const void* buffer, std::uint64_t* bytesWritten)
{
    IFile* file = OpenFileOf(entry);
    return file != nullptr && file->Write(size, buffer, bytesWritten);
}

bool IFileAdapter::Close(FileEntry& entry)
{
    bool result = true;
    if (m_OwnsFile && m_File != nullptr)
    {
        result = m_File->Close();
        DeleteLabelledObject(m_File, m_Label);
    }
    // The entry is cleared before the adapter is destroyed. FileAccessor still counts itself as
    // opened after Close, and its destructor would otherwise call into the freed adapter.
    entry.SetAccessorHandler(nullptr);
    entry.SetOpenFile(nullptr);
    // No member may be touched after this statement; the answer is returned from a local.
    DeleteLabelledObject(this, m_Label);
    return result;
}

bool IFileAdapter::Seek(FileEntry& entry, std::int64_t offset, std::int32_t origin)
{
    IFile* file = OpenFileOf(entry);
    return file != nullptr && file->Seek(offset, origin);
}

std::uint64_t IFileAdapter::Position(FileEntry& entry)
{
    IFile* file = OpenFileOf(entry);
    return file != nullptr ? file->Position() : 0;
}

bool IFileAdapter::SetLength(FileEntry& entry, std::uint64_t length)
{
    IFile* file = OpenFileOf(entry);
    return file != nullptr && file->SetLength(length);
}

std::uint64_t IFileAdapter::Size(FileEntry& entry)
{
    IFile* file = OpenFileOf(entry);
    return file != nullptr ? file->Size() : 0;
}

FileEntry CreateFileAdapterEntry(MemoryLabel label, IFile* file, bool ownsFile)
{
    FileEntry entry;
    entry.SetAccessorHandler(NewLabelledObject<IFileAdapter>(label, file, label, ownsFile));
    return entry;
}
