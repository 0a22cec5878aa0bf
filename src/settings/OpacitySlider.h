#pragma once

#include <QSlider>

// The opacity of new notes as a slider from 40 % to 100 % in steps of 5 %. A screen reader
// hears its value as a percentage ("65 %").
class OpacitySlider final : public QSlider {
    Q_OBJECT
public:
    // Steps of 0.05.
    static constexpr int stepsPerWhole = 20;

    explicit OpacitySlider(QWidget *parent = nullptr);

    // The opacity of the slider's position.
    double opacity() const { return value() / double(stepsPerWhole); }
    // Moves to the step nearest to `opacity`, within the range.
    void setOpacity(double opacity);

    // The whole percent of an opacity, halves away from zero.
    static int percent(double opacity);
    // What a screen reader says for the opacity: "65 %".
    static QString accessibleValueText(double opacity);
};
