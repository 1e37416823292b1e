#pragma once
// Event blocks and their producer. The producer of a service context groups
// queued event records into blocks (four slots), writes each block to its
// folder in the archive folder and offers closed blocks to its listener (the
// data dispatcher). A block folder "<id>.<hash>" holds the events ("e", one
// line per record, "(flags)" before flagged ones), the header ("s"), the
// group ("g", when there is one) and, after a send whose folder could not be
// deleted, the marker "d".
//
// Threads: Add, Pause, RequestFlush, StopProducing and CheckTimeout run on
// the main thread; every block change runs as a job on the context's worker.
// The state, the current slot, the pending count and the timer fields the
// main thread reads are atomics.

#include "Runtime/Web/Analytics/Forward.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace OrvanEngine::CloudWebService
{
class EventBlockProducer;
class ICloudJobScheduler;

// One block: a producer slot, or the dispatcher's block loaded from disk.
// Worker thread.
class EventBlock
{
public:
    EventBlock() = default;
    ~EventBlock();
    EventBlock(const EventBlock&) = delete;
    EventBlock& operator=(const EventBlock&) = delete;

    // Writes the folder, naming it on first use; false (block stays dirty)
    // when the folder or a file cannot be written. "e" is replaced whole.
    bool WriteBlock();
    // Reads a folder of the archive; false when neither events nor header
    // could be read. bufferSize is the size of the pieces "e" is read in.
    bool LoadBlock(const std::string& name, char* buffer, std::size_t bufferSize);
    // Removes the folder, gathering the delete diagnostics when it resists.
    bool DeleteBlock();
    // Empties everything but basePath, producer and slotIndex; releases the
    // records.
    void Clear();
    // Releases and removes the first n records.
    void RemoveFirst(std::size_t n);

    // Sets createdAt, sequence and blockId from the wall clock.
    void AssignId();
    std::string FolderPath() const;
    // Low half the slot, high half the creation time.
    std::uint64_t Key() const { return std::uint64_t(std::uint32_t(slotIndex)) | (std::uint64_t(createdAt) << 32); }

    std::string basePath;
    std::string folderName;
    EventBlockProducer* producer = nullptr;
    std::string group;
    std::string header;
    std::vector<QueuedEventRecord*> records;
    std::uint8_t acquired = 0;
    std::uint8_t dirty = 0;
    std::uint8_t heldByDispatcher = 0;
    // Set on the worker, the fired flag on the main thread.
    std::atomic<std::uint8_t> timerArmed{0};
    std::atomic<std::uint8_t> timeoutFired{0};
    std::uint64_t blockId = 0;
    std::int32_t slotIndex = 0;
    std::uint32_t createdAt = 0;
    std::uint16_t sequence = 0;
    std::uint8_t folderLocked = 0;
    std::uint8_t eDeleted = 0;
    std::uint8_t eLocked = 0;
    std::uint8_t sDeleted = 0;
    std::uint8_t sLocked = 0;
};

// "%llu.%08x": the block id and the low 32 bits of the header's hash.
std::string MakeBlockFolderName(std::uint64_t blockId, const std::string& header);
// The leading decimal number of a folder name (saturating), 0 without one.
std::uint64_t ParseBlockId(const std::string& name);
// One line of "e": "(flags)text" with digits between the parentheses gives
// the flags, anything else is the text with flags 0.
void ParseEventLine(const std::string& line, std::string& text, std::uint32_t& flags);

class IDataProducerListener
{
public:
    // A block that is still being filled has just been written to disk.
    virtual void OnBlockWritten(EventBlock& block) = 0;
    // A block has been closed.
    virtual void OnBlockReady(EventBlock& block) = 0;
    virtual ~IDataProducerListener() = default;
};

enum class ProducerState : std::int32_t
{
    NotInitialised = 0,
    Running = 1,
    Paused = 2,
    Stopped = 3,
};

class EventBlockProducer
{
public:
    static constexpr std::int32_t kBlockCount = 4;
    static constexpr std::int32_t kNoBlock = 4;

    EventBlockProducer();
    ~EventBlockProducer();
    EventBlockProducer(const EventBlockProducer&) = delete;
    EventBlockProducer& operator=(const EventBlockProducer&) = delete;

    bool Init(const std::string& archiveFolder, ICloudJobScheduler* scheduler);
    bool Configure(const std::string& header, std::int32_t eventsPerBlock, std::int32_t blockTimeoutSec);
    bool Pause(bool flush);
    bool RequestFlush();
    // The current block is closed by a job after the adds still queued.
    bool StopProducing();
    void Shutdown();
    // Takes a reference; false (nothing taken) unless running or paused.
    bool Add(QueuedEventRecord* record);
    // Main thread, once per frame.
    void CheckTimeout();

    void SetListener(IDataProducerListener* newListener) { listener = newListener; }
    ProducerState GetState() const { return ProducerState(state.load()); }
    EventBlock& GetBlock(std::int32_t index) { return blocks[index]; }
    std::int32_t GetCurrentBlock() const { return currentBlock.load(); }

private:
    static void AddJob(void* data);
    static void FlushJob(void* data);
    static void TimeoutJob(void* data);

    void AddStep(QueuedEventRecord& record);
    EventBlock* AcquireBlock();
    void CloseBlock(EventBlock& block);
    bool IsProducing() const;

    std::atomic<std::int32_t> state{0};
    std::int32_t eventsPerBlock = 300;
    std::int32_t blockTimeoutSec = 300;
    std::string header;
    ICloudJobScheduler* scheduler = nullptr;
    IDataProducerListener* listener = nullptr;
    EventBlock blocks[kBlockCount];
    std::atomic<std::int32_t> currentBlock{kNoBlock};
    std::atomic<std::int32_t> pendingJobs{0};
    std::atomic<std::int32_t> timerArmedFlag{0};
    std::atomic<std::uint64_t> armedKey{0};
    std::uint64_t observedKey = 0;
    std::int64_t observedSince = 0;
};
} // namespace OrvanEngine::CloudWebService
