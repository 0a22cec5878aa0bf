#pragma once

#include "reminders/RemindersTypes.h"

#include <QByteArray>
#include <QList>
#include <optional>

class Note;

// The stored baseline of a linked note: a compact JSON array of entries, due dates as seconds
// since 2001-01-01. Nothing when an entry cannot be written (a due date that is not a number).
std::optional<QByteArray> encodeBaseline(const QList<ReminderBaselineEntry> &entries);
// All entries or none: any flaw in the bytes drops the whole baseline, never a part of it.
QList<ReminderBaselineEntry> decodeBaseline(const std::optional<QByteArray> &data);
QList<ReminderBaselineEntry> baselineEntries(const Note &note);
