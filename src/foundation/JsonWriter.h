#pragma once

#include <QByteArray>
#include <QStringView>

// A compact, byte-exact JSON writer for the stored and synced formats. Output is UTF-8
// without spaces; strings escape '"', '\\', '/' (as "\/") and control characters; doubles
// use the shortest text that reads back to the same value, without a trailing ".0".
// Keys come out in the order they are written: writers of sorted formats write them sorted.
class JsonWriter {
public:
    JsonWriter() = default;
    explicit JsonWriter(qsizetype reserve) { m_out.reserve(reserve); }

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();

    void key(const char *latin1Key);
    void string(QStringView text);
    void string(const QByteArray &utf8);
    void integer(qint64 value);
    // Writes nothing and returns false for a value that is not finite (JSON has no form for
    // it); writers check isFinite() before writing the key.
    bool number(double value);
    void boolean(bool value);
    void null();

    const QByteArray &bytes() const { return m_out; }
    QByteArray take() { return std::move(m_out); }

    static void appendEscaped(QByteArray &out, QStringView text);
    static void appendEscapedUtf8(QByteArray &out, const QByteArray &utf8);
    static void appendNumber(QByteArray &out, double value);

private:
    void separate();

    QByteArray m_out;
    bool m_needsComma = false;
};
