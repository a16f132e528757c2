#include "app/widgets/ShutdownSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// [0] is written by the handler, [1] read in the event loop.
int s_fds[2] = {-1, -1};

extern "C" void onSignal(int signalNumber)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    if (s_fds[0] >= 0) {
        const ssize_t written = ::write(s_fds[0], &byte, 1);
        (void)written;   // a full pipe already holds a request
    }
    errno = saved;
}

sigset_t shutdownSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

void setHandler(int signalNumber, void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signalNumber, &action, nullptr);
}

} // namespace

ShutdownSignals::ShutdownSignals(QObject *parent)
    : QObject(parent)
{
    Q_ASSERT_X(s_fds[0] < 0, "ShutdownSignals", "one per process");
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, s_fds) != 0) {
        s_fds[0] = s_fds[1] = -1;
        const sigset_t set = shutdownSet();
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        return;   // the signals keep their default: the program ends at once
    }
    m_notifier = new QSocketNotifier(s_fds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ShutdownSignals::readSignal);
    // Before the first attach, so the client's handler passes the signals on
    // to this one until it is put back after the attach.
    install();
    const sigset_t set = shutdownSet();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

ShutdownSignals::~ShutdownSignals()
{
    if (s_fds[0] < 0)
        return;
    setHandler(SIGTERM, SIG_DFL);
    setHandler(SIGINT, SIG_DFL);
    delete m_notifier;
    const int fds[2] = {s_fds[0], s_fds[1]};
    s_fds[0] = s_fds[1] = -1;
    ::close(fds[0]);
    ::close(fds[1]);
}

void ShutdownSignals::install()
{
    if (s_fds[0] < 0)
        return;
    setHandler(SIGTERM, onSignal);
    setHandler(SIGINT, onSignal);
}

void ShutdownSignals::blockInEveryThread()
{
    const sigset_t set = shutdownSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

ShutdownSignals::Hold::Hold()
{
    const sigset_t set = shutdownSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

ShutdownSignals::Hold::~Hold()
{
    install();
    const sigset_t set = shutdownSet();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void ShutdownSignals::readSignal()
{
    unsigned char byte = 0;
    bool received = false;
    while (::read(s_fds[1], &byte, 1) == 1)
        received = true;
    if (!received || m_requested)
        return;
    m_requested = true;
    // Every running loop ends, modal dialogs' included, and a dialog opened
    // on the way out returns at once.
    QCoreApplication::exit(0);
}
