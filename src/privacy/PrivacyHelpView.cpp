/*
 * Builds a scrolling page of help topics with a Done button fixed below it. The topics live in a
 * constant table of heading and body pairs, stored as untranslated source strings. The constructor
 * walks that table in order and lets sectionWidget() translate each pair and turn it into two
 * labels, so a new topic needs only a new table entry. The view does not close anything itself: a
 * click on Done runs the callback handed in, and the caller ends the dialog there.
 */
#include "privacy/PrivacyHelpView.h"

#include "shell/TextColor.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// One topic as pointers to string literals, which is what lets the table be constexpr. The texts
// are only marked for translation there; the lookup waits until a widget is built, when a
// translator can be installed.
struct Section {
    const char *heading;
    const char *body;
};

// clang-format off
constexpr Section sections[] = {
    {QT_TRANSLATE_NOOP("PrivacyHelpView", "What Lumivane does"),
     QT_TRANSLATE_NOOP("PrivacyHelpView", "Lumivane remembers that notes, the list under the tray icon and a note's small popovers should stay out of screen sharing. On an X11 desktop, though, every program may read the whole screen, and no window can ask to be left out. So while notes are on the screen, they can be seen when the whole screen is shared, recorded or captured.")},
    {QT_TRANSLATE_NOOP("PrivacyHelpView", "Sharing one window"),
     QT_TRANSLATE_NOOP("PrivacyHelpView", "If you share a single window or a single app, only that window is sent, and your notes are not part of it in most meeting apps. This is the safest way to share.")},
    {QT_TRANSLATE_NOOP("PrivacyHelpView", "Sharing your whole screen"),
     QT_TRANSLATE_NOOP("PrivacyHelpView", "Everything on the screen is sent, notes included. Run the Privacy Check in Settings > Privacy after every system update to see what happens on your computer.")},
    {QT_TRANSLATE_NOOP("PrivacyHelpView", "Google Meet, Microsoft Teams and other apps"),
     QT_TRANSLATE_NOOP("PrivacyHelpView", "These capture your screen through the X server or, on Wayland, through the desktop's screen-sharing portal. In Meet, sharing “A tab” or “A window” never includes notes; “Your entire screen” shows them. The same goes for Teams, Slack, Webex, OBS and screen recorders.")},
    {QT_TRANSLATE_NOOP("PrivacyHelpView", "Zoom"),
     QT_TRANSLATE_NOOP("PrivacyHelpView", "Zoom reads the screen like every other app here. Share a window rather than your whole screen when notes must stay out.")},
    {QT_TRANSLATE_NOOP("PrivacyHelpView", "Is there anything stronger?"),
     QT_TRANSLATE_NOOP("PrivacyHelpView", "No. X11 gives every program the same view of the screen, and no app can keep its windows out of another app's capture. So test once in the app you actually use: start a call with yourself, share your whole screen, record it, and watch the recording.")},
    {QT_TRANSLATE_NOOP("PrivacyHelpView", "What it cannot do"),
     QT_TRANSLATE_NOOP("PrivacyHelpView", "Mirroring your display to a projector or a TV shows everything on it, including notes. Remote desktop tools, hardware capture devices and a camera pointed at your screen are not affected by this setting either.")},
    {QT_TRANSLATE_NOOP("PrivacyHelpView", "When you need to be certain"),
     QT_TRANSLATE_NOOP("PrivacyHelpView", "Press the Show or Hide All Notes hotkey before you start sharing. Hidden notes are off the screen entirely, so no capture method can see them.")},
    {QT_TRANSLATE_NOOP("PrivacyHelpView", "Why notes don't hide by themselves"),
     QT_TRANSLATE_NOOP("PrivacyHelpView", "The desktop gives apps no public way to find out that another app has started sharing the screen. Rather than guess, Lumivane leaves hiding to you and the hotkey.")},
};
// clang-format on

QWidget *sectionWidget(const Section &section, QWidget *parent)
{
    auto *widget = new QWidget(parent);
    auto *column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // The context has to be the one given to QT_TRANSLATE_NOOP in the table; with another one the
    // lookup finds nothing and the English text appears.
    const QString heading = QCoreApplication::translate("PrivacyHelpView", section.heading);
    const QString body = QCoreApplication::translate("PrivacyHelpView", section.body);
    auto *title = new QLabel(heading, widget);
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    auto *text = new QLabel(body, widget);
    // The page has no horizontal scroll bar, so a body that did not wrap would be cut off at the
    // side.
    text->setWordWrap(true);
    setSecondaryTextColor(*text);
    column->addWidget(title);
    column->addWidget(text);
    // Read as one piece by assistive technology.
    widget->setAccessibleName(heading + QStringLiteral(". ") + body);
    return widget;
}

} // namespace

// Stacks the scroll area, a divider and the button bar; the scroll area alone has a stretch
// factor, so extra height goes to the text. An empty `onDone` is accepted and makes the button do
// nothing.
PrivacyHelpView::PrivacyHelpView(std::function<void()> onDone, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PrivacyHelpView"));
    // This is the class's own constant, 520 x 520, which hides QWidget::size() inside this class.
    resize(size);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *scroll = new QScrollArea(this);
    // Makes the content follow the viewport's width, which the wrapped labels need to find their
    // line breaks.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    auto *title = new QLabel(tr("Notes and screen sharing"), content);
    QFont titleFont = title->font();
    // Relative to the label's font: 10 points become 14.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    titleFont.setBold(true);
    title->setFont(titleFont);
    column->addWidget(title);
    for (const Section &section : sections)
        column->addWidget(sectionWidget(section, content));
    // Takes up spare height, so the topics stay together at the top in a tall window.
    column->addStretch(1);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    layout->addWidget(divider);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(12, 12, 12, 12);
    bar->addStretch(1);
    auto *done = new QPushButton(tr("Done"), this);
    done->setObjectName(QStringLiteral("done"));
    done->setDefault(true);
    done->setAutoDefault(true);
    // The lambda takes the callback over and keeps it as long as the connection; after the move
    // `onDone` must not be used in the constructor.
    connect(done, &QPushButton::clicked, this, [onDone = std::move(onDone)] {
        if (onDone)
            onDone();
    });
    bar->addWidget(done);
    layout->addLayout(bar);
}
