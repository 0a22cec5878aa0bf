#include "foundation/JsonWriter.h"
#include "foundation/StrictJson.h"
#include "foundation/UuidText.h"
#include "model/NoteDocument.h"

#include <QJsonArray>

namespace {

void writeRun(JsonWriter &writer, const TextRun &run, bool sortedKeys)
{
    writer.beginObject();
    if (sortedKeys) {
        if (run.link) {
            writer.key("l");
            writer.string(*run.link);
        }
        if (!run.style.isEmpty()) {
            writer.key("s");
            writer.integer(run.style.rawValue);
        }
        writer.key("t");
        writer.string(run.text);
    } else {
        writer.key("t");
        writer.string(run.text);
        if (!run.style.isEmpty()) {
            writer.key("s");
            writer.integer(run.style.rawValue);
        }
        if (run.link) {
            writer.key("l");
            writer.string(*run.link);
        }
    }
    writer.endObject();
}

void writeRuns(JsonWriter &writer, const Block &block, bool sortedKeys)
{
    if (block.runs.isEmpty())
        return;
    writer.key("r");
    writer.beginArray();
    for (const TextRun &run : block.runs)
        writeRun(writer, run, sortedKeys);
    writer.endArray();
}

void writeKind(JsonWriter &writer, BlockKind kind)
{
    if (kind == BlockKind::paragraph)
        return;
    writer.key("k");
    writer.string(rawValue(kind));
}

// A due date that is not a finite number has no JSON form; it is left out rather than
// letting it turn the whole note into the empty fallback. Minus zero is the same instant as
// zero and is written as zero, so equal documents keep giving identical bytes.
void writeChecklistFields(JsonWriter &writer, const Block &block)
{
    if (block.isChecked) {
        writer.key("c");
        writer.boolean(true);
    }
    if (block.dueDate && block.dueDate->isFinite()) {
        writer.key("d");
        writer.number(block.dueDate->seconds == 0 ? 0.0 : block.dueDate->seconds);
    }
}

void writeReminderID(JsonWriter &writer, const Block &block)
{
    if (!block.reminderID)
        return;
    writer.key("rid");
    writer.string(*block.reminderID);
}

void writeID(JsonWriter &writer, const Block &block)
{
    writer.key("id");
    writer.string(uuidUtf8(block.id));
}

// Finds the listed keys of one object in place, without copying values out of the parsed
// tree, and stops searching once every key of the object has been found: readers ask for the
// keys that are nearly always there first.
class KeyLookup {
public:
    KeyLookup(const QJsonObject &object, const StrictJson &json)
        : m_object(object)
        , m_end(object.constEnd())
        , m_remaining(object.size())
        , m_json(json)
    { }

    template <typename Read> void find(const char *key, Read read)
    {
        if (m_remaining == 0 || m_json.failed())
            return;
        const auto it = m_object.constFind(QLatin1StringView(key));
        if (it == m_end)
            return;
        --m_remaining;
        read(*it);
    }

private:
    const QJsonObject &m_object;
    const QJsonObject::const_iterator m_end;
    qsizetype m_remaining;
    const StrictJson &m_json;
};

// Reads the stored form: a key that is missing or null keeps its default, unknown keys are
// skipped, and a listed key of the wrong JSON type fails the whole document. Text that is not
// valid UTF-16 (a lone surrogate written as an escape) fails too: it could not be written back
// as it was read.
class DocumentReader {
public:
    bool failed() const { return m_json.failed(); }

    NoteDocument document(const QJsonObject &object)
    {
        NoteDocument document;
        KeyLookup lookup(object, m_json);
        lookup.find("b", [&](QJsonValueConstRef value) {
            readList(value, document.blocks, [this](const QJsonObject &item) { return block(item); });
        });
        lookup.find(
            "v", [&](QJsonValueConstRef value) { document.version = m_json.integer(value).value_or(1); });
        return document;
    }

    Block block(const QJsonObject &object)
    {
        Block block;
        KeyLookup lookup(object, m_json);
        std::optional<QUuid> id;
        lookup.find("id", [&](QJsonValueConstRef value) { id = m_json.uuid(value); });
        block.id = id ? *id : QUuid::createUuid();
        lookup.find("r", [&](QJsonValueConstRef value) {
            readList(value, block.runs, [this](const QJsonObject &item) { return run(item); });
        });
        lookup.find("k", [&](QJsonValueConstRef value) {
            if (std::optional<QString> kind = m_json.string(value))
                block.kind = blockKindFromRawValue(*kind).value_or(BlockKind::paragraph);
        });
        lookup.find(
            "c", [&](QJsonValueConstRef value) { block.isChecked = m_json.boolean(value).value_or(false); });
        lookup.find("d", [&](QJsonValueConstRef value) {
            if (std::optional<double> due = m_json.number(value))
                block.dueDate = Timestamp(*due);
        });
        lookup.find("rid", [&](QJsonValueConstRef value) { block.reminderID = m_json.string(value); });
        return block;
    }

private:
    TextRun run(const QJsonObject &object)
    {
        TextRun run;
        KeyLookup lookup(object, m_json);
        lookup.find(
            "t", [&](QJsonValueConstRef value) { run.text = m_json.string(value).value_or(QString()); });
        lookup.find(
            "s", [&](QJsonValueConstRef value) { run.style.rawValue = m_json.integer(value).value_or(0); });
        lookup.find("l", [&](QJsonValueConstRef value) { run.link = m_json.string(value); });
        return run;
    }

    // Reads an array whose elements must all be objects; a null element is an error too.
    template <typename Item, typename ReadItem>
    void readList(QJsonValueConstRef value, QList<Item> &list, ReadItem readItem)
    {
        if (value.type() == QJsonValue::Null)
            return;
        if (value.type() != QJsonValue::Array) {
            m_json.fail();
            return;
        }
        const QJsonArray array = value.toArray();
        list.reserve(array.size());
        for (auto it = array.constBegin(), end = array.constEnd(); it != end && !m_json.failed(); ++it) {
            const QJsonValueConstRef element = *it;
            if (element.type() != QJsonValue::Object) {
                m_json.fail();
                return;
            }
            list.append(readItem(element.toObject()));
        }
    }

    StrictJson m_json;
};

} // namespace

void Block::writeJson(JsonWriter &writer, const Block &block, bool sortedKeys)
{
    writer.beginObject();
    if (sortedKeys) {
        writeChecklistFields(writer, block);
        writeID(writer, block);
        writeKind(writer, block.kind);
        writeRuns(writer, block, sortedKeys);
        writeReminderID(writer, block);
    } else {
        writeID(writer, block);
        writeKind(writer, block.kind);
        writeRuns(writer, block, sortedKeys);
        writeChecklistFields(writer, block);
        writeReminderID(writer, block);
    }
    writer.endObject();
}

Block Block::readJson(StrictJson &reader, const QJsonObject &object)
{
    DocumentReader blockReader;
    Block block = blockReader.block(object);
    if (blockReader.failed())
        reader.fail();
    return block;
}

QByteArray NoteDocument::encodedData() const
{
    JsonWriter writer(64 + blocks.size() * 96);
    writer.beginObject();
    writer.key("b");
    writer.beginArray();
    for (const Block &block : blocks)
        Block::writeJson(writer, block, true);
    writer.endArray();
    writer.key("v");
    writer.integer(version);
    writer.endObject();
    return writer.take();
}

NoteDocument NoteDocument::decode(const QByteArray &data)
{
    if (data.isEmpty())
        return {};
    const std::optional<QJsonValue> root = parseJson(data);
    if (!root || !root->isObject())
        return {};
    DocumentReader reader;
    NoteDocument document = reader.document(root->toObject());
    if (reader.failed())
        return {};
    return document;
}
