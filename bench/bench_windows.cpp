// The placement and snapping geometry that runs on every drag step of a note window: 8
// displays and 200 other notes.

#include "windows/EdgeSnapping.h"
#include "windows/ScreenGeometry.h"

#include <benchmark/benchmark.h>

namespace {

// Lays the displays out in two rows of four, with the first column left of the origin: i = 5 gives
// (0, 1080). Each visible frame is 25 shorter at the bottom.
QList<ScreenInfo> eightScreens()
{
    QList<ScreenInfo> screens;
    for (int i = 0; i < 8; ++i) {
        const QRectF frame((i % 4) * 1920 - 1920, (i / 4) * 1080, 1920, 1080);
        screens.append(
            ScreenInfo {QStringLiteral("6A3F1C52-8E0B-4D57-9C1E-2B7D4F0A9E%1").arg(i, 2, 10, QChar(u'0')),
                frame, frame.adjusted(0, 0, 0, -25)});
    }
    return screens;
}

// Fixed strides wrapped by the remainders scatter the notes identically on every run: i = 41 gives
// x = 5617 % 5600 - 1900 = -1883.
QList<QRectF> twoHundredNotes()
{
    QList<QRectF> notes;
    for (int i = 0; i < 200; ++i)
        notes.append(QRectF((i * 137) % 5600 - 1900, (i * 89) % 1900, 250, 230));
    return notes;
}

// A book as full as recording leaves it, none of whose arrangements is the present one.
PlacementBook fullBook(const QList<ScreenInfo> &screens)
{
    PlacementBook book;
    for (int i = 0; i < PlacementBook::capacity; ++i) {
        // Indexing screens by i requires a capacity no larger than the number of screens passed
        // in. The numbered keys keep the arrangements distinct, and the timestamps rise by one.
        book.record(WindowPlacement {100.0 + i, 200, 250, 230, screens[i].id, 0.3, 0.2, Timestamp(1.7e9 + i)},
            QStringLiteral("other-%1@0,0,1920x1080").arg(i));
    }
    return book;
}

void BM_resolveFrame(benchmark::State &state)
{
    const QList<ScreenInfo> screens = eightScreens();
    const PlacementBook book = fullBook(screens);
    // Screens and book are built before the loop, so their cost stays out of the timing.
    for (auto _ : state)
        benchmark::DoNotOptimize(resolveFrame(book, screens, QPointF(500, 500), QSizeF(250, 230), false));
}
BENCHMARK(BM_resolveFrame);

void BM_snappedFrame(benchmark::State &state)
{
    const QList<ScreenInfo> screens = eightScreens();
    QList<QRectF> visibleFrames;
    for (const ScreenInfo &screen : screens)
        visibleFrames.append(screen.visibleFrame);
    const QList<QRectF> notes = twoHundredNotes();
    qreal x = 0;
    for (auto _ : state) {
        // The dragged frame steps 7 to the right, up to 3003, then restarts at 0, so the timing
        // averages over many distances from edges.
        x = x > 3000 ? 0 : x + 7;
        benchmark::DoNotOptimize(
            snappedFrame(QRectF(x, 400, 250, 230), visibleFrames, notes, snappingThreshold));
    }
}
BENCHMARK(BM_snappedFrame);

} // namespace

BENCHMARK_MAIN();
