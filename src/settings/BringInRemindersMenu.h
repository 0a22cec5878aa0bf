#pragma once

#include <QToolButton>

class SettingsHost;

// "Make a Note from a List": one item per writable task list and, with two or more lists,
// "All Lists With Open Tasks". Follows the lists as the task-list sync publishes them.
class BringInRemindersMenu : public QToolButton {
    Q_OBJECT
public:
    explicit BringInRemindersMenu(SettingsHost &controller, QWidget *parent = nullptr);

private:
    void rebuild();

    SettingsHost &m_controller;
};
