#include "windows/DisplayIdentity.h"
#include "windows/ScreenCoordinates.h"
#include "windows/ScreenGeometry.h"
#include "windows/Screens.h"

#include <QCursor>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <gtest/gtest.h>

namespace {

TEST(ScreenIdentifier, ComesFromTheEdidIdentityElseTheOutput)
{
    const DisplayIdentity dell {QStringLiteral("Dell Inc."), QStringLiteral("U2720Q"), QStringLiteral("4XK1"),
        QStringLiteral("DP-1")};
    const DisplayIdentity builtIn {{}, {}, {}, QStringLiteral("eDP-1")};
    const QString id = screenIdentifier(dell, {builtIn, dell});
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-5[0-9A-F]{3}-[0-9A-F]{4}-[0-9A-F]{12}$"))
            .match(id)
            .hasMatch())
        << id.toStdString();
    // The same monitor on another output, after a restart or beside other displays, keeps its id.
    DisplayIdentity replugged = dell;
    replugged.outputName = QStringLiteral("HDMI-2");
    EXPECT_EQ(screenIdentifier(replugged, {replugged}), id);
    // Another serial number is another monitor.
    DisplayIdentity twin = dell;
    twin.serialNumber = QStringLiteral("4XK2");
    EXPECT_NE(screenIdentifier(twin, {dell, twin}), id);
    // Two monitors of one model without serial numbers are told apart by their outputs.
    DisplayIdentity left = dell;
    left.serialNumber.clear();
    DisplayIdentity right = left;
    right.outputName = QStringLiteral("DP-2");
    EXPECT_NE(screenIdentifier(left, {left, right}), screenIdentifier(right, {left, right}));
    EXPECT_NE(screenIdentifier(left, {left, right}), screenIdentifier(left, {left}));
    // Without EDID: the output name; without either: the position.
    EXPECT_EQ(screenIdentifier(builtIn, {builtIn, dell}), QStringLiteral("eDP-1"));
    const DisplayIdentity anonymous {QStringLiteral("Maker"), {}, {}, {}};
    EXPECT_EQ(screenIdentifier(anonymous, {builtIn, anonymous}), QStringLiteral("display-1"));
}

TEST(ScreenCoordinates, FlipsBetweenYUpFramesAndQtGeometry)
{
    // A primary display 900 high; a second one above and to the right of it.
    const ScreenCoordinates coordinates(900);
    EXPECT_EQ(coordinates.toQt(QRectF(0, 0, 1440, 900)), QRectF(0, 0, 1440, 900));
    EXPECT_EQ(coordinates.toQt(QRectF(100, 620, 250, 230)), QRectF(100, 50, 250, 230));
    EXPECT_EQ(coordinates.fromQt(QRect(1440, -1080, 1920, 1080)), QRectF(1440, 900, 1920, 1080));
    EXPECT_EQ(coordinates.fromQt(coordinates.toQt(QRectF(-3.5, 7.25, 10, 20))), QRectF(-3.5, 7.25, 10, 20));
    EXPECT_EQ(coordinates.toQt(QPointF(10, 0)), QPointF(10, 900));
    EXPECT_EQ(coordinates.toQtTopLeft(QPointF(100, 620), 230), QPoint(100, 50));
}

TEST(CurrentScreens, ListsThePrimaryScreenFirstInYUpCoordinates)
{
    const QList<ScreenInfo> screens = currentScreens();
    ASSERT_EQ(screens.size(), QGuiApplication::screens().size());
    const QScreen *primary = QGuiApplication::primaryScreen();
    EXPECT_EQ(screens.first().id, screenIdentifier(*primary));
    // The primary display starts at the origin of the y-up space.
    EXPECT_EQ(screens.first().frame, QRectF(QPointF(primary->geometry().x(), 0), primary->geometry().size()));
    EXPECT_EQ(ScreenCoordinates::current().primaryBottom(), primary->geometry().bottom() + 1);
    EXPECT_TRUE(screens.first().frame.contains(screens.first().visibleFrame));
    const QPoint centre = primary->geometry().center();
    QCursor::setPos(centre);
    if (QCursor::pos() == centre) {
        ASSERT_TRUE(screenUnderMouse(screens));
        EXPECT_EQ(screenUnderMouse(screens)->id, screens.first().id);
    }
    EXPECT_FALSE(screenContaining(screens, QPointF(-1e6, -1e6)));
}

} // namespace
