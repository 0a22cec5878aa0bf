#pragma once

#include <optional>

// The one answer of the link or the due-date editor: a value to set, a request to remove what
// is there, or a cancellation.
template <typename T> struct EditorPopoverResult {
    enum class Case { set, remove, cancel };

    Case kind = Case::cancel;
    // The value of an answer of the set case.
    std::optional<T> value;

    static EditorPopoverResult set(T value) { return {Case::set, std::move(value)}; }
    static EditorPopoverResult remove() { return {Case::remove, std::nullopt}; }
    static EditorPopoverResult cancel() { return {Case::cancel, std::nullopt}; }

    friend bool operator==(const EditorPopoverResult &, const EditorPopoverResult &) = default;
};
