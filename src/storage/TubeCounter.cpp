/*
 * Runs the storage count statement on a worker thread over a connection it opens there, and hands
 * back the rows or the error text through a mutex-guarded optional. start() stops any earlier
 * worker first. stop() sets the cancelled flag, cancels the operation on the worker's connection
 * while it is published in m_connection, and joins. A cancelled worker stores no result and never
 * calls done.
 */
#include "storage/TubeCounter.h"

#include "base/CryoError.h"
#include "data/SqlQuery.h"
#include "storage/StorageService.h"

TubeCounter::~TubeCounter()
{
    // The worker captures this, so it is joined before the object goes.
    stop();
}

void TubeCounter::start(const FbConnection::Params &params, std::function<void()> done)
{
    stop();
    m_cancelled = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A result left from an earlier count is dropped so take() cannot return it.
        m_result.reset();
    }
    m_thread = std::thread([this, params, done = std::move(done)] {
        Result result;
        FbConnection connection;
        try {
            // Attaching takes a while too: here, not on the window's thread.
            connection.open(params);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // Checked under the mutex: either stop() sees the connection and cancels on it, or
                // the worker sees the flag and leaves before querying.
                if (m_cancelled) {
                    connection.close();
                    return;
                }
                m_connection = &connection;
            }
            SqlQuery q(connection);
            q.setSql(StorageService::countsStatement());
            result.counts = q.select();
        } catch (const CryoError &e) {
            result.error = e.message();
        } catch (const std::exception &e) {
            result.error = QString::fromLocal8Bit(e.what());
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Cleared under the lock before the local connection closes and goes out of scope, so
            // stop() never cancels on it afterwards.
            m_connection = nullptr;
            try {
                connection.close();
            } catch (const CryoError &) {
                // An attachment of its own that only read: nothing of the user's is lost.
            }
            if (m_cancelled)
                return;
            m_result = std::move(result);
        }
        // done is called outside the lock, so it may call take() without deadlocking.
        if (done)
            done();
    });
}

std::optional<TubeCounter::Result> TubeCounter::take()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The result is moved out and reset, so each one is taken once.
    std::optional<Result> out = std::move(m_result);
    m_result.reset();
    return out;
}

void TubeCounter::stop()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cancelled = true;
        if (m_connection)
            m_connection->cancelOperation();
    }
    m_thread.join();
}
