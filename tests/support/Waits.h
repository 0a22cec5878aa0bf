#pragma once

// The limit of a wait for something the program does (a signal, a timer, a child process):
// the wait ends as soon as it happens, so the limit only guards against a hang and may be
// generous enough for a loaded two-core machine running a sanitizer build.
constexpr int generousWaitMs = 60000;
