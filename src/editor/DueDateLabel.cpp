#include "editor/DueDateLabel.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <array>
#include <optional>
#include <unicode/udat.h>
#include <unicode/udatpg.h>

namespace {

// Whether the locale writes the day before the month, read from its own short date format.
bool dayComesFirst(const QLocale &locale)
{
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    const qsizetype day = format.indexOf(u'd');
    const qsizetype month = format.indexOf(u'M');
    return day >= 0 && month >= 0 && day < month;
}

// The locale's short date as digits without the year and without leading zeros ("12/28",
// "28.12").
QString numericDayAndMonthFormat(const QLocale &locale)
{
    static const QRegularExpression year(QStringLiteral("^y+[^dM]*|[^dM]*y+"));
    QString format = locale.dateFormat(QLocale::ShortFormat).remove(year);
    format.replace(QLatin1String("dd"), QLatin1String("d"));
    format.replace(QLatin1String("MM"), QLatin1String("M"));
    if (format.contains(QLatin1String("MMM")))
        return dayComesFirst(locale) ? QStringLiteral("d/M") : QStringLiteral("M/d");
    return format;
}

// A twelve-hour clock marks the half of the day by one small letter ("9:30p"): the full marks
// would not leave the date room in the badge. Only in Latin letters unless `anyScript` (the
// badge's last resort); none for other clocks, or where the two marks start alike.
std::optional<QString> narrowTime(
    const QLocale &locale, const QTime &time, const QString &clock, bool anyScript)
{
    static const QRegularExpression dayHalf(QStringLiteral("AP|ap|A|a"));
    const QString am = locale.amText();
    const QString pm = locale.pmText();
    if (!clock.contains(dayHalf) || am.isEmpty() || pm.isEmpty()
        || am.front().toLower() == pm.front().toLower())
        return std::nullopt;
    for (const QString &text : {am, pm}) {
        if ((!anyScript && text.front().toLatin1() == 0) || !text.front().isLetter())
            return std::nullopt;
    }
    const QString &half = time.hour() < 12 ? am : pm;
    const QRegularExpression mark(
        QStringLiteral("\\s*") + QRegularExpression::escape(half) + QStringLiteral("\\s*"),
        QRegularExpression::CaseInsensitiveOption);
    return locale.toString(time, clock).remove(mark) + half.front().toLower();
}

// The ICU name of a Qt locale; Qt's "C" reads as international English, day before month.
QByteArray icuLocaleName(const QLocale &locale)
{
    return locale.language() == QLocale::C ? QByteArrayLiteral("en_GB") : locale.name().toLatin1();
}

// The date in the locale's own pattern for a skeleton ("MMMd" is "d. MMM" in German, "MMM d" in
// English, with its own punctuation), from the locale data ICU carries.
std::optional<QString> formatted(const QDateTime &date, const QLocale &locale, QStringView skeleton)
{
    const QByteArray name = icuLocaleName(locale);
    UErrorCode status = U_ZERO_ERROR;
    UDateTimePatternGenerator *generator = udatpg_open(name.constData(), &status);
    std::array<UChar, 64> pattern {};
    const int32_t patternLength
        = udatpg_getBestPattern(generator, reinterpret_cast<const UChar *>(skeleton.utf16()),
            int32_t(skeleton.size()), pattern.data(), int32_t(pattern.size()), &status);
    udatpg_close(generator);
    UDateFormat *formatter = udat_open(
        UDAT_PATTERN, UDAT_PATTERN, name.constData(), nullptr, -1, pattern.data(), patternLength, &status);
    std::array<UChar, 128> text {};
    const int32_t length = udat_format(
        formatter, UDate(date.toMSecsSinceEpoch()), text.data(), int32_t(text.size()), nullptr, &status);
    udat_close(formatter);
    if (U_FAILURE(status))
        return std::nullopt;
    return QString(reinterpret_cast<const QChar *>(text.data()), length);
}

QString format(Timestamp date, DueDateLabelForm form)
{
    const QLocale locale;
    const QDateTime local = date.toDateTime().toLocalTime();
    const QTime time = local.time();
    const bool dayFirst = dayComesFirst(locale);
    const bool midnight = time.hour() == 0 && time.minute() == 0;
    const QString clock = hoursAndMinutesFormat(locale);
    const std::optional<QString> narrow
        = midnight ? std::nullopt : narrowTime(locale, time, clock, form == DueDateLabelForm::numeric);
    if (narrow || form == DueDateLabelForm::numeric) {
        const QString day = locale.toString(local.date(), numericDayAndMonthFormat(locale));
        if (midnight)
            return day;
        return day + u' ' + narrow.value_or(locale.toString(time, clock));
    }
    if (const std::optional<QString> own = formatted(local, locale, midnight ? u"MMMd" : u"MMMdjm"))
        return *own;
    const QString day
        = locale.toString(local.date(), dayFirst ? QStringLiteral("d MMM") : QStringLiteral("MMM d"));
    return midnight ? day : day + u' ' + locale.toString(time, clock);
}

} // namespace

QString hoursAndMinutesFormat(const QLocale &locale)
{
    // Seconds go with the separator before them; a time zone with the blank before it.
    static const QRegularExpression seconds(QStringLiteral("[^hHmAapP\\s]*s+|\\s*t+"));
    return locale.timeFormat(QLocale::ShortFormat).remove(seconds).trimmed();
}

QString dueDateLabel(Timestamp date, DueDateLabelForm form)
{
    // Badges are drawn with every paint; the labels of a note's few dates are made once.
    static QHash<std::pair<QString, double>, QString> labels;
    const std::pair<QString, double> key(
        QLocale().name() + QLatin1String(form == DueDateLabelForm::numeric ? "#" : ""), date.seconds);
    const auto known = labels.constFind(key);
    if (known != labels.constEnd())
        return *known;
    if (labels.size() > 4096)
        labels.clear();
    return *labels.insert(key, format(date, form));
}
