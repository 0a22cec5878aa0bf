/*
 * Keeps one fixed-size dialog for importing and puts a fresh view into it at each showing. The
 * view closes by rejecting the dialog, whose finished signal leads to windowWillClose, where the
 * view is let go.
 */
#include "notesapp/NotesAppImportWindowController.h"

#include "notesapp/NotesAppImportView.h"

#include <QDialog>
#include <QScreen>
#include <QVBoxLayout>

NotesAppImportWindowController::NotesAppImportWindowController(NotesAppSync &sync, QObject *parent)
    : QObject(parent)
    , m_sync(sync)
    , m_window(std::make_unique<QDialog>())
{
    m_window->setObjectName(QStringLiteral("NotesAppImportWindow"));
    m_window->setWindowTitle(tr("Import from Gnote"));
    m_window->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_window->setFixedSize(windowSize);
    auto *layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // Escape, the close button and Cancel all end here.
    connect(m_window.get(), &QDialog::finished, this, &NotesAppImportWindowController::windowWillClose);
}

NotesAppImportWindowController::~NotesAppImportWindowController() = default;

NotesAppImportView *NotesAppImportWindowController::view() const
{
    return m_view;
}

void NotesAppImportWindowController::show()
{
    // Showing the window while it is open replaces its view. The QPointer turns null on deletion,
    // and deleting null does nothing.
    delete m_view;
    const QPointer<QDialog> window(m_window.get());
    m_view = new NotesAppImportView(m_sync, [window] {
        if (window)
            window->reject();
    });
    m_window->layout()->addWidget(m_view);
    if (const QScreen *screen = m_window->screen())
        m_window->move(screen->availableGeometry().center() - m_window->rect().center());
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void NotesAppImportWindowController::windowWillClose()
{
    // Closing can start inside the view's own Cancel handler or import callback, so the deletion
    // waits for the event loop; deleting here would destroy an object whose code is still running.
    if (m_view)
        m_view->deleteLater();
    m_view = nullptr;
}
