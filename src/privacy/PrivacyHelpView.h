#pragma once

#include <QWidget>
#include <functional>

// The help sheet of the Privacy pane: what hiding from screen sharing can and cannot do here.
class PrivacyHelpView : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize size {520, 520};

    // `onDone` closes the sheet; "Done" and Return call it.
    explicit PrivacyHelpView(std::function<void()> onDone, QWidget *parent = nullptr);
};
