#pragma once

#include <QString>

// Why an exchange with the desktop notes app failed. Each kind has one fixed user text;
// `detail` says more for scriptFailed and is part of its text.
struct NotesAppError {
    enum class Kind { scriptFailed, notPermitted, timedOut, notesUnavailable, noteMissing };

    Kind kind = Kind::scriptFailed;
    QString detail;

    static NotesAppError scriptFailed(const QString &detail) { return {Kind::scriptFailed, detail}; }
    static NotesAppError notPermitted() { return {Kind::notPermitted, {}}; }
    static NotesAppError timedOut() { return {Kind::timedOut, {}}; }
    static NotesAppError notesUnavailable() { return {Kind::notesUnavailable, {}}; }
    static NotesAppError noteMissing() { return {Kind::noteMissing, {}}; }

    // The text the user reads.
    QString message() const;

    friend bool operator==(const NotesAppError &, const NotesAppError &) = default;
};
