#pragma once
// Item encodings of the threaded command stream on top of ThreadedByteStream.
// Every item's reserved size is a multiple of 4 and it is placed at 4 or 8,
// so writer and reader land on the same bytes; the ring's own rule moves an
// item that would pass the end of the buffer to offset 0 on both sides.

#include "Runtime/GfxDevice/threaded/ThreadedCommands.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

class ThreadedByteStream;

// Large blocks travel through the ring in chunks of this size.
constexpr std::uint32_t kStreamedChunkSize = 4096;

class ThreadedCommandWriter
{
public:
    explicit ThreadedCommandWriter(ThreadedByteStream& stream) : m_Stream(&stream) {}

    // Display lists record into a growable stream, which always holds data
    // inline: the recorded bytes are replayed later, from another stream.
    void SetStream(ThreadedByteStream& stream, bool recording)
    {
        m_Stream = &stream;
        m_Recording = recording;
    }
    ThreadedByteStream& GetStream() const { return *m_Stream; }
    bool IsRecording() const { return m_Recording; }

    // The record's id item. A reserved or unknown id is refused (nothing is
    // written): the reader could not know its length and would lose its place.
    bool WriteCommand(std::uint32_t id);

    // Room for size bytes rounded up to 4 at alignment 4 or 8, zero-filled.
    void* ReserveItem(std::uint32_t size, std::uint32_t alignment = 4);
    template <typename T>
    void WriteItem(const T& value, std::uint32_t alignment = alignof(T) >= 8 ? 8 : 4)
    {
        static_assert(std::is_trivially_copyable_v<T>, "only plain values travel through the stream");
        if (void* destination = ReserveItem(sizeof(T), alignment))
            std::memcpy(destination, &value, sizeof(T));
    }
    void WriteU32(std::uint32_t value) { WriteItem(value, 4); }
    // One byte in the first byte of a 4-byte item.
    void WriteU8In4(std::uint8_t value) { WriteItem(static_cast<std::uint32_t>(value), 4); }
    void WriteAddress(const void* address, std::uint32_t alignment = 8);
    // bytes(n): one item of n rounded up to 4.
    void WriteBytes(const void* data, std::uint32_t size);
    // streamed(n): the length, then 4096-byte chunks each followed by the
    // chunk marker and a publication, and a last publication.
    void WriteStreamed(const void* data, std::uint32_t size);
    // The buffer-data rule: the address alone when the caller keeps the memory
    // valid; streamed when the block is more than half the ring and nothing is
    // being recorded; else inline between two publications.
    void WriteBufferData(const void* data, std::uint32_t size, bool byAddress);
    // The name records: {u32 texture id; u32 n} for textures, a 16-byte
    // 8-aligned {u64 object; u32 n} for the others, then bytes(n) holding the
    // name and its terminating zero. No publication follows.
    void WriteTextureName(std::uint32_t textureId, const char* name);
    void WriteObjectName(GfxCommand id, std::uint64_t object, const char* name);

    void Publish();
    // Ends a record the way its table row says (the waits belong to the
    // client, which knows what it waits for; this publishes for them).
    void EndCommand(std::uint32_t id, bool dataFollows = false);

private:
    ThreadedByteStream* m_Stream;
    bool m_Recording = false;
};

class ThreadedCommandReader
{
public:
    explicit ThreadedCommandReader(ThreadedByteStream& stream) : m_Stream(&stream) {}

    std::uint32_t ReadCommand() { return ReadU32(); }
    const void* ReadItem(std::uint32_t size, std::uint32_t alignment = 4);
    template <typename T>
    T ReadItem(std::uint32_t alignment = alignof(T) >= 8 ? 8 : 4)
    {
        T value{};
        if (const void* source = ReadItem(sizeof(T), alignment))
            std::memcpy(&value, source, sizeof(T));
        return value;
    }
    std::uint32_t ReadU32() { return ReadItem<std::uint32_t>(4); }
    std::uint8_t ReadU8In4() { return *static_cast<const std::uint8_t*>(ReadItem(4, 4)); }
    const void* ReadAddress(std::uint32_t alignment = 8) { return ReadItem<const void*>(alignment); }
    // Copies bytes(n) out; a null destination skips them.
    void ReadBytes(void* destination, std::uint32_t size);
    void ReadStreamed(void* destination, std::uint32_t size);
    // The same decision as the writer's: byAddress gives the caller's
    // address (copied from when destination is given), else the bytes.
    const void* ReadBufferData(void* destination, std::uint32_t size, bool byAddress, bool recorded);
    void Release();

private:
    ThreadedByteStream* m_Stream;
};
