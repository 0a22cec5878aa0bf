/*
 * Creates every row of the section once and then shows or hides them to match the access state of
 * the task-list sync. Signals from RemindersSync and AppSettings all lead to showState, which
 * rebuilds the picker and the rows from the current values. Fresh data is requested by refresh,
 * which runs when the section is shown and when the application becomes active while it is
 * visible. A choice in the picker takes the other direction, through chooseList into the settings.
 */
#include "settings/RemindersSettingsSection.h"

#include "reminders/RemindersSync.h"
#include "settings/BringInRemindersMenu.h"
#include "settings/FormStyle.h"
#include "settings/SettingsHost.h"
#include "shell/AppSettings.h"
#include "shell/TextColor.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

namespace {

QLabel *warningLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    // Shows the sync's error messages as they are, without interpreting markup in them.
    label->setTextFormat(Qt::PlainText);
    setTextColor(*label, warningColor);
    return label;
}

// An orange line with a warning symbol before it, its text aligned on the first line.
QWidget *warningRow(QLabel *label, QWidget *parent)
{
    // The label moves from its former parent into this row, so hiding the row hides the text as
    // well as the symbol.
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *symbol = new QLabel(row);
    // One line of the label's font sets the symbol's size, so it sits level with the first line
    // even when the text wraps.
    const int size = label->fontMetrics().height();
    symbol->setPixmap(row->style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(size, size));
    layout->addWidget(symbol, 0, Qt::AlignTop);
    layout->addWidget(label, 1);
    label->setParent(row);
    return row;
}

} // namespace

QLabel *RemindersSettingsSection::calloutLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    QFont font = label->font();
    // A 10 pt font becomes 9 pt.
    font.setPointSizeF(font.pointSizeF() * 0.9);
    label->setFont(font);
    setSecondaryTextColor(*label);
    return label;
}

RemindersSettingsSection::RemindersSettingsSection(
    SettingsHost &controller, AppSettings &settings, QWidget *parent)
    : QGroupBox(tr("Task Lists"), parent)
    , m_controller(controller)
    , m_settings(settings)
{
    auto *layout = new QVBoxLayout(this);
    m_pendingText
        = calloutLabel(tr("Lumivane connects to your task lists the first time you turn on \u201cSync "
                          "Checklist with Task List\u201d in a note's \u2022\u2022\u2022 menu."),
            this);
    // Both rows in one form: their controls start at the same place.
    m_listRows = new QWidget(this);
    auto *lists = new QFormLayout(m_listRows);
    lists->setContentsMargins(0, 0, 0, 0);
    m_listPicker = new QComboBox(m_listRows);
    lists->addRow(tr("List for new checklist links"), m_listPicker);
    lists->addRow(tr("Lists you already have"), new BringInRemindersMenu(controller, m_listRows));
    m_unavailableRow = warningRow(warningLabel(tr("Your task lists are not available."), this), this);
    m_unavailableText
        = calloutLabel(tr("Lumivane keeps checklists in step with the task lists of your desktop "
                          "(Evolution Data Server), which could not be started. Your checklists keep "
                          "working in notes either way; they just aren't sent to a task list."),
            this);
    m_bringInText
        = calloutLabel(tr("Makes a note for a task list you already use: its open tasks become the "
                          "note's checklist, and the note and the list then stay in step both ways. "
                          "Completed tasks are left alone."),
            this);
    m_errorText = warningLabel(QString(), this);
    m_errorRow = warningRow(m_errorText, this);
    auto *closingText
        = calloutLabel(tr("Turn it on per note from the note's \u2022\u2022\u2022 menu. Each checklist "
                          "item becomes a task, and adding, editing, completing or deleting on either "
                          "side updates the other. If several notes use the same list, a task you add "
                          "elsewhere goes to the note you edited last. Deleting a whole note leaves its "
                          "tasks in the task list."),
            this);
    // The order in this list is the order on screen. The casts give the entries one common type,
    // which the braced list needs for its element type to be deduced.
    for (QWidget *row : {static_cast<QWidget *>(m_pendingText), m_listRows, m_unavailableRow,
             static_cast<QWidget *>(m_unavailableText), static_cast<QWidget *>(m_bringInText), m_errorRow,
             static_cast<QWidget *>(closingText)})
        layout->addWidget(row);

    RemindersSync &sync = m_controller.remindersSync();
    connect(&sync, &RemindersSync::accessChanged, this, &RemindersSettingsSection::showState);
    connect(&sync, &RemindersSync::availableListsChanged, this, &RemindersSettingsSection::showState);
    connect(&sync, &RemindersSync::lastErrorChanged, this, &RemindersSettingsSection::showState);
    connect(
        &m_settings, &AppSettings::remindersDefaultListIDChanged, this, &RemindersSettingsSection::showState);
    // activated is emitted for the user's choices only. With currentIndexChanged, the clearing and
    // refilling in showState would overwrite the stored list.
    connect(m_listPicker, &QComboBox::activated, this, &RemindersSettingsSection::chooseList);
    // Lists made or removed in another app show when the user comes back.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && isVisible())
            refresh();
    });
    // Shows what the sync knows already; the constructor itself asks for nothing new, which is
    // left to showEvent.
    showState();
}

void RemindersSettingsSection::showEvent(QShowEvent *event)
{
    QGroupBox::showEvent(event);
    // Runs on every show, so lists that changed while the section was hidden are asked for again.
    refresh();
}

void RemindersSettingsSection::refresh()
{
    // Leaves the widgets alone; they change when the sync's signals bring showState to run.
    m_controller.remindersSync().refreshAccessAndLists();
}

void RemindersSettingsSection::showState()
{
    const RemindersSync &sync = m_controller.remindersSync();
    const RemindersAccess access = sync.access();
    // The access value picks one group of rows: the introduction when not determined, the picker
    // and the bring-in text when granted, or the warning and its explanation when denied. The
    // error row is independent and can appear beside any of them.
    m_pendingText->setVisible(access == RemindersAccess::notDetermined);
    m_listRows->setVisible(access == RemindersAccess::granted);
    m_unavailableRow->setVisible(access == RemindersAccess::denied);
    m_unavailableText->setVisible(access == RemindersAccess::denied);
    m_bringInText->setVisible(access == RemindersAccess::granted);
    m_errorRow->setVisible(sync.lastError().has_value());
    // Without an error the text is emptied too, so the hidden row keeps no old message.
    m_errorText->setText(sync.lastError().value_or(QString()));

    // This runs again for each signal, so the old entries must go first or the lists would appear
    // repeatedly.
    m_listPicker->clear();
    // The empty ID marks "no list chosen". It has to stay the first entry, because index 0 is
    // selected below when the setting holds none.
    m_listPicker->addItem(tr("Lumivane (created when needed)"), QString());
    for (const ReminderListInfo &list : sync.availableLists())
        m_listPicker->addItem(list.title, list.id);
    const std::optional<QString> chosen = m_settings.remindersDefaultListID();
    // A stored list that is gone matches no entry and shows none.
    m_listPicker->setCurrentIndex(chosen ? m_listPicker->findData(*chosen) : 0);
}

void RemindersSettingsSection::chooseList(int index)
{
    // Copied out before the setting changes, since that change can lead back to showState, which
    // clears the picker's entries.
    const QString id = m_listPicker->itemData(index).toString();
    // The first entry's empty ID is stored as none, which showState turns back into index 0.
    m_settings.setRemindersDefaultListID(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
}
