#include "foundation/JsonReader.h"
#include "foundation/JsonWriter.h"
#include "foundation/UuidText.h"
#include "model/NoteDocument.h"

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
    const std::array<char, 36> id = uuidChars(block.id);
    writer.string(QByteArrayView(id.data(), qsizetype(id.size())));
}

// Reads the stored form: a key that is missing or null keeps its default, unknown keys are
// skipped, a key given twice takes its last value, and a listed key of the wrong JSON type
// fails the whole document, as does any text that is not strict JSON.
class DocumentReader {
public:
    explicit DocumentReader(QByteArrayView json)
        : m_json(json)
    { }

    std::optional<NoteDocument> document()
    {
        NoteDocument document;
        if (!m_json.enterObject())
            return std::nullopt;
        while (m_json.nextMember()) {
            const QByteArrayView key = m_json.key();
            if (key == "b")
                document.blocks = blocks();
            else if (key == "v")
                document.version = m_json.integer().value_or(1);
            else
                m_json.skipValue();
        }
        return finished(std::move(document));
    }

    std::optional<QList<Block>> blockList()
    {
        if (m_json.null())
            m_json.fail();
        QList<Block> list = blocks();
        return finished(std::move(list));
    }

private:
    template <typename Value> std::optional<Value> finished(Value value)
    {
        if (!m_json.atEnd())
            return std::nullopt;
        return value;
    }

    QList<Block> blocks()
    {
        return list([this] { return block(); });
    }

    Block block()
    {
        Block block;
        std::optional<QUuid> id;
        while (m_json.nextMember()) {
            const QByteArrayView key = m_json.key();
            if (key == "id") {
                id = m_json.uuid();
            } else if (key == "r") {
                block.runs = list([this] { return run(); });
            } else if (key == "k") {
                const std::optional<QString> kind = m_json.string();
                block.kind = kind ? blockKindFromRawValue(*kind).value_or(BlockKind::paragraph)
                                  : BlockKind::paragraph;
            } else if (key == "c") {
                block.isChecked = m_json.boolean().value_or(false);
            } else if (key == "d") {
                const std::optional<double> due = m_json.number();
                block.dueDate = due ? std::optional(Timestamp(*due)) : std::nullopt;
            } else if (key == "rid") {
                block.reminderID = m_json.string();
            } else {
                m_json.skipValue();
            }
        }
        block.id = id ? *id : QUuid::createUuid();
        return block;
    }

    TextRun run()
    {
        TextRun run;
        while (m_json.nextMember()) {
            const QByteArrayView key = m_json.key();
            if (key == "t")
                run.text = m_json.string().value_or(QString());
            else if (key == "s")
                run.style.rawValue = m_json.integer().value_or(0);
            else if (key == "l")
                run.link = m_json.string();
            else
                m_json.skipValue();
        }
        return run;
    }

    // An array whose elements must all be objects (a null element is an error too), each
    // read by `readItem` once entered; null stands for an empty list.
    template <typename ReadItem> auto list(ReadItem readItem) -> QList<decltype(readItem())>
    {
        QList<decltype(readItem())> items;
        if (!m_json.enterArray())
            return items;
        while (m_json.nextElement()) {
            if (m_json.null() || !m_json.enterObject()) {
                m_json.fail();
                break;
            }
            items.append(readItem());
        }
        return items;
    }

    JsonReader m_json;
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

std::optional<QList<Block>> Block::listFromJson(QByteArrayView json)
{
    return DocumentReader(json).blockList();
}

QByteArray Block::storedList(const QList<Block> &blocks)
{
    // Room for the text and each block's id and keys, so a long list is written without
    // moving what is written already.
    qsizetype room = 0;
    for (const Block &block : blocks) {
        room += 96;
        for (const TextRun &run : block.runs)
            room += run.text.size() + 16;
    }
    JsonWriter writer(room);
    for (const Block &block : blocks)
        writeJson(writer, block, true);
    return writer.take();
}

QByteArray NoteDocument::encodedData() const
{
    return encodedData(version, Block::storedList(blocks));
}

QByteArray NoteDocument::encodedData(qint64 version, QByteArrayView storedList)
{
    const QByteArray versionText = QByteArray::number(version);
    QByteArray data;
    data.reserve(storedList.size() + versionText.size() + 16);
    data.append(R"({"b":[)").append(storedList).append(R"(],"v":)").append(versionText).append('}');
    return data;
}

NoteDocument NoteDocument::decode(const QByteArray &data)
{
    if (data.isEmpty())
        return {};
    return DocumentReader(data).document().value_or(NoteDocument());
}
