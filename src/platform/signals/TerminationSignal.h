#pragma once

#include <QObject>
#include <csignal>
#include <iterator>
#include <optional>

class QSocketNotifier;

// Turns the signals that ask a process to end (SIGTERM, SIGINT from Ctrl+C in a terminal,
// SIGHUP when that terminal closes) into one Qt signal on the main thread. The handler only
// writes one byte to a socket pair (async-signal-safe); a socket notifier in the event loop
// reads it. SIGINT and SIGHUP stay ignored when the process was started with them ignored
// (nohup, a background job). One instance per process: dispositions are process-wide.
class TerminationSignal : public QObject {
    Q_OBJECT
public:
    static constexpr int handledSignals[] = {SIGTERM, SIGINT, SIGHUP};

    enum class Error { socketPair, signalAction, alreadyInstalled };
    static QString message(Error error);

    explicit TerminationSignal(QObject *parent = nullptr);
    // Puts back the dispositions found at install().
    ~TerminationSignal() override;

    // Installs the handler; returns the failure, if any. Before this, the signals keep their
    // default actions.
    std::optional<Error> install();

Q_SIGNALS:
    void received();

private:
    void readPending();
    void uninstall();

    QSocketNotifier *m_notifier = nullptr;
    struct sigaction m_previous[std::size(handledSignals)] = {};
    std::size_t m_saved = 0;
};
