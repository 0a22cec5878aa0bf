/*
 * Converts baseline entries to JSON bytes and back. Encoding gives up at the first entry that
 * cannot be written. Decoding checks the outer array, then reads the entries one by one and
 * returns nothing if one of them is refused.
 */
#include "reminders/ReminderBaseline.h"

#include "foundation/JsonWriter.h"
#include "foundation/StrictJson.h"
#include "foundation/UuidText.h"
#include "model/Note.h"

namespace {

// Keys go out in alphabetical order at both levels, and an absent optional value leaves its key
// out instead of writing null. A false return leaves the JSON half written, so the caller must
// discard the writer's output.
bool writeEntry(JsonWriter &writer, const ReminderBaselineEntry &entry)
{
    writer.beginObject();
    writer.key("blockID");
    writer.string(uuidText(entry.blockID));
    writer.key("fields");
    writer.beginObject();
    if (entry.fields.dueDate) {
        // JSON numbers have no form for infinity or NaN.
        if (!entry.fields.dueDate->isFinite())
            return false;
        writer.key("dueDate");
        writer.number(entry.fields.dueDate->secondsSince2001());
    }
    writer.key("isCompleted");
    writer.boolean(entry.fields.isCompleted);
    writer.key("title");
    writer.string(entry.fields.title);
    writer.endObject();
    if (entry.localID) {
        writer.key("localID");
        writer.string(*entry.localID);
    }
    writer.key("reminderID");
    writer.string(entry.reminderID);
    writer.endObject();
    return true;
}

std::optional<ReminderBaselineEntry> readEntry(StrictJson &reader, QJsonValueConstRef value)
{
    const auto object = reader.object(value);
    if (!object)
        return std::nullopt;
    const auto blockID = reader.uuid(*object, QLatin1StringView("blockID"));
    const auto reminderID = reader.string(*object, QLatin1StringView("reminderID"));
    const auto localID = reader.string(*object, QLatin1StringView("localID"));
    const auto fields = reader.object(*object, QLatin1StringView("fields"));
    if (!blockID || !reminderID || !fields)
        return std::nullopt;
    const auto title = reader.string(*fields, QLatin1StringView("title"));
    const auto isCompleted = reader.boolean(*fields, QLatin1StringView("isCompleted"));
    const auto dueDate = reader.number(*fields, QLatin1StringView("dueDate"));
    // localID and dueDate may be absent, so an empty result for them is no reason to refuse the
    // entry. reader.failed() is asked after the last read so that it covers those two as well.
    if (!title || !isCompleted || reader.failed())
        return std::nullopt;
    ReminderBaselineEntry entry {*blockID, *reminderID, localID, {*title, *isCompleted, std::nullopt}};
    if (dueDate)
        entry.fields.dueDate = Timestamp::fromSecondsSince2001(*dueDate);
    return entry;
}

} // namespace

std::optional<QByteArray> encodeBaseline(const QList<ReminderBaselineEntry> &entries)
{
    JsonWriter writer(64 + entries.size() * 160);
    writer.beginArray();
    for (const ReminderBaselineEntry &entry : entries) {
        if (!writeEntry(writer, entry))
            return std::nullopt;
    }
    writer.endArray();
    return writer.take();
}

// Missing data, unparsable bytes, a root that is not an array and a refused entry all give the
// same empty list, so a caller cannot tell a damaged baseline from an empty one.
QList<ReminderBaselineEntry> decodeBaseline(const std::optional<QByteArray> &data)
{
    if (!data)
        return {};
    const auto parsed = parseJson(*data);
    if (!parsed || !parsed->isArray())
        return {};
    const QJsonArray array = parsed->toArray();
    QList<ReminderBaselineEntry> entries;
    entries.reserve(array.size());
    StrictJson reader;
    for (QJsonValueConstRef value : array) {
        auto entry = readEntry(reader, value);
        if (!entry)
            return {};
        entries.append(std::move(*entry));
    }
    return entries;
}

QList<ReminderBaselineEntry> baselineEntries(const Note &note)
{
    return decodeBaseline(note.remindersBaselineData());
}
