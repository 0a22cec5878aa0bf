#pragma once

#include "model/NoteColor.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class SymbolButton;

// The strip of formatting buttons at the bottom of a focused note. Each button calls a slot
// of its target (the note's text view) by name: formatBold(), formatItalic(),
// formatStrikethrough(), formatBulletList(), formatNumberedList(), formatChecklist() and
// formatLink(). The buttons never take the keyboard focus, so the editor keeps its focus and
// selection.
class FormatBarView : public QWidget {
    Q_OBJECT
public:
    static constexpr int stripHeight = 28;
    static constexpr int stripMargin = 5;
    static constexpr int buttonSpacing = 2;

    explicit FormatBarView(QObject *target, QWidget *parent = nullptr);

    NoteColor noteColor() const { return m_noteColor; }
    void setNoteColor(NoteColor color);

    const QList<SymbolButton *> &buttons() const { return m_buttons; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QPointer<QObject> m_target;
    NoteColor m_noteColor = NoteColor::yellow;
    QList<SymbolButton *> m_buttons;
};
