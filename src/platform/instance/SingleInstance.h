#pragma once

#include <QObject>
#include <QString>

// The session's one running copy answers to the bus name "com.lumivane.app": a later launch
// in the same session asks it to show itself and steps back. That the notes are never
// opened by two processes is the data folder lock's job (DataDirectoryLock), which also
// covers two logins of one user, each with its own bus.
class SingleInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.lumivane.app")
public:
    static constexpr const char *serviceName = "com.lumivane.app";
    static constexpr const char *objectPath = "/com/lumivane/app";

    enum class Claim { primary, anotherShown, anotherNotAnswering };

    explicit SingleInstance(QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the bus name. When another process holds it, asks that one to show itself and
    // answers anotherShown, or anotherNotAnswering when it gives no answer within
    // `replyTimeoutMs` (-1: the bus's default). Without a session bus it answers primary.
    Claim claimBusName(int replyTimeoutMs = -1);

public Q_SLOTS:
    // Called over the bus by a later launch.
    Q_SCRIPTABLE void Show();

Q_SIGNALS:
    void showRequested();

private:
    bool m_ownsBusName = false;
};
