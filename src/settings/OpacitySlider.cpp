/*
 * Maps opacities to whole slider steps and gives assistive tools a percentage in their place. The
 * slider's integer value is the only state: setOpacity rounds into it, and opacity divides it back
 * out. The first slider constructed installs an accessibility factory, which then wraps
 * OpacitySlider objects in the interface defined here.
 */
#include "settings/OpacitySlider.h"

#include "shell/AppSettings.h"

#include <QAccessibleWidget>
#include <cmath>

namespace {

// Qt's own slider interface says the raw position; this one says the percentage.
class AccessibleOpacitySlider final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit AccessibleOpacitySlider(OpacitySlider *slider)
        : QAccessibleWidget(slider, QAccessible::Slider)
    { }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return OpacitySlider::accessibleValueText(slider()->opacity());
        return QAccessibleWidget::text(t);
    }

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        // The class has two bases, so the cast must yield the address of the value interface part
        // before it becomes a void pointer.
        if (t == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QVariant currentValue() const override { return OpacitySlider::percent(slider()->opacity()); }
    // Takes a percentage: 65 becomes 0.65, which setOpacity turns into step 13.
    void setCurrentValue(const QVariant &value) override { slider()->setOpacity(value.toDouble() / 100); }
    QVariant maximumValue() const override { return OpacitySlider::percent(AppSettings::maximumOpacity); }
    QVariant minimumValue() const override { return OpacitySlider::percent(AppSettings::minimumOpacity); }
    // 100 / 20 gives 5 percentage points for each step.
    QVariant minimumStepSize() const override { return 100 / OpacitySlider::stepsPerWhole; }

private:
    OpacitySlider *slider() const { return static_cast<OpacitySlider *>(widget()); }
};

QAccessibleInterface *accessibleOpacitySlider(const QString &className, QObject *object)
{
    if (className == QLatin1String("OpacitySlider") && object && object->isWidgetType())
        return new AccessibleOpacitySlider(static_cast<OpacitySlider *>(object));
    // Null tells Qt that this factory does not handle the object, so it goes on looking elsewhere.
    return nullptr;
}

int stepOf(double opacity)
{
    // Rounds to the nearest step: 0.67 * 20 = 13.4 gives 13, which reads back as 0.65.
    return static_cast<int>(std::lround(opacity * OpacitySlider::stepsPerWhole));
}

} // namespace

OpacitySlider::OpacitySlider(QWidget *parent)
    : QSlider(Qt::Horizontal, parent)
{
    // A static local is initialised once, so further sliders do not install the factory again.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(&accessibleOpacitySlider);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setRange(stepOf(AppSettings::minimumOpacity), stepOf(AppSettings::maximumOpacity));
    setSingleStep(1);
    setPageStep(1);
}

void OpacitySlider::setOpacity(double opacity)
{
    // QSlider bounds the value to the range set in the constructor, so an opacity outside it ends
    // at the nearer limit.
    setValue(stepOf(opacity));
}

int OpacitySlider::percent(double opacity)
{
    // Rounding matters because 0.57 * 100 comes out just under 57 in floating point, and a plain
    // cast would give 56.
    return static_cast<int>(std::lround(opacity * 100));
}

QString OpacitySlider::accessibleValueText(double opacity)
{
    return tr("%1 %").arg(percent(opacity));
}
