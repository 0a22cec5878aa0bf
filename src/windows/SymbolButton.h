#pragma once

#include "editor/EditorStyle.h"

#include <QAbstractButton>
#include <QFont>
#include <QImage>

// A borderless button that shows one symbol image tinted with its content tint, dimmed while
// pressed. Clicks on a button of a note that is not active act at once. Its alpha value fades
// the whole button without hiding it: a transparent button still takes clicks.
class SymbolButton : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(qreal alphaValue READ alphaValue WRITE setAlphaValue)
public:
    static constexpr int side = 22;

    explicit SymbolButton(QWidget *parent = nullptr);

    // The symbol image (symbolImage()); a null image for an unknown name leaves the button blank.
    void setSymbol(const QString &name, qreal pointSize, QFont::Weight weight);
    const QImage &image() const { return m_image; }

    const EditorStyle::DynamicColor &contentTint() const { return m_contentTint; }
    void setContentTint(const EditorStyle::DynamicColor &tint);

    qreal alphaValue() const { return m_alphaValue; }
    void setAlphaValue(qreal alpha);

    // The tip, and the name a screen reader says.
    void setTitle(const QString &title);

    QSize sizeHint() const override { return QSize(side, side); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
    EditorStyle::DynamicColor m_contentTint = EditorStyle::iconColor();
    qreal m_alphaValue = 1;
};
