/*
 * Lays out the notebook field, the import button, an error row and an explanation, and ties them
 * to the settings and the notes app sync. Typing goes straight into AppSettings; changes of the
 * setting or of the last error come back as signals that run showState. That method rereads both
 * sources on each call, so it can run at any time once the widgets exist. The import button only
 * passes the request on to the SettingsHost.
 */
#include "settings/NotesAppSettingsSection.h"

#include "notesapp/NotesAppSync.h"
#include "settings/FormStyle.h"
#include "settings/SettingsHost.h"
#include "shell/AppSettings.h"
#include "shell/TextColor.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <optional>

namespace {

// A wrapping line in the callout font; explanations are grey, problems orange.
QLabel *calloutLabel(const QString &text, std::optional<QColor> color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    // Error messages go through this label too; as plain text, markup in them is shown literally,
    // not interpreted.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    // A 10 pt font becomes 9 pt.
    font.setPointSizeF(font.pointSizeF() * 0.9);
    label->setFont(font);
    if (color)
        setTextColor(*label, *color);
    else
        setSecondaryTextColor(*label);
    return label;
}

} // namespace

NotesAppSettingsSection::NotesAppSettingsSection(
    SettingsHost &controller, AppSettings &settings, QWidget *parent)
    : QGroupBox(tr("Gnote"), parent)
    , m_controller(controller)
    , m_settings(settings)
{
    auto *layout = new QVBoxLayout(this);

    m_folderField = new QLineEdit(this);
    m_folderField->setPlaceholderText(QStringLiteral("Lumivane"));
    auto *form = new QFormLayout;
    form->setContentsMargins(0, 0, 0, 0);
    form->addRow(tr("Notebook in Gnote"), m_folderField);
    layout->addLayout(form);

    m_importButton = new QPushButton(tr("Import a Note from Gnote\u2026"), this);
    layout->addWidget(m_importButton, 0, Qt::AlignLeft);

    // A widget of its own, so that symbol and text show and hide together.
    m_errorRow = new QWidget(this);
    auto *errorLayout = new QHBoxLayout(m_errorRow);
    errorLayout->setContentsMargins(0, 0, 0, 0);
    m_errorLabel = calloutLabel(QString(), warningColor, m_errorRow);
    auto *symbol = new QLabel(m_errorRow);
    // The symbol is as tall as one line of the message, so the label has to be created before it.
    const int size = m_errorLabel->fontMetrics().height();
    symbol->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(size, size));
    errorLayout->addWidget(symbol, 0, Qt::AlignTop);
    errorLayout->addWidget(m_errorLabel, 1, Qt::AlignTop);
    layout->addWidget(m_errorRow);

    layout->addWidget(calloutLabel(
        tr("From a note's \u2022\u2022\u2022 menu, \u201cSend to Gnote\u201d puts a copy in that "
           "notebook, and \u201cKeep Gnote Copy Updated\u201d overwrites the copy whenever "
           "you edit the note here. This only goes one way: changes you make in Gnote do "
           "not come back to Lumivane. Gnote is started in the background when it is not "
           "running."),
        std::nullopt, this));
    // Space the pane gives beyond the rows goes below them.
    layout->addStretch();

    // Every edit is stored at once; sending trims it and falls back to the placeholder.
    connect(m_folderField, &QLineEdit::textEdited, &m_settings, &AppSettings::setAppleNotesFolder);
    connect(&m_settings, &AppSettings::appleNotesFolderChanged, this, &NotesAppSettingsSection::showState);
    connect(m_importButton, &QPushButton::clicked, this, [this] { m_controller.openNotesAppImport(); });
    connect(
        &m_controller.notesApp(), &NotesAppSync::lastErrorChanged, this, &NotesAppSettingsSection::showState);
    // The signals report only later changes, so the first state is filled in by hand.
    showState();
}

void NotesAppSettingsSection::showState()
{
    // While the user types, the new setting comes back here equal to the field's text. Calling
    // setText then would move the cursor to the end, so it is skipped. When it does run, it emits
    // no textEdited, so nothing is written back.
    if (m_folderField->text() != m_settings.appleNotesFolder())
        m_folderField->setText(m_settings.appleNotesFolder());
    const std::optional<QString> &error = m_controller.notesApp().lastError();
    m_errorRow->setVisible(error.has_value());
    m_errorLabel->setText(error.value_or(QString()));
}
