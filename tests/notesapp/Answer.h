#pragma once

#include "notesapp/NotesAppResult.h"

#include <QTest>
#include <memory>
#include <vector>

// Collects what a completion is called with, also after the test has stopped waiting.
template <typename T> class Answer {
public:
    NotesAppCompletion<T> completion() const
    {
        return [state = m_state](NotesAppResult<T> result) { state->push_back(std::move(result)); };
    }

    // Runs the event loop until the completion was called (generously bounded).
    bool wait() const
    {
        return QTest::qWaitFor([state = m_state] { return !state->empty(); }, 60000);
    }

    size_t count() const { return m_state->size(); }
    const NotesAppResult<T> &result() const { return m_state->front(); }
    bool succeeded() const { return count() > 0 && result().isSuccess(); }
    NotesAppError error() const { return result().error(); }

private:
    std::shared_ptr<std::vector<NotesAppResult<T>>> m_state
        = std::make_shared<std::vector<NotesAppResult<T>>>();
};
