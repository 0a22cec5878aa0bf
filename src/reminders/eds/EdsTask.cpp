// clang-format off
#include "reminders/eds/EdsTask.h"
#include <libecal/libecal.h>
#include "reminders/eds/EdsPointers.h"
// clang-format on

#include <QDateTime>
#include <QTimeZone>
#include <cmath>
#include <limits>

namespace EdsTask {

namespace {

QString text(const char *utf8)
{
    return utf8 ? QString::fromUtf8(utf8) : QString();
}

QDate dateOf(const ICalTime *time)
{
    return QDate(i_cal_time_get_year(time), i_cal_time_get_month(time), i_cal_time_get_day(time));
}

// The zone of a TZID: an IANA name, possibly behind the prefix some calendar apps put before
// it; an unknown zone reads as local time.
QTimeZone zoneNamed(const char *tzid)
{
    QByteArray name(tzid);
    // With "/freeassociation.sourceforge.net/Europe/Berlin" the name becomes "Europe/Berlin". The
    // search is not tied to the start, so whatever stands before the prefix is dropped with it;
    // the -1 leaves out the literal's closing NUL.
    const qsizetype prefix = name.indexOf("/freeassociation.sourceforge.net/");
    if (prefix >= 0)
        name = name.mid(prefix + int(sizeof("/freeassociation.sourceforge.net/")) - 1);
    const QTimeZone zone(name);
    return zone.isValid() ? zone : QTimeZone::systemTimeZone();
}

// The library's own validity check refuses years after 3000, which the format holds.
std::optional<Timestamp> instant(const ICalTime *time, const char *tzid)
{
    // The checks run from null to invalid date to date-only to UTC to named zone, and a time that
    // matches none of the last three is read in local time.
    if (!time || i_cal_time_is_null_time(time))
        return std::nullopt;
    const QDate date = dateOf(time);
    if (!date.isValid())
        return std::nullopt;
    // A day without a time becomes local midnight, which setDueDate() turns back into a day
    // without a time.
    if (i_cal_time_is_date(time))
        return Timestamp::fromDateTime(QDateTime(date, QTime(0, 0)));
    const QTime clock(i_cal_time_get_hour(time), i_cal_time_get_minute(time), i_cal_time_get_second(time));
    // QTime ends at second 59, so a time with second 60 gives no instant.
    if (!clock.isValid())
        return std::nullopt;
    // Tested before the TZID, so a time marked as UTC stays UTC even when its property also names
    // a zone.
    if (i_cal_time_is_utc(time))
        return Timestamp::fromDateTime(QDateTime(date, clock, QTimeZone::utc()));
    if (tzid)
        return Timestamp::fromDateTime(QDateTime(date, clock, zoneNamed(tzid)));
    return Timestamp::fromDateTime(QDateTime(date, clock));
}

// Reads the first property of the kind and no later ones. `get` has to return a time the caller
// owns, since the pointer here releases it. The zone's name is a parameter of the property, so it
// is fetched separately and handed to instant().
template <typename Getter>
std::optional<Timestamp> timeProperty(ICalComponent *task, ICalPropertyKind kind, Getter get)
{
    GObjectPtr<ICalProperty> property(i_cal_component_get_first_property(task, kind));
    if (!property)
        return std::nullopt;
    GObjectPtr<ICalTime> time(get(property.get()));
    GObjectPtr<ICalParameter> zone(i_cal_property_get_first_parameter(property.get(), I_CAL_TZID_PARAMETER));
    return instant(time.get(), zone ? i_cal_parameter_get_tzid(zone.get()) : nullptr);
}

// Either sign is enough: the completed status, or a COMPLETED property whatever the status says.
// setCompleted() therefore has to deal with both.
bool isCompleted(ICalComponent *task)
{
    if (i_cal_component_get_status(task) == I_CAL_STATUS_COMPLETED)
        return true;
    GObjectPtr<ICalProperty> completed(i_cal_component_get_first_property(task, I_CAL_COMPLETED_PROPERTY));
    return bool(completed);
}

ICalTime *utcTime(Timestamp time)
{
    // The cast drops fractions of a second, so 1700000000.9 is written as 1700000000. The 0 asks
    // for a time of day, not a bare date. The caller owns the result.
    return i_cal_time_new_from_timet_with_zone(time_t(time.seconds), 0, i_cal_timezone_get_utc_timezone());
}

void setCompleted(ICalComponent *task, bool completed, Timestamp now)
{
    // Both go first in either direction. A COMPLETED property left behind would make isCompleted()
    // still report a reopened task as done, and completing a task twice would leave two of them.
    e_cal_util_component_remove_property_by_kind(task, I_CAL_COMPLETED_PROPERTY, TRUE);
    e_cal_util_component_remove_property_by_kind(task, I_CAL_PERCENTCOMPLETE_PROPERTY, TRUE);
    if (completed) {
        i_cal_component_set_status(task, I_CAL_STATUS_COMPLETED);
        GObjectPtr<ICalTime> time(utcTime(now));
        // The task takes over the new property, while the time it was made from is still released
        // here.
        i_cal_component_take_property(task, i_cal_property_new_completed(time.get()));
        i_cal_component_take_property(task, i_cal_property_new_percentcomplete(100));
    } else {
        i_cal_component_set_status(task, I_CAL_STATUS_NEEDSACTION);
    }
}

// A due time to the minute in local time, or a day without a time when it falls on 0:00.
// Written as text: the library's constructors refuse years after 3000, its parser does not.
// A date the format cannot hold (outside the years 1 to 9999) is kept in our own property,
// so the note's date is never lost for want of a place on this side.
void setDueDate(ICalComponent *task, const std::optional<Timestamp> &due)
{
    // Both places are emptied before either is written. dueDate() looks at DUE first, so an old
    // DUE would hide a date kept in the other property.
    e_cal_util_component_remove_property_by_kind(task, I_CAL_DUE_PROPERTY, TRUE);
    e_cal_util_component_remove_x_property(task, unheldDueProperty);
    if (!due || !due->isFinite())
        return;
    const QDateTime local = due->toDateTime().toLocalTime();
    const QDate date = local.date();
    if (!local.isValid() || date.year() < 1 || date.year() > 9999) {
        // Seventeen significant digits are enough for a double to come back from text exactly as
        // it was.
        e_cal_util_component_set_x_property(
            task, unheldDueProperty, QByteArray::number(due->seconds, 'g', 17).constData());
        return;
    }
    // The format needs fixed widths: the 3rd of April in the year 33 becomes "00330403".
    const QByteArray day = QByteArray::number(date.year()).rightJustified(4, '0')
        + QByteArray::number(date.month()).rightJustified(2, '0')
        + QByteArray::number(date.day()).rightJustified(2, '0');
    const QTime clock = local.time();
    // Seconds are not looked at, so 0:00:45 also becomes a whole day. 14:05:30 on 7 March 2025
    // becomes "DUE:20250307T140500"; with neither a Z nor a TZID, instant() reads it back as local
    // time.
    const QByteArray line = clock.hour() == 0 && clock.minute() == 0
        ? "DUE;VALUE=DATE:" + day
        : "DUE:" + day + 'T' + QByteArray::number(clock.hour()).rightJustified(2, '0')
            + QByteArray::number(clock.minute()).rightJustified(2, '0') + "00";
    // The parser gives null for a line it refuses, and the task then stays without a due date.
    if (ICalProperty *property = i_cal_property_new_from_string(line.constData()))
        i_cal_component_take_property(task, property);
}

} // namespace

std::optional<Timestamp> dueDate(ICalComponent *task)
{
    // Our own property counts only when DUE is missing or gives no instant.
    if (const auto due = timeProperty(task, I_CAL_DUE_PROPERTY, i_cal_property_get_due))
        return due;
    const GCharPtr unheld(e_cal_util_component_dup_x_property(task, unheldDueProperty));
    if (!unheld)
        return std::nullopt;
    bool ok = false;
    const double seconds = QByteArray(unheld.get()).toDouble(&ok);
    return ok && std::isfinite(seconds) ? std::optional(Timestamp(seconds)) : std::nullopt;
}

std::optional<RemoteReminder> remoteReminder(ICalComponent *task)
{
    // The UID serves as both identifiers of the reminder, so a task without one cannot be
    // represented.
    const QString uid = text(i_cal_component_get_uid(task));
    if (uid.isEmpty())
        return std::nullopt;
    RemoteReminder reminder;
    reminder.id = uid;
    reminder.localID = uid;
    reminder.fields.title = text(i_cal_component_get_summary(task));
    reminder.fields.isCompleted = isCompleted(task);
    reminder.fields.dueDate = dueDate(task);
    reminder.lastModified = timeProperty(task, I_CAL_LASTMODIFIED_PROPERTY, i_cal_property_get_lastmodified);
    return reminder;
}

double sortKey(ICalComponent *task)
{
    const GCharPtr order(e_cal_util_component_dup_x_property(task, orderProperty));
    if (order) {
        bool ok = false;
        const double value = QByteArray(order.get()).toDouble(&ok);
        // Text that is no finite number is treated like a missing order and falls through to the
        // creation time.
        if (ok && std::isfinite(value))
            return value;
    }
    // Brought to milliseconds to compare with our order: 1700000000 seconds become 1700000000000.
    if (const auto created = timeProperty(task, I_CAL_CREATED_PROPERTY, i_cal_property_get_created))
        return created->seconds * 1000;
    return std::numeric_limits<double>::infinity();
}

void applyFields(ICalComponent *task, const ReminderFields &fields, Timestamp now)
{
    const char *summary = i_cal_component_get_summary(task);
    // A missing summary reads as an empty text and would equal an empty title, so it is tested by
    // itself; such a task gets a summary even when the title is empty.
    if (!summary || text(summary) != fields.title)
        i_cal_component_set_summary(task, fields.title.toUtf8().constData());
    // A task that was already completed keeps its first completion time, because setCompleted()
    // would replace it with `now`.
    if (isCompleted(task) != fields.isCompleted)
        setCompleted(task, fields.isCompleted, now);
    // setDueDate() writes local time without a zone, so skipping it for an equal date also keeps
    // the TZID the task came with.
    if (!sameDueDate(dueDate(task), fields.dueDate))
        setDueDate(task, fields.dueDate);
}

ICalComponent *newTask(const QString &uid, const ReminderFields &fields, double order, Timestamp now)
{
    // The caller owns the returned task.
    ICalComponent *task = i_cal_component_new_vtodo();
    i_cal_component_set_uid(task, uid.toUtf8().constData());
    i_cal_component_set_summary(task, fields.title.toUtf8().constData());
    setCompleted(task, fields.isCompleted, now);
    setDueDate(task, fields.dueDate);
    // The 'f' format with no decimals writes plain digits, such as 1700000000123, where a general
    // format could switch to an exponent.
    e_cal_util_component_set_x_property(task, orderProperty, QByteArray::number(order, 'f', 0).constData());
    return task;
}

} // namespace EdsTask
