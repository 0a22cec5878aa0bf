#pragma once

#include "notesapp/NotesAppError.h"
#include "notesapp/NotesAppNoteSummary.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class NotesAppSync;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QStackedWidget;

// The content of the import window: the notes of the desktop notes app, a search, a
// multiple selection and the import. The list is asked for when the view is first shown.
class NotesAppImportView : public QWidget {
    Q_OBJECT
public:
    // What the middle of the view shows.
    struct Phase {
        enum class Kind { loaded, failed, loading };

        Kind kind = Kind::loading;
        QList<NotesAppNoteSummary> notes;
        std::optional<NotesAppError> error;

        static Phase loaded(const QList<NotesAppNoteSummary> &notes) { return {Kind::loaded, notes, {}}; }
        static Phase failed(const NotesAppError &error) { return {Kind::failed, {}, error}; }

        friend bool operator==(const Phase &, const Phase &) = default;
    };

    // More than this many notes are imported only after the user confirms.
    static constexpr qsizetype largeImport = 10;

    NotesAppImportView(NotesAppSync &sync, std::function<void()> onClose, QWidget *parent = nullptr);

    const Phase &phase() const { return m_phase; }
    const QString &query() const { return m_query; }
    void setQuery(const QString &query);
    // Ids of the selected notes, also those the search hides.
    const QSet<QString> &selection() const { return m_selection; }
    void setSelection(const QSet<QString> &selection);
    bool isImporting() const { return m_isImporting; }
    bool isConfirmingMany() const { return m_confirmingMany; }

    // Asks for the list again; a newer request wins over an older one still under way.
    void load();
    // The loaded notes whose name holds the search, ignoring case and accents.
    QList<NotesAppNoteSummary> filteredNotes() const;
    QString importButtonTitle() const;
    // What the import button does: imports, after a confirmation for a large selection.
    void chooseImport();
    void selectAll();
    // Imports the selected notes that the search shows, in list order.
    void startImport();

    QLineEdit *searchField() const { return m_search; }
    QListWidget *list() const { return m_list; }
    QPushButton *importButton() const { return m_importButton; }
    QPushButton *selectAllButton() const { return m_selectAllButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QPushButton *tryAgainButton() const { return m_tryAgainButton; }
    QLabel *failureLabel() const { return m_failureLabel; }
    QLabel *emptyLabel() const { return m_emptyLabel; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setPhase(const Phase &phase);
    void showList();
    void takeListSelection();
    void updateControls();

    NotesAppSync &m_sync;
    std::function<void()> m_onClose;
    Phase m_phase;
    QString m_query;
    QSet<QString> m_selection;
    bool m_isImporting = false;
    bool m_confirmingMany = false;
    bool m_hasLoaded = false;
    int m_loadGeneration = 0;

    QStackedWidget *m_middle = nullptr;
    QWidget *m_loadingPage = nullptr;
    QWidget *m_failedPage = nullptr;
    QWidget *m_loadedPage = nullptr;
    QLabel *m_failureLabel = nullptr;
    QPushButton *m_tryAgainButton = nullptr;
    QLineEdit *m_search = nullptr;
    QStackedWidget *m_listOrEmpty = nullptr;
    QListWidget *m_list = nullptr;
    QLabel *m_emptyLabel = nullptr;
    QProgressBar *m_importProgress = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_selectAllButton = nullptr;
    QPushButton *m_importButton = nullptr;
};
