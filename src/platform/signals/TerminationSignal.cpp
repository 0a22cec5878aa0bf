/*
 * Carries a termination signal from the asynchronous handler into the event loop through a pair of
 * connected sockets. install() creates the pair and the notifier before the handlers, and saves
 * each earlier disposition; uninstall() undoes this, on destruction or after a failed step. The
 * sockets are static because a signal handler receives no object pointer.
 */
#include "platform/signals/TerminationSignal.h"

#include <QSocketNotifier>
#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// [0] is written by the signal handler, [1] is read on the main thread.
int s_sockets[2] = {-1, -1};

void onTerminationSignal(int)
{
    // write() may change errno, which the interrupted code may be about to read.
    const int savedErrno = errno;
    const char byte = 1;
    // A full socket already holds a wake-up, so a failed write loses nothing.
    [[maybe_unused]] const auto written = ::write(s_sockets[0], &byte, 1);
    errno = savedErrno;
}

// Whoever started us ignoring a hang-up or an interrupt meant us to outlive the terminal.
bool keepsInheritedIgnore(int signal, const struct sigaction &inherited)
{
    return signal != SIGTERM && inherited.sa_handler == SIG_IGN;
}

} // namespace

QString TerminationSignal::message(Error error)
{
    switch (error) {
    case Error::socketPair:
        return QStringLiteral("Could not create the signal socket pair");
    case Error::signalAction:
        return QStringLiteral("Could not install the termination signal handler");
    case Error::alreadyInstalled:
        return QStringLiteral("The termination signal handler is already installed");
    }
    return {};
}

TerminationSignal::TerminationSignal(QObject *parent)
    : QObject(parent)
{ }

TerminationSignal::~TerminationSignal()
{
    // Only the instance that installed has a notifier, so destroying another one leaves the shared
    // sockets alone.
    if (m_notifier)
        uninstall();
}

std::optional<TerminationSignal::Error> TerminationSignal::install()
{
    if (s_sockets[0] >= 0)
        return Error::alreadyInstalled;
    // Non-blocking, so that the handler cannot stall on a full socket and readPending() stops at
    // an empty one.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, s_sockets) != 0)
        return Error::socketPair;

    m_notifier = new QSocketNotifier(s_sockets[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignal::readPending);

    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(handledSignals); ++i) {
        const int signal = handledSignals[i];
        if (::sigaction(signal, nullptr, &m_previous[i]) != 0) {
            uninstall();
            return Error::signalAction;
        }
        // Counted before the handler is set, so that uninstall() restores exactly the dispositions
        // saved: if reading the second one fails, the count is 1 and only SIGTERM is put back.
        m_saved = i + 1;
        if (!keepsInheritedIgnore(signal, m_previous[i]) && ::sigaction(signal, &action, nullptr) != 0) {
            uninstall();
            return Error::signalAction;
        }
    }
    return std::nullopt;
}

void TerminationSignal::uninstall()
{
    // Dispositions go back before the sockets close, so that the handler is not left writing to a
    // closed descriptor.
    for (std::size_t i = 0; i < m_saved; ++i)
        ::sigaction(handledSignals[i], &m_previous[i], nullptr);
    m_saved = 0;
    delete m_notifier;
    m_notifier = nullptr;
    ::close(s_sockets[0]);
    ::close(s_sockets[1]);
    s_sockets[0] = s_sockets[1] = -1;
}

void TerminationSignal::readPending()
{
    char buffer[64];
    // Several signals may have left several bytes; draining them together gives one received().
    while (::read(s_sockets[1], buffer, sizeof buffer) > 0) { }
    Q_EMIT received();
}
