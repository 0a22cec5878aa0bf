#pragma once

#include "notesapp/GnoteNoteXml.h"
#include "notesapp/GnoteRemote.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QHash>
#include <QObject>
#include <QStringList>

// Gnote's remote control as far as the bridge uses it, served from this process on a test
// bus. It keeps its notes in memory and can act out Gnote's faults: answering late or never,
// not being ready yet, or taking a note with "true" and dropping its body.
class FakeGnote : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.Gnote.RemoteControl")
public:
    struct StoredNote {
        QString title;
        QString xml;
        QStringList tags;
        qint64 changedAt = 0;
    };

    // Takes the name and serves on `connection`.
    bool serve(QDBusConnection connection)
    {
        m_connection = connection;
        return connection.registerObject(
                   QString::fromLatin1(GnoteRemote::objectPath), this, QDBusConnection::ExportAllSlots)
            && connection.registerService(QString::fromLatin1(GnoteRemote::serviceName));
    }

    // A note as a user would have made it in Gnote.
    QString addNote(const QString &title, const QString &xml, qint64 changedAt, const QStringList &tags = {})
    {
        const QString id = QStringLiteral("note://gnote/%1").arg(m_order.size() + 1);
        m_notes.insert(id, {title, xml, tags, changedAt});
        m_order.append(id);
        return id;
    }

    const StoredNote *note(const QString &id) const
    {
        const auto found = m_notes.constFind(id);
        return found == m_notes.cend() ? nullptr : &*found;
    }
    void removeNote(const QString &id)
    {
        m_notes.remove(id);
        m_order.removeAll(id);
    }
    qsizetype noteCount() const { return m_order.size(); }

    // Answers the calls left hanging, late, with `value`.
    void answerHeld(const QVariant &value)
    {
        for (const QDBusMessage &call : std::exchange(m_held, {}))
            m_connection.send(call.createReply(value));
    }
    qsizetype heldCalls() const { return m_held.size(); }

    // Every method name called, in order.
    QStringList calls;
    // Calls answered with Gnote's "Object does not exist" before it serves properly.
    int notReadyCalls = 0;
    // Calls of these methods are never answered.
    QStringList hangingMethods;
    // Gnote's trap: a written note keeps its title and loses its body.
    bool dropsBodies = false;
    // A note that vanishes between the listing and the questions about it.
    QString vanishesAfterListing;

public Q_SLOTS:
    QStringList ListAllNotes()
    {
        if (!answer(QStringLiteral("ListAllNotes")))
            return {};
        QStringList listed = m_order;
        if (!vanishesAfterListing.isEmpty())
            removeNote(vanishesAfterListing);
        return listed;
    }
    QString GetNoteTitle(const QString &id)
    {
        return answer(QStringLiteral("GetNoteTitle")) && note(id) ? note(id)->title : QString();
    }
    qlonglong GetNoteChangeDateUnix(const QString &id)
    {
        return answer(QStringLiteral("GetNoteChangeDateUnix")) && note(id) ? note(id)->changedAt : -1;
    }
    QStringList GetTagsForNote(const QString &id)
    {
        if (!answer(QStringLiteral("GetTagsForNote")) || !note(id))
            return {};
        QStringList lowered;
        for (const QString &tag : note(id)->tags)
            lowered.append(tag.toLower());
        return lowered;
    }
    QString GetNoteCompleteXml(const QString &id)
    {
        return answer(QStringLiteral("GetNoteCompleteXml")) && note(id) ? note(id)->xml : QString();
    }
    bool NoteExists(const QString &id) { return answer(QStringLiteral("NoteExists")) && note(id); }
    QString FindNote(const QString &title)
    {
        return answer(QStringLiteral("FindNote")) ? noteTitled(title) : QString();
    }
    QString CreateNamedNote(const QString &title)
    {
        if (!answer(QStringLiteral("CreateNamedNote")) || !noteTitled(title).isEmpty())
            return {};
        return addNote(title,
            GnoteNoteXml::write(title, NoteDocument::fromPlainText(u"Describe your new note here."), {}), 1);
    }
    bool AddTagToNote(const QString &id, const QString &tag)
    {
        if (!answer(QStringLiteral("AddTagToNote")) || !note(id))
            return false;
        m_notes[id].tags.append(tag);
        return true;
    }
    bool SetNoteCompleteXml(const QString &id, const QString &xml)
    {
        if (!answer(QStringLiteral("SetNoteCompleteXml")) || !note(id))
            return false;
        const auto content = GnoteNoteXml::read(xml);
        if (!content) {
            sendErrorReply(QDBusError::UnknownMethod, QStringLiteral("invalid XML in foreignNoteXml"));
            return false;
        }
        StoredNote &stored = m_notes[id];
        stored.title = content->title;
        stored.tags = content->tags;
        stored.xml = dropsBodies ? GnoteNoteXml::write(content->title, {}, content->tags) : xml;
        stored.changedAt = 2000000000;
        return true;
    }

private:
    // Gnote compares titles without regard to case.
    QString noteTitled(const QString &title) const
    {
        for (const QString &id : m_order) {
            if (m_notes[id].title.compare(title, Qt::CaseInsensitive) == 0)
                return id;
        }
        return {};
    }

    // Records the call; false when it gets no answer (or an error) instead.
    bool answer(const QString &method)
    {
        calls.append(method);
        if (notReadyCalls > 0) {
            --notReadyCalls;
            sendErrorReply(QDBusError::UnknownMethod, QStringLiteral("Object does not exist at path"));
            return false;
        }
        if (hangingMethods.contains(method)) {
            setDelayedReply(true);
            m_held.append(message());
            return false;
        }
        return true;
    }

    QDBusConnection m_connection {QString()};
    QHash<QString, StoredNote> m_notes;
    QStringList m_order;
    QList<QDBusMessage> m_held;
};
