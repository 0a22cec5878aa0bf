// A note panel put together as a note window puts it together (background, header, editor,
// format bar), for the end-to-end tests of the note windows, which look at it from outside.
// Its frame comes from a placement book file, the default place when the book has none, and
// each drag records the new frame there for the present arrangement of displays. It reports
// what happens on standard output, one line each.
//
// Usage: note_panel_probe [--book FILE] [--opacity X] [--click-through] [--companion]

#include "editor/NoteTextView.h"
#include "foundation/Timestamp.h"
#include "platform/windowing/WindowSystem.h"
#include "windows/EdgeSnapping.h"
#include "windows/FormatBarView.h"
#include "windows/FrameEdges.h"
#include "windows/NoteBackgroundView.h"
#include "windows/NoteHeaderView.h"
#include "windows/NotePanel.h"
#include "windows/ScreenGeometry.h"
#include "windows/Screens.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QMenu>
#include <QSaveFile>
#include <QVBoxLayout>
#include <cstdio>

namespace {

// Flushes after every line because standard output is buffered in blocks when it goes to a pipe: a
// test waiting for a line would otherwise see nothing until the buffer fills or the process ends.
void report(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Gives x, y, width and height separated by spaces, so a frame at (10, 20) of 250 by 230 reads "10
// 20 250 230". The "screens" line in main swaps these spaces for commas.
QString describe(const QRectF &frame)
{
    return QStringLiteral("%1 %2 %3 %4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
}

// The formatting commands, reported with the widget that has the keyboard focus meanwhile.
class FormatTarget : public QObject {
    Q_OBJECT
public Q_SLOTS:
    void formatBold() { sent(QStringLiteral("formatBold")); }
    void formatLink() { sent(QStringLiteral("formatLink")); }

private:
    // The focus name shows whether a click on the format bar took the keyboard from the editor.
    // The ProbeWindow constructor names the editor "editor", so "action formatBold focus editor"
    // means it kept the focus.
    static void sent(const QString &action)
    {
        const QWidget *focus = QApplication::focusWidget();
        report(QStringLiteral("action %1 focus %2")
                   .arg(action, focus ? focus->objectName() : QStringLiteral("none")));
    }
};

// Stands in for the note window as the header's delegate. The commands are only reported, while
// the drag methods do real work: snappedOrigin answers each step and dragEnded stores the result.
// It is never pinned, so unpin has nothing to do.
class ProbeWindow : public QObject, public NoteHeaderViewDelegate {
public:
    ProbeWindow(const QString &bookPath, const QRectF &frame)
        : m_bookPath(bookPath)
        , m_panel(frame)
    {
        auto *background = new NoteBackgroundView;
        auto *layout = new QVBoxLayout(background);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto *header = new NoteHeaderView;
        header->setDelegate(this);
        m_editor = NoteTextView::makeEditor();
        m_editor->setObjectName(QStringLiteral("editor"));
        m_editor->setPlainText(QStringLiteral("Probe note"));
        auto *bar = new FormatBarView(&m_target);
        layout->addWidget(header);
        // The stretch of 1 gives the editor the spare height; the header and the bar have none.
        layout->addWidget(m_editor, 1);
        layout->addWidget(bar);
        auto *content = new QVBoxLayout(&m_panel);
        content->setContentsMargins(0, 0, 0, 0);
        // The frame decides the size, as in a note window, not what the widgets would like.
        layout->setSizeConstraint(QLayout::SetNoConstraint);
        content->setSizeConstraint(QLayout::SetNoConstraint);
        // Adding the background to the panel's layout makes it a child of the panel, which then
        // deletes it together with the header, editor and bar. The two widget pointers kept here
        // are therefore never deleted by this class.
        content->addWidget(background);
        m_background = background;
        // The panel is not shown yet, so Qt only remembers the editor as the widget to focus once
        // the window becomes active.
        m_editor->setFocus();
    }

    NotePanel &panel() { return m_panel; }
    NoteBackgroundView &background() { return *m_background; }

    void requestDelete() override { report(QStringLiteral("delete")); }
    void newNoteBeside() override { report(QStringLiteral("new")); }
    QMenu *makeNoteMenu() override
    {
        report(QStringLiteral("menu"));
        auto *menu = new QMenu;
        menu->addAction(QStringLiteral("Delete Note"));
        return menu;
    }
    void unpin() override { }
    void toggleCollapsed() override { report(QStringLiteral("toggle-collapsed")); }
    bool isPinned() const override { return false; }

    // Reports the proposed origin before any snapping, with the bypass flag as 0 or 1, and returns
    // the origin to use without moving the panel itself. The screens are read afresh on every
    // step.
    QPointF snappedOrigin(QPointF proposed, bool bypass) override
    {
        report(QStringLiteral("drag-step %1 %2 %3").arg(proposed.x()).arg(proposed.y()).arg(bypass));
        if (bypass)
            return proposed;
        QList<QRectF> visibleFrames;
        for (const ScreenInfo &screen : currentScreens())
            visibleFrames.append(screen.visibleFrame);
        return snappedFrame(QRectF(proposed, m_panel.frame().size()), visibleFrames, {}, snappingThreshold)
            .topLeft();
    }

    // Records the frame for the present arrangement, as a note window does after a move.
    void dragEnded() override
    {
        const QRectF frame = m_panel.frame();
        // Recorded before it is reported, so a test that sees "drag-ended" can already read the
        // book file.
        record(frame);
        report(QStringLiteral("drag-ended ") + describe(frame));
    }

private:
    // Leaves the book alone when no file was given, when there is no screen, or when the frame is
    // not reachable on the present ones.
    void record(const QRectF &frame)
    {
        const QList<ScreenInfo> screens = currentScreens();
        if (m_bookPath.isEmpty() || screens.isEmpty() || !isReachable(frame, screens))
            return;
        QFile existing(m_bookPath);
        PlacementBook book;
        // The stored book is read first so that the new entry is added to it. When the file can't
        // be opened, recording starts from an empty book.
        if (existing.open(QIODevice::ReadOnly))
            book = PlacementBook::decode(existing.readAll());
        const QRectF vf = bestScreen(frame, screens).visibleFrame;
        // Besides the absolute frame, the position is stored as fractions of the visible frame:
        // with vf at x 0 and 1920 wide, a panel at x 480 gets 480 / 1920 = 0.25. The vertical
        // fraction is taken between the maxY edges, not the y origins.
        book.record(WindowPlacement {frame.x(), frame.y(), frame.width(), frame.height(),
                        bestScreen(frame, screens).id, (frame.x() - vf.x()) / vf.width(),
                        (maxY(vf) - maxY(frame)) / vf.height(), Timestamp::now()},
            screenSetSignature(screens));
        QSaveFile file(m_bookPath);
        // QSaveFile writes to a temporary file and replaces the book only on commit, so a reader
        // never finds it half written. If encoding or opening fails, the old book stays.
        if (const auto data = book.encode(); data && file.open(QIODevice::WriteOnly)) {
            file.write(*data);
            file.commit();
        }
    }

    QString m_bookPath;
    NotePanel m_panel;
    NoteTextView *m_editor;
    NoteBackgroundView *m_background;
    FormatTarget m_target;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption bookOption(
        QStringLiteral("book"), QStringLiteral("Placement book file."), QStringLiteral("file"));
    const QCommandLineOption opacityOption(QStringLiteral("opacity"), QStringLiteral("Window opacity."),
        QStringLiteral("x"), QStringLiteral("1"));
    const QCommandLineOption clickThroughOption(
        QStringLiteral("click-through"), QStringLiteral("Let clicks through."));
    const QCommandLineOption companionOption(
        QStringLiteral("companion"), QStringLiteral("Show a normal window too."));
    parser.addOptions({bookOption, opacityOption, clickThroughOption, companionOption});
    parser.process(app);

    const QList<ScreenInfo> screens = currentScreens();
    QStringList described;
    // The commas keep each frame in one piece, as a space already parts it from the screen's id
    // and a semicolon parts the screens. The replacement touches the frame only, not the id.
    for (const ScreenInfo &screen : screens)
        described.append(screen.id + QStringLiteral(" ") + describe(screen.visibleFrame).replace(u' ', u','));
    report(QStringLiteral("screens %1 %2").arg(screens.size()).arg(described.join(u';')));

    // Declared outside the condition so that the companion lives until main returns, and after the
    // application so that it is destroyed before it.
    std::unique_ptr<QWidget> companion;
    if (parser.isSet(companionOption)) {
        companion = std::make_unique<QWidget>();
        companion->setWindowTitle(QStringLiteral("Companion"));
        companion->setGeometry(40, 80, 300, 200);
        companion->show();
        report(QStringLiteral("companion %1").arg(companion->winId()));
    }

    // The default place of a new note window: the top-right corner of the screen under the
    // pointer, 24 points in.
    const QString bookPath = parser.value(bookOption);
    QFile bookFile(bookPath);
    // Without --book the path is empty and opening fails, which gives an empty book just as a
    // missing file does.
    const PlacementBook book
        = bookFile.open(QIODevice::ReadOnly) ? PlacementBook::decode(bookFile.readAll()) : PlacementBook();
    const QSizeF size(250, 230);
    QPointF origin;
    if (!screens.isEmpty()) {
        // Falls back to the first screen when the pointer is on none. With a right edge at 1920
        // the x becomes 1920 - 250 - 24 = 1646. Without screens the origin stays at (0, 0).
        const QRectF vf = screenUnderMouse(screens).value_or(screens.first()).visibleFrame;
        origin = QPointF(
            maxX(vf) - size.width() - defaultCornerMargin, maxY(vf) - size.height() - defaultCornerMargin);
    }
    ProbeWindow window(bookPath, resolveFrame(book, screens, origin, size, screens.isEmpty()));
    // Opacity and click-through are set before the panel is shown, so it never appears without
    // them. Text that is not a number converts to 0, which is fully transparent.
    window.panel().setWindowOpacity(parser.value(opacityOption).toDouble());
    if (parser.isSet(clickThroughOption)) {
        window.panel().setIgnoresMouseEvents(true);
        window.background().setClickThrough(true);
    }
    WindowSystem &windowSystem = WindowSystem::current();
    // The present state is reported once here because the signal below tells only of later
    // changes.
    report(QStringLiteral("compositing %1").arg(windowSystem.isCompositing()));
    QObject::connect(&windowSystem, &WindowSystem::compositingChanged,
        [](bool compositing) { report(QStringLiteral("compositing %1").arg(compositing)); });
    window.panel().show();
    // Printed after the screens and compositing lines, so a test that waits for it has those too.
    // The frame is read back from the panel rather than repeated from the request.
    report(QStringLiteral("shown %1 %2").arg(window.panel().winId()).arg(describe(window.panel().frame())));
    return app.exec();
}

#include "note_panel_probe.moc"
