#pragma once

#include "foundation/Timestamp.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>
#include <array>
#include <optional>

class JsonWriter;

enum class BlockKind { paragraph, bullet, numbered, checklist };

inline constexpr std::array<BlockKind, 4> allBlockKinds
    = {BlockKind::paragraph, BlockKind::bullet, BlockKind::numbered, BlockKind::checklist};
QString rawValue(BlockKind kind);
// nullopt for any text but the four raw values.
std::optional<BlockKind> blockKindFromRawValue(QStringView raw);

// Inline text styles as a bit set. Bits without a meaning here are kept as read.
struct InlineStyle {
    qint64 rawValue = 0;

    static constexpr qint64 boldBit = 1;
    static constexpr qint64 italicBit = 2;
    static constexpr qint64 strikethroughBit = 4;
    static constexpr InlineStyle bold() { return InlineStyle {boldBit}; }
    static constexpr InlineStyle italic() { return InlineStyle {italicBit}; }
    static constexpr InlineStyle strikethrough() { return InlineStyle {strikethroughBit}; }

    constexpr bool isEmpty() const { return rawValue == 0; }
    constexpr bool contains(InlineStyle other) const { return (rawValue & other.rawValue) == other.rawValue; }
    constexpr InlineStyle united(InlineStyle other) const { return InlineStyle {rawValue | other.rawValue}; }
    constexpr InlineStyle intersected(InlineStyle other) const
    {
        return InlineStyle {rawValue & other.rawValue};
    }
    constexpr InlineStyle subtracting(InlineStyle other) const
    {
        return InlineStyle {rawValue & ~other.rawValue};
    }
    constexpr void insert(InlineStyle other) { rawValue |= other.rawValue; }
    constexpr void remove(InlineStyle other) { rawValue &= ~other.rawValue; }

    friend constexpr bool operator==(InlineStyle, InlineStyle) = default;
};

struct TextRun {
    QString text;
    InlineStyle style;
    std::optional<QString> link;

    // The run as an HTML fragment: escaped text inside b, i and strike, then an anchor.
    QString html() const;

    friend bool operator==(const TextRun &, const TextRun &) = default;
};

struct Block {
    QUuid id;
    BlockKind kind = BlockKind::paragraph;
    QList<TextRun> runs;
    bool isChecked = false;
    std::optional<Timestamp> dueDate;
    std::optional<QString> reminderID;

    // The texts of the runs concatenated, nothing between them.
    QString plainText() const;

    // A block from one line of plain text, recognising list prefixes.
    static Block fromLine(QStringView line);

    // The JSON object of one block. `sortedKeys` gives the stored form; false gives the
    // field order that the editor's pasteboard type uses.
    static void writeJson(JsonWriter &writer, const Block &block, bool sortedKeys);
    // The stored form of blocks, comma separated: what a stored document holds in its list.
    static QByteArray storedList(const QList<Block> &blocks);
    // Reads a JSON array of block objects (the editor's pasteboard form) by the rules of
    // the stored form; nullopt when any of it is unreadable.
    static std::optional<QList<Block>> listFromJson(QByteArrayView json);

    friend bool operator==(const Block &, const Block &) = default;
};

struct NoteDocument {
    qint64 version = 1;
    QList<Block> blocks;

    // Compact JSON with sorted keys; equal documents give identical bytes. Never fails.
    QByteArray encodedData() const;
    // The same of a version and its blocks' stored form (Block::storedList).
    static QByteArray encodedData(qint64 version, QByteArrayView storedList);
    // Never fails: empty or unreadable bytes give version 1 with no blocks.
    static NoteDocument decode(const QByteArray &data);

    QString plainText() const;
    // Same blocks by kind, runs, tick and due date; ids, reminder ids and version ignored.
    bool hasSameContent(const NoteDocument &other) const;
    // Copies of the blocks with new ids and no reminder links, version 1.
    NoteDocument withFreshBlockIDs() const;
    // True when every block's text is blank after trimming whitespace and line breaks.
    bool isEmpty() const;

    // Plain-text import and renderings.
    static NoteDocument fromPlainText(QStringView text);
    QString markdown() const;
    QString html() const;

    friend bool operator==(const NoteDocument &, const NoteDocument &) = default;
};

// What saving a document writes: its stored bytes and its plain text. Made from a copy of the
// document, it may be made on any thread.
struct EncodedDocument {
    QByteArray data;
    QString plainText;

    static EncodedDocument of(const NoteDocument &document)
    {
        return {document.encodedData(), document.plainText()};
    }
};

// A new note's document together with what saving it writes, made on any thread: its window
// shows the document as it is, not decoded again from the bytes just encoded.
struct PreparedDocument {
    NoteDocument document;
    EncodedDocument encoded;

    static PreparedDocument of(const NoteDocument &document)
    {
        return {document, EncodedDocument::of(document)};
    }
};

// The text after a numbered-list marker of one to three ASCII digits, "." or ")" and one
// space ("12. Milk" gives "Milk"); nullopt when the text does not start with such a marker.
std::optional<QString> numberedListRemainder(QStringView text);

// The bytes stored when encoding fails: an empty document.
inline constexpr char fallbackDocumentJson[] = R"({"v":1,"b":[]})";

size_t qHash(const TextRun &run, size_t seed = 0) noexcept;
size_t qHash(const Block &block, size_t seed = 0) noexcept;
size_t qHash(const NoteDocument &document, size_t seed = 0) noexcept;
