#pragma once

#include "data/FbConnection.h"
#include "data/RowSet.h"
#include "data/SqlQuery.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// Reads a statement's rows on a worker thread through an attachment of its
// own, made at the first reading and kept for the next ones (let go when a
// reading fails or is stopped), so a long list arrives while the program
// stays responsive. The rows come over in blocks, all
// from one snapshot of the database.
class BackgroundFetch
{
public:
    explicit BackgroundFetch(FbConnection &main);
    ~BackgroundFetch();
    BackgroundFetch(const BackgroundFetch &) = delete;
    BackgroundFetch &operator=(const BackgroundFetch &) = delete;

    // Rows in the first block, which the caller waits for, and in each later one.
    static constexpr int kFirstRows = 1000;
    static constexpr int kBlockRows = 8192;
    // A list whose first block is slow to fill (a search the database scans
    // for) shows what it has after this long, and goes on growing.
    static constexpr int kFirstWaitMs = 250;

    // Starts reading; a fetch still running is stopped first. arrived runs on
    // the worker thread whenever blocks wait to be taken (once until they
    // are). The worker makes the attachment when there is none: a refused
    // one ends the reading with attachRefused() true and nothing read.
    void start(const QString &sql, const Bindings &bindings, std::function<void()> arrived);

    struct Taken
    {
        std::vector<RowSet> blocks;
        bool ended = false;
        QString error;   // the database's message when the reading failed (a lost connection said so)
    };
    // What arrived since the last call, waiting up to waitMs for something.
    Taken take(int waitMs = 0);
    // Waits for the first block or the end, at most waitMs once the
    // statement is prepared (then the rows so far, perhaps none, as while the
    // database sorts); throws DbError when the statement was refused before
    // any row came. last tells whether the block is the whole result.
    RowSet first(bool *last, int waitMs = kFirstWaitMs);
    // Waits at most waitMs: true once first() would return at once (a block
    // or the end came, or, with pastDeadline, the statement is open).
    bool firstReady(int waitMs, bool pastDeadline);
    // The reading ended because no attachment of its own could be made.
    bool attachRefused();

    bool running() const { return m_thread.joinable() && !m_ended; }
    // The worker has not been waited for: it may still announce.
    bool busy() const { return m_thread.joinable(); }
    // Cancels the reading and waits for the worker to go; what it read is dropped.
    void stop();
    // Stops, and lets go of the attachment: the program's own closes or changes.
    void detach();

private:
    void run(const std::optional<FbConnection::Params> &attach);
    void release();   // closes the attachment, also on the worker
    QString errorText() const;   // under m_mutex

    FbConnection &m_main;
    FbConnection m_connection;
    quint64 m_mainGeneration = 0;   // of the program's attachment when this one was made
    std::mutex m_attachment;   // closing it against cancelling on it
    SqlQuery m_statement;
    std::thread m_thread;
    std::function<void()> m_arrived;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<RowSet> m_blocks;
    std::optional<RowSet> m_opened;   // the columns, once the statement is accepted
    std::atomic<bool> m_ended{true};
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_announced{false};
    QString m_error;
    bool m_errorLost = false;   // the attachment was lost
    bool m_attachRefused = false;
};
