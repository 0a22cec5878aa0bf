#pragma once

#include "notesapp/NotesAppError.h"

#include <functional>
#include <utility>
#include <variant>

// The value of an exchange with the desktop notes app, or why there is none.
template <typename T> class NotesAppResult {
public:
    NotesAppResult(T value)
        : m_state(std::move(value))
    { }
    NotesAppResult(NotesAppError error)
        : m_state(std::move(error))
    { }

    bool isSuccess() const { return std::holds_alternative<T>(m_state); }
    const T &value() const { return std::get<T>(m_state); }
    const NotesAppError &error() const { return std::get<NotesAppError>(m_state); }

    friend bool operator==(const NotesAppResult &, const NotesAppResult &) = default;

private:
    std::variant<T, NotesAppError> m_state;
};

// Called once, on the main thread, with the outcome of one exchange.
template <typename T> using NotesAppCompletion = std::function<void(NotesAppResult<T>)>;

// The value of an exchange that gives nothing back.
using NotesAppDone = std::monostate;
