#include "Runtime/Files/ArchiveStorageConverter.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Files/ArchiveStorageReader.h"
#include "Runtime/Files/ArchiveStorageWriter.h"
#include "Runtime/Files/Compression.h"
#include "Runtime/Files/FileAdapter.h"
#include "Runtime/Files/FileSystemHandler.h"
#include "Runtime/Files/FilesMemoryInternal.h"
#include "Runtime/Files/MemoryFile.h"
#include "Runtime/Files/RingBufferMemoryFileData.h"

#include <algorithm>
#include <cstdio>

namespace
{
constexpr std::uint64_t kCopyStepSize = 65536;
// Below this many bytes not even the signature and version can be there.
constexpr std::uint64_t kMinimumHeaderBytes = 12;

void LogConverterError(const char* message)
{
    ReportLogEntry(message, 0, __FILE__, __LINE__, kLogModeError, 0);
}
} // namespace

ArchiveStorageConverter::ArchiveStorageConverter(IArchiveStorageConverterListener* listener, bool threaded)
    : m_Listener(listener), m_Threaded(threaded)
{
    m_IncomingData = NewThreadSharedObject<RingBufferMemoryFileData>(kMemFile, kMemFile);
    m_IncomingData->SetPartialBlocksVisible(true);
    // Unthreaded, nobody else could ever fill or drain it while a call waits.
    if (!threaded)
        m_IncomingData->SetWaitingEnabled(false);
    m_IncomingFile = NewLabelledObject<MemoryFile>(kMemFile, kMemFile, m_IncomingData, kFileModeRead);
    m_Worker.SetName("ArchiveConverter");
}

ArchiveStorageConverter::~ArchiveStorageConverter()
{
    m_IncomingData->SetWaitingEnabled(false);
    StopWorker();
    if (m_CopyOutput != nullptr)
    {
        m_CopyOutput->Close();
        DeleteLabelledObject(m_CopyOutput, kMemFile);
    }
    DeleteLabelledObject(m_RewriteOutput, kMemFile);
    if (m_Reader != nullptr)
    {
        m_Reader->CloseFile();
        m_Reader->Release(kMemFile);
    }
    DeleteLabelledObject(m_IncomingFile, kMemFile);
    m_IncomingData->Release(kMemFile);
}

void ArchiveStorageConverter::StopWorker()
{
    if (!m_Worker.IsRunning())
        return;
    m_Worker.SignalQuit();
    m_Wake.Signal();
    m_Worker.WaitForExit();
}

int ArchiveStorageConverter::FeedData(const void* bytes, std::uint64_t length)
{
    const std::uint64_t taken = m_IncomingData->Write(0, length, bytes);
    m_Received += taken;
    if (taken < length)
        return -1;
    if (!m_Threaded)
        return ProcessStep();
    if (m_WorkerFailed)
        return -1;
    if (!m_Worker.IsRunning())
        m_Worker.Run(&ArchiveStorageConverter::ProcessingThread, this);
    m_Wake.Signal();
    return 0;
}

void* ArchiveStorageConverter::ProcessingThread(void* userData)
{
    ArchiveStorageConverter& self = *static_cast<ArchiveStorageConverter*>(userData);
    while (!self.m_Worker.IsQuitSignaled())
    {
        const int result = self.ProcessStep();
        if (result < 0)
        {
            self.m_WorkerFailed = true;
            break;
        }
        // Nothing to do until more bytes arrive or the stream ends.
        if (!self.m_Worker.IsQuitSignaled())
            self.m_Wake.WaitForSignal();
    }
    return nullptr;
}

int ArchiveStorageConverter::TryReadHeader()
{
    if (m_BytesNeeded == 0 && m_Received > kMinimumHeaderBytes)
    {
        ArchiveHeader header;
        FileAccessor file;
        if (!file.Open(CreateFileAdapterEntry(kMemFile, m_IncomingFile, false), kFileModeRead, 0))
            return -1;
        ArchiveFileStream stream(file);
        int result = stream.Seek(0) ? ReadArchiveSignature(stream, header) : -1;
        if (result != 0)
            result = -1;
        else if (IsLegacySingleStream(header))
        {
            ArchiveBlocks blocks;
            result = ReadLegacyHeader(stream, header, blocks);
        }
        else
            result = ReadArchiveHeader(stream, header);
        file.Close();
        if (result != 0)
            return result;
        m_BytesNeeded = GetBytesNeededForHeader(header);
    }
    if (m_BytesNeeded == 0 || m_Received < m_BytesNeeded)
        return 1;

    ArchiveStorageReader* reader = NewThreadSharedObject<ArchiveStorageReader>(kMemFile);
    const int result = reader->Initialize(CreateFileAdapterEntry(kMemFile, m_IncomingFile, false), 0);
    if (result != 0)
    {
        reader->Release(kMemFile);
        return result;
    }
    m_Reader = reader;
    m_ReadPosition = m_IncomingFile->Position();
    m_Processed = 0;
    m_Total = reader->GetUncompressedStarts().back();
    m_HeaderParsed = true;
    if (m_Threaded)
    {
        // From here the feeding thread waits when the worker falls behind.
        m_IncomingData->SetBlockLimit(2 * std::uint64_t(reader->GetLargestStoredBlock()) /
                                      RingBufferMemoryFileData::kBlockSize);
        m_IncomingData->SetGrowUnlimited(false);
    }
    return 0;
}

int ArchiveStorageConverter::ProcessStep()
{
    if (!m_HeaderParsed)
    {
        const int result = TryReadHeader();
        if (result != 0)
            return result;
        if (m_Listener != nullptr && !m_Listener->HeaderReady(*this, *m_Reader))
            return -1;
    }
    if (!m_DirectoryReported && m_Reader->IsDirectoryComplete())
    {
        m_DirectoryReported = true;
        if (m_Listener != nullptr && !m_Listener->DirectoryReady(*this, *m_Reader))
            return -1;
    }
    if (m_CopyOutput != nullptr)
        return CopyStep();
    if (m_RewriteOutput != nullptr)
        return RewriteStep();
    return -1;
}

void ArchiveStorageConverter::ReleaseConsumedData()
{
    m_IncomingData->DiscardBefore(m_ReadPosition);
}

int ArchiveStorageConverter::CopyStep()
{
    m_Buffer.resize(kCopyStepSize);
    while (m_Processed < m_Total)
    {
        const std::uint64_t wanted = std::min<std::uint64_t>(m_Total - m_Processed, kCopyStepSize);
        std::uint64_t got = 0;
        if (!m_IncomingFile->ReadAt(m_Processed, wanted, m_Buffer.data(), &got))
            return -1;
        if (got == 0)
            return 1;
        std::uint64_t written = 0;
        if (!m_CopyOutput->Write(got, m_Buffer.data(), &written) || written != got)
            return -1;
        m_Processed += got;
        m_ReadPosition = m_Processed;
        ReleaseConsumedData();
    }
    return 0;
}

int ArchiveStorageConverter::RewriteStep()
{
    m_Buffer.resize(m_ChunkSize);
    while (m_Processed < m_Total)
    {
        const std::uint64_t wanted = std::min<std::uint64_t>(m_Total - m_Processed, m_ChunkSize);
        std::uint64_t got = 0;
        if (!m_Reader->Read(m_Processed, wanted, m_Buffer.data(), &got))
            return -1;
        if (got == 0)
            return 1;
        if (!m_RewriteOutput->AddData(m_Buffer.data(), got))
            return -1;
        m_Processed += got;
        m_ReadPosition = m_IncomingFile->Position();
        ReleaseConsumedData();
    }
    return 0;
}

bool ArchiveStorageConverter::NeedsRecompression(std::uint32_t compressionType) const
{
    if (m_Reader == nullptr)
        return false;
    for (const ArchiveBlockEntry& block : m_Reader->GetBlocks())
    {
        const std::uint32_t type = block.flags & kBlockCompressionMask;
        if ((block.flags & kBlockStreamed) && type != 0)
            return true;
        if (compressionType == kCompressionLz4)
        {
            // Both LZ4 forms decode alike, so either may stay.
            if (type == kCompressionLzma || type > kCompressionLz4HC)
                return true;
        }
        else if (type != compressionType)
            return true;
    }
    return false;
}

bool ArchiveStorageConverter::OpenOutput(const char* path, std::uint32_t compressionType, std::uint32_t chunkSize)
{
    if (m_CopyOutput != nullptr || m_RewriteOutput != nullptr || m_Reader == nullptr)
        return false;
    if (NeedsRecompression(compressionType))
    {
        m_ChunkSize = std::max<std::uint32_t>(chunkSize, 1);
        ArchiveStorageWriter* writer = NewLabelledObject<ArchiveStorageWriter>(kMemFile);
        const bool begun = writer->Create(path, false) &&
                           (compressionType != 0 ? writer->BeginChunkedBlock(compressionType, 1, m_ChunkSize)
                                                 : writer->BeginStreamedBlock(0, 1));
        if (!begun)
        {
            DeleteLabelledObject(writer, kMemFile);
            return false;
        }
        m_RewriteOutput = writer;
        return true;
    }

    FileAccessor* file = NewLabelledObject<FileAccessor>(kMemFile);
    if (!file->Open(path, kFileModeWrite, 0))
    {
        DeleteLabelledObject(file, kMemFile);
        char message[1200];
        std::snprintf(message, sizeof(message), "Unable to open archive file for writing: '%s'", path);
        LogConverterError(message);
        return false;
    }
    m_CopyOutput = file;
    m_Total = m_Reader->GetHeader().archiveSize;
    return true;
}

bool ArchiveStorageConverter::Finish(std::uint32_t* checksum)
{
    if (checksum != nullptr)
        *checksum = 0;
    m_IncomingData->FinishWriting();
    m_IncomingData->SetWaitingEnabled(false);
    StopWorker();
    if (m_WorkerFailed || ProcessStep() != 0)
        return false;

    if (m_CopyOutput != nullptr)
    {
        const bool closed = m_CopyOutput->Close();
        DeleteLabelledObject(m_CopyOutput, kMemFile);
        m_CopyOutput = nullptr;
        if (!closed)
        {
            LogConverterError("Failed to close archive file after conversion");
            return false;
        }
        return true;
    }
    if (m_RewriteOutput != nullptr)
    {
        if (!m_Reader->IsDirectoryComplete())
            return false;
        for (const ArchiveNodeEntry& node : m_Reader->GetNodes())
        {
            if (!m_RewriteOutput->AddNode(node.path.c_str(), node.flags, node.offset, node.size))
                return false;
        }
        return m_RewriteOutput->Finish(checksum);
    }
    return true;
}

float ArchiveStorageConverter::GetProgress() const
{
    const std::uint64_t total = m_Total;
    if (!m_HeaderParsed || total == 0)
        return 0.0f;
    return float(double(m_Processed) / double(total));
}

const ArchiveNodes* ArchiveStorageConverter::GetNodes() const
{
    return m_HeaderParsed ? &m_Reader->GetNodes() : nullptr;
}

std::uint64_t ArchiveStorageConverter::GetArchiveSize() const
{
    return m_HeaderParsed ? m_Reader->GetHeader().archiveSize : 0;
}

std::uint64_t ArchiveStorageConverter::GetRequiredSize() const
{
    if (!m_HeaderParsed)
        return 0;
    return m_Total + GetHeaderSize(m_Reader->GetHeader()) + GetBlocksInfoSize(m_Reader->GetBlocks()) +
           GetDirectorySize(m_Reader->GetNodes());
}

void ArchiveStorageConverter::SetThreadPriority(int priority)
{
    m_Worker.SetPriority(priority);
}
