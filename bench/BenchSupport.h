#pragma once

#include "base/UserInterface.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <vector>

// The process's resident memory in KiB, as the kernel counts it.
inline long rssKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

// Milliseconds one run takes.
inline double msOf(const std::function<void()> &run)
{
    QElapsedTimer t;
    t.start();
    run();
    return t.nsecsElapsed() / 1e6;
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The event loop's longest silence, in ms beyond a 10 ms timer's period,
// from the moment start runs in it until done says the work is over;
// restart() counts from that moment on only.
class StallMeter
{
public:
    double measure(const std::function<void()> &start, const std::function<bool()> &done)
    {
        QEventLoop loop;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(10);
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            const qint64 now = m_clock.nsecsElapsed();
            m_worst = std::max(m_worst, (now - m_last) / 1e6 - 10);
            m_last = now;
            if (done())
                loop.quit();
        });
        QTimer::singleShot(0, &loop, [&] { start(); });
        m_clock.start();
        restart();
        tick.start();
        loop.exec();
        return std::max(0.0, m_worst);
    }
    void restart()
    {
        m_last = m_clock.nsecsElapsed();
        m_worst = 0;
    }

private:
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    double m_worst = 0;
};

inline double stallOf(const std::function<void()> &start, const std::function<bool()> &done)
{
    return StallMeter().measure(start, done);
}

// Answers nothing: the windows a bench opens ask no one.
class NoUi : public UserInterface
{
public:
    void showMessage(const QString &) override {}
    void showError(const QString &) override {}
    bool askYesNo(const QString &) override { return false; }
    ConflictChoice chooseOnConflict(const ConflictQuestion &) override { return ConflictChoice::Back; }
    std::optional<QString> openFileName(const FileRequest &) override { return std::nullopt; }
    std::optional<QString> saveFileName(const FileRequest &) override { return std::nullopt; }
    std::optional<QString> promptText(const QString &, const QString &, const QString &, bool) override
    {
        return std::nullopt;
    }
};
