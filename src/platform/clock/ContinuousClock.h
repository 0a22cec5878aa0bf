#pragma once

#include <chrono>

// The clock that keeps counting while the computer sleeps (CLOCK_BOOTTIME). A wait measured
// on it whose deadline passes during a suspend is over at wake, not a full wait later.
struct ContinuousClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<ContinuousClock>;
    static constexpr bool is_steady = true;

    static time_point now() noexcept;
};
