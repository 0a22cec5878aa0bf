/*
 * Drives the general settings pane through its own child widgets and checks both directions: a
 * click or key press has to reach the settings, and a value set on the settings has to show in the
 * widgets. The fixture builds the pane on the host's settings and fake login item, so a test can
 * change what lies behind the pane and then read the labels, boxes and swatches. Where storing
 * matters, the defaults are read as well. The login rule is also tested without a pane, by calling
 * applyLaunchAtLogin on a fake item.
 */
#include "SettingsTestHost.h"
#include "settings/ColorSwatchPicker.h"
#include "settings/GeneralSettingsView.h"
#include "settings/LaunchAtLogin.h"
#include "settings/OpacitySlider.h"
#include "support/ShownTexts.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class GeneralPaneTest : public SettingsTestHost {
protected:
    // A wrong name is reported here, with the name, before the null pointer goes back to the
    // caller. It has to be EXPECT_TRUE, because ASSERT_TRUE cannot be used in a function that
    // returns a value.
    template <typename T> T *find(const char *name) const
    {
        T *child = view.findChild<T *>(QString::fromLatin1(name));
        EXPECT_TRUE(child) << name;
        return child;
    }
    ColorSwatchPicker *picker() const { return view.findChild<ColorSwatchPicker *>(); }
    OpacitySlider *slider() const { return find<OpacitySlider>("opacity"); }
    // isVisibleTo asks whether the child would show if the pane did, so the answer does not depend
    // on the pane being on screen.
    bool shows(const char *name) const { return find<QWidget>(name)->isVisibleTo(&view); }

    // Being a member of the derived class, the pane is built after the settings and services it is
    // handed and destroyed before them.
    GeneralSettingsView view {*m_settings, m_services.loginItem};
};

TEST_F(GeneralPaneTest, ColourRowFollowsTheRandomColoursSwitch)
{
    view.show();
    ASSERT_TRUE(m_settings->randomNewNoteColors());
    EXPECT_EQ(find<QLabel>("colorLabel")->text(), QStringLiteral("Color when that is off"));
    // Where the swatches and the slider start, laid out anew after each change of the label.
    const auto controlsAt = [this] {
        // Layout requests wait in the event queue. Without this the second measurement would read
        // the positions from before the label changed, and the comparison would pass whatever the
        // layout does.
        QApplication::processEvents();
        return std::pair {picker()->mapTo(&view, QPoint()).x(), slider()->mapTo(&view, QPoint()).x()};
    };
    const auto before = controlsAt();
    EXPECT_FALSE(picker()->isEnabled());
    // click() does nothing on a disabled button, so the default colour has to stay yellow, the
    // colour of fresh settings.
    picker()->swatch(NoteColor::blue)->click();
    EXPECT_EQ(m_settings->defaultColor(), NoteColor::yellow) << "a disabled swatch cannot be pressed";

    find<QCheckBox>("randomNewNoteColors")->click();
    EXPECT_FALSE(m_settings->randomNewNoteColors());
    EXPECT_EQ(find<QLabel>("colorLabel")->text(), QStringLiteral("Color"));
    EXPECT_EQ(controlsAt(), before) << "the controls stay put when the label changes";
    EXPECT_TRUE(picker()->isEnabled());
    picker()->swatch(NoteColor::blue)->click();
    EXPECT_EQ(m_settings->defaultColor(), NoteColor::blue);
    EXPECT_TRUE(picker()->swatch(NoteColor::blue)->isChecked());

    // A change made elsewhere shows at once.
    m_settings->setRandomNewNoteColors(true);
    EXPECT_TRUE(find<QCheckBox>("randomNewNoteColors")->isChecked());
    EXPECT_FALSE(picker()->isEnabled());
}

TEST_F(GeneralPaneTest, SwatchesInMenuOrderWithOneCheckmark)
{
    m_settings->setRandomNewNoteColors(false);
    m_settings->setDefaultColor(NoteColor::green);
    view.show();
    // Indexed by the numeric value of NoteColor, so the order here has to be that of the enum.
    const char *names[] = {"Yellow", "Pink", "Blue", "Green", "Purple", "Gray"};
    for (const NoteColor color : allNoteColors) {
        QAbstractButton *swatch = picker()->swatch(color);
        EXPECT_EQ(swatch->accessibleName(), QLatin1String(names[static_cast<int>(color)]));
        EXPECT_EQ(swatch->isChecked(), color == NoteColor::green);
        // Yellow has the value 0 and thus no left neighbour. Green, with 3, is compared with 2,
        // blue.
        if (color != NoteColor::yellow) {
            EXPECT_GT(swatch->x(), picker()->swatch(NoteColor(int(color) - 1))->x()) << "left to right";
        }
    }
    // Pressing the selected swatch stores its colour again, and it stays checked.
    environment.defaults().remove(QStringLiteral("defaultColor"));
    picker()->swatch(NoteColor::green)->click();
    // The key was removed just before the click, so a stored value can only come from the click.
    // Comparing colours would prove nothing, as green was the default already.
    EXPECT_TRUE(environment.defaults().hasStoredValue(QStringLiteral("defaultColor")));
    EXPECT_TRUE(picker()->swatch(NoteColor::green)->isChecked());
}

TEST_F(GeneralPaneTest, SwatchesDrawTheirColourTheCheckmarkAndFadeWhenDisabled)
{
    m_settings->setRandomNewNoteColors(false);
    m_settings->setDefaultColor(NoteColor::pink);
    view.show();
    ColorSwatchPicker *row = picker();
    // The swatch alone, over nothing.
    const auto imageOf = [row](NoteColor color) {
        QAbstractButton *swatch = row->swatch(color);
        QImage image(swatch->size(), QImage::Format_ARGB32);
        // A new QImage holds undefined pixels, so it is cleared before drawing.
        image.fill(Qt::transparent);
        // Passing DrawChildren alone leaves out the window background, which would otherwise fill
        // the transparent pixels and hide the fading measured below.
        swatch->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    // Counts pixels that are both nearly white and fully opaque; each comparison adds 0 or 1. The
    // alpha test keeps see-through pixels out of the count.
    const auto whitePixels = [imageOf](NoteColor color) {
        const QImage image = imageOf(color);
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += image.pixelColor(x, y).lightness() > 240 && image.pixelColor(x, y).alpha() == 255;
        return count;
    };
    // Samples the middle column a quarter of the way down; in a swatch 20 pixels square that would
    // be (10, 5). It is used for blue, which is not the default here and so carries no checkmark.
    const auto colourAt = [imageOf](NoteColor color) {
        const QImage image = imageOf(color);
        return image.pixelColor(image.width() / 2, image.height() / 4);
    };
    EXPECT_EQ(colourAt(NoteColor::blue).rgb(), accentColor(NoteColor::blue).rgb());
    EXPECT_EQ(whitePixels(NoteColor::blue), 0) << "no checkmark";
    EXPECT_GT(whitePixels(NoteColor::pink), 8) << "the white checkmark";

    m_settings->setRandomNewNoteColors(true);
    const QColor faded = colourAt(NoteColor::blue);
    // Alpha is kept in 8 bits, in steps of about 0.004, so an exact match cannot be expected. The
    // tolerance of 0.02 allows about five steps.
    EXPECT_NEAR(faded.alphaF(), ColorSwatchPicker::disabledOpacity, 0.02);
}

TEST_F(GeneralPaneTest, OpacityInFivePercentStepsBetweenFortyAndAHundred)
{
    // The last row has to stay 1.0: the check of the stored number and the key presses further
    // down both start from it.
    const struct {
        double opacity;
        const char *text;
        const char *spoken;
    } cases[] = {{0.4, "40%", "40 %"}, {0.65, "65%", "65 %"}, {1.0, "100%", "100 %"}};
    view.show();
    for (const auto &c : cases) {
        m_settings->setDefaultOpacity(c.opacity);
        EXPECT_EQ(find<QLabel>("opacityText")->text(), QLatin1String(c.text));
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(slider());
        ASSERT_TRUE(accessible);
        EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Opacity of new notes"));
        EXPECT_EQ(accessible->text(QAccessible::Value), QLatin1String(c.spoken));
    }
    EXPECT_EQ(environment.defaults().number(QStringLiteral("defaultOpacity")), 1.0)
        << "showing a value writes nothing of its own";

    // From 1.0, Left gives 0.95, Home jumps to 0.4 and another Left stays there; End returns to
    // 1.0 and Right stays there.
    slider()->setFocus();
    QTest::keyClick(slider(), Qt::Key_Left);
    EXPECT_DOUBLE_EQ(m_settings->defaultOpacity(), 0.95);
    QTest::keyClick(slider(), Qt::Key_Home);
    EXPECT_DOUBLE_EQ(m_settings->defaultOpacity(), 0.4);
    QTest::keyClick(slider(), Qt::Key_Left);
    EXPECT_DOUBLE_EQ(m_settings->defaultOpacity(), 0.4) << "never below 40 %";
    QTest::keyClick(slider(), Qt::Key_End);
    QTest::keyClick(slider(), Qt::Key_Right);
    EXPECT_DOUBLE_EQ(m_settings->defaultOpacity(), 1.0) << "never above 100 %";
}

TEST_F(GeneralPaneTest, SnappingSwitchAndItsHint)
{
    view.show();
    find<QCheckBox>("snappingEnabled")->click();
    EXPECT_FALSE(m_settings->snappingEnabled());
    EXPECT_FALSE(environment.reopenDefaults().boolean(QStringLiteral("snappingEnabled")))
        << "written at once";
    // The hint is searched by its text among all labels of the pane, so its place in the layout
    // does not matter.
    bool hint = false;
    for (const QLabel *label : view.findChildren<QLabel *>())
        hint
            |= label->text() == QStringLiteral("Hold Alt while dragging to turn snapping off for that drag.");
    EXPECT_TRUE(hint);
}

TEST(LaunchAtLogin, ChangesTheLoginItemOnlyWhenItDiffers)
{
    // The four possible pairs of present and wanted state. One change is expected where they
    // differ and none where they agree; both outcomes count as success and return nullopt.
    const struct {
        bool enabled;
        bool wanted;
        int changes;
    } cases[] = {{false, true, 1}, {true, true, 0}, {true, false, 1}, {false, false, 0}};
    for (const auto &c : cases) {
        FakeLoginItem item;
        item.enabled = c.enabled;
        EXPECT_EQ(applyLaunchAtLogin(item, c.wanted), std::nullopt);
        EXPECT_EQ(item.changes, c.changes);
        EXPECT_EQ(item.enabled, c.wanted);
    }
    // The fake starts disabled, so asking for true forces an attempt, and the item's own error has
    // to come back unchanged.
    FakeLoginItem failing;
    failing.failure = LoginItemError::cannotWrite;
    EXPECT_EQ(applyLaunchAtLogin(failing, true), LoginItemError::cannotWrite);
}

TEST_F(GeneralPaneTest, LoginSwitchShowsTheRealStateAndTheLastProblem)
{
    view.show();
    auto *toggle = find<QCheckBox>("launchAtLogin");
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(shows("loginError"));

    m_services.loginItem.failure = LoginItemError::cannotCreateFolder;
    // The click itself checks the box, so the pane has to set it back from the item once the
    // change has failed.
    toggle->click();
    EXPECT_FALSE(toggle->isChecked()) << "the real state after a failure";
    EXPECT_TRUE(shows("loginError"));
    EXPECT_EQ(find<QLabel>("loginError")->text(),
        QStringLiteral("Could not change the login item: ") + message(LoginItemError::cannotCreateFolder));
    expectReadableTexts(view, {QStringLiteral("Could not change the login item")});

    // The fake goes on failing until this is reset, so the next click can succeed.
    m_services.loginItem.failure.reset();
    toggle->click();
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_TRUE(m_services.loginItem.enabled);
    EXPECT_FALSE(shows("loginError")) << "a success clears the problem";

    // Changed elsewhere while the pane was away: shown again when it comes back.
    view.hide();
    // Written straight into the fake, which tells the pane nothing. The hide() before it matters:
    // show() on a widget already visible sends no show event, and the pane would have no occasion
    // to read the item again.
    m_services.loginItem.enabled = false;
    view.show();
    EXPECT_FALSE(toggle->isChecked());
}

} // namespace
