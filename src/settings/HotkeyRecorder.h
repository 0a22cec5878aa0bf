#pragma once

#include <QWidget>

class HotkeyShortcuts;
class QLabel;
class QPushButton;
class QToolButton;

// Shows and records the key combination of one named shortcut. A click starts recording; the
// next combination with Ctrl, Alt or Super is taken, Escape cancels, Backspace or Delete
// clears. A combination another program holds is refused: the shortcut keeps its old value
// and an orange warning says why. A warning speaks of one attempt: it goes when the next
// recording ends, and when the recorder is hidden (another pane, Settings closed).
class HotkeyRecorder final : public QWidget {
    Q_OBJECT
public:
    HotkeyRecorder(HotkeyShortcuts &shortcuts, const QString &name, QWidget *parent = nullptr);

    bool isRecording() const { return m_recording; }
    void startRecording();
    // The text of the refusal shown, empty while none is.
    QString warning() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void keyPressed(int key, Qt::KeyboardModifiers modifiers);
    void take(QKeyCombination combination);
    void stopRecording();
    void showWarning(const QString &text);
    void showShortcut();

    HotkeyShortcuts &m_shortcuts;
    QString m_name;
    QPushButton *m_field = nullptr;
    QToolButton *m_clear = nullptr;
    QWidget *m_warning = nullptr;
    QLabel *m_warningText = nullptr;
    bool m_recording = false;
};
