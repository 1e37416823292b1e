#pragma once
// ArchiveStorageConverter: turns an archive that arrives piece by piece (a
// bundle being downloaded) into an archive file while the bytes still
// arrive. The incoming bytes are buffered, the header and blocks info parsed
// as soon as enough are there, and then the archive is either copied
// unchanged into the output or decoded and written again with the wanted
// block compression.
//
// Threads: without a worker everything runs on the thread calling FeedData
// and Finish. With one, FeedData runs on the feeding thread and the rest,
// listener calls included, on the worker; the incoming data is the only
// shared structure and does its own locking. Finish and destruction stop
// the worker before they touch the outputs.

#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Files/ArchiveStorageHeader.h"
#include "Runtime/Files/FileAccessor.h"

#include <atomic>
#include <cstdint>
#include <vector>

class ArchiveStorageConverter;
class ArchiveStorageReader;
class ArchiveStorageWriter;
class MemoryFile;
class RingBufferMemoryFileData;

class IArchiveStorageConverterListener
{
public:
    virtual ~IArchiveStorageConverterListener() = default;
    // Header and blocks info parsed; the listener picks the output (normally
    // OpenOutput). false stops the conversion with an error.
    virtual bool HeaderReady(ArchiveStorageConverter& converter, ArchiveStorageReader& reader) = 0;
    // The reader's directory is complete. false stops the conversion.
    virtual bool DirectoryReady(ArchiveStorageConverter& converter, ArchiveStorageReader& reader) = 0;
};

class ArchiveStorageConverter
{
public:
    ArchiveStorageConverter(IArchiveStorageConverterListener* listener, bool threaded);
    ~ArchiveStorageConverter();
    ArchiveStorageConverter(const ArchiveStorageConverter&) = delete;
    ArchiveStorageConverter& operator=(const ArchiveStorageConverter&) = delete;

    // Without a worker: ProcessStep's answer (0 all moved, 1 waiting, -1
    // failure). With one: -1 once the worker failed, else 0. -1 too when
    // the incoming data took fewer bytes than given.
    int FeedData(const void* bytes, std::uint64_t length);
    bool OpenOutput(const char* path, std::uint32_t compressionType, std::uint32_t chunkSize);
    bool NeedsRecompression(std::uint32_t compressionType) const;
    // Completes the output; false when bytes are missing or writing failed.
    // checksum: the written archive's CRC-32 when rewritten, 0 when copied.
    bool Finish(std::uint32_t* checksum);

    float GetProgress() const;
    const ArchiveNodes* GetNodes() const;
    std::uint64_t GetArchiveSize() const;
    // Space the output needs: data, header, blocks info and directory.
    std::uint64_t GetRequiredSize() const;
    void SetThreadPriority(int priority);

private:
    int TryReadHeader();
    int ProcessStep();
    int CopyStep();
    int RewriteStep();
    void ReleaseConsumedData();
    void StopWorker();
    static void* ProcessingThread(void* userData);

    IArchiveStorageConverterListener* m_Listener;
    RingBufferMemoryFileData* m_IncomingData;
    std::uint64_t m_ReadPosition = 0;
    MemoryFile* m_IncomingFile;
    ArchiveStorageReader* m_Reader = nullptr;
    std::uint64_t m_BytesNeeded = 0;
    // Read by GetProgress on the feeding thread while the worker moves bytes.
    std::atomic<std::uint64_t> m_Processed{0};
    std::atomic<std::uint64_t> m_Total{0};
    std::atomic<bool> m_HeaderParsed{false};
    bool m_DirectoryReported = false;
    FileAccessor* m_CopyOutput = nullptr;
    ArchiveStorageWriter* m_RewriteOutput = nullptr;
    std::vector<std::uint8_t> m_Buffer;
    std::uint32_t m_ChunkSize = 0;
    Thread m_Worker;
    // Wakes a worker that waits for more bytes (or for the order to stop).
    Semaphore m_Wake;
    bool m_Threaded;
    std::atomic<bool> m_WorkerFailed{false};
    std::atomic<std::uint64_t> m_Received{0};
};
