#pragma once

#include "privacy/CaptureOutcome.h"
#include "privacy/ProbeView.h"

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <memory>

class NotePanel;
class QScreen;

// The two small note panels a privacy check puts side by side in the middle of a screen. The test
// panel (magenta and green) stands for a note: it carries the note panels' sharing wish. The
// control panel beside it (blue and orange) is always shareable, so any capture that really
// shows this spot shows it. Lives for one run.
//
// Rectangles named "area" are in global coordinates with y up (origin at the bottom left of
// the primary screen), like every stored window frame.
class PrivacyProbe {
public:
    using Components = ProbeView::Components;

    static constexpr QSizeF areaSize {240, 60};
    static constexpr Components magenta {255, 0, 255};
    static constexpr Components green {0, 255, 0};
    static constexpr Components blue {0, 0, 255};
    static constexpr Components orange {255, 128, 0};
    static constexpr int sampleWidth = 64;
    static constexpr int sampleHeight = 16;
    static constexpr int colorTolerance = 70;

    // Both panels, not yet shown; none when the system reports no screen. `protection` marks
    // the test panel as not shareable.
    static std::unique_ptr<PrivacyProbe> make(bool protection);
    // Orders both panels out and closes them, the test panel first.
    ~PrivacyProbe();
    PrivacyProbe(const PrivacyProbe &) = delete;
    PrivacyProbe &operator=(const PrivacyProbe &) = delete;

    // Brings the test panel and then the control panel to the front without taking the focus.
    void show();
    // Both panels are on screen.
    bool isExposed() const;
    // Paints both panels now.
    void draw();

    NotePanel &testWindow() const { return *m_testWindow; }
    NotePanel &controlWindow() const { return *m_controlWindow; }
    QScreen *screen() const { return m_screen; }
    QRectF area() const { return m_area; }
    // The area as pixels of the X root window, which every capture method reads.
    QRect capturePixels() const;

    // The 240 x 60 area centred on a screen's visible frame, its origin rounded to whole points.
    static QRectF probeArea(const QRectF &visibleFrame);
    // An area in global coordinates with the origin at the top left of the primary screen and y
    // down.
    static QRectF globalRect(const QRectF &area, qreal primaryScreenHeight);

    // The colour test of one captured picture.
    static CaptureOutcome classify(const QImage &image);
    // Red, green and blue of the pixel at `fraction` of the width on the middle row of a bitmap
    // with four bytes per pixel.
    static Components samplePixel(int width, int height, const uchar *bytes, double fraction);
    static bool colorMatches(Components expected, int tolerance, Components sampled);

private:
    PrivacyProbe(QScreen *screen, const QRectF &area, bool protection);

    QScreen *m_screen;
    QRectF m_area;
    std::unique_ptr<NotePanel> m_testWindow;
    std::unique_ptr<NotePanel> m_controlWindow;
};
