#include "data/BackgroundFetch.h"

#include "base/CryoError.h"
#include "data/DbError.h"

#include <chrono>

namespace {

// How long a cancelled reading may take to end before its attachment is cut.
constexpr auto kCancelGrace = std::chrono::milliseconds(1000);

// The reader's attachment was lost: the program's own, to the same server,
// has likely gone with it. Asked now, one that is gone is marked lost, so the
// next command attaches again instead of failing on it.
void checkStillAttached(FbConnection &main)
{
    if (!main.isOpen() || main.isLost() || !*main.handle())
        return;
    ISC_STATUS_ARRAY status;
    fb_ping(status, main.handle());
    try {
        main.verify(status);
    } catch (const DbError &) {
        // Marked lost when it is; the reading's own message tells the user.
    }
}

}

BackgroundFetch::BackgroundFetch(FbConnection &main)
    : m_main(main), m_statement(m_connection)
{
}

BackgroundFetch::~BackgroundFetch()
{
    detach();
}

void BackgroundFetch::start(const QString &sql, const Bindings &bindings, std::function<void()> arrived)
{
    stop();
    // The attachment stays for the list's next reading (a search, a title
    // click, a refresh): attaching and preparing anew would cost more than
    // reading ten thousand rows.
    // An attachment made before the program's own was made again (after a
    // lost connection or another database) belongs to what is gone.
    if (m_connection.isOpen() && m_mainGeneration != m_main.generation())
        release();
    // A new attachment is made by the worker: attaching takes long enough to
    // be felt in a window waiting for it.
    std::optional<FbConnection::Params> attach;
    if (!m_connection.isOpen()) {
        attach = m_main.params();
        m_mainGeneration = m_main.generation();
    }
    m_statement.setSql(sql);
    for (const auto &pair : bindings)
        m_statement.bindValue(pair.first, pair.second);
    m_arrived = std::move(arrived);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_blocks.clear();
        m_opened.reset();
        m_error.clear();
        m_attachRefused = false;
    }
    m_cancelled = false;
    m_announced = false;
    m_ended = false;
    m_thread = std::thread([this, attach] { run(attach); });
}

void BackgroundFetch::run(const std::optional<FbConnection::Params> &attach)
{
    const auto announce = [this] {
        m_changed.notify_all();
        if (!m_announced.exchange(true) && m_arrived)
            m_arrived();
    };
    const auto finish = [&](const QString &error, bool lost = false) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_error = error;
            m_errorLost = lost;
            m_ended = true;
        }
        announce();
    };
    if (attach) {
        // Under the lock, so a stop waits for the attachment and then cancels on it.
        std::lock_guard<std::mutex> lock(m_attachment);
        try {
            m_connection.open(*attach);
        } catch (const CryoError &e) {
            {
                std::lock_guard<std::mutex> blocks(m_mutex);
                m_attachRefused = true;
            }
            finish(m_cancelled ? QString() : e.message());
            return;
        }
    }
    if (m_cancelled) {
        finish(QString());
        return;
    }
    try {
        const auto opened = [&](RowSet &&columns) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_opened = std::move(columns);
            }
            m_changed.notify_all();
        };
        m_statement.selectInBlocks(kFirstRows, kBlockRows, kFirstWaitMs, opened, [&](RowSet &&rows) {
            if (m_cancelled)
                return false;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_blocks.push_back(std::move(rows));
            }
            announce();
            return !m_cancelled.load();
        });
        finish(QString());
    } catch (const DbError &e) {
        release();
        finish(m_cancelled ? QString() : e.message(), e.isConnectionLost());
    } catch (const CryoError &e) {
        release();
        finish(m_cancelled ? QString() : e.message());
    } catch (const std::exception &e) {
        release();
        finish(QString::fromLocal8Bit(e.what()));
    }
}

QString BackgroundFetch::errorText() const
{
    // Worded here, on the caller's thread, as the program's own attachment words it.
    return m_errorLost ? m_main.lostMessage(m_error) : m_error;
}

void BackgroundFetch::release()
{
    std::lock_guard<std::mutex> lock(m_attachment);
    try {
        m_connection.close();
    } catch (const DbError &) {
        // The worker's attachment holds no file of the user's; the next reading makes a new one.
    }
}

BackgroundFetch::Taken BackgroundFetch::take(int waitMs)
{
    Taken taken;
    std::unique_lock<std::mutex> lock(m_mutex);
    if (waitMs > 0 && m_blocks.empty() && !m_ended)
        m_changed.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return !m_blocks.empty() || m_ended; });
    m_announced = false;
    while (!m_blocks.empty()) {
        taken.blocks.push_back(std::move(m_blocks.front()));
        m_blocks.pop_front();
    }
    taken.ended = m_ended;
    taken.error = errorText();
    const bool lost = m_ended && m_errorLost;
    lock.unlock();
    if (lost)
        checkStillAttached(m_main);
    return taken;
}

RowSet BackgroundFetch::first(bool *last, int waitMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    // A refusal comes when the statement is prepared, so until then it is waited for whatever it takes.
    while (m_blocks.empty() && !m_ended) {
        if (!m_opened)
            m_changed.wait(lock);
        else if (m_changed.wait_until(lock, deadline) == std::cv_status::timeout)
            break;
    }
    if (m_blocks.empty() && !m_ended && m_opened) {
        *last = false;
        RowSet none = std::move(*m_opened);
        m_opened.reset();
        return none;
    }
    if (m_blocks.empty()) {
        const DbError error(m_error.isEmpty() ? QStringLiteral("The list could not be read.") : errorText(), 0, 0,
                            m_errorLost);
        lock.unlock();
        if (error.isConnectionLost())
            checkStillAttached(m_main);
        throw error;
    }
    RowSet rows = std::move(m_blocks.front());
    m_blocks.pop_front();
    *last = m_blocks.empty() && m_ended && m_error.isEmpty();
    return rows;
}

bool BackgroundFetch::attachRefused()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_attachRefused;
}

bool BackgroundFetch::firstReady(int waitMs, bool pastDeadline)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto ready = [&] { return !m_blocks.empty() || m_ended || (pastDeadline && m_opened); };
    return m_changed.wait_for(lock, std::chrono::milliseconds(waitMs), ready);
}

void BackgroundFetch::stop()
{
    if (!m_thread.joinable())
        return;
    m_cancelled = true;
    bool cancelled = false;
    if (!m_ended) {
        std::lock_guard<std::mutex> lock(m_attachment);
        if (m_connection.isOpen()) {
            m_connection.cancelOperation();
            cancelled = true;
        }
    }
    if (cancelled) {
        // A server over the network that is working out the next rows may
        // not heed the cancel: the attachment's client side is cut, so the
        // worker's call returns.
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_changed.wait_for(lock, kCancelGrace, [this] { return m_ended.load(); })) {
            lock.unlock();
            std::lock_guard<std::mutex> attachment(m_attachment);
            ISC_STATUS_ARRAY status;
            if (m_connection.handle() && *m_connection.handle())
                fb_cancel_operation(status, m_connection.handle(), fb_cancel_abort);
        }
    }
    m_thread.join();
    // A cancel that came after the last call would refuse the attachment's next one.
    if (cancelled)
        release();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_blocks.clear();
    m_ended = true;
}

void BackgroundFetch::detach()
{
    stop();
    release();
}
