#include "platform/signals/TerminationSignal.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// [0] is written by the signal handler, [1] is read on the main thread.
int s_sockets[2] = {-1, -1};

void onTerminationSignal(int)
{
    const int savedErrno = errno;
    const char byte = 1;
    // A full socket already holds a wake-up, so a failed write loses nothing.
    [[maybe_unused]] const auto written = ::write(s_sockets[0], &byte, 1);
    errno = savedErrno;
}

} // namespace

QString TerminationSignal::message(Error error)
{
    switch (error) {
    case Error::socketPair:
        return QStringLiteral("Could not create the signal socket pair");
    case Error::signalAction:
        return QStringLiteral("Could not install the SIGTERM handler");
    case Error::alreadyInstalled:
        return QStringLiteral("The SIGTERM handler is already installed");
    }
    return {};
}

TerminationSignal::TerminationSignal(QObject *parent)
    : QObject(parent)
{ }

TerminationSignal::~TerminationSignal()
{
    if (!m_notifier)
        return;
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    delete m_notifier;
    ::close(s_sockets[0]);
    ::close(s_sockets[1]);
    s_sockets[0] = s_sockets[1] = -1;
}

std::optional<TerminationSignal::Error> TerminationSignal::install()
{
    if (s_sockets[0] >= 0)
        return Error::alreadyInstalled;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, s_sockets) != 0)
        return Error::socketPair;

    m_notifier = new QSocketNotifier(s_sockets[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignal::readPending);

    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGTERM, &action, nullptr) != 0) {
        delete m_notifier;
        m_notifier = nullptr;
        ::close(s_sockets[0]);
        ::close(s_sockets[1]);
        s_sockets[0] = s_sockets[1] = -1;
        return Error::signalAction;
    }
    return std::nullopt;
}

void TerminationSignal::readPending()
{
    char buffer[64];
    while (::read(s_sockets[1], buffer, sizeof buffer) > 0) { }
    Q_EMIT received();
}
