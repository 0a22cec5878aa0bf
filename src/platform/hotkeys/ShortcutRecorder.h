#pragma once

#include <QString>
#include <QWidget>

class GlobalHotkeys;
class QKeySequenceEdit;
class QLabel;
class QToolButton;

// Records the key combination of one named global hotkey: the field shows the combination in
// use, a combination typed into it replaces it, and the clear button leaves the name without
// one. It follows every change of the name made elsewhere (a reset to the defaults) and says
// why a combination cannot be held. Main thread only.
class ShortcutRecorder final : public QWidget {
    Q_OBJECT
public:
    ShortcutRecorder(GlobalHotkeys &hotkeys, const QString &name, QWidget *parent = nullptr);
    ~ShortcutRecorder() override;

    QKeySequenceEdit *field() const { return m_field; }
    QToolButton *clearButton() const { return m_clear; }
    QLabel *problem() const { return m_problem; }

private:
    void record();
    void refresh();

    GlobalHotkeys &m_hotkeys;
    QString m_name;
    QKeySequenceEdit *m_field = nullptr;
    QToolButton *m_clear = nullptr;
    QLabel *m_problem = nullptr;
};
