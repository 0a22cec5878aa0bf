#pragma once

#include <QKeyCombination>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

// The named global shortcuts as the recorders see them: each name has a default key
// combination, the user may record another or clear it. Main thread only.
class HotkeyShortcuts : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    static inline const QString newNote = QStringLiteral("newNote");
    static inline const QString toggleNotes = QStringLiteral("toggleNotes");
    static inline const QString toggleClickThrough = QStringLiteral("toggleClickThrough");
    static inline const QString captureSelection = QStringLiteral("captureSelection");
    // Every name, in the order the defaults are restored.
    static QStringList allNames() { return {newNote, toggleNotes, captureSelection, toggleClickThrough}; }

    // The recorded combination, the default while none is recorded, none once cleared.
    virtual std::optional<QKeyCombination> shortcut(const QString &name) const = 0;
    // Records a combination for the name, or clears it with none.
    virtual void setShortcut(const QString &name, std::optional<QKeyCombination> combination) = 0;
    // Brings the names back to their default combinations.
    virtual void reset(const QStringList &names) = 0;
    // Whether the desktop refused the name's combination because another program holds it.
    virtual bool isRefused(const QString &name) const = 0;

    // The combination as the user reads it ("Ctrl+Alt+N"); empty for none.
    static QString text(std::optional<QKeyCombination> combination);
    // The name's combination as the user reads it; none while it has none.
    std::optional<QString> shortcutText(const QString &name) const;

Q_SIGNALS:
    void shortcutChanged(const QString &name);
};
