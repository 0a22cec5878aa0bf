#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QUuid>
#include <optional>
#include <utility>
#include <variant>

// A strict pull reader of one JSON text (RFC 8259) in UTF-8: the grammar exactly, no
// comments, no trailing commas, no control characters or unknown escapes in strings, no lone
// surrogates, no invalid UTF-8, and numbers that a double holds. Readers walk the text in
// order and build their values directly, without an intermediate tree.
//
// The typed readers follow the rules of every stored format: a JSON null gives nullopt (the
// caller's default applies), a value of another type fails the reader. Once failed, the
// reader stays failed and every call answers nothing, so a caller checks failed() once at
// the end. Values a caller does not want are passed over with skipValue(), which checks
// them as strictly.
class JsonReader {
public:
    enum class Type { null, boolean, number, string, array, object };

    // Nesting deeper than this is refused rather than risking the stack.
    static constexpr int maximumDepth = 512;

    explicit JsonReader(QByteArrayView json);

    bool failed() const { return m_failed; }
    void fail();

    // The type of the next value, from its first character; nullopt (failed) when no value
    // can start there.
    std::optional<Type> peek();

    // Enters the next value when it is an object or an array: true when entered; false for
    // null, or for another type (which fails the reader).
    bool enterObject();
    bool enterArray();
    // Moves to the next member of the object entered last, reading its key (key() holds it
    // as UTF-8 until the next call) and the colon: the caller then reads or skips its
    // value. False at the end of the object, which is then left.
    bool nextMember();
    QByteArrayView key() const { return m_key; }
    // Moves to the next element of the array entered last; false at its end, which is left.
    bool nextElement();

    std::optional<bool> boolean();
    std::optional<double> number();
    // A number without a fractional part in the signed 64-bit range: an integer literal is
    // read exactly, so one beyond the range fails instead of rounding into it.
    std::optional<qint64> integer();
    // A number as written: an integer literal in the signed 64-bit range exactly, anything
    // else as a double.
    std::optional<std::variant<qint64, double>> exactNumber();
    std::optional<QString> string();
    // A string holding a UUID in the 36-character form, either letter case.
    std::optional<QUuid> uuid();
    // Reads a null: true when the next value is null, which is then consumed.
    bool null();
    void skipValue();

    // True when nothing but white space follows; fails otherwise.
    bool atEnd();

    // The integer a double stands for when it is a whole number strictly inside the signed
    // 64-bit range. The bounds are open: every integer literal just below the range rounds
    // to the lowest double in it.
    static std::optional<qint64> wholeNumber(double value);

private:
    struct Number {
        const char *begin = nullptr;
        const char *end = nullptr;
        bool isInteger = false;
    };
    struct Text {
        // UTF-8, in the input or, when the string holds escapes, in the buffer.
        QByteArrayView utf8;
        bool isAscii = false;
    };

    // Skips white space; true when a value of type `expected` starts here. A null is
    // consumed and gives false; another type fails.
    bool startsValue(Type expected);
    void skipWhitespace();
    bool consumeLiteral(const char *literal, qsizetype length);
    std::optional<Number> scanNumber();
    // Reads the next number with `convert`; a number it cannot convert fails the reader.
    template <typename Convert>
    auto readNumber(Convert convert) -> decltype(convert(std::declval<const Number &>()));
    static std::optional<double> toDouble(const Number &number);
    // Exactly, or nullopt beyond the signed 64-bit range.
    static std::optional<qint64> integerLiteral(const Number &number);
    // Reads the string that starts at the opening quote. With a `buffer`, a string with
    // escapes is decoded into it; without one, the string is only checked.
    std::optional<Text> scanString(QByteArray *buffer);
    bool scanEscape(const char *&p, QByteArray *buffer);
    // The next value as a string, when it is one.
    std::optional<Text> nextString();
    bool enter(Type type);
    bool nextItem(char close);

    const char *m_pos;
    const char *m_end;
    int m_depth = 0;
    // True right after entering an object or array: its first item needs no comma.
    bool m_atFirstItem = false;
    bool m_failed = false;
    QByteArrayView m_key;
    // Decoded strings with escapes; keys have their own, so reading a member's value
    // leaves its key alone.
    QByteArray m_keyBuffer;
    QByteArray m_valueBuffer;
};
