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
// letting it turn the whole note into the empty fallback.
void writeChecklistFields(JsonWriter &writer, const Block &block)
{
    if (block.isChecked) {
        writer.key("c");
        writer.boolean(true);
    }
    if (block.dueDate && block.dueDate->isFinite()) {
        writer.key("d");
        writer.number(block.dueDate->seconds);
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

TextRun readRun(StrictJson &reader, const QJsonObject &object)
{
    TextRun run;
    if (std::optional<QString> text = reader.string(object, QLatin1StringView("t")))
        run.text = std::move(*text);
    if (std::optional<qint64> style = reader.integer(object, QLatin1StringView("s")))
        run.style.rawValue = *style;
    run.link = reader.string(object, QLatin1StringView("l"));
    return run;
}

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
    Block block;
    const std::optional<QUuid> id = reader.uuid(object, QLatin1StringView("id"));
    block.id = id ? *id : QUuid::createUuid();
    if (std::optional<QString> kind = reader.string(object, QLatin1StringView("k")))
        block.kind = blockKindFromRawValue(*kind).value_or(BlockKind::paragraph);
    if (std::optional<QJsonArray> runs = reader.array(object, QLatin1StringView("r"))) {
        block.runs.reserve(runs->size());
        for (const QJsonValue &value : *runs) {
            if (std::optional<QJsonObject> runObject = reader.objectValue(value))
                block.runs.append(readRun(reader, *runObject));
            else
                reader.fail(); // a null run is not a run
            if (reader.failed())
                return block;
        }
    }
    block.isChecked = reader.boolean(object, QLatin1StringView("c")).value_or(false);
    if (std::optional<double> due = reader.number(object, QLatin1StringView("d")))
        block.dueDate = Timestamp(*due);
    block.reminderID = reader.string(object, QLatin1StringView("rid"));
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
    const QJsonObject object = root->toObject();
    StrictJson reader;
    NoteDocument document;
    if (std::optional<qint64> version = reader.integer(object, QLatin1StringView("v")))
        document.version = *version;
    if (std::optional<QJsonArray> blocks = reader.array(object, QLatin1StringView("b"))) {
        document.blocks.reserve(blocks->size());
        for (const QJsonValue &value : *blocks) {
            if (std::optional<QJsonObject> blockObject = reader.objectValue(value))
                document.blocks.append(Block::readJson(reader, *blockObject));
            else
                reader.fail();
            if (reader.failed())
                return {};
        }
    }
    if (reader.failed())
        return {};
    return document;
}
