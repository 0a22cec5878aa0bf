#pragma once

#include "foundation/TextEntry.h"
#include "platform/services/ServicesError.h"

#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>

// Where other applications and the desktop hand over text for a new note: the D-Bus method
// NewNoteFromSelection(s text) of the object "/com/lumivane/app/Services" on the session
// service "com.lumivane.app". Blank or oversized text is answered with a D-Bus error; a taken
// text is answered once its note is stored, so a caller that has its answer never loses the
// note to a quit. Main thread only.
class ServicesProvider final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.lumivane.app.Services")
public:
    // Makes and stores the notes of texts, then calls `stored`, at once or from a later turn of
    // the event loop. Texts that arrive together (a burst of calls read in one go) are handed
    // over together, in their order, so that their notes can be made in one go too; those beyond
    // maximumLength characters in all follow, once these are stored.
    using Stored = std::function<void()>;
    using Handler = std::function<void(const QStringList &texts, Stored stored)>;
    // Tells the caller that its text is taken.
    using Answer = std::function<void()>;

    static constexpr const char *objectPath = "/com/lumivane/app/Services";
    static constexpr qsizetype maximumLength = TextEntry::maximumLength;

    // A monotonic time; tests put in their own.
    using Clock = std::function<std::chrono::milliseconds()>;
    static std::chrono::milliseconds steadyNow();

    explicit ServicesProvider(Handler handler, QObject *parent = nullptr, Clock clock = steadyNow);
    ~ServicesProvider() override;

    // The shell command that hands `text` over, for users to put in a script or a desktop
    // shortcut. `text` goes in as it is, between double quotes.
    static QString commandLine(const QString &text);

    // Offers the method on the session bus; false (and logged) without a bus.
    bool registerOnSessionBus();

    // Hands text that holds more than white space to the handler, unchanged, and then
    // answers; anything else is refused.
    std::optional<ServicesError> newNoteFromSelection(const QString &text, Answer answer = {});

    // How long the texts handed over last are to wait before they become notes: until no call
    // has come for quietTime, and no longer than longestWait after they were handed over. While
    // calls keep coming the bus is still passing a burst on, which takes the cores there are:
    // making notes meanwhile slowed it, and held up every call behind it, by seconds.
    std::chrono::milliseconds settlingTime() const;
    static constexpr std::chrono::milliseconds quietTime {100};
    static constexpr std::chrono::milliseconds longestWait {2000};

    // Waits, a second at most, until the answers sent have reached the bus, which passes them
    // on even after this process has ended. Before the process ends without taking its objects
    // down: the answers leave from Qt's D-Bus thread, which that would cut short.
    void deliverAnswers();

public Q_SLOTS:
    Q_SCRIPTABLE void NewNoteFromSelection(const QString &text);

private:
    struct Arrived {
        QString text;
        Answer answer;
    };

    void scheduleHandOver();
    void handOver();
    // The notes of the texts handed over last are stored: their callers are answered.
    void answer(const QList<Arrived> &stored);

    Handler m_handler;
    QList<Arrived> m_arrived;
    bool m_handOverScheduled = false;
    // Texts are handed over and their notes not stored yet.
    bool m_handingOver = false;
    bool m_answersUndelivered = false;
    Clock m_clock;
    std::optional<std::chrono::milliseconds> m_lastArrival;
    std::optional<std::chrono::milliseconds> m_lastHandOver;
    bool m_registered = false;
};
