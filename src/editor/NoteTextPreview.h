#pragma once

#include "model/NoteDocument.h"
#include "platform/spelling/SpellChecker.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QTextDocument;

// A note's text drawn as its editor draws it (text, markers, misspelt words), for a note window
// whose editor is not made yet: the editor costs more to make than the rest of the window, and
// most notes opened at start are only looked at. Whatever reaches for the text (the pointer, a
// click, the wheel, the keyboard, a drop) asks the owner for the editor in its place; a click or
// a turn of the wheel is handed on to it. A text too long for the window asks for nothing by
// itself: its start is drawn as the editor would show it, so notes that arrive together cost no
// editor each until one is reached for.
class NoteTextPreview : public QWidget {
    Q_OBJECT
public:
    explicit NoteTextPreview(QWidget *parent = nullptr);
    ~NoteTextPreview() override;

    // Asks the owner to put the editor in the preview's place; returns the widget that takes the
    // clicks (the editor's viewport), or none. The pointer passing over may be told to wait; a
    // click, the wheel, the keyboard or a drag acts on the editor.
    enum class Reach { passing, acting };
    std::function<QWidget *(Reach)> onNeedEditor;

    // Shows a document, laid out at the preview's width; off screen, once it is drawn or its
    // text is asked for.
    void load(const NoteDocument &document);
    // The document loaded and not laid out yet; none once it is, when the preview keeps only the
    // start it draws.
    const std::optional<NoteDocument> &waitingDocument() const { return m_pending; }
    // The whole text shows without scrolling.
    bool fits();
    // Misspelt words are marked as the editor marks them, by the desktop's checker unless told
    // otherwise; none marks nothing.
    void setSpellChecker(SpellChecker *checker);
    const QTextDocument &text();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Lays out the document waiting to be, if any.
    void layOut();
    void checkVisibleSpelling();
    // Marks the misspelt words in view; whether any mark changed.
    bool markVisibleSpelling();
    void redecorate();
    // Asks for the editor: the widget that takes the pointer's events in the preview's place.
    QWidget *editorWidget(Reach reach = Reach::acting) const;

    std::unique_ptr<QTextDocument> m_text;
    // The document loaded but not laid out yet; none once it is.
    std::optional<NoteDocument> m_pending;
    // The text drawn is all of the note's.
    bool m_isWhole = true;
    QPointer<SpellChecker> m_spellChecker;
    int m_spellingGeneration = 0;
    QTimer m_spellingPass;
    // The spelling pass came before the text could be drawn: it runs as the text is drawn.
    bool m_spellingAwaitsDrawing = false;
    // The question whether the text fits is waiting in the event queue.
};
