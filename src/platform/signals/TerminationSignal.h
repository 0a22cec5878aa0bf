#pragma once

#include <QObject>
#include <optional>

class QSocketNotifier;

// Turns SIGTERM into a Qt signal on the main thread. The signal handler only writes one byte
// to a socket pair (async-signal-safe); a socket notifier in the event loop reads it.
// One instance per process: the signal disposition is process-wide.
class TerminationSignal : public QObject {
    Q_OBJECT
public:
    enum class Error { socketPair, signalAction, alreadyInstalled };
    static QString message(Error error);

    explicit TerminationSignal(QObject *parent = nullptr);
    ~TerminationSignal() override;

    // Installs the handler; returns the failure, if any. Before this, SIGTERM keeps its
    // default action.
    std::optional<Error> install();

Q_SIGNALS:
    void received();

private:
    void readPending();

    QSocketNotifier *m_notifier = nullptr;
};
