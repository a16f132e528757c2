#pragma once

#include "data/FbConnection.h"
#include "data/RowSet.h"
#include "storage/StorageService.h"

#include <QString>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// Reads the storage tree's places, then the tubes per box
// (StorageService::countsStatement), on a worker thread through an
// attachment of its own, made there too: on a large collection the places
// take longer than a box's map and the count a second or more, which the
// window must not wait for.
class StorageReader
{
public:
    StorageReader() = default;
    ~StorageReader();
    StorageReader(const StorageReader &) = delete;
    StorageReader &operator=(const StorageReader &) = delete;

    // Starts a reading of the database params name (one still running is
    // stopped first); ready runs on the worker each time take() has more:
    // once the places are read, once they are counted, or with the error
    // when the reading failed.
    void start(const FbConnection::Params &params, std::function<void()> ready);
    struct Result
    {
        std::optional<StoragePlaces> places;
        std::optional<RowSet> counts;   // BOXID, count
        QString error;                  // the database's message when the reading failed
    };
    // What has come since the last call.
    Result take();
    // Cancels a reading running and waits for the worker to go.
    void stop();

private:
    void hand(const std::function<void(Result &)> &add);

    std::thread m_thread;
    std::mutex m_mutex;              // the attachment against cancelling on it, and the result
    FbConnection *m_connection = nullptr;   // the worker's, while it is open
    std::atomic<bool> m_cancelled{false};
    Result m_result;
    std::function<void()> m_ready;
};
