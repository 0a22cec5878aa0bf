#pragma once

#include <QByteArray>
#include <QStringView>
#include <string>

// A compact, byte-exact JSON writer for the stored and synced formats. Output is UTF-8
// without spaces; strings escape '"', '\\', '/' (as "\/") and control characters; doubles
// use the shortest text that reads back to the same value, without a trailing ".0".
// Keys come out in the order they are written: writers of sorted formats write them sorted.
class JsonWriter {
public:
    JsonWriter() = default;
    explicit JsonWriter(qsizetype reserve) { m_out.reserve(static_cast<size_t>(reserve)); }

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();

    // Keys are literals of this program's formats, written as they stand.
    template <size_t N> void key(const char (&latin1Key)[N]) { writeKey(latin1Key, N - 1); }
    // A key that comes from data (the keys of a map), escaped like a string.
    void key(QStringView text);
    void string(QStringView text);
    void string(QByteArrayView utf8);
    void integer(qint64 value);
    // Writes nothing and returns false for a value that is not finite (JSON has no form for
    // it); writers check before writing the key.
    bool number(double value);
    void boolean(bool value);
    void null();

    QByteArray bytes() const { return QByteArray(m_out.data(), static_cast<qsizetype>(m_out.size())); }
    QByteArray take() { return bytes(); }

private:
    void separate();
    void writeKey(const char *key, size_t length);

    std::string m_out;
    bool m_needsComma = false;
};
