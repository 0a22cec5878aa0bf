#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QLockFile;

// Keeps one running copy per user session, so two processes never open one store. The
// first copy owns the session bus name "com.lumivane.app"; a later launch asks it to show
// itself and steps back. A lock file in the data directory stands in when there is no bus.
class SingleInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.lumivane.app")
public:
    static constexpr const char *serviceName = "com.lumivane.app";
    static constexpr const char *objectPath = "/com/lumivane/app";
    static constexpr const char *lockFileName = "Lumivane.lock";

    enum class Claim { primary, anotherIsRunning };

    explicit SingleInstance(QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the bus name. When another process holds it, asks that one to show itself
    // (waiting at most `replyTimeoutMs`) and answers anotherIsRunning. Without a session
    // bus it answers primary and leaves the guarding to the lock file.
    Claim claimBusName(int replyTimeoutMs = 5000);
    bool ownsBusName() const { return m_ownsBusName; }

    // Locks the data directory for the life of this object. A lock held by a live process
    // answers anotherIsRunning; a lock left by a dead process is taken over. When no lock
    // can be made at all (an unwritable folder) it answers primary: opening the store
    // reports that folder's problem.
    Claim lockDataDirectory(const QString &directory);

public Q_SLOTS:
    // Called over the bus by a later launch.
    Q_SCRIPTABLE void Show();

Q_SIGNALS:
    void showRequested();

private:
    bool m_ownsBusName = false;
    std::unique_ptr<QLockFile> m_lock;
};
