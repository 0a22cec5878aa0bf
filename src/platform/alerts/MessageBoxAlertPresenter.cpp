/*
 * Turns an Alert into a message box, runs it modally and maps the clicked button back to its index
 * in the alert. The overload without a check box forwards to the other one, so both take the same
 * path. The index comes from looking the button's pointer up in the list filled while the buttons
 * were added, so that list must keep the order of `alert.buttons`, however Qt arranges the buttons
 * on screen.
 */
#include "platform/alerts/MessageBoxAlertPresenter.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>

int MessageBoxAlertPresenter::present(const Alert &alert)
{
    bool suppressed = false;
    return present(alert, suppressed);
}

int MessageBoxAlertPresenter::present(const Alert &alert, bool &suppressed)
{
    QMessageBox box;
    switch (alert.style) {
    case Alert::Style::informational:
        box.setIcon(QMessageBox::Information);
        break;
    case Alert::Style::warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case Alert::Style::critical:
        box.setIcon(QMessageBox::Critical);
        break;
    }
    box.setText(alert.messageText);
    box.setInformativeText(alert.informativeText);
    QList<QAbstractButton *> buttons;
    for (qsizetype i = 0; i < alert.buttons.size(); ++i) {
        const auto role = i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole;
        buttons.append(box.addButton(alert.buttons[i], role));
    }
    // Without an explicit escape button Qt picks the reject-role one, which need not be the
    // harmless answer.
    QAbstractButton *cancel = buttons.value(alert.cancelButton.value_or(buttons.size() - 1));
    // With no buttons `cancel` is null and Qt adds an OK button of its own; the lookup at the end
    // then gives -1, which is raised to 0.
    if (!buttons.isEmpty()) {
        box.setDefaultButton(qobject_cast<QPushButton *>(buttons.front()));
        box.setEscapeButton(cancel);
    }
    if (!alert.suppressionTitle.isEmpty())
        box.setCheckBox(new QCheckBox(alert.suppressionTitle, &box));
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.show();
    box.raise();
    box.activateWindow();
    box.exec();
    suppressed = box.checkBox() && box.checkBox()->isChecked();
    // A box closed from outside (the application quitting) counts as cancelled.
    const qsizetype chosen = buttons.indexOf(box.clickedButton() ? box.clickedButton() : cancel);
    return static_cast<int>(std::max<qsizetype>(chosen, 0));
}
