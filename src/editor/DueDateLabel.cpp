#include "editor/DueDateLabel.h"

#include <QHash>
#include <QLocale>

namespace {

// Whether the locale writes the day before the month, read from its own short date format.
bool dayComesFirst(const QLocale &locale)
{
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    const qsizetype day = format.indexOf(u'd');
    const qsizetype month = format.indexOf(u'M');
    return day >= 0 && month >= 0 && day < month;
}

QString format(Timestamp date)
{
    const QLocale locale;
    const QDateTime local = date.toDateTime().toLocalTime();
    const bool dayFirst = dayComesFirst(locale);
    const QString day
        = locale.toString(local.date(), dayFirst ? QStringLiteral("d MMM") : QStringLiteral("MMM d"));
    const QTime time = local.time();
    if (time.hour() == 0 && time.minute() == 0)
        return day;
    return (dayFirst ? day + u' ' : day + QStringLiteral(", ")) + locale.toString(time, QLocale::ShortFormat);
}

} // namespace

QString dueDateLabel(Timestamp date)
{
    // Badges are drawn with every paint; the labels of a note's few dates are made once.
    static QHash<double, QString> labels;
    const auto known = labels.constFind(date.seconds);
    if (known != labels.constEnd())
        return *known;
    if (labels.size() > 4096)
        labels.clear();
    return *labels.insert(date.seconds, format(date));
}
