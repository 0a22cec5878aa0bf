#include "platform/services/ServicesProvider.h"

#include "foundation/Log.h"
#include "platform/instance/SingleInstance.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QMetaClassInfo>
#include <QPointer>
#include <algorithm>
#include <utility>

std::chrono::milliseconds ServicesProvider::steadyNow()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

ServicesProvider::ServicesProvider(Handler handler, QObject *parent, Clock clock)
    : QObject(parent)
    , m_handler(std::move(handler))
    , m_clock(std::move(clock))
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

std::optional<ServicesError> ServicesProvider::newNoteFromSelection(const QString &text, Answer answer)
{
    // A view: a copy of each text of a burst of long ones held up the calls behind it.
    if (QStringView(text).trimmed().isEmpty())
        return ServicesError::noTextSelected;
    if (text.size() > maximumLength)
        return ServicesError::textTooLong;
    // The note is made in a later turn of the event loop: opening a window for a large text
    // must not hold up the calls behind it. Calls already waiting to be read arrive before the
    // hand-over runs, and go with it.
    m_arrived.append({text, std::move(answer)});
    m_lastArrival = m_clock();
    scheduleHandOver();
    return std::nullopt;
}

void ServicesProvider::scheduleHandOver()
{
    if (!m_handingOver && !std::exchange(m_handOverScheduled, true))
        QMetaObject::invokeMethod(this, &ServicesProvider::handOver, Qt::QueuedConnection);
}

void ServicesProvider::handOver()
{
    // At most about the longest text at a time: a burst of long texts becomes notes a few at a
    // time, with the calls behind them answered in between.
    m_handOverScheduled = false;
    qsizetype count = 0;
    for (qsizetype length = 0; count < m_arrived.size() && length < maximumLength; ++count)
        length += m_arrived[count].text.size();
    const QList<Arrived> turn = m_arrived.first(count);
    m_arrived.remove(0, count);
    QStringList texts;
    texts.reserve(turn.size());
    for (const Arrived &arrived : turn)
        texts.append(arrived.text);
    m_handingOver = true;
    m_lastHandOver = m_clock();
    const QPointer<ServicesProvider> self(this);
    m_handler(texts, [self, turn] {
        if (self)
            self->answer(turn);
    });
}

std::chrono::milliseconds ServicesProvider::settlingTime() const
{
    using std::chrono::milliseconds;
    if (!m_lastArrival || !m_lastHandOver)
        return milliseconds(0);
    const milliseconds now = m_clock();
    const milliseconds quiet = now - *m_lastArrival;
    const milliseconds waited = now - *m_lastHandOver;
    return std::max(milliseconds(0), std::min(quietTime - quiet, longestWait - waited));
}

void ServicesProvider::answer(const QList<Arrived> &stored)
{
    // Only now, with the notes stored: a quit before this leaves these calls unanswered rather
    // than answered and lost.
    for (const Arrived &arrived : stored) {
        if (arrived.answer)
            arrived.answer();
    }
    m_handingOver = false;
    // The rest comes after what arrived meanwhile: those calls wait for an answer.
    if (!m_arrived.isEmpty())
        scheduleHandOver();
}

void ServicesProvider::NewNoteFromSelection(const QString &text)
{
    if (!calledFromDBus()) {
        newNoteFromSelection(text);
        return;
    }
    // The answer is made now: the call itself, with its text as the bus brought it, goes at once
    // rather than waiting with the note.
    const std::optional<QDBusMessage> reply
        = message().isReplyRequired() ? std::optional(message().createReply()) : std::nullopt;
    const auto error = newNoteFromSelection(text, [this, bus = connection(), reply]() mutable {
        if (!reply)
            return;
        bus.send(*reply);
        m_answersUndelivered = true;
    });
    if (!error) {
        setDelayedReply(true);
        return;
    }
    sendErrorReply(dbusErrorName(*error), ::message(*error));
    m_answersUndelivered = true;
}

void ServicesProvider::deliverAnswers()
{
    if (!std::exchange(m_answersUndelivered, false))
        return;
    // The bus reads a connection's messages in order: once it answers this, it has the rest.
    const QDBusMessage ping = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus.Peer"),
        QStringLiteral("Ping"));
    QDBusConnection::sessionBus().call(ping, QDBus::Block, 1000);
}
