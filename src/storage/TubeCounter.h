#pragma once

#include "data/FbConnection.h"
#include "data/RowSet.h"

#include <QString>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// Counts the tubes per box (StorageService::countsStatement) on a worker
// thread through an attachment of its own, made there too: on a large
// collection the count takes a second or more, which the window must not wait for.
class TubeCounter
{
public:
    TubeCounter() = default;
    ~TubeCounter();
    TubeCounter(const TubeCounter &) = delete;
    TubeCounter &operator=(const TubeCounter &) = delete;

    // Starts a count of the database params name (a count still running is
    // stopped first); done runs on the worker once take() has the result.
    void start(const FbConnection::Params &params, std::function<void()> done);
    struct Result
    {
        RowSet counts;   // BOXID, count
        QString error;   // the database's message when the count failed
    };
    // The result once the count is over, else nothing.
    std::optional<Result> take();
    // Cancels a count running and waits for the worker to go.
    void stop();

private:
    std::thread m_thread;
    std::mutex m_mutex;              // the attachment against cancelling on it, and the result
    FbConnection *m_connection = nullptr;   // the worker's, while it is open
    std::atomic<bool> m_cancelled{false};
    std::optional<Result> m_result;
};
