#pragma once

#include "editor/EditorPopoverResult.h"

#include <functional>
#include <utility>

// The receiver of an editor popover's answer, which hears at most one: a second Return or click
// while the popover closes changes nothing more.
template <typename T> class EditorPopoverAnswer {
public:
    using Completion = std::function<void(const EditorPopoverResult<T> &)>;

    explicit EditorPopoverAnswer(Completion completion)
        : m_completion(std::move(completion))
    { }

    void operator()(const EditorPopoverResult<T> &result)
    {
        if (const Completion completion = std::exchange(m_completion, nullptr))
            completion(result);
    }

private:
    Completion m_completion;
};
