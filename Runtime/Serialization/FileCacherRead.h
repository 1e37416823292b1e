#pragma once
// FileCacherRead: a file read through the asynchronous read manager in
// blocks of a fixed cache size, double-buffered: two slots hold two blocks,
// and acquiring block b starts reading b + 1 into the other slot when that
// slot is idle, so parsing overlaps reading. Large reads go straight into
// the destination (ReadRange).
//
// The file's absolute path and size are learnt once, at construction,
// through the file services below. A block past the end of the file is an
// empty range (never stale bytes of another block); a block whose read
// failed is empty too, so the cursor's range checks and zero fill take over.
//
// Owned by the serialized file that reads it; one thread uses it at a time,
// while the read manager's thread fills the slot buffers. Destruction waits
// for reads in flight and closes the read manager's handle of the file.

#include "Runtime/Core/Containers/LabelledString.h"
#include "Runtime/Core/Files/AsyncReadManager.h"
#include "Runtime/Serialization/CacheReaderBase.h"

// How the file cacher resolves a path and learns a file's size. The
// file-system front end installs its own (its path resolution and file
// entries); the default works on POSIX paths. Set during start-up or in
// tests only.
struct FileCacherServices
{
    // The absolute form of a path.
    LabelledString (*resolvePath)(const char* path);
    // The size of the file in bytes; false when there is no such file.
    bool (*getFileSize)(const char* path, std::uint64_t* size);
};
// Null restores the POSIX services.
void SetFileCacherServices(const FileCacherServices* services);
const FileCacherServices& GetFileCacherServices();

class FileCacherRead final : public CacheReaderBase
{
public:
    // A null manager means the global one (which must exist then).
    FileCacherRead(const char* path, std::uint64_t cacheSize, AsyncReadManager* manager = nullptr);
    ~FileCacherRead() override;
    FileCacherRead(const FileCacherRead&) = delete;
    FileCacherRead& operator=(const FileCacherRead&) = delete;

    void ReadRange(void* destination, std::uint64_t position, std::uint64_t size) override;
    // ReadRange that tells whether every byte was read (false also when the
    // range passes the file's end or no read manager runs).
    [[nodiscard]] bool TryReadRange(void* destination, std::uint64_t position, std::uint64_t size);
    void AcquireBlock(std::int32_t block, std::uint8_t** begin, std::uint8_t** end) override;
    void ReleaseBlock(std::int32_t block) override;
    std::uint64_t GetBlockSize() const override { return m_CacheSize; }
    const char* GetStoreName() const override { return m_Path.c_str(); }
    std::uint64_t GetStoreLength() const override { return m_FileSize; }

    // The block a slot holds, -1 when empty (tests watch the read-ahead).
    std::int32_t GetSlotBlock(int slot) const { return m_Slots[slot].block; }

private:
    struct Slot
    {
        std::uint8_t* buffer = nullptr;
        std::int32_t block = -1;
        std::uint32_t locked = 0;
        std::uint64_t length = 0;
        AsyncReadCommand command;
    };

    void StartReading(int slot, std::int32_t block);
    bool IsBusy(int slot) const { return m_Slots[slot].command.GetStatus() == kAsyncReadInProgress; }
    void Wait(int slot);

    std::uint64_t m_CacheSize;
    std::uint64_t m_FileSize = 0;
    LabelledString m_Path;
    Slot m_Slots[2];
    AsyncReadCommand m_DirectCommand;
    AsyncReadManager* m_Manager;
};
