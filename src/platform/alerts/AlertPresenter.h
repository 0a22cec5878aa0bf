#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// A modal alert as the user sees it: a message, an optional explanation and buttons in
// order (the first is the default, which Return presses).
struct Alert {
    enum class Style { informational, warning, critical };

    QString messageText;
    QString informativeText;
    QStringList buttons;
    Style style = Style::warning;
    // The answer of Escape and of the window's close button, the choice that changes nothing;
    // the last button when none is named ("OK" / "Cancel", "Move" / "Not Now").
    std::optional<qsizetype> cancelButton;
    // The title of a check box under the buttons ("Don't ask again"); none when empty.
    QString suppressionTitle;
};

// Shows modal alerts. The application uses message boxes; tests put in a fake that
// records the alerts and answers them.
class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;
    // Activates the application, shows the alert and returns the index of the chosen button.
    virtual int present(const Alert &alert) = 0;
    // The same, for an alert with a suppression check box: `suppressed` is its state when
    // the alert closed.
    virtual int present(const Alert &alert, bool &suppressed)
    {
        suppressed = false;
        return present(alert);
    }
};
