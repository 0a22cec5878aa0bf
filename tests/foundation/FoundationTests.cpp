/*
 * Checks the small shared helpers that write and read JSON values and convert or compare UUIDs,
 * text, host names and times. Most tests run a table of inputs through one function and compare
 * exact results, since stored files and searches depend on the precise form. The writer collects
 * its output in a buffer read through bytes(). The strict reader gives no value for both a missing
 * and a wrong member, and failed() tells the two apart.
 */
#include "foundation/JsonWriter.h"
#include "foundation/LoopbackHost.h"
#include "foundation/StrictJson.h"
#include "foundation/TextFolding.h"
#include "foundation/Timestamp.h"
#include "foundation/UuidText.h"

#include <gtest/gtest.h>
#include <limits>

TEST(JsonWriter, EscapesStringsAsTheStoredFormatDoes)
{
    struct Case {
        QString text;
        QByteArray json;
    };
    // A slash is written as "\/", and control characters without a short escape as four lower-case
    // hex digits, while other characters stay as raw UTF-8. In the long case the emoji fills
    // UTF-16 units 4095 and 4096, so a cut after 4096 units would split its surrogate pair.
    const Case cases[] = {
        {QStringLiteral("a/b"), R"("a\/b")"},
        {QStringLiteral("\"\\"), R"("\"\\")"},
        {QStringLiteral("\n\t\r\b\f"), R"("\n\t\r\b\f")"},
        {QString(QChar(0x01)) + QChar(0x1f), R"("\u0001\u001f")"},
        {QStringLiteral("café ✓ /"), "\"caf\xc3\xa9 \xe2\x9c\x93 \\/\""},
        {QString::fromUtf8("😀"), "\"\xf0\x9f\x98\x80\""},
        {QString(), R"("")"},
        // Long texts are written in slices: a pair across a slice's end, escapes across many.
        {QString(4095, u'a') + QString::fromUtf8("😀"), '"' + QByteArray(4095, 'a') + "\xf0\x9f\x98\x80\""},
        {QString(5000, u'"'), '"' + QByteArray("\\\"").repeated(5000) + '"'},
    };
    for (const Case &c : cases) {
        JsonWriter writer;
        writer.string(c.text);
        EXPECT_EQ(writer.bytes(), c.json) << c.text.left(20).toStdString();
        // The overload that takes UTF-8 must give the same bytes as the one for QString, so that
        // either may be used for the same stored text.
        JsonWriter utf8Writer;
        utf8Writer.string(QByteArrayView(c.text.toUtf8()));
        EXPECT_EQ(utf8Writer.bytes(), c.json) << c.text.left(20).toStdString();
    }
}

TEST(JsonWriter, WritesShortestRoundTripNumbers)
{
    struct Case {
        double value;
        QByteArray json;
    };
    // The shortest digits that read back as the same double are expected, so 0.1 stays "0.1". Very
    // large and very small values switch to an exponent, as 0.00001 does with "1e-05".
    const Case cases[] = {
        {1700000000.0, "1700000000"},
        {1700000000.25, "1700000000.25"},
        {0.1, "0.1"},
        {-2.5, "-2.5"},
        {1e300, "1e+300"},
        {0.00001, "1e-05"},
        {1e16, "1e+16"},
    };
    for (const Case &c : cases) {
        JsonWriter writer;
        EXPECT_TRUE(writer.number(c.value));
        EXPECT_EQ(writer.bytes(), c.json);
        EXPECT_EQ(writer.bytes().toDouble(), c.value);
    }
    // JSON has no form for NaN or infinity. The writer refuses them and leaves the buffer
    // untouched, so a caller must look at the result or risk a key without a value.
    JsonWriter writer;
    EXPECT_FALSE(writer.number(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(writer.number(std::numeric_limits<double>::infinity()));
    EXPECT_TRUE(writer.bytes().isEmpty());
}

TEST(JsonWriter, NestsCompactly)
{
    // The calls pass no commas or colons: the writer has to place them itself, also after an empty
    // nested object and after a closed array.
    JsonWriter writer;
    writer.beginObject();
    writer.key("a");
    writer.beginArray();
    writer.integer(1);
    writer.beginObject();
    writer.endObject();
    writer.boolean(true);
    writer.null();
    writer.endArray();
    writer.key("b");
    writer.integer(-9);
    writer.endObject();
    EXPECT_EQ(writer.bytes(), R"({"a":[1,{},true,null],"b":-9})");
}

TEST(StrictJson, MissingAndNullTakeDefaultsWrongTypesFail)
{
    const QJsonObject object
        = parseJson(R"({"s":"x","n":1.5,"i":3,"b":true,"z":null,"u":"0a1b2c3d-0000-4000-8000-00000000000f"})")
              ->toObject();
    StrictJson reader;
    EXPECT_EQ(reader.string(object, QLatin1StringView("s")), QStringLiteral("x"));
    EXPECT_EQ(reader.number(object, QLatin1StringView("n")), 1.5);
    EXPECT_EQ(reader.integer(object, QLatin1StringView("i")), 3);
    EXPECT_EQ(reader.boolean(object, QLatin1StringView("b")), true);
    // A null and a missing member both give no value and leave the reader unfailed, so the caller
    // can put a default in place.
    EXPECT_FALSE(reader.string(object, QLatin1StringView("z")));
    EXPECT_FALSE(reader.string(object, QLatin1StringView("missing")));
    EXPECT_EQ(uuidText(*reader.uuid(object, QLatin1StringView("u"))),
        QStringLiteral("0A1B2C3D-0000-4000-8000-00000000000F"));
    EXPECT_FALSE(reader.failed());

    // Each key is read both as an integer and as a UUID, and at least one of the two is wrong for
    // it. For "u" the integer read fails and the UUID read that follows succeeds, which also shows
    // that a failure is not cleared by a later good read.
    const char *wrong[] = {"s", "n", "b", "u"};
    // The plus turns each lambda into a plain function pointer. Both then have one type, which the
    // braced list needs.
    const auto readers = {
        +[](StrictJson &r, const QJsonObject &o, const char *k) { (void)r.integer(o, QLatin1StringView(k)); },
        +[](StrictJson &r, const QJsonObject &o, const char *k) { (void)r.uuid(o, QLatin1StringView(k)); },
    };
    for (const char *key : wrong) {
        StrictJson failing;
        for (auto read : readers)
            read(failing, object, key);
        EXPECT_TRUE(failing.failed()) << key;
    }
}

TEST(UuidText, CanonicalUpperCaseAndStrictReading)
{
    const QUuid uuid = QUuid::createUuid();
    const QString text = uuidText(uuid);
    EXPECT_EQ(text.size(), 36);
    EXPECT_EQ(text, text.toUpper());
    EXPECT_EQ(uuidFromText(text), uuid);
    EXPECT_EQ(uuidFromText(text.toLower()), uuid);
    // The bad forms are braces around the text, one character too few, nothing at all, a letter
    // that is not a hex digit, and a wrong character where the first hyphen belongs.
    for (const QString &bad : {QStringLiteral("{") + text + u'}', text.left(35), QString(),
             text.left(35) + u'g', QString(text).replace(8, 1, u'x')})
        EXPECT_FALSE(uuidFromText(bad)) << bad.toStdString();
}

TEST(TextFolding, IgnoresCaseAndDiacritics)
{
    EXPECT_TRUE(containsFolded(u"Crème Brûlée recipe", u"creme brulee"));
    EXPECT_TRUE(containsFolded(u"anything", u""));
    EXPECT_FALSE(containsFolded(u"note", u"notes"));
    // Both sides are folded the same way, so accents and case may differ on either of them.
    EXPECT_EQ(foldedForSearch(u"ÅNGSTRÖM"), foldedForSearch(u"angstrom"));
}

TEST(TextFolding, FoldsCaseFullyNotOneCharacterToOne)
{
    struct Case {
        const char16_t *haystack;
        const char16_t *needle;
    };
    // Folding may change the length: "ß" becomes "ss", so six letters turn into seven, and the
    // ligature "ﬁ" becomes two letters. Positions in folded text therefore need not match the
    // original. Greek capital and final sigma must meet in one form.
    const Case cases[] = {
        {u"Straße", u"strasse"},
        {u"STRASSE", u"straße"},
        {u"ﬁnal", u"FINAL"},
        {u"Ὀδυσσεύς", u"ΟΔΥΣΣΕΥΣ"},
        {u"ǰ", u"J"},
    };
    for (const Case &c : cases) {
        EXPECT_TRUE(containsFolded(c.haystack, c.needle))
            << QString::fromUtf16(c.haystack).toStdString() << " / "
            << QString::fromUtf16(c.needle).toStdString();
    }
}

TEST(LoopbackHost, OnlyNamesOfThisComputer)
{
    const struct {
        const char16_t *host;
        bool loopback;
    } cases[] = {
        {u"localhost", true},
        {u"LocalHost", true},
        {u"127.0.0.1", true},
        {u"127.255.0.9", true},
        {u"::1", true},
        {u"::ffff:127.0.0.1", true},
        {u"128.0.0.1", false},
        {u"127.0.0", false},
        {u"127.0.0.1.example.org", false},
        {u"127.0.0.256", false},
        {u"::2", false},
        {u"::ffff:10.0.0.1", false},
        {u"localhost.example.org", false},
        {u"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isLoopbackHost(QStringView(c.host)), c.loopback)
            << QString::fromUtf16(c.host).toStdString();
}

TEST(Timestamp, ConvertsBetweenEpochsWithoutLosingDigits)
{
    const Timestamp t(1700000000.123456);
    // The two epochs lie 978307200 seconds apart, which gives 721692800.123456 here. The way back
    // is compared for exact equality, so stored times do not drift when converted.
    EXPECT_DOUBLE_EQ(t.secondsSince2001(), 1700000000.123456 - 978307200.0);
    EXPECT_EQ(Timestamp::fromSecondsSince2001(t.secondsSince2001()).seconds, t.seconds);
    // QDateTime keeps milliseconds, so a half second, which a double also holds exactly, survives
    // this trip unchanged.
    EXPECT_EQ(Timestamp::fromDateTime(Timestamp(1700000000.5).toDateTime()).seconds, 1700000000.5);
    EXPECT_LT(Timestamp(1), Timestamp(2));
    EXPECT_GT(Timestamp::now().seconds, 1.7e9);
}

TEST(StrictJson, IntegersMustBeWholeAndFitSixtyFourBits)
{
    struct Case {
        const char *json;
        std::optional<qint64> value;
    };
    // The two limits must come through exactly. As a double, 9223372036854775807 would become
    // 9223372036854775808, which no longer fits. Whole numbers written with a fraction, such as
    // 2.0, are accepted, but the string "1" is not converted.
    const Case cases[] = {
        {R"({"i":9223372036854775807})", std::numeric_limits<qint64>::max()},
        {R"({"i":-9223372036854775808})", std::numeric_limits<qint64>::min()},
        {R"({"i":0})", 0},
        {R"({"i":-0.0})", 0},
        {R"({"i":2.0})", 2},
        {R"({"i":1.5})", std::nullopt},
        {R"({"i":1e300})", std::nullopt},
        {R"({"i":"1"})", std::nullopt},
    };
    for (const Case &c : cases) {
        StrictJson reader;
        const auto value = reader.integer(parseJson(c.json)->toObject(), QLatin1StringView("i"));
        EXPECT_EQ(value, c.value) << c.json;
        EXPECT_EQ(reader.failed(), !c.value.has_value()) << c.json;
    }
}
