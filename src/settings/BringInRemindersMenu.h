#pragma once

#include <QPushButton>

class SettingsHost;

// "Make a Note from a List": one item per writable task list and, with two or more lists,
// "All Lists With Open Tasks". Follows the lists as the task-list sync publishes them. A push
// button with a menu: it keeps room for its arrow beside the title.
class BringInRemindersMenu : public QPushButton {
    Q_OBJECT
public:
    explicit BringInRemindersMenu(SettingsHost &controller, QWidget *parent = nullptr);

private:
    void rebuild();

    SettingsHost &m_controller;
};
