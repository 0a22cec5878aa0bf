#pragma once

#include "foundation/Timestamp.h"
#include "model/NoteColor.h"

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <optional>

struct NoteDocument;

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

    friend bool operator==(const NoteAttributes &, const NoteAttributes &) = default;
};

// One note record. Records are identity objects shared through std::shared_ptr: the store
// holds each loaded record once, and a record it has purged stays readable for whoever
// still holds it. Writing an attribute marks the record changed; nothing reaches the file
// until the store saves. Main thread only.
class Note {
public:
    Note(const QUuid &id, const NoteDocument &document, NoteColor color, double opacity, Timestamp createdAt);
    // A record with the stored values, as read from the file.
    explicit Note(const NoteAttributes &stored);

    Note(const Note &) = delete;
    Note &operator=(const Note &) = delete;

    const NoteAttributes &attributes() const { return m_attributes; }

    const QUuid &id() const { return m_attributes.id; }
    const QByteArray &documentData() const { return m_attributes.documentData; }
    const QString &plainText() const { return m_attributes.plainText; }
    // The document bytes and their plain text always change together.
    void setDocumentData(const QByteArray &data, const QString &plainText);
    const QString &colorRaw() const { return m_attributes.colorRaw; }
    void setColorRaw(const QString &raw) { assign(m_attributes.colorRaw, raw); }
    double opacity() const { return m_attributes.opacity; }
    void setOpacity(double opacity) { assign(m_attributes.opacity, opacity); }
    Timestamp createdAt() const { return m_attributes.createdAt; }
    void setCreatedAt(Timestamp time) { assign(m_attributes.createdAt, time); }
    Timestamp modifiedAt() const { return m_attributes.modifiedAt; }
    void setModifiedAt(Timestamp time) { assign(m_attributes.modifiedAt, time); }
    std::optional<Timestamp> deletedAt() const { return m_attributes.deletedAt; }
    void setDeletedAt(std::optional<Timestamp> time) { assign(m_attributes.deletedAt, time); }
    const std::optional<QUuid> &conflictOfNoteID() const { return m_attributes.conflictOfNoteID; }
    void setConflictOfNoteID(const std::optional<QUuid> &id) { assign(m_attributes.conflictOfNoteID, id); }

    bool isCollapsed() const { return m_attributes.isCollapsed; }
    void setCollapsed(bool collapsed) { assign(m_attributes.isCollapsed, collapsed); }
    bool isPinned() const { return m_attributes.isPinned; }
    void setPinned(bool pinned) { assign(m_attributes.isPinned, pinned); }
    bool isClickThrough() const { return m_attributes.isClickThrough; }
    void setClickThrough(bool clickThrough) { assign(m_attributes.isClickThrough, clickThrough); }
    const std::optional<QByteArray> &placementsData() const { return m_attributes.placementsData; }
    void setPlacementsData(const std::optional<QByteArray> &data)
    {
        assign(m_attributes.placementsData, data);
    }
    double expandedHeight() const { return m_attributes.expandedHeight; }
    void setExpandedHeight(double height) { assign(m_attributes.expandedHeight, height); }

    bool remindersSyncEnabled() const { return m_attributes.remindersSyncEnabled; }
    void setRemindersSyncEnabled(bool enabled) { assign(m_attributes.remindersSyncEnabled, enabled); }
    const std::optional<QString> &remindersListID() const { return m_attributes.remindersListID; }
    void setRemindersListID(const std::optional<QString> &id) { assign(m_attributes.remindersListID, id); }
    const std::optional<QByteArray> &remindersBaselineData() const
    {
        return m_attributes.remindersBaselineData;
    }
    void setRemindersBaselineData(const std::optional<QByteArray> &data)
    {
        assign(m_attributes.remindersBaselineData, data);
    }
    const std::optional<QString> &appleNoteID() const { return m_attributes.appleNoteID; }
    void setAppleNoteID(const std::optional<QString> &id) { assign(m_attributes.appleNoteID, id); }
    bool appleNotesKeepUpdated() const { return m_attributes.appleNotesKeepUpdated; }
    void setAppleNotesKeepUpdated(bool keep) { assign(m_attributes.appleNotesKeepUpdated, keep); }
    std::optional<Timestamp> appleNotesLastSentAt() const { return m_attributes.appleNotesLastSentAt; }
    void setAppleNotesLastSentAt(std::optional<Timestamp> time)
    {
        assign(m_attributes.appleNotesLastSentAt, time);
    }

    const std::optional<QByteArray> &cloudSystemFields() const { return m_attributes.cloudSystemFields; }
    void setCloudSystemFields(const std::optional<QByteArray> &data)
    {
        assign(m_attributes.cloudSystemFields, data);
    }
    std::optional<Timestamp> cloudUploadedModifiedAt() const { return m_attributes.cloudUploadedModifiedAt; }
    void setCloudUploadedModifiedAt(std::optional<Timestamp> time)
    {
        assign(m_attributes.cloudUploadedModifiedAt, time);
    }

    // Derived; nothing of these is stored or cached.
    bool isDeleted() const { return m_attributes.deletedAt.has_value(); }
    // Blank: the plain text is nothing but white space and line breaks.
    bool isEmpty() const;
    // Yellow when the stored name is none of the colours.
    NoteColor color() const;
    // The first line with visible text, trimmed, at most 120 user-perceived characters.
    QString title() const;

    // Attributes written since the store last saved this record.
    bool hasUnsavedChanges() const { return m_hasUnsavedChanges; }

    static constexpr qsizetype titleLength = 120;

private:
    friend class NoteStore;

    template <typename T> void assign(T &attribute, const T &value)
    {
        if (attribute == value)
            return;
        attribute = value;
        m_hasUnsavedChanges = true;
    }

    NoteAttributes m_attributes;
    bool m_hasUnsavedChanges = false;
    // Bookkeeping of the store that holds the record: its row (0 until first saved) and
    // whether it is part of the store now.
    qint64 m_rowID = 0;
    bool m_isInStore = false;
};

// White space and line breaks trimmed from both ends, as the blank test and search do.
QStringView trimmedWhitespaceAndNewlines(QStringView text);
