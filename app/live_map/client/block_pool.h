#pragma once

#include <QMutex>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <vector>

namespace vantorel::live_map_detail {

/// Blocks of one size kept for reuse. Every stream message replaces records by the ten
/// thousand, and glibc's malloc sorts its bins on each of those allocations (after a large
/// fleet was read and freed, for milliseconds per message), which costs more than the merge
/// itself. Blocks are therefore carved from slabs of many and never go back to the heap: the
/// pool holds as many as were ever in use at once. Each thread keeps a few blocks at hand and
/// trades them with the shared store in batches, so blocks freed where views let go of records
/// serve the thread that merges. Kept blocks are listed in arrays, not linked through
/// themselves: taking one then never waits for a cold block to be read.
template <std::size_t Size>
class BlockPool
{
public:
    static void* take()
    {
        if (threadGone) {
            QMutexLocker lock(&mutex);
            std::vector<void*>& kept = shared();
            if (kept.empty())
                addSlab(kept);
            void* block = kept.back();
            kept.pop_back();
            return block;
        }
        Local& local = localHere;
        if (local.count == 0)
            refill(local);
        void* block = local.blocks[--local.count];
        // Blocks are taken by the thousand, one after another, and written whole at once: the
        // next one is asked for now, so that writing it does not wait on memory.
        if (local.count > 0) {
            const auto* next = static_cast<const char*>(local.blocks[local.count - 1]);
            for (std::size_t offset = 0; offset < Size; offset += 64)
                __builtin_prefetch(next + offset, 1);
        }
        return block;
    }

    static void give(void* pointer)
    {
        if (threadGone) {
            QMutexLocker lock(&mutex);
            shared().push_back(pointer);
            return;
        }
        Local& local = localHere;
        if (local.count == localCapacity)
            spill(local, batch);
        local.blocks[local.count++] = pointer;
    }

private:
    static constexpr std::size_t batch = 256;
    static constexpr std::size_t localCapacity = 2 * batch;
    // Blocks start where an object of the default alignment may.
    static constexpr std::size_t stride = (Size + __STDCPP_DEFAULT_NEW_ALIGNMENT__ - 1)
        / __STDCPP_DEFAULT_NEW_ALIGNMENT__ * __STDCPP_DEFAULT_NEW_ALIGNMENT__;

    struct Local
    {
        void* blocks[localCapacity];
        std::size_t count = 0;
        ~Local()
        {
            threadGone = true;
            spill(*this, count);
        }
    };

    /// Adds the blocks of a new slab to `kept` (the mutex held).
    static void addSlab(std::vector<void*>& kept)
    {
        auto* slab = static_cast<unsigned char*>(::operator new(batch* stride));
        for (std::size_t i = 0; i < batch; ++i)
            kept.push_back(slab + i * stride);
    }

    static void refill(Local& local)
    {
        QMutexLocker lock(&mutex);
        std::vector<void*>& kept = shared();
        if (kept.empty())
            addSlab(kept);
        const std::size_t moved = std::min(batch, kept.size());
        std::copy(kept.end() - std::ptrdiff_t(moved), kept.end(), local.blocks + local.count);
        kept.resize(kept.size() - moved);
        local.count += moved;
    }

    /// Moves the last `count` blocks to the shared store.
    static void spill(Local& local, std::size_t count)
    {
        QMutexLocker lock(&mutex);
        std::vector<void*>& kept = shared();
        for (; count > 0 && local.count > 0; --count)
            kept.push_back(local.blocks[--local.count]);
    }

    static std::vector<void*>& shared()
    {
        // Never destroyed: records may still be released while the process ends.
        static auto* kept = new std::vector<void*>();
        return *kept;
    }

    static inline QBasicMutex mutex;
    static inline thread_local Local localHere;
    static inline thread_local bool threadGone = false;
};

/// Allocates single objects from BlockPool (what std::allocate_shared asks for).
template <typename T>
struct PooledAllocator
{
    using value_type = T;

    PooledAllocator() = default;
    template <typename U>
    PooledAllocator(const PooledAllocator<U>&) // NOLINT: allocators convert implicitly
    { }

    T* allocate(std::size_t count)
    {
        if (count != 1 || alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__)
            return std::allocator<T>().allocate(count);
        return static_cast<T*>(BlockPool<sizeof(T)>::take());
    }

    void deallocate(T* pointer, std::size_t count)
    {
        if (count != 1 || alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
            std::allocator<T>().deallocate(pointer, count);
            return;
        }
        BlockPool<sizeof(T)>::give(pointer);
    }

    template <typename U>
    bool operator==(const PooledAllocator<U>&) const
    {
        return true;
    }
};

} // namespace vantorel::live_map_detail
