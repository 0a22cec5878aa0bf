#include "model/Note.h"

#include "foundation/TextFolding.h"
#include "model/NoteDocument.h"
#include "model/NoteStore.h"

#include <QTextBoundaryFinder>
#include <cmath>

namespace {

// Space separators and tab: what a title line loses at both ends.
bool isSpace(char32_t c)
{
    return c == U'\t' || QChar::category(c) == QChar::Separator_Space;
}

// Also every line break, for the blank test and the search query.
bool isSpaceOrLineBreak(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return (c >= U'\t' && c <= U'\r') || c == U'\u0085';
    }
}

// Trims whole code points; every character these tests accept lies in the BMP.
template <typename Predicate> QStringView trimmed(QStringView text, Predicate drop)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && drop(text[begin].unicode()))
        ++begin;
    while (end > begin && drop(text[end - 1].unicode()))
        --end;
    return text.sliced(begin, end - begin);
}

// The first `count` grapheme clusters of `text`, as many as fit in `maximumSize` UTF-16 units;
// a first one longer than that is cut between two of its code points.
QString leadingGraphemes(QStringView text, qsizetype count, qsizetype maximumSize)
{
    // The line may be megabytes long: graphemes are looked for in a start of it that grows until
    // it holds them. The end of a start is no boundary unless it is the end of the line; two
    // units past the most a title takes tell whether the title's end is one.
    const qsizetype limit = std::min(text.size(), maximumSize + 2);
    for (qsizetype window = std::min(limit, count * 4 + 64);; window = std::min(limit, window * 4)) {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), window);
        qsizetype taken = 0;
        qsizetype end = 0;
        qsizetype next = 0;
        while (taken < count && (next = finder.toNextBoundary()) >= 0 && next <= maximumSize) {
            end = next;
            ++taken;
        }
        if (next > maximumSize) {
            if (end > 0)
                return text.first(end).toString();
            const bool splitsPair = text[maximumSize - 1].isHighSurrogate();
            return text.first(maximumSize - (splitsPair ? 1 : 0)).toString();
        }
        if (end < window || window == text.size())
            return text.first(end).toString();
    }
}

} // namespace

QStringView trimmedWhitespaceAndNewlines(QStringView text)
{
    return trimmed(text, isSpaceOrLineBreak);
}

double NoteAttributes::soundOpacity(double opacity)
{
    return std::isfinite(opacity) ? opacity : NoteAttributes().opacity;
}

double NoteAttributes::soundExpandedHeight(double height)
{
    return std::isfinite(height) ? height : NoteAttributes().expandedHeight;
}

Timestamp NoteAttributes::soundTime(Timestamp time, Timestamp now)
{
    return time.isFinite() ? time : now;
}

std::optional<Timestamp> NoteAttributes::soundDeletion(std::optional<Timestamp> time, Timestamp now)
{
    constexpr double earliest = 978307200.0; // 2001-01-01
    constexpr double latest = 253402300799.0; // 9999-12-31 23:59:59
    if (!time)
        return std::nullopt;
    return time->seconds >= earliest && time->seconds <= latest ? *time : now;
}

std::optional<Timestamp> NoteAttributes::soundOptionalTime(std::optional<Timestamp> time)
{
    return time && time->isFinite() ? time : std::nullopt;
}

NoteAttributes NoteAttributes::sound() const
{
    // One moment stands in for every time that is none.
    const Timestamp now = Timestamp::now();
    NoteAttributes result = *this;
    result.opacity = soundOpacity(opacity);
    result.createdAt = soundTime(createdAt, now);
    result.modifiedAt = soundTime(modifiedAt, now);
    result.deletedAt = soundDeletion(deletedAt, now);
    result.expandedHeight = soundExpandedHeight(expandedHeight);
    result.appleNotesLastSentAt = soundOptionalTime(appleNotesLastSentAt);
    result.cloudUploadedModifiedAt = soundOptionalTime(cloudUploadedModifiedAt);
    return result;
}

void NoteAttributes::takeNewIdentity(bool copyOfAnotherNote)
{
    id = QUuid::createUuid();
    cloudSystemFields.reset();
    cloudUploadedModifiedAt.reset();
    if (!copyOfAnotherNote)
        return;
    remindersSyncEnabled = false;
    remindersListID.reset();
    remindersBaselineData.reset();
    appleNoteID.reset();
    appleNotesKeepUpdated = false;
    appleNotesLastSentAt.reset();
}

Note::Note(
    const QUuid &id, const NoteDocument &document, NoteColor color, double opacity, Timestamp createdAt)
    : Note(id, EncodedDocument::of(document), color, opacity, createdAt)
{ }

Note::Note(
    const QUuid &id, const EncodedDocument &document, NoteColor color, double opacity, Timestamp createdAt)
{
    m_attributes.id = id;
    m_attributes.documentData = document.data;
    m_attributes.plainText = document.plainText;
    m_attributes.colorRaw = rawValue(color);
    m_attributes.opacity = NoteAttributes::soundOpacity(opacity);
    m_attributes.createdAt = NoteAttributes::soundTime(createdAt, Timestamp::now());
    m_attributes.modifiedAt = m_attributes.createdAt;
}

Note::Note(const NoteAttributes &stored)
    : m_attributes(stored.sound())
{ }

Note::~Note() = default;

void Note::markUnsaved()
{
    ++m_place.changes;
    if (std::exchange(m_hasUnsavedChanges, true))
        return;
    if (m_place.store)
        m_place.store->recordChanged(*this);
}

void Note::markMoved()
{
    if (m_place.store)
        m_place.store->recordMoved(*this);
}

void Note::setDocumentData(const QByteArray &data, const QString &plainText)
{
    // Both values are in place before either signal, so no observer sees one without the other.
    const bool dataChanged = m_attributes.documentData != data;
    const bool textChanged = m_attributes.plainText != plainText;
    if (!dataChanged && !textChanged)
        return;
    m_attributes.documentData = data;
    if (textChanged) {
        m_attributes.plainText = plainText;
        m_searchText.reset();
    }
    markUnsaved();
    if (dataChanged)
        Q_EMIT documentDataChanged();
    if (textChanged)
        Q_EMIT plainTextChanged();
}

void Note::setColorRaw(const QString &raw)
{
    assign(m_attributes.colorRaw, raw, &Note::colorRawChanged);
}

void Note::setOpacity(double opacity)
{
    assign(m_attributes.opacity, NoteAttributes::soundOpacity(opacity), &Note::opacityChanged);
}

void Note::setCreatedAt(Timestamp time)
{
    assign(
        m_attributes.createdAt, NoteAttributes::soundTime(time, Timestamp::now()), &Note::createdAtChanged);
}

void Note::setModifiedAt(Timestamp time)
{
    if (assign(m_attributes.modifiedAt, NoteAttributes::soundTime(time, Timestamp::now()),
            &Note::modifiedAtChanged))
        markMoved();
}

void Note::setDeletedAt(std::optional<Timestamp> time)
{
    if (assign(m_attributes.deletedAt, NoteAttributes::soundDeletion(time, Timestamp::now()),
            &Note::deletedAtChanged))
        markMoved();
}

void Note::setConflictOfNoteID(const std::optional<QUuid> &id)
{
    assign(m_attributes.conflictOfNoteID, id, &Note::conflictOfNoteIDChanged);
}

void Note::setCollapsed(bool collapsed)
{
    assign(m_attributes.isCollapsed, collapsed, &Note::isCollapsedChanged);
}

void Note::setPinned(bool pinned)
{
    assign(m_attributes.isPinned, pinned, &Note::isPinnedChanged);
}

void Note::setClickThrough(bool clickThrough)
{
    assign(m_attributes.isClickThrough, clickThrough, &Note::isClickThroughChanged);
}

void Note::setPlacementsData(const std::optional<QByteArray> &data)
{
    assign(m_attributes.placementsData, data, &Note::placementsDataChanged);
}

void Note::setExpandedHeight(double height)
{
    assign(m_attributes.expandedHeight, NoteAttributes::soundExpandedHeight(height),
        &Note::expandedHeightChanged);
}

void Note::setRemindersSyncEnabled(bool enabled)
{
    assign(m_attributes.remindersSyncEnabled, enabled, &Note::remindersSyncEnabledChanged);
}

void Note::setRemindersListID(const std::optional<QString> &id)
{
    assign(m_attributes.remindersListID, id, &Note::remindersListIDChanged);
}

void Note::setRemindersBaselineData(const std::optional<QByteArray> &data)
{
    assign(m_attributes.remindersBaselineData, data, &Note::remindersBaselineDataChanged);
}

void Note::setAppleNoteID(const std::optional<QString> &id)
{
    assign(m_attributes.appleNoteID, id, &Note::appleNoteIDChanged);
}

void Note::setAppleNotesKeepUpdated(bool keep)
{
    assign(m_attributes.appleNotesKeepUpdated, keep, &Note::appleNotesKeepUpdatedChanged);
}

void Note::setAppleNotesLastSentAt(std::optional<Timestamp> time)
{
    assign(m_attributes.appleNotesLastSentAt, NoteAttributes::soundOptionalTime(time),
        &Note::appleNotesLastSentAtChanged);
}

void Note::setCloudSystemFields(const std::optional<QByteArray> &data)
{
    assign(m_attributes.cloudSystemFields, data, &Note::cloudSystemFieldsChanged);
}

void Note::setCloudUploadedModifiedAt(std::optional<Timestamp> time)
{
    assign(m_attributes.cloudUploadedModifiedAt, NoteAttributes::soundOptionalTime(time),
        &Note::cloudUploadedModifiedAtChanged);
}

const QString &Note::searchText() const
{
    if (!m_searchText)
        m_searchText = foldedForSearch(m_attributes.plainText);
    return *m_searchText;
}

bool Note::isEmpty() const
{
    return trimmedWhitespaceAndNewlines(m_attributes.plainText).isEmpty();
}

NoteColor Note::color() const
{
    return noteColorFromRawValue(m_attributes.colorRaw).value_or(NoteColor::yellow);
}

QString Note::title() const
{
    // Lines end at a line feed that stands alone as a character: a carriage return and line
    // feed pair is one grapheme and does not end a line. Any other line feed is a grapheme of its
    // own, so only the line that gives the title is broken into graphemes.
    const QStringView text = m_attributes.plainText;
    const auto endsLine
        = [text](qsizetype i) { return text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r'); };
    qsizetype lineStart = 0;
    for (;;) {
        qsizetype lineEnd = lineStart;
        while (lineEnd < text.size() && !endsLine(lineEnd))
            ++lineEnd;
        const QStringView line = trimmed(text.sliced(lineStart, lineEnd - lineStart), isSpace);
        if (!line.isEmpty())
            return leadingGraphemes(line, titleLength, titleMaximumSize);
        if (lineEnd == text.size())
            return QString();
        lineStart = lineEnd + 1;
    }
}
