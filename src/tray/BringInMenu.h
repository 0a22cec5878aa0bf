#pragma once

#include "windows/RingedToolButton.h"

class TrayHost;

// The popover's menu that makes new notes from outside: one task list, every task list with
// open tasks, or notes imported from the desktop notes app. Its task-list section follows the
// access state and the lists of the task-list sync, which it asks to look again each time it
// comes on screen.
class BringInMenu : public RingedToolButton {
    Q_OBJECT
public:
    explicit BringInMenu(TrayHost &controller, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void addHeader(const QString &title);

    TrayHost &m_controller;
};
