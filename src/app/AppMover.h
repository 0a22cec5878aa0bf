#pragma once

#include <QString>
#include <functional>
#include <optional>

class AlertPresenter;
class UserDefaults;

// The offer, made at launch, to move an AppImage that runs from outside ~/Applications into
// that folder and to start it again from there, where it can update itself. A namespace of
// functions: nothing here keeps state but the "AppMoverDoNotAsk" key.
class AppMover final {
public:
    static constexpr const char *doNotAskKey = "AppMoverDoNotAsk";

    // Where the running AppImage lies. A removable drive mounted under /media or
    // /run/media counts as the disk image the application came on.
    struct Location {
        enum class Kind { diskImage, applications, elsewhere };
        Kind kind = Kind::elsewhere;
        // The drive's mount point, for diskImage only.
        QString volume;

        static Location diskImage(const QString &volume) { return {Kind::diskImage, volume}; }
        static Location applications() { return {Kind::applications, QString()}; }
        static Location elsewhere() { return {Kind::elsewhere, QString()}; }
        friend bool operator==(const Location &, const Location &) = default;
    };

    enum class Error { cannotCreateFolder, cannotTrashOlderCopy, cannotCopy };

    // What the offer works with; current() is the running process.
    struct Environment {
        // $APPIMAGE; empty when this copy is no AppImage, which is never offered a move.
        QString appImagePath;
        QString home;
        AlertPresenter *alerts = nullptr;
        // Shows the file in the file manager.
        std::function<void(const QString &path)> reveal;
        // Starts the program once this process has ended.
        std::function<bool(const QString &program)> relaunch;

        static Environment current(AlertPresenter &alerts);
    };

    AppMover() = delete;

    // True when the copy was made and its relaunch is waiting for this process to end: the
    // launch must then stop and quit.
    static bool moveToApplicationsIfNeeded(UserDefaults &defaults, const Environment &environment);

    static Location location(const QString &path, const QString &home);
    // "<home>/Applications/<the AppImage's file name>".
    static QString destination(const QString &appImagePath, const QString &home);
    // An older copy at `to` goes to the trash first; `from` stays where it is.
    static std::optional<Error> copyReplacing(const QString &from, const QString &to);
    // True when `path` is the running file itself or a symbolic link to it.
    static bool isRunningFile(const QString &path, const QString &appImagePath);
    static QString message(Error error);

private:
    static int askToMove(UserDefaults &defaults, const Environment &environment, const Location &location);
    static void presentFailure(const Environment &environment);
};
