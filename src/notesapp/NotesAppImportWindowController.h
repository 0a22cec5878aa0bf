#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <memory>

class NotesAppImportView;
class NotesAppSync;
class QDialog;

// Owns the import window. The window is made once and kept; each showing gets a new view,
// so every opening starts over with a new list and an empty selection, and closing drops
// the view with whatever it was still loading.
class NotesAppImportWindowController : public QObject {
    Q_OBJECT
public:
    static constexpr QSize windowSize {420, 460};

    explicit NotesAppImportWindowController(NotesAppSync &sync, QObject *parent = nullptr);
    ~NotesAppImportWindowController() override;

    // A new view in the window, centred and brought to the front with the keyboard focus.
    void show();
    void windowWillClose();

    QDialog *window() const { return m_window.get(); }
    // Null while the window is closed.
    NotesAppImportView *view() const;

private:
    NotesAppSync &m_sync;
    std::unique_ptr<QDialog> m_window;
    QPointer<NotesAppImportView> m_view;
};
