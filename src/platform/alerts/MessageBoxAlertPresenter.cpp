#include "platform/alerts/MessageBoxAlertPresenter.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>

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
    if (!buttons.isEmpty())
        box.setDefaultButton(qobject_cast<QPushButton *>(buttons.front()));
    if (!alert.suppressionTitle.isEmpty())
        box.setCheckBox(new QCheckBox(alert.suppressionTitle, &box));
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.show();
    box.raise();
    box.activateWindow();
    box.exec();
    suppressed = box.checkBox() && box.checkBox()->isChecked();
    const qsizetype chosen = buttons.indexOf(box.clickedButton());
    return chosen < 0 ? 0 : static_cast<int>(chosen);
}
