#include "engine/physics/BulletMemory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <LinearMath/btAlignedAllocator.h>

namespace
{
constexpr int CLASS_COUNT = 12;  // 32 B .. 64 KB of payload
constexpr size_t SMALLEST = 32;
constexpr uint64_t KEPT = 0x6b65707442756c6cULL;   // a block of the lists
constexpr uint64_t PLAIN = 0x706c61696e42756cULL;  // a block too large for them
constexpr uint64_t FREED = 0x6672656564427563ULL;

// Sixteen bytes ahead of every block, so the block keeps malloc's alignment.
struct Header
{
    uint64_t magic;
    uint64_t sizeClass;
};
static_assert(sizeof(Header) == 16);

struct FreeBlock
{
    FreeBlock* next;
};

struct Lists
{
    std::mutex lock;  // Bullet objects may be built off the main thread (scene loads)
    FreeBlock* free[CLASS_COUNT] = {};
    long long live = 0;
};

Lists& State()
{
    static Lists lists;  // lives to the end: blocks are given back during static teardown too
    return lists;
}

int ClassOf(size_t size)
{
    size_t capacity = SMALLEST;
    for (int c = 0; c < CLASS_COUNT; ++c, capacity <<= 1)
        if (size <= capacity)
            return c;
    return -1;
}

void* Allocate(size_t size)
{
    const int c = ClassOf(size);
    if (c < 0) {
        auto* h = static_cast<Header*>(std::calloc(1, sizeof(Header) + size));
        if (!h)
            return nullptr;
        h->magic = PLAIN;
        h->sizeClass = 0;
        return h + 1;
    }
    const size_t capacity = SMALLEST << c;
    Lists& s = State();
    Header* h = nullptr;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (FreeBlock* b = s.free[c]) {
            s.free[c] = b->next;
            h = reinterpret_cast<Header*>(b) - 1;
        }
        ++s.live;
    }
    if (!h) {
        h = static_cast<Header*>(std::malloc(sizeof(Header) + capacity));
        if (!h) {
            std::lock_guard<std::mutex> guard(s.lock);
            --s.live;
            return nullptr;
        }
    }
    h->magic = KEPT;
    h->sizeClass = uint64_t(c);
    // Bullet's own allocator hands out zeroed memory; some of its code may count on it.
    std::memset(h + 1, 0, capacity);
    return h + 1;
}

void Release(void* p)
{
    if (!p)
        return;
    Header* h = static_cast<Header*>(p) - 1;
    if (h->magic == PLAIN) {
        h->magic = FREED;
        std::free(h);
        return;
    }
    if (h->magic != KEPT || h->sizeClass >= uint64_t(CLASS_COUNT)) {
        // Made by Bullet's default allocator (plain malloc) before the lists were installed.
        std::free(p);
        return;
    }
    h->magic = FREED;
    Lists& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    auto* b = reinterpret_cast<FreeBlock*>(p);
    b->next = s.free[h->sizeClass];
    s.free[h->sizeClass] = b;
    --s.live;
}

struct InstallFirst
{
    InstallFirst() { BulletMemory::Install(); }
} installFirst;
}  // namespace

void BulletMemory::Install()
{
    static std::once_flag once;
    std::call_once(once, [] {
        State();
        btAlignedAllocSetCustom(Allocate, Release);
    });
}

long long BulletMemory::LiveBlocks()
{
    Lists& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.live;
}
