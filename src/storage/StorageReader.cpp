/*
 * Runs one background read of the storage places and the per-box tube counts on a worker thread
 * with a connection of its own. Each part is handed into a shared Result under a mutex, and the
 * ready callback signals it. The caller collects the parts with take() and ends the worker with
 * stop(), which the destructor also calls.
 */
#include "storage/StorageReader.h"

#include "base/CryoError.h"
#include "data/SqlQuery.h"

StorageReader::~StorageReader()
{
    stop();
}

void StorageReader::start(const FbConnection::Params &params, std::function<void()> ready)
{
    // A previous worker must be joined before m_thread is assigned again, since assigning to a
    // joinable std::thread terminates the program.
    stop();
    m_cancelled = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_result = Result();
        m_ready = std::move(ready);
    }
    m_thread = std::thread([this, params] {
        FbConnection connection;
        QString error;
        try {
            // Attaching takes a while too: here, not on the window's thread.
            connection.open(params);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // Checked under the lock, so a stop() that arrived during the attach is honoured
                // before the pointer is published for cancelOperation.
                if (m_cancelled) {
                    connection.close();
                    return;
                }
                m_connection = &connection;
            }
            StoragePlaces places = StorageService::readPlaces(connection);
            hand([&](Result &r) { r.places = std::move(places); });
            SqlQuery q(connection);
            q.setSql(StorageService::countsStatement());
            RowSet counts = q.select();
            hand([&](Result &r) { r.counts = std::move(counts); });
        } catch (const CryoError &e) {
            error = e.message();
        } catch (const std::exception &e) {
            error = QString::fromLocal8Bit(e.what());
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Cleared before closing, under the same lock, so stop() never cancels on a connection
            // that is closing or gone.
            m_connection = nullptr;
            try {
                connection.close();
            } catch (const CryoError &) {
                // An attachment of its own that only read: nothing of the user's is lost.
            }
        }
        // The error is handed on only after the connection is closed.
        if (!error.isEmpty())
            hand([&](Result &r) { r.error = error; });
    });
}

void StorageReader::hand(const std::function<void(Result &)> &add)
{
    std::function<void()> ready;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_cancelled)
            return;
        add(m_result);
        // ready is copied and called outside the lock, because a ready that calls take() would
        // otherwise lock the mutex twice.
        ready = m_ready;
    }
    if (ready)
        ready();
}

StorageReader::Result StorageReader::take()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Moving the result out and resetting it leaves only what arrives later for the next call.
    Result out = std::move(m_result);
    m_result = Result();
    return out;
}

void StorageReader::stop()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Cancelling the running statement lets a long count end early, rather than making join
        // wait for it.
        m_cancelled = true;
        if (m_connection)
            m_connection->cancelOperation();
    }
    m_thread.join();
}
