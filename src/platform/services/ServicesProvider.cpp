#include "platform/services/ServicesProvider.h"

#include "foundation/Log.h"
#include "platform/instance/SingleInstance.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QMetaClassInfo>

ServicesProvider::ServicesProvider(Handler handler, QObject *parent)
    : QObject(parent)
    , m_handler(std::move(handler))
{ }

ServicesProvider::~ServicesProvider()
{
    if (m_registered)
        QDBusConnection::sessionBus().unregisterObject(QString::fromLatin1(objectPath));
}

QString ServicesProvider::commandLine(const QString &text)
{
    const QMetaObject &meta = staticMetaObject;
    const QString interface = QString::fromLatin1(
        meta.classInfo(meta.indexOfClassInfo("D-Bus Interface")).value());
    return QStringLiteral(
        "gdbus call --session --dest %1 --object-path %2 --method %3.NewNoteFromSelection \"%4\"")
        .arg(QString::fromLatin1(SingleInstance::serviceName), QString::fromLatin1(objectPath), interface,
            text);
}

bool ServicesProvider::registerOnSessionBus()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        Log::servicesNotOffered(bus.lastError().message());
        return false;
    }
    m_registered
        = bus.registerObject(QString::fromLatin1(objectPath), this, QDBusConnection::ExportScriptableSlots);
    if (!m_registered)
        Log::servicesNotOffered(bus.lastError().message());
    return m_registered;
}

std::optional<ServicesError> ServicesProvider::newNoteFromSelection(const QString &text)
{
    if (text.trimmed().isEmpty())
        return ServicesError::noTextSelected;
    if (text.size() > maximumLength)
        return ServicesError::textTooLong;
    // Answered before the note is made: opening a window for a large text must not keep the
    // caller waiting for its reply. Calls already waiting to be read arrive before the
    // hand-over runs, and go with it.
    m_arrived.append(text);
    if (m_arrived.size() == 1)
        QMetaObject::invokeMethod(this, &ServicesProvider::handOver, Qt::QueuedConnection);
    return std::nullopt;
}

void ServicesProvider::handOver()
{
    m_handler(std::exchange(m_arrived, {}));
}

void ServicesProvider::NewNoteFromSelection(const QString &text)
{
    const auto error = newNoteFromSelection(text);
    if (error && calledFromDBus())
        sendErrorReply(dbusErrorName(*error), ::message(*error));
}
