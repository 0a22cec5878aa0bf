/*
 * Reads CLOCK_BOOTTIME and joins its seconds and nanoseconds into one time point since boot.
 */
#include "platform/clock/ContinuousClock.h"

#include <ctime>

ContinuousClock::time_point ContinuousClock::now() noexcept
{
    timespec sinceBoot = {};
    ::clock_gettime(CLOCK_BOOTTIME, &sinceBoot);
    return time_point(std::chrono::seconds(sinceBoot.tv_sec) + std::chrono::nanoseconds(sinceBoot.tv_nsec));
}
