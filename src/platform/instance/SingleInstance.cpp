/*
 * Claims a name on the session bus and, when another process already has it, calls that process's
 * Show method instead. On the receiving side Show() only emits showRequested(), so whoever owns
 * the window decides what showing means. m_ownsBusName records whether the destructor has a name
 * and an object to withdraw.
 */
#include "platform/instance/SingleInstance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

SingleInstance::SingleInstance(QObject *parent)
    : QObject(parent)
{ }

SingleInstance::~SingleInstance()
{
    if (m_ownsBusName) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterObject(QString::fromLatin1(objectPath));
        bus.unregisterService(QString::fromLatin1(serviceName));
    }
}

SingleInstance::Claim SingleInstance::claimBusName(int replyTimeoutMs)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return Claim::primary;

    const QString service = QString::fromLatin1(serviceName);
    const QString path = QString::fromLatin1(objectPath);
    // The object is in place before the name is taken, so a caller that sees the name
    // always finds the method.
    bus.registerObject(path, this, QDBusConnection::ExportScriptableSlots);
    // DontQueueService makes the request fail at once when the name is taken, rather than leaving
    // this process in line to inherit it later.
    const auto reply = bus.interface()->registerService(
        service, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        m_ownsBusName = true;
        return Claim::primary;
    }
    bus.unregisterObject(path);

    // The owner may have quit since the refusal. Nobody is left to ask then, so the answer is
    // primary, though the name is not held.
    const auto owner = bus.interface()->serviceOwner(service);
    if (!owner.isValid() || owner.value().isEmpty())
        return Claim::primary;

    // The interface has the same text as the service name, as the class info in the header
    // declares.
    auto call = QDBusMessage::createMethodCall(service, path, service, QStringLiteral("Show"));
    // Blocks the calling thread until the other process replies or the timeout passes.
    const QDBusMessage answer = bus.call(call, QDBus::Block, replyTimeoutMs);
    return answer.type() == QDBusMessage::ReplyMessage ? Claim::anotherShown : Claim::anotherNotAnswering;
}

void SingleInstance::Show()
{
    Q_EMIT showRequested();
}
