#pragma once

#include "reminders/RemindersError.h"

#include <variant>

// The answer of a task-list request: a value or the error that prevented it.
template <typename T> class RemindersResult {
public:
    RemindersResult(T value)
        : m_content(std::move(value))
    { }
    RemindersResult(RemindersError error)
        : m_content(std::move(error))
    { }

    bool hasValue() const { return std::holds_alternative<T>(m_content); }
    const T &value() const { return std::get<T>(m_content); }
    const RemindersError &error() const { return std::get<RemindersError>(m_content); }

private:
    std::variant<T, RemindersError> m_content;
};
