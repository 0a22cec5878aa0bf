/*
 * Keeps one window placement per display arrangement and turns the set into JSON and back. A
 * recording stores the placement, makes its signature the latest one and trims the map by age;
 * lastPlacement follows that signature back into the map. Writing and reading are both all or
 * nothing: one number that is not finite leaves encode without a result, and one bad entry makes
 * decode return an empty book, so a partial book never reaches the caller.
 */
#include "windows/PlacementBook.h"

#include "foundation/JsonWriter.h"
#include "foundation/StrictJson.h"
#include "model/Note.h"

#include <QList>
#include <algorithm>
#include <cmath>

void PlacementBook::record(const WindowPlacement &placement, const QString &signature)
{
    bySignature.insert(signature, placement);
    lastSignature = signature;
    // Recording a signature already in the map replaces its placement, so the size grows only for
    // a new arrangement. decode does not trim: a book read with 12 entries has 13 after a new
    // arrangement, so excess is 5 and 8 remain, unless the new one is itself among the five
    // oldest.
    const qsizetype excess = bySignature.size() - capacity;
    if (excess <= 0)
        return;
    QList<QMap<QString, WindowPlacement>::const_iterator> byAge;
    for (auto it = bySignature.cbegin(); it != bySignature.cend(); ++it)
        byAge.append(it);
    // Stable, so placements with equal times stay in key order and the choice among them is
    // repeatable.
    std::stable_sort(
        byAge.begin(), byAge.end(), [](const auto &a, const auto &b) { return a->savedAt < b->savedAt; });
    // The oldest go, except the one just recorded: then one fewer goes.
    QStringList dropped;
    for (qsizetype i = 0; i < excess; ++i) {
        if (byAge[i].key() != signature)
            dropped.append(byAge[i].key());
    }
    // The keys were copied out first because removing an entry invalidates its iterator in byAge.
    for (const QString &key : dropped)
        bySignature.remove(key);
}

std::optional<WindowPlacement> PlacementBook::lastPlacement() const
{
    if (!lastSignature)
        return std::nullopt;
    // The signature can name no entry, since decode takes lastSignature without looking it up in
    // the map.
    const auto it = bySignature.constFind(*lastSignature);
    if (it == bySignature.constEnd())
        return std::nullopt;
    return *it;
}

namespace {

template <size_t N> bool writeNumber(JsonWriter &writer, const char (&key)[N], double value)
{
    // Tested before the key is written. On false, writePlacement leaves its object open and encode
    // abandons the writer.
    if (!std::isfinite(value))
        return false;
    writer.key(key);
    return writer.number(value);
}

bool writePlacement(JsonWriter &writer, const WindowPlacement &placement)
{
    writer.beginObject();
    const bool finite = writeNumber(writer, "x", placement.x) && writeNumber(writer, "y", placement.y)
        && writeNumber(writer, "width", placement.width) && writeNumber(writer, "height", placement.height);
    if (!finite)
        return false;
    writer.key("screenID");
    writer.string(placement.screenID);
    if (!writeNumber(writer, "relativeX", placement.relativeX)
        || !writeNumber(writer, "relativeY", placement.relativeY)
        || !writeNumber(writer, "savedAt", placement.savedAt.secondsSince2001()))
        return false;
    writer.endObject();
    return true;
}

std::optional<double> finiteNumber(StrictJson &json, const QJsonObject &object, QLatin1StringView key)
{
    const std::optional<double> value = json.number(object, key);
    if (!value || !std::isfinite(*value)) {
        // Marks the reader as failed, so that readPlacement can test once after all its fields
        // instead of after each.
        json.fail();
        return std::nullopt;
    }
    return value;
}

// Every key of a placement is required; a missing or null one fails the whole book.
std::optional<WindowPlacement> readPlacement(StrictJson &json, QJsonValueConstRef value)
{
    const std::optional<QJsonObject> object = json.object(value);
    if (!object)
        return std::nullopt;
    const auto x = finiteNumber(json, *object, QLatin1StringView("x"));
    const auto y = finiteNumber(json, *object, QLatin1StringView("y"));
    const auto width = finiteNumber(json, *object, QLatin1StringView("width"));
    const auto height = finiteNumber(json, *object, QLatin1StringView("height"));
    const auto screenID = json.string(*object, QLatin1StringView("screenID"));
    const auto relativeX = finiteNumber(json, *object, QLatin1StringView("relativeX"));
    const auto relativeY = finiteNumber(json, *object, QLatin1StringView("relativeY"));
    const auto savedAt = finiteNumber(json, *object, QLatin1StringView("savedAt"));
    // The numbers below are dereferenced unchecked because finiteNumber has set the failure for an
    // empty one; screenID is read directly and so is tested by itself.
    if (json.failed() || !screenID)
        return std::nullopt;
    return WindowPlacement {*x, *y, *width, *height, *screenID, *relativeX, *relativeY,
        Timestamp::fromSecondsSince2001(*savedAt)};
}

} // namespace

std::optional<QByteArray> PlacementBook::encode() const
{
    JsonWriter writer(128 * (bySignature.size() + 1));
    writer.beginObject();
    writer.key("bySignature");
    writer.beginObject();
    for (auto it = bySignature.cbegin(); it != bySignature.cend(); ++it) {
        writer.key(it.key());
        if (!writePlacement(writer, it.value()))
            return std::nullopt;
    }
    writer.endObject();
    if (lastSignature) {
        writer.key("lastSignature");
        writer.string(*lastSignature);
    }
    writer.endObject();
    return writer.take();
}

PlacementBook PlacementBook::decode(const std::optional<QByteArray> &data)
{
    if (!data || data->isEmpty())
        return {};
    const std::optional<QJsonValue> root = parseJson(*data);
    if (!root || !root->isObject())
        return {};
    const QJsonObject object = root->toObject();
    StrictJson json;
    const std::optional<QJsonObject> entries = json.object(object, QLatin1StringView("bySignature"));
    const std::optional<QString> last = json.string(object, QLatin1StringView("lastSignature"));
    // encode leaves lastSignature out when it is unset, so an empty `last` is accepted here as
    // long as the reader has not failed.
    if (!entries || json.failed())
        return {};
    PlacementBook book;
    for (auto it = entries->constBegin(); it != entries->constEnd(); ++it) {
        const std::optional<WindowPlacement> placement = readPlacement(json, it.value());
        if (!placement)
            return {};
        book.bySignature.insert(it.key(), *placement);
    }
    book.lastSignature = last;
    return book;
}

PlacementBook PlacementBook::of(const Note &note)
{
    return decode(note.placementsData());
}
