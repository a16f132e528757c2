#include "data/RowPool.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

void RowSet::FreeBytes::operator()(char *p) const noexcept
{
#ifdef __linux__
    if (mapped) {
        munmap(p, kChunkSize);
        return;
    }
#endif
    std::free(p);
}

RowSet::Bytes RowSet::allocate(size_t n)
{
#ifdef __linux__
    // A list of a million rows fills a few hundred full chunks; in small
    // pages each would cost over five hundred page faults, which on a virtual
    // machine take longer than reading the rows.
    if (n == kChunkSize) {
        void *area = mmap(nullptr, 2 * size_t(kChunkSize), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (area == MAP_FAILED)
            throw std::bad_alloc();
        const auto start = reinterpret_cast<std::uintptr_t>(area);
        const std::uintptr_t aligned = (start + kChunkSize - 1) & ~std::uintptr_t(kChunkSize - 1);
        if (aligned > start)
            munmap(area, aligned - start);
        if (const size_t tail = start + 2 * size_t(kChunkSize) - (aligned + kChunkSize))
            munmap(reinterpret_cast<void *>(aligned + kChunkSize), tail);
        madvise(reinterpret_cast<void *>(aligned), kChunkSize, MADV_HUGEPAGE);
        return Bytes(reinterpret_cast<char *>(aligned), FreeBytes{true});
    }
#endif
    char *p = static_cast<char *>(std::malloc(std::max<size_t>(n, 1)));
    if (!p)
        throw std::bad_alloc();
    return Bytes(p, FreeBytes{false});
}

void RowSet::releaseSpareChunks()
{
    Pool::instance().clear();
}
