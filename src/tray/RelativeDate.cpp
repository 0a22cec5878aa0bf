/*
 * Turns the gap between two timestamps into one phrase such as "2 hours ago" or "in 3 weeks".
 * relativeDateText() puts the two in order as local date-times, and components() splits the span
 * into calendar units. The first unit that is not zero picks a row of unitTexts, and the direction
 * and count pick the phrase in it, which is translated before the count is filled in. A span that
 * cannot be placed, or has no whole unit, reads "now".
 */
#include "tray/RelativeDate.h"

#include <QCoreApplication>
#include <array>
#include <cmath>

namespace {

struct UnitTexts {
    const char *lastOne;
    const char *pastMany;
    const char *nextOne;
    const char *futureMany;
};

// In the order the largest unit is looked for.
enum Unit { years, months, weeks, days, hours, minutes, seconds, unitCount };

// Rows are looked up by Unit, so they must stay in that enum's order. The macro only marks a
// string for extraction; its context must match the one translated() uses.
constexpr std::array<UnitTexts, unitCount> unitTexts = {{
    {QT_TRANSLATE_NOOP("RelativeDate", "last year"), QT_TRANSLATE_NOOP("RelativeDate", "%1 years ago"),
        QT_TRANSLATE_NOOP("RelativeDate", "next year"), QT_TRANSLATE_NOOP("RelativeDate", "in %1 years")},
    {QT_TRANSLATE_NOOP("RelativeDate", "last month"), QT_TRANSLATE_NOOP("RelativeDate", "%1 months ago"),
        QT_TRANSLATE_NOOP("RelativeDate", "next month"), QT_TRANSLATE_NOOP("RelativeDate", "in %1 months")},
    {QT_TRANSLATE_NOOP("RelativeDate", "last week"), QT_TRANSLATE_NOOP("RelativeDate", "%1 weeks ago"),
        QT_TRANSLATE_NOOP("RelativeDate", "next week"), QT_TRANSLATE_NOOP("RelativeDate", "in %1 weeks")},
    {QT_TRANSLATE_NOOP("RelativeDate", "yesterday"), QT_TRANSLATE_NOOP("RelativeDate", "%1 days ago"),
        QT_TRANSLATE_NOOP("RelativeDate", "tomorrow"), QT_TRANSLATE_NOOP("RelativeDate", "in %1 days")},
    {QT_TRANSLATE_NOOP("RelativeDate", "1 hour ago"), QT_TRANSLATE_NOOP("RelativeDate", "%1 hours ago"),
        QT_TRANSLATE_NOOP("RelativeDate", "in 1 hour"), QT_TRANSLATE_NOOP("RelativeDate", "in %1 hours")},
    {QT_TRANSLATE_NOOP("RelativeDate", "1 minute ago"), QT_TRANSLATE_NOOP("RelativeDate", "%1 minutes ago"),
        QT_TRANSLATE_NOOP("RelativeDate", "in 1 minute"), QT_TRANSLATE_NOOP("RelativeDate", "in %1 minutes")},
    {QT_TRANSLATE_NOOP("RelativeDate", "1 second ago"), QT_TRANSLATE_NOOP("RelativeDate", "%1 seconds ago"),
        QT_TRANSLATE_NOOP("RelativeDate", "in 1 second"), QT_TRANSLATE_NOOP("RelativeDate", "in %1 seconds")},
}};

QString translated(const char *text)
{
    return QCoreApplication::translate("RelativeDate", text);
}

// The whole calendar units from `from` to the later `to`, largest first, each counted after
// the larger ones have been taken away; weeks are whole groups of seven days.
std::array<qint64, unitCount> components(const QDateTime &from, const QDateTime &to)
{
    std::array<qint64, unitCount> parts {};
    int yearCount = to.date().year() - from.date().year();
    // The difference of year numbers can be one too many: from 31 December to 1 January it is 1,
    // but a full year on is past `to`, so it drops to 0. Months and days are corrected the same
    // way.
    if (from.addYears(yearCount) > to)
        --yearCount;
    QDateTime cursor = from.addYears(yearCount);
    int monthCount
        = (to.date().year() - cursor.date().year()) * 12 + to.date().month() - cursor.date().month();
    if (cursor.addMonths(monthCount) > to)
        --monthCount;
    cursor = cursor.addMonths(monthCount);
    qint64 dayCount = cursor.date().daysTo(to.date());
    // From 23:00 to 01:00 the next day dayCount starts at 1 and falls to 0, so the text is "2
    // hours ago", not "yesterday".
    if (cursor.addDays(dayCount) > to)
        --dayCount;
    cursor = cursor.addDays(dayCount);
    const qint64 rest = cursor.secsTo(to);
    parts[years] = yearCount;
    parts[months] = monthCount;
    parts[weeks] = dayCount / 7;
    parts[days] = dayCount % 7;
    parts[hours] = rest / 3600;
    parts[minutes] = rest % 3600 / 60;
    parts[seconds] = rest % 60;
    return parts;
}

} // namespace

QString relativeDateText(Timestamp date, Timestamp now)
{
    const double difference = now.secondsSince(date);
    // A date that cannot be placed on the calendar reads as now rather than as nonsense.
    if (!std::isfinite(difference) || std::abs(difference) < 1 || !date.isFinite() || !now.isFinite())
        return translated("now");
    const bool past = difference > 0;
    // components() needs the earlier time first; `past` keeps the direction for the wording.
    const QDateTime earlier = (past ? date : now).toDateTime().toLocalTime();
    const QDateTime later = (past ? now : date).toDateTime().toLocalTime();
    if (!earlier.isValid() || !later.isValid())
        return translated("now");
    const std::array<qint64, unitCount> parts = components(earlier, later);
    // Smaller units are dropped, not rounded: ten days give one week and three days, and read
    // "last week".
    for (int unit = years; unit < unitCount; ++unit) {
        const qint64 count = parts[unit];
        if (count <= 0)
            continue;
        const UnitTexts &texts = unitTexts[unit];
        if (count == 1)
            return translated(past ? texts.lastOne : texts.nextOne);
        return translated(past ? texts.pastMany : texts.futureMany).arg(count);
    }
    return translated("now");
}
