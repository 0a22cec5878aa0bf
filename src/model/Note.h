#pragma once

#include "foundation/Timestamp.h"
#include "model/NoteColor.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUuid>
#include <optional>

struct EncodedDocument;
struct NoteDocument;
class NoteStore;

// The 22 stored attributes of a note, in column order, with their defaults. The id and the
// two times have none worth the name: the initializer always sets them.
struct NoteAttributes {
    QUuid id;
    QByteArray documentData;
    QString colorRaw = QStringLiteral("yellow");
    double opacity = 1.0;
    Timestamp createdAt;
    Timestamp modifiedAt;
    std::optional<Timestamp> deletedAt;
    std::optional<QUuid> conflictOfNoteID;
    QString plainText;
    bool isCollapsed = false;
    bool isPinned = false;
    bool isClickThrough = false;
    std::optional<QByteArray> placementsData;
    double expandedHeight = 0;
    bool remindersSyncEnabled = false;
    std::optional<QString> remindersListID;
    std::optional<QByteArray> remindersBaselineData;
    std::optional<QString> appleNoteID;
    bool appleNotesKeepUpdated = false;
    std::optional<Timestamp> appleNotesLastSentAt;
    std::optional<QByteArray> cloudSystemFields;
    std::optional<Timestamp> cloudUploadedModifiedAt;

    // What stands in for a number that is no number (NaN or infinite), which could neither
    // be stored nor sorted: the attribute's default, where a required time defaults to the
    // current time. A deletion time keeps the note trashed, as of now, so that it is neither
    // brought back nor purged early because of it; so does one that no believable clock gave
    // (before 2001 or after the year 9999), which would otherwise purge the note at once.
    static double soundOpacity(double opacity);
    static double soundExpandedHeight(double height);
    static Timestamp soundTime(Timestamp time, Timestamp now);
    static std::optional<Timestamp> soundDeletion(std::optional<Timestamp> time, Timestamp now);
    static std::optional<Timestamp> soundOptionalTime(std::optional<Timestamp> time);
    // These attributes with every number made sound.
    NoteAttributes sound() const;
    // Makes these the attributes of a note of its own, with a new id and so no cloud record
    // yet; a copy of another note also leaves that note its task list and notes-app copy,
    // which two notes would otherwise both write to.
    void takeNewIdentity(bool copyOfAnotherNote);

    friend bool operator==(const NoteAttributes &, const NoteAttributes &) = default;
};

// One note record, observable per attribute: every write that changes a value emits that
// attribute's signal. Records are identity objects shared through std::shared_ptr: the store
// holds each loaded record once, and a record it has purged stays readable for whoever
// still holds it. Writing an attribute marks the record changed; nothing reaches the file
// until the store saves. Main thread only.
class Note : public QObject {
    Q_OBJECT
    Q_PROPERTY(QUuid id READ id CONSTANT)
    Q_PROPERTY(QByteArray documentData READ documentData NOTIFY documentDataChanged)
    Q_PROPERTY(QString colorRaw READ colorRaw NOTIFY colorRawChanged)
    Q_PROPERTY(double opacity READ opacity NOTIFY opacityChanged)
    Q_PROPERTY(Timestamp createdAt READ createdAt NOTIFY createdAtChanged)
    Q_PROPERTY(Timestamp modifiedAt READ modifiedAt NOTIFY modifiedAtChanged)
    Q_PROPERTY(std::optional<Timestamp> deletedAt READ deletedAt NOTIFY deletedAtChanged)
    Q_PROPERTY(std::optional<QUuid> conflictOfNoteID READ conflictOfNoteID NOTIFY conflictOfNoteIDChanged)
    Q_PROPERTY(QString plainText READ plainText NOTIFY plainTextChanged)
    Q_PROPERTY(bool isCollapsed READ isCollapsed NOTIFY isCollapsedChanged)
    Q_PROPERTY(bool isPinned READ isPinned NOTIFY isPinnedChanged)
    Q_PROPERTY(bool isClickThrough READ isClickThrough NOTIFY isClickThroughChanged)
    Q_PROPERTY(std::optional<QByteArray> placementsData READ placementsData NOTIFY placementsDataChanged)
    Q_PROPERTY(double expandedHeight READ expandedHeight NOTIFY expandedHeightChanged)
    Q_PROPERTY(bool remindersSyncEnabled READ remindersSyncEnabled NOTIFY remindersSyncEnabledChanged)
    Q_PROPERTY(std::optional<QString> remindersListID READ remindersListID NOTIFY remindersListIDChanged)
    Q_PROPERTY(std::optional<QByteArray> remindersBaselineData READ remindersBaselineData NOTIFY
            remindersBaselineDataChanged)
    Q_PROPERTY(std::optional<QString> appleNoteID READ appleNoteID NOTIFY appleNoteIDChanged)
    Q_PROPERTY(bool appleNotesKeepUpdated READ appleNotesKeepUpdated NOTIFY appleNotesKeepUpdatedChanged)
    Q_PROPERTY(std::optional<Timestamp> appleNotesLastSentAt READ appleNotesLastSentAt NOTIFY
            appleNotesLastSentAtChanged)
    Q_PROPERTY(
        std::optional<QByteArray> cloudSystemFields READ cloudSystemFields NOTIFY cloudSystemFieldsChanged)
    Q_PROPERTY(std::optional<Timestamp> cloudUploadedModifiedAt READ cloudUploadedModifiedAt NOTIFY
            cloudUploadedModifiedAtChanged)
    Q_PROPERTY(bool isDeleted READ isDeleted NOTIFY deletedAtChanged)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY plainTextChanged)
    Q_PROPERTY(NoteColor color READ color NOTIFY colorRawChanged)
    Q_PROPERTY(QString title READ title NOTIFY plainTextChanged)

public:
    Note(const QUuid &id, const NoteDocument &document, NoteColor color, double opacity, Timestamp createdAt);
    // The same with the document encoded already, as it may be elsewhere than on the main thread.
    Note(const QUuid &id, const EncodedDocument &document, NoteColor color, double opacity,
        Timestamp createdAt);
    // A record with the given values, as read from the file.
    explicit Note(const NoteAttributes &stored);
    ~Note() override;

    const NoteAttributes &attributes() const { return m_attributes; }

    const QUuid &id() const { return m_attributes.id; }
    const QByteArray &documentData() const { return m_attributes.documentData; }
    const QString &plainText() const { return m_attributes.plainText; }
    // The document bytes and their plain text always change together.
    void setDocumentData(const QByteArray &data, const QString &plainText);
    const QString &colorRaw() const { return m_attributes.colorRaw; }
    void setColorRaw(const QString &raw);
    double opacity() const { return m_attributes.opacity; }
    // Unclamped; only a value that is no number gives way to the default.
    void setOpacity(double opacity);
    Timestamp createdAt() const { return m_attributes.createdAt; }
    void setCreatedAt(Timestamp time);
    Timestamp modifiedAt() const { return m_attributes.modifiedAt; }
    void setModifiedAt(Timestamp time);
    std::optional<Timestamp> deletedAt() const { return m_attributes.deletedAt; }
    void setDeletedAt(std::optional<Timestamp> time);
    const std::optional<QUuid> &conflictOfNoteID() const { return m_attributes.conflictOfNoteID; }
    void setConflictOfNoteID(const std::optional<QUuid> &id);

    bool isCollapsed() const { return m_attributes.isCollapsed; }
    void setCollapsed(bool collapsed);
    bool isPinned() const { return m_attributes.isPinned; }
    void setPinned(bool pinned);
    bool isClickThrough() const { return m_attributes.isClickThrough; }
    void setClickThrough(bool clickThrough);
    const std::optional<QByteArray> &placementsData() const { return m_attributes.placementsData; }
    void setPlacementsData(const std::optional<QByteArray> &data);
    double expandedHeight() const { return m_attributes.expandedHeight; }
    void setExpandedHeight(double height);

    bool remindersSyncEnabled() const { return m_attributes.remindersSyncEnabled; }
    void setRemindersSyncEnabled(bool enabled);
    const std::optional<QString> &remindersListID() const { return m_attributes.remindersListID; }
    void setRemindersListID(const std::optional<QString> &id);
    const std::optional<QByteArray> &remindersBaselineData() const
    {
        return m_attributes.remindersBaselineData;
    }
    void setRemindersBaselineData(const std::optional<QByteArray> &data);
    const std::optional<QString> &appleNoteID() const { return m_attributes.appleNoteID; }
    void setAppleNoteID(const std::optional<QString> &id);
    bool appleNotesKeepUpdated() const { return m_attributes.appleNotesKeepUpdated; }
    void setAppleNotesKeepUpdated(bool keep);
    std::optional<Timestamp> appleNotesLastSentAt() const { return m_attributes.appleNotesLastSentAt; }
    void setAppleNotesLastSentAt(std::optional<Timestamp> time);

    const std::optional<QByteArray> &cloudSystemFields() const { return m_attributes.cloudSystemFields; }
    void setCloudSystemFields(const std::optional<QByteArray> &data);
    std::optional<Timestamp> cloudUploadedModifiedAt() const { return m_attributes.cloudUploadedModifiedAt; }
    void setCloudUploadedModifiedAt(std::optional<Timestamp> time);

    // Derived; each follows its attributes at every moment.
    bool isDeleted() const { return m_attributes.deletedAt.has_value(); }
    // Blank: the plain text is nothing but white space and line breaks.
    bool isEmpty() const;
    // Yellow when the stored name is none of the colours.
    NoteColor color() const;
    // The first line with visible text, trimmed, at most 120 user-perceived characters and
    // at most `titleMaximumSize` UTF-16 units of them.
    QString title() const;
    // The plain text folded for search, worked out once per text.
    const QString &searchText() const;

    // Attributes written since the store last saved this record.
    bool hasUnsavedChanges() const { return m_hasUnsavedChanges; }

    static constexpr qsizetype titleLength = 120;
    // Room for 120 of the longest characters people use (emoji sequences); one character made
    // of a million combining marks would otherwise be a title the whole desktop shapes.
    static constexpr qsizetype titleMaximumSize = 2048;

Q_SIGNALS:
    void documentDataChanged();
    void colorRawChanged();
    void opacityChanged();
    void createdAtChanged();
    void modifiedAtChanged();
    void deletedAtChanged();
    void conflictOfNoteIDChanged();
    void plainTextChanged();
    void isCollapsedChanged();
    void isPinnedChanged();
    void isClickThroughChanged();
    void placementsDataChanged();
    void expandedHeightChanged();
    void remindersSyncEnabledChanged();
    void remindersListIDChanged();
    void remindersBaselineDataChanged();
    void appleNoteIDChanged();
    void appleNotesKeepUpdatedChanged();
    void appleNotesLastSentAtChanged();
    void cloudSystemFieldsChanged();
    void cloudUploadedModifiedAtChanged();

private:
    friend class NoteStore;

    // Writes the value; when it changed, marks the record unsaved and tells the observers.
    template <typename T> bool assign(T &attribute, const T &value, void (Note::*changed)())
    {
        if (attribute == value)
            return false;
        attribute = value;
        markUnsaved();
        Q_EMIT(this->*changed)();
        return true;
    }
    void markUnsaved();
    // A change of the time the store's lists sort the record by, or of its list.
    void markMoved();

    NoteAttributes m_attributes;
    bool m_hasUnsavedChanges = false;
    mutable std::optional<QString> m_searchText;

    // Bookkeeping of the store that holds the record.
    struct StorePlace {
        // The store the record is part of now, or null.
        NoteStore *store = nullptr;
        // Its row, 0 until first saved.
        qint64 rowID = 0;
        // When it joined the store: loading order, then insertion order. Records with equal
        // times keep this order in the lists, and of two records with one id the earlier
        // one is indexed.
        quint64 sequence = 0;
        // Counts the changes of the record; the last one handed to a write (0: none pending).
        quint64 changes = 0;
        quint64 handedChanges = 0;
        // Waiting in the store's queues for the next save or reload.
        bool queuedForSave = false;
        bool queuedForPlacing = false;
        // Where the last reload put it: in which list (none, live, trashed), under which key.
        enum class List { none, live, trashed } list = List::none;
        Timestamp listedTime;
        quint64 listedSequence = 0;
    } m_place;
};

// White space and line breaks trimmed from both ends, as the blank test and search do.
QStringView trimmedWhitespaceAndNewlines(QStringView text);
