#pragma once

#include "notesapp/NotesAppResult.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <mutex>
#include <optional>

// Lets exactly one of several competitors (the answer, the watchdog) finish one waiting
// call; the others find nothing left to finish. May be resumed from any thread: the
// completion always runs on the thread of `context`, and not at all once it is gone.
template <typename T> class ResumeOnce {
public:
    ResumeOnce(QObject *context, NotesAppCompletion<T> completion)
        : m_context(context)
        , m_completion(std::move(completion))
    { }

    void resume(NotesAppResult<T> result)
    {
        std::optional<NotesAppCompletion<T>> completion;
        {
            std::lock_guard lock(m_mutex);
            completion.swap(m_completion);
        }
        if (!completion || !*completion)
            return;
        QMetaObject::invokeMethod(
            m_context, [completion = std::move(*completion), result] { completion(result); },
            Qt::QueuedConnection);
    }

private:
    QObject *m_context;
    std::mutex m_mutex;
    std::optional<NotesAppCompletion<T>> m_completion;
};
