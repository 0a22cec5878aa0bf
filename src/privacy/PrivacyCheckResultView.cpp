/*
 * Builds the widgets that show one finished check: a row for each capture method, a divider, the
 * summary, a note if the protection was off, and the time and system of the check. The constructor
 * reads the result once and nothing here refreshes the widgets later. The rows get their words and
 * icons from outcomeText() and outcomeIcon(), which need no view and depend only on their
 * arguments and the translation in use.
 */
#include "privacy/PrivacyCheckResultView.h"

#include "editor/DueDateLabel.h"
#include "privacy/SecondaryText.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// In logical pixels; outcomeIcon() scales it for the screen.
constexpr int iconSize = 16;

// The short date and the time to the minute: the short form of some locales carries seconds.
QString shortDateAndTime(const QDateTime &when)
{
    const QLocale locale;
    return locale.toString(when.date(), QLocale::ShortFormat) + u' '
        + locale.toString(when.time(), hoursAndMinutesFormat(locale));
}

// Builds icon, title and outcome text for one method. The object name is the untranslated
// identifier, so a row can be found by it in any language.
QWidget *methodRow(CaptureMethod method, const CaptureOutcome &outcome, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(rawValue(method));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *icon = new QLabel(row);
    icon->setPixmap(
        PrivacyCheckResultView::outcomeIcon(outcome.kind(), row->palette(), row->devicePixelRatioF()));
    icon->setAlignment(Qt::AlignTop);
    layout->addWidget(icon, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(1);
    // The :: is needed: within its own initializer, title already means the new label and hides
    // the function.
    auto *title = new QLabel(::title(method), row);
    const QString second = PrivacyCheckResultView::outcomeText(outcome);
    auto *detail = new SecondaryText(second, SecondaryText::Size::caption, row);
    detail->setObjectName(QStringLiteral("outcome"));
    column->addWidget(title);
    column->addWidget(detail);
    // Stretch 1 against the icon's 0 gives the text all the spare width.
    layout->addLayout(column, 1);
    // The icon has no text of its own, so the row is announced as one phrase, such as "Screenshot
    // tools, Notes are visible".
    row->setAccessibleName(::title(method) + QStringLiteral(", ") + second);
    return row;
}

} // namespace

PrivacyCheckResultView::PrivacyCheckResultView(const PrivacyCheckResult &result, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PrivacyCheckResultView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // Asking outcome() rather than the map gives a method that was not tried a row too, reading
    // "Could not tell: Not tested".
    for (const CaptureMethod method : allCaptureMethods)
        layout->addWidget(methodRow(method, result.outcome(method), this));

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    layout->addWidget(divider);

    auto *summary = new QLabel(result.summary(), this);
    summary->setObjectName(QStringLiteral("summary"));
    summary->setWordWrap(true);
    // Changing a copy of the label's font keeps its family and size.
    QFont semibold = summary->font();
    semibold.setWeight(QFont::DemiBold);
    summary->setFont(semibold);
    layout->addWidget(summary);

    // Without this note, visible outcomes would look like a failure of a protection that was not
    // on.
    if (!result.protectionWasOn) {
        auto *off
            = new SecondaryText(tr("“Hide notes from screen sharing” was off during this check, so notes are "
                                   "expected to be visible."),
                SecondaryText::Size::caption, this);
        off->setObjectName(QStringLiteral("protectionOff"));
        layout->addWidget(off);
    }
    // Both values go into a single arg() call; with chained calls, a "%2" inside the first
    // inserted text would be replaced as well.
    const QString checked
        = tr("Checked %1 on %2. This tests the X11 display server itself. A meeting app can still "
             "behave differently, so try a test call if it matters.")
              .arg(shortDateAndTime(result.date.toDateTime().toLocalTime()), result.systemVersion);
    auto *when = new SecondaryText(checked, SecondaryText::Size::caption, this);
    when->setObjectName(QStringLiteral("checked"));
    layout->addWidget(when);
}

QString PrivacyCheckResultView::outcomeText(const CaptureOutcome &outcome)
{
    switch (outcome.kind()) {
    case CaptureOutcome::Kind::hidden:
        return tr("Notes are hidden");
    case CaptureOutcome::Kind::visible:
        return tr("Notes are visible");
    case CaptureOutcome::Kind::inconclusive:
        return tr("Could not tell: ") + outcome.reason();
    }
    return {};
}

// Draws a filled disc with a white sign on it. The pixmap holds iconSize times the ratio in real
// pixels, while the painter works in logical units: at ratio 2 it is 32 by 32 pixels and the
// coordinates below still run from 0 to 16.
QPixmap PrivacyCheckResultView::outcomeIcon(
    CaptureOutcome::Kind kind, const QPalette &palette, qreal devicePixelRatio)
{
    QColor fill;
    QString glyph;
    switch (kind) {
    case CaptureOutcome::Kind::hidden:
        fill = QColor(0x2e, 0x9e, 0x44);
        glyph = QStringLiteral("\u2713");
        break;
    case CaptureOutcome::Kind::visible:
        fill = QColor(0xd9, 0x30, 0x25);
        glyph = QStringLiteral("\u2717");
        break;
    case CaptureOutcome::Kind::inconclusive:
        // Taken from the palette, so the neutral disc follows the theme; the green and the red are
        // fixed.
        fill = palette.color(QPalette::PlaceholderText);
        glyph = QStringLiteral("?");
        break;
    }
    QPixmap pixmap(QSize(iconSize, iconSize) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap has undefined contents, which would show in the corners around the disc.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    // The disc spans 0.5 to 15.5, which keeps its smoothed edge inside the pixmap.
    painter.drawEllipse(QRectF(0.5, 0.5, iconSize - 1, iconSize - 1));
    QFont font = painter.font();
    // 11 pixels, so that the sign fits within the disc's 15.
    font.setPixelSize(iconSize - 5);
    font.setBold(true);
    painter.setFont(font);
    // Text is drawn with the pen, which was switched off to give the disc no outline.
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, iconSize, iconSize), Qt::AlignCenter, glyph);
    return pixmap;
}
