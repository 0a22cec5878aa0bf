/*
 * Checks the JSON reader along its two paths: building a tree with parseJson and passing over a
 * value without keeping it. Both must accept and refuse the same texts, so the grammar tests run
 * each input through the two of them. Further tests cover exact integers, the depth limit and the
 * typed reads, where the caller enters an object, steps to a member and then reads its value.
 */
#include "foundation/JsonReader.h"
#include "foundation/StrictJson.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Whether the whole text is one JSON value, read through the skipping path.
bool skipsAsOneValue(QByteArrayView json)
{
    JsonReader reader(json);
    reader.skipValue();
    return reader.atEnd();
}

} // namespace

// The parsing cases of a public conformance suite: y_ texts must be accepted, n_ texts
// refused, i_ texts either way, and none may crash the reader.
TEST(JsonReader, PassesTheConformanceSuite)
{
    const QDir folder(QStringLiteral(LUMIVANE_JSON_SUITE_DIR));
    const QStringList files = folder.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    // With an empty or wrong folder the loop below would run over nothing and the test would pass,
    // so a minimum number of files is required first.
    ASSERT_GT(files.size(), 300) << "the suite is missing: " << folder.path().toStdString();
    QStringList wrong;
    for (const QString &name : files) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray text = file.readAll();
        const bool parsed = parseJson(text).has_value();
        const bool skipped = skipsAsOneValue(text);
        // This also covers the i_ texts: either answer is allowed for them, but both paths must
        // give the same one.
        if (parsed != skipped)
            wrong.append(name + QStringLiteral(" (the tree and the skipping path disagree)"));
        if ((name.startsWith(u'y') && !parsed) || (name.startsWith(u'n') && parsed))
            wrong.append(name);
    }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(u'\n').toStdString();
}

TEST(JsonReader, RefusesWhatTheGrammarForbids)
{
    struct Case {
        QByteArray json;
        bool valid;
    };
    // The explicit length 7 keeps the NUL byte inside the text, and the literal with \x7f is split
    // so that the "b" after it is not read as another hex digit. Raw characters below 0x20 are
    // forbidden in strings, but 0x7f is allowed. A number too large for a double, such as 1e400,
    // is refused and not turned into infinity. Surrogates are accepted as an escaped pair, never
    // as one half or as raw bytes.
    const Case cases[] = {
        {QByteArray("[\"a\tb\"]"), false},
        {QByteArray("[\"a\nb\"]"), false},
        {QByteArray("[\"a\0b\"]", 7), false},
        {QByteArray("[\"a\x7f"
                    "b\"]"),
            true},
        {R"(["\a"])", false},
        {R"(["\x41"])", false},
        {R"(["\U0041"])", false},
        {QByteArray("[\"\\\t\"]"), false},
        {R"(["\u00e9\/\b\f\n\r\t\"\\"])", true},
        {R"(["\u00G1"])", false},
        {"[1.]", false},
        {"[.5]", false},
        {"[-.5]", false},
        {"[2.e3]", false},
        {"[01]", false},
        {"[-]", false},
        {"[+1]", false},
        {"[1e]", false},
        {"[1E+2]", true},
        {"[-0.5e-3]", true},
        {"[1e400]", false},
        {"[1,]", false},
        {R"({"a":1,})", false},
        {"[1] [2]", false},
        {" \t\r\n[]\n", true},
        {"\f[]", false},
        {"\xEF\xBB\xBF[]", false},
        {"", false},
        {"nul", false},
        {"\"\xC3\xA9\"", true},
        {"\"\xC3\"", false},
        {"\"\xED\xA0\x80\"", false},
        {R"("\ud83d\ude00")", true},
        {R"("\ud83d")", false},
        {R"("\ude00")", false},
        {R"("\ud83d\u0041")", false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(parseJson(c.json).has_value(), c.valid) << c.json.toStdString();
        EXPECT_EQ(skipsAsOneValue(c.json), c.valid) << c.json.toStdString();
    }
}

TEST(JsonReader, ReadsValuesAsWritten)
{
    const std::optional<QJsonValue> value = parseJson(
        R"({"t":"a\"b\\c\/d\u00e9\ud83d\ude00","n":-2.5e-3,"i":-9223372036854775808,"big":9223372036854775808,)"
        R"("b":[true,false,null],"k":1,"\u006b":2,"":{}})");
    ASSERT_TRUE(value);
    const QJsonObject object = value->toObject();
    EXPECT_EQ(object.value(u"t").toString(), QString::fromUtf8("a\"b\\c/d\u00e9\U0001F600"));
    EXPECT_EQ(object.value(u"n").toDouble(), -2.5e-3);
    EXPECT_EQ(object.value(u"i").toInteger(), std::numeric_limits<qint64>::min());
    EXPECT_EQ(object.value(u"big").toDouble(), 9223372036854775808.0);
    EXPECT_EQ(object.value(u"b").toArray(), (QJsonArray {true, false, QJsonValue::Null}));
    EXPECT_EQ(object.value(u"k").toInteger(), 2) << "an escaped key is the same key; the last value stands";
    EXPECT_TRUE(object.value(u"").isObject());

    for (const char *scalar : {"null", "true", "0", "\"x\"", "-1.5"})
        EXPECT_TRUE(parseJson(scalar)) << scalar << " is a JSON text too";
    // This is the smallest positive double; it must not be rounded to zero or refused as out of
    // range.
    EXPECT_EQ(parseJson("5e-324")->toDouble(), 5e-324);
}

TEST(JsonReader, IntegersAreExactAndNeverRoundIntoRange)
{
    struct Case {
        const char *json;
        std::optional<qint64> value;
    };
    // As doubles, -9223372036854775809 and -9223372036854775808 are the same number, so a check
    // after conversion would accept the first. At this edge the form with ".0" is refused too,
    // while 1e2 and 2.0 are read as 100 and 2.
    const Case cases[] = {
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {"-9223372036854775809", std::nullopt},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775808.0", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"-0", 0},
        {"1e2", 100},
        {"2.0", 2},
        {"2.5", std::nullopt},
    };
    for (const Case &c : cases) {
        JsonReader reader(c.json);
        EXPECT_EQ(reader.integer(), c.value) << c.json;
        EXPECT_EQ(reader.failed(), !c.value) << c.json;

        // The same rule through a parsed tree.
        const std::optional<QJsonValue> tree = parseJson(c.json);
        // The text is valid JSON in each case, even where no integer results: the refusal belongs
        // to the integer read and not to the parser. The tree must also keep apart the
        // neighbouring values that a double would merge.
        ASSERT_TRUE(tree) << c.json;
        StrictJson strict;
        EXPECT_EQ(strict.integer(QJsonObject {{QStringLiteral("i"), *tree}}, QLatin1StringView("i")), c.value)
            << c.json;
    }
}

TEST(JsonReader, NestingHasALimitButNoCrash)
{
    // Gives balanced brackets, so the depth alone decides: the limit itself is accepted and one
    // level more is refused.
    const auto nested = [](int depth) { return QByteArray(depth, '[') + QByteArray(depth, ']'); };
    EXPECT_TRUE(parseJson(nested(JsonReader::maximumDepth)));
    EXPECT_FALSE(parseJson(nested(JsonReader::maximumDepth + 1)));
    // A million open brackets must end in an ordinary failure on the skipping path too, without
    // using up the call stack.
    EXPECT_FALSE(skipsAsOneValue(QByteArray(1000000, '[')));
}

TEST(JsonReader, TypedReadsTakeNullAsMissingAndFailOnOtherTypes)
{
    JsonReader reader(R"({"a":null,"b":"x","c":[1]})");
    ASSERT_TRUE(reader.enterObject());
    ASSERT_TRUE(reader.nextMember());
    EXPECT_EQ(reader.key(), "a");
    // The null is consumed as the member's value, so the next step reaches "b" and the reader has
    // not failed.
    EXPECT_FALSE(reader.string());
    EXPECT_FALSE(reader.failed());
    ASSERT_TRUE(reader.nextMember());
    EXPECT_EQ(reader.key(), "b");
    // A string where a number is wanted is a failure, and it is final: "c" is still unread, yet
    // the reader will not move on to it. A caller can therefore read a whole object and check
    // failed() once at the end.
    EXPECT_FALSE(reader.number());
    EXPECT_TRUE(reader.failed());
    EXPECT_FALSE(reader.nextMember()) << "nothing is read after a failure";
}
