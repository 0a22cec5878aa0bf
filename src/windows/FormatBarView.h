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

    // One formatting command: its symbol, its title (untranslated) and the slot it calls.
    struct Command {
        const char *symbol;
        const char *title;
        const char *slot;
    };
    static const QList<Command> &commands();
    // Whether the target has the command's slot.
    static bool answers(const QObject *target, const Command &command);
    // Calls the command's slot when the target has it, as an action sent to a responder that
    // does not answer it does nothing.
    static void send(QObject *target, const Command &command);
    static QString title(const Command &command);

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
