/*
 * Serves allocations from one region by keeping each free block on a list chosen by its size, with
 * two levels of bitmaps telling which lists hold a block. An allocation rounds the request, takes
 * the head of a list whose blocks all fit, cuts off the surplus and marks the block used. A free
 * marks the block, merges it with free physical neighbours and lists the result. A listed block is
 * taken off its list before its size changes, because the size is what finds the list again.
 */
#include "Runtime/Core/Memory/Tlsf.h"

#include <cstdint>
#include <cstdio>

namespace
{
constexpr int kAlignSizeLog2 = 3;
constexpr std::size_t kAlignSize = std::size_t(1) << kAlignSizeLog2;
constexpr int kSlIndexCountLog2 = 5;
constexpr int kSlIndexCount = 1 << kSlIndexCountLog2;
constexpr int kFlIndexMax = 32;
// Sizes below 1 << 8 = 256 share class 0. Each later class covers one power of two, so 32 - 8 + 1
// = 25 classes reach up to just under 4 GB.
constexpr int kFlIndexShift = kSlIndexCountLog2 + kAlignSizeLog2;
constexpr int kFlIndexCount = kFlIndexMax - kFlIndexShift + 1;
constexpr std::size_t kSmallBlockSize = std::size_t(1) << kFlIndexShift;

static_assert(kFlIndexCount == 25);
static_assert(kSmallBlockSize == 256);

// Size word bits. The size itself is always a multiple of 8.
constexpr std::size_t kFreeBit = 1;
constexpr std::size_t kPrevFreeBit = 2;

// A block starts 8 bytes before its size word: prevPhys overlaps the last word
// of the previous block and is valid only while that block is free. The free
// links live in the payload, which starts right after the size word.
struct Block
{
    Block* prevPhys;
    std::size_t size;
    Block* nextFree;
    Block* prevFree;
};

constexpr std::size_t kHeaderOverhead = sizeof(std::size_t);
constexpr std::size_t kPayloadOffset = offsetof(Block, size) + sizeof(std::size_t);
// A free block's payload must hold its two links and, in its last word, the next block's prevPhys:
// 3 * 8 = 24 bytes.
constexpr std::size_t kBlockSizeMin = sizeof(Block) - sizeof(Block*);
constexpr std::size_t kBlockSizeMax = std::size_t(1) << kFlIndexMax;
static_assert(kBlockSizeMin == 24);

struct Control
{
    // Listing and unlisting write to its links without testing for the end of a list, so only its
    // address has a meaning, not what its links hold.
    Block blockNull; // end of every free list
    // Bit fl is set exactly while slBitmap[fl] is nonzero, and bit sl there exactly while
    // blocks[fl][sl] holds a block.
    unsigned flBitmap;
    unsigned slBitmap[kFlIndexCount];
    Block* blocks[kFlIndexCount][kSlIndexCount];
};

constexpr std::size_t kControlSize = sizeof(Control);
// The first block's size word and the zero-sized sentinel's size word.
constexpr std::size_t kPoolOverhead = 2 * kHeaderOverhead;
constexpr std::size_t kMinPoolBytes = kControlSize + kPoolOverhead + kBlockSizeMin;
static_assert(kMinPoolBytes == 6576);

int Fls(std::size_t x)
{
    return x ? 63 - __builtin_clzll(x) : -1;
}
int Ffs(unsigned x)
{
    return x ? __builtin_ctz(x) : -1;
}

std::size_t BlockSize(const Block* b) { return b->size & ~(kFreeBit | kPrevFreeBit); }
// Keeps the two flag bits already in the word, so a header made from old payload bytes must be
// zeroed first.
void SetBlockSize(Block* b, std::size_t size) { b->size = size | (b->size & (kFreeBit | kPrevFreeBit)); }
bool IsLast(const Block* b) { return BlockSize(b) == 0; }
bool IsFree(const Block* b) { return b->size & kFreeBit; }
void SetFree(Block* b) { b->size |= kFreeBit; }
void SetUsed(Block* b) { b->size &= ~kFreeBit; }
bool IsPrevFree(const Block* b) { return b->size & kPrevFreeBit; }
void SetPrevFree(Block* b) { b->size |= kPrevFreeBit; }
void SetPrevUsed(Block* b) { b->size &= ~kPrevFreeBit; }

Block* FromPtr(const void* ptr)
{
    return reinterpret_cast<Block*>(const_cast<char*>(static_cast<const char*>(ptr)) - kPayloadOffset);
}
void* ToPtr(const Block* b)
{
    return const_cast<char*>(reinterpret_cast<const char*>(b)) + kPayloadOffset;
}
Block* OffsetToBlock(const void* ptr, std::ptrdiff_t offset)
{
    return reinterpret_cast<Block*>(const_cast<char*>(static_cast<const char*>(ptr)) + offset);
}
// The next block starts 8 bytes before this payload ends, since its prevPhys word overlaps that
// end. The sentinel has no successor, so this must not be called on it.
Block* NextPhys(const Block* b)
{
    return OffsetToBlock(ToPtr(b), std::ptrdiff_t(BlockSize(b) - kHeaderOverhead));
}
Block* LinkNext(Block* b)
{
    Block* next = NextPhys(b);
    next->prevPhys = b;
    return next;
}
// Writing the link overwrites the last 8 bytes of b's payload, so b's contents must be given up by
// then. The state is kept twice, in b and in its successor, and both must agree.
void MarkAsFree(Block* b)
{
    Block* next = LinkNext(b);
    SetPrevFree(next);
    SetFree(b);
}
void MarkAsUsed(Block* b)
{
    SetPrevUsed(NextPhys(b));
    SetUsed(b);
}

// Both roundings need align to be a power of two: with 8, 100 goes up to 104 and down to 96.
std::size_t AlignUpSize(std::size_t x, std::size_t align) { return (x + align - 1) & ~(align - 1); }
std::size_t AlignDownSize(std::size_t x, std::size_t align) { return x & ~(align - 1); }
char* AlignPtr(const void* ptr, std::size_t align)
{
    std::uintptr_t p = reinterpret_cast<std::uintptr_t>(ptr);
    return reinterpret_cast<char*>((p + align - 1) & ~(std::uintptr_t(align) - 1));
}

// A request rounded to the granularity and at least the minimum block; 0 when
// it cannot be served at all.
std::size_t AdjustRequestSize(std::size_t size, std::size_t align)
{
    if (!size)
        return 0;
    // Tested before rounding, so a huge size is refused before the addition in AlignUpSize could
    // wrap.
    if (size >= kBlockSizeMax)
        return 0;
    std::size_t aligned = AlignUpSize(size, align);
    if (aligned >= kBlockSizeMax)
        return 0;
    return aligned < kBlockSizeMin ? kBlockSizeMin : aligned;
}

// Finds the list a block of this size belongs to. Below 256 the lists are 8 bytes apart, so 104
// gives class 0, list 13.
void MappingInsert(std::size_t size, int* fl, int* sl)
{
    if (size < kSmallBlockSize)
    {
        *fl = 0;
        *sl = int(size / (kSmallBlockSize / kSlIndexCount));
    }
    else
    {
        // For 1000 the top bit is 9, so the class is 9 - 7 = 2. The shift by 4 gives 62, and the
        // xor drops the top bit, leaving list 30, which holds sizes 992 to 1007.
        int f = Fls(size);
        *sl = int(size >> (f - kSlIndexCountLog2)) ^ (1 << kSlIndexCountLog2);
        *fl = f - (kFlIndexShift - 1);
    }
}

// Rounds a request up so that every block of the list it maps to fits it.
void MappingSearch(std::size_t size, int* fl, int* sl)
{
    // List 30 could hold a block of 992 for a request of 1000. Adding 15 gives 1015, which maps to
    // list 31, where blocks start at 1008. Below 256 a list holds a single size, so no rounding is
    // needed.
    if (size >= kSmallBlockSize)
        size += (std::size_t(1) << (Fls(size) - kSlIndexCountLog2)) - 1;
    MappingInsert(size, fl, sl);
}

Block* SearchSuitableBlock(Control* c, int* fli, int* sli)
{
    int fl = *fli;
    int sl = *sli;
    // Rounding up a request just below 4 GB can yield class 25, which is past the end of the
    // tables.
    if (fl >= kFlIndexCount)
        return nullptr;
    // Keeps only list sl and the larger ones of this class.
    unsigned slMap = c->slBitmap[fl] & (~0u << sl);
    if (!slMap)
    {
        // Any block of a higher class is big enough, so the lowest set bit gives the tightest fit.
        // The test avoids a shift by 32, which is undefined.
        unsigned flMap = fl + 1 < 32 ? c->flBitmap & (~0u << (fl + 1)) : 0;
        if (!flMap)
            return nullptr;
        fl = Ffs(flMap);
        *fli = fl;
        slMap = c->slBitmap[fl];
    }
    sl = Ffs(slMap);
    *sli = sl;
    return c->blocks[fl][sl];
}

// fl and sl must be the list b is on; otherwise a head pointer or bitmap bit would stay behind. At
// either end of the list the neighbour is blockNull, which takes the write harmlessly.
void RemoveFreeBlock(Control* c, Block* b, int fl, int sl)
{
    Block* prev = b->prevFree;
    Block* next = b->nextFree;
    next->prevFree = prev;
    prev->nextFree = next;
    if (c->blocks[fl][sl] == b)
    {
        c->blocks[fl][sl] = next;
        if (next == &c->blockNull)
        {
            c->slBitmap[fl] &= ~(1u << sl);
            if (!c->slBitmap[fl])
                c->flBitmap &= ~(1u << fl);
        }
    }
}

// Blocks go in at the head, so the one listed last is taken first.
void InsertFreeBlock(Control* c, Block* b, int fl, int sl)
{
    Block* current = c->blocks[fl][sl];
    b->nextFree = current;
    b->prevFree = &c->blockNull;
    current->prevFree = b;
    c->blocks[fl][sl] = b;
    c->flBitmap |= 1u << fl;
    c->slBitmap[fl] |= 1u << sl;
}

void BlockRemove(Control* c, Block* b)
{
    int fl, sl;
    MappingInsert(BlockSize(b), &fl, &sl);
    RemoveFreeBlock(c, b, fl, sl);
}

void BlockInsert(Control* c, Block* b)
{
    int fl, sl;
    MappingInsert(BlockSize(b), &fl, &sl);
    InsertFreeBlock(c, b, fl, sl);
}

// The remainder needs 8 bytes of header and 24 of payload. For a request of 104, a block of 136 is
// split, leaving 24, but one of 128 is handed out whole.
bool CanSplit(const Block* b, std::size_t size)
{
    return BlockSize(b) >= sizeof(Block) + size;
}

// Splits b so that it keeps size bytes; returns the remainder block.
Block* Split(Block* b, std::size_t size)
{
    Block* remaining = OffsetToBlock(ToPtr(b), std::ptrdiff_t(size - kHeaderOverhead));
    std::size_t remainSize = BlockSize(b) - (size + kHeaderOverhead);
    // This word was payload until now, and SetBlockSize would take its low bits for flags.
    remaining->size = 0;
    SetBlockSize(remaining, remainSize);
    SetBlockSize(b, size);
    // Needs the remainder's size in place, since that is how its successor is found.
    MarkAsFree(remaining);
    return remaining;
}

// Absorbs b into prev (its physical predecessor).
Block* Absorb(Block* prev, Block* b)
{
    // Sizes are multiples of 8, so the addition leaves prev's flags alone. The header of b becomes
    // payload, hence the extra 8 bytes.
    prev->size += BlockSize(b) + kHeaderOverhead;
    LinkNext(prev);
    return prev;
}

// prevPhys may be read only under this flag; otherwise the word belongs to the previous block's
// payload.
Block* MergePrev(Control* c, Block* b)
{
    if (IsPrevFree(b))
    {
        Block* prev = b->prevPhys;
        BlockRemove(c, prev);
        b = Absorb(prev, b);
    }
    return b;
}

Block* MergeNext(Control* c, Block* b)
{
    Block* next = NextPhys(b);
    // The sentinel is marked used, so merging stops at the end of the region.
    if (IsFree(next))
    {
        BlockRemove(c, next);
        b = Absorb(b, next);
    }
    return b;
}

void TrimFree(Control* c, Block* b, std::size_t size)
{
    if (CanSplit(b, size))
    {
        Block* remaining = Split(b, size);
        LinkNext(b);
        // b still counts as free here; MarkAsUsed in PrepareUsed later clears this flag again.
        SetPrevFree(remaining);
        BlockInsert(c, remaining);
    }
}

// Shrinks a block in use. Unlike in TrimFree, the block after the remainder may be free, so the
// two are merged before listing to keep free blocks from lying side by side.
void TrimUsed(Control* c, Block* b, std::size_t size)
{
    if (CanSplit(b, size))
    {
        Block* remaining = Split(b, size);
        SetPrevUsed(remaining);
        remaining = MergeNext(c, remaining);
        BlockInsert(c, remaining);
    }
}

Block* TrimFreeLeading(Control* c, Block* b, std::size_t size)
{
    Block* remaining = b;
    if (CanSplit(b, size))
    {
        // The remainder's payload starts 8 bytes after the kept part ends, for its header. Keeping
        // size - 8 bytes puts that payload exactly size bytes after b's: for a gap of 80, b keeps
        // 72.
        remaining = Split(b, size - kHeaderOverhead);
        SetPrevFree(remaining);
        LinkNext(b);
        BlockInsert(c, b);
    }
    return remaining;
}

Block* LocateFree(Control* c, std::size_t size)
{
    // A size of 0 stands for a refused request, so empty and oversized requests both end as null
    // in the callers.
    if (!size)
        return nullptr;
    int fl = 0, sl = 0;
    MappingSearch(size, &fl, &sl);
    Block* b = SearchSuitableBlock(c, &fl, &sl);
    if (!b || b == &c->blockNull)
        return nullptr;
    RemoveFreeBlock(c, b, fl, sl);
    return b;
}

// Expects b already off its list. The surplus is cut off while b is still marked free, then b and
// its successor are marked together.
void* PrepareUsed(Control* c, Block* b, std::size_t size)
{
    if (!b)
        return nullptr;
    TrimFree(c, b, size);
    MarkAsUsed(b);
    return ToPtr(b);
}

Control* ToControl(tlsf_t tlsf) { return static_cast<Control*>(tlsf); }
}

std::size_t tlsf_min_pool_bytes()
{
    return kMinPoolBytes;
}

tlsf_t tlsf_create(void* mem, std::size_t bytes)
{
    // The minimum is tested first, so the subtraction after it cannot wrap.
    if (bytes < kMinPoolBytes || AlignDownSize(bytes - kControlSize - kPoolOverhead, kAlignSize) > kBlockSizeMax)
    {
        std::printf("tlsf_create: Pool size must be at least %d bytes.\n", int(kMinPoolBytes));
        return nullptr;
    }
    Control* c = static_cast<Control*>(mem);
    c->blockNull.nextFree = &c->blockNull;
    c->blockNull.prevFree = &c->blockNull;
    c->blockNull.prevPhys = nullptr;
    c->blockNull.size = 0;
    c->flBitmap = 0;
    for (int i = 0; i < kFlIndexCount; ++i)
    {
        c->slBitmap[i] = 0;
        for (int j = 0; j < kSlIndexCount; ++j)
            c->blocks[i][j] = &c->blockNull;
    }

    // The first block's prevPhys word overlaps the end of the control
    // structure; it is never read because the first block has no predecessor.
    char* pool = static_cast<char*>(mem) + kControlSize;
    std::size_t poolBytes = AlignDownSize(bytes - kControlSize - kPoolOverhead, kAlignSize);
    // Starts one word before the pool, so that the size word is the pool's first word and the
    // payload follows it.
    Block* b = OffsetToBlock(pool, -std::ptrdiff_t(kHeaderOverhead));
    b->size = 0;
    SetBlockSize(b, poolBytes);
    SetFree(b);
    SetPrevUsed(b);
    BlockInsert(c, b);

    // The zero-sized sentinel stops the walk, and its used state stops merging. Its prev-free flag
    // matches the single free block before it.
    Block* sentinel = LinkNext(b);
    sentinel->size = 0;
    SetUsed(sentinel);
    SetPrevFree(sentinel);
    return c;
}

void* tlsf_malloc(tlsf_t tlsf, std::size_t size)
{
    Control* c = ToControl(tlsf);
    std::size_t adjust = AdjustRequestSize(size, kAlignSize);
    return PrepareUsed(c, LocateFree(c, adjust), adjust);
}

void* tlsf_memalign(tlsf_t tlsf, std::size_t alignment, std::size_t size)
{
    Control* c = ToControl(tlsf);
    std::size_t adjust = AdjustRequestSize(size, kAlignSize);
    if (!adjust)
        return nullptr;
    if (alignment <= kAlignSize)
        return PrepareUsed(c, LocateFree(c, adjust), adjust);

    // Room for the request, the worst misalignment and a leading free block
    // that takes the gap back to the heap.
    const std::size_t gapMinimum = sizeof(Block);
    // For 100 bytes aligned to 64 this asks for 104 + 64 + 32 = 200, rounded up to 256.
    std::size_t withGap = AdjustRequestSize(adjust + alignment + gapMinimum, alignment);
    if (!withGap)
        return nullptr;
    Block* b = LocateFree(c, withGap);
    if (!b)
        return nullptr;

    char* ptr = static_cast<char*>(ToPtr(b));
    char* aligned = AlignPtr(ptr, alignment);
    std::size_t gap = std::size_t(aligned - ptr);
    // A gap below 32 bytes cannot become a block of its own, so the address moves on to a later
    // boundary. With alignment 64 and a gap of 16, the offset is 64 and the gap becomes 80.
    if (gap && gap < gapMinimum)
    {
        std::size_t remain = gapMinimum - gap;
        std::size_t offset = remain > alignment ? remain : alignment;
        aligned = AlignPtr(aligned + offset, alignment);
        gap = std::size_t(aligned - ptr);
    }
    if (gap)
        b = TrimFreeLeading(c, b, gap);
    return PrepareUsed(c, b, adjust);
}

bool tlsf_resize_in_place(tlsf_t tlsf, void* ptr, std::size_t size)
{
    Control* c = ToControl(tlsf);
    Block* b = FromPtr(ptr);
    std::size_t adjust = AdjustRequestSize(size, kAlignSize);
    if (!adjust)
        return false;
    std::size_t current = BlockSize(b);
    if (adjust > current)
    {
        Block* next = NextPhys(b);
        // Merging also gains the neighbour's header: 64 bytes followed by a free 56 can grow to 64
        // + 56 + 8 = 128.
        if (!IsFree(next) || current + BlockSize(next) + kHeaderOverhead < adjust)
            return false;
        MergeNext(c, b);
        // The block after the absorbed one still has its prev-free flag set, and this clears it.
        MarkAsUsed(b);
    }
    TrimUsed(c, b, adjust);
    return true;
}

void tlsf_free(tlsf_t tlsf, void* ptr)
{
    if (!ptr)
        return;
    Control* c = ToControl(tlsf);
    Block* b = FromPtr(ptr);
    // Marking comes first because merging only updates sizes and back pointers; the successor's
    // prev-free flag is set here.
    MarkAsFree(b);
    b = MergePrev(c, b);
    b = MergeNext(c, b);
    BlockInsert(c, b);
}

std::size_t tlsf_block_size(const void* ptr)
{
    return ptr ? BlockSize(FromPtr(ptr)) : 0;
}

int tlsf_check(tlsf_t tlsf)
{
    Control* c = ToControl(tlsf);
    int problems = 0;
    for (int i = 0; i < kFlIndexCount; ++i)
    {
        for (int j = 0; j < kSlIndexCount; ++j)
        {
            bool flBit = c->flBitmap & (1u << i);
            bool slList = c->slBitmap[i];
            bool slBit = c->slBitmap[i] & (1u << j);
            Block* b = c->blocks[i][j];
            if (!flBit && slList)
                ++problems; // second-level list without its first-level bit
            if (!slBit)
            {
                if (b != &c->blockNull)
                    ++problems; // empty list that holds a block
                continue;
            }
            if (b == &c->blockNull)
                ++problems; // listed as non-empty but empty
            for (; b != &c->blockNull; b = b->nextFree)
            {
                int fl, sl;
                if (!IsFree(b))
                    ++problems;
                if (IsPrevFree(b))
                    ++problems;
                if (IsFree(NextPhys(b)))
                    ++problems; // free neighbours are always merged
                if (!IsPrevFree(NextPhys(b)))
                    ++problems;
                if (BlockSize(b) < kBlockSizeMin)
                    ++problems;
                MappingInsert(BlockSize(b), &fl, &sl);
                if (fl != i || sl != j)
                    ++problems; // block in the wrong list
            }
        }
    }
    return problems;
}

int tlsf_walk_pool(tlsf_t tlsf, tlsf_walker walker, void* user)
{
    // Follows physical order by size alone, independently of the free lists, from the first block
    // to the sentinel.
    char* pool = static_cast<char*>(tlsf) + kControlSize;
    Block* b = OffsetToBlock(pool, -std::ptrdiff_t(kHeaderOverhead));
    int problems = 0;
    bool prevFree = false;
    while (b && !IsLast(b))
    {
        if (IsPrevFree(b) != prevFree)
            ++problems;
        // The block's header is read again after this call, so the walker must not allocate, free
        // or resize in this heap.
        if (walker)
            walker(ToPtr(b), BlockSize(b), !IsFree(b), user);
        prevFree = IsFree(b);
        Block* next = NextPhys(b);
        if (prevFree && next->prevPhys != b)
            ++problems;
        b = next;
    }
    // The loop ends before testing the sentinel, whose flag must still match the last block.
    if (b && IsPrevFree(b) != prevFree)
        ++problems;
    return problems;
}
