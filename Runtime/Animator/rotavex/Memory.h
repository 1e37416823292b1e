#pragma once
// The allocators every runtime record is made through, so one construction
// path serves the labelled heap and the chained blob allocator alike.
// RotavexAllocator has no state beyond its label; thread safety is the
// memory manager's. Copies are plain values.

#include <cstddef>
#include <cstdint>

class Object;

namespace rotavex::memory
{
class Allocator
{
public:
    virtual void* Allocate(std::size_t size, std::size_t alignment) = 0;
    virtual void Deallocate(void* p) = 0;

protected:
    ~Allocator() = default;
};

// Heap under one memory label; a failure logs the memory manager's
// out-of-memory report and returns null. Null is ignored on release.
class RotavexAllocator final : public Allocator
{
public:
    explicit RotavexAllocator(std::int32_t label) : m_Label(label) {}
    void* Allocate(std::size_t size, std::size_t alignment) override;
    void Deallocate(void* p) override;
    std::int32_t GetLabel() const { return m_Label; }

private:
    std::int32_t m_Label;
};
} // namespace rotavex::memory

namespace rotavex
{
// Fills the CRC-32 table of path, parameter and attribute hashes; running it
// again yields the same table.
void InitializeCRC32Table();
bool IsCRC32TableReady();
// The standard reflected CRC-32 of a byte string.
std::uint32_t CRC32(const void* bytes, std::size_t n);
std::uint32_t CRC32(const char* text);

// An object reference (instance id) with a value that travels with it.
struct ObjectReferencePair
{
    std::int32_t m_InstanceID = 0;
    std::int32_t m_Value = 0;
};
// The object behind an instance id: 0 gives null, then the id map, then the
// persistent manager, which loads it on demand. Main thread.
Object* DereferenceObject(std::int32_t instanceID);
// Copies the pair, storing 0 for a reference that no longer reaches an
// object; returns that object or null.
Object* CopyReferenceIfAlive(const ObjectReferencePair& source, ObjectReferencePair& destination);
} // namespace rotavex
