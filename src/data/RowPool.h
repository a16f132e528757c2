#pragma once

#include "data/RowSet.h"

#include <mutex>
#include <vector>

// Full-size chunks of rows let go, kept for the rows fetched next: a reload
// lets go of the old rows just before the new ones arrive, and every fresh
// page costs a fault. Rows are filled and let go on any thread.
class RowSet::Pool
{
public:
    static Pool &instance()
    {
        static Pool *pool = new Pool;   // outlives every static RowSet
        return *pool;
    }
    Bytes take()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_free.empty())
            return Bytes();
        Bytes bytes = std::move(m_free.back());
        m_free.pop_back();
        return bytes;
    }
    // Keeps a full-size chunk, or lets it go.
    void give(Bytes bytes)
    {
        if (!bytes || !bytes.get_deleter().mapped)
            return;
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_free.size() < kKept)
            m_free.push_back(std::move(bytes));
    }

    void clear()
    {
        std::vector<Bytes> spare;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            spare.swap(m_free);
        }
    }

private:
    static constexpr size_t kKept = 16;
    std::mutex m_lock;
    std::vector<Bytes> m_free;
};
