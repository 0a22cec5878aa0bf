// Feeds arbitrary bytes to the strict JSON reader. Both of its paths (the tree and the
// skipping walk) must give the same verdict, and whatever it accepts, Qt's more lenient
// parser must accept too and read to the same values.
#include "foundation/JsonReader.h"
#include "foundation/StrictJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <cstdlib>

namespace {

void check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz_json_value: %s\n", what);
        std::abort();
    }
}

// Qt holds a whole number written with a fraction as an integer, where this reader keeps
// what was written; numbers are compared by value.
bool sameValue(const QJsonValue &a, const QJsonValue &b)
{
    if (a.type() != b.type())
        return false;
    switch (a.type()) {
    case QJsonValue::Double:
        return a.toDouble() == b.toDouble();
    case QJsonValue::Array: {
        const QJsonArray left = a.toArray();
        const QJsonArray right = b.toArray();
        if (left.size() != right.size())
            return false;
        for (qsizetype i = 0; i < left.size(); ++i) {
            if (!sameValue(left.at(i), right.at(i)))
                return false;
        }
        return true;
    }
    case QJsonValue::Object: {
        const QJsonObject left = a.toObject();
        const QJsonObject right = b.toObject();
        if (left.keys() != right.keys())
            return false;
        for (auto it = left.begin(); it != left.end(); ++it) {
            if (!sameValue(it.value(), right.value(it.key())))
                return false;
        }
        return true;
    }
    default:
        return a == b;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QJsonValue> value = parseJson(bytes);
    JsonReader reader(bytes);
    reader.skipValue();
    check(reader.atEnd() == value.has_value(), "the tree and the skipping walk disagree");
    if (!value)
        return 0;

    // Qt reads only an array or an object at the top.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson('[' + bytes + ']', &error);
    check(error.error == QJsonParseError::NoError, "accepted what Qt refuses");
    check(sameValue(document.array().first(), *value), "read another value than Qt");
    return 0;
}
