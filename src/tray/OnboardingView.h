#pragma once

#include <QSize>
#include <QWidget>
#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class TrayHost;
class WideButton;

// The pages of the first-run window: a welcome, the first note with its two most useful
// hotkeys, and optional extras (cloud sync, task lists, starting at login). The view owns
// the page shown; it tells its window of every page change and asks it to close when the
// user is done. Return presses the page's primary button.
class OnboardingView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int lastPage = 2;
    static constexpr int columnWidth = 400;
    // How far the pages' forms reach beyond the column on each side.
    static constexpr int formOverhang = 20;
    static constexpr QSize minimumSize {720, 600};

    using PageChange = std::function<void(int page)>;
    using Finish = std::function<void()>;

    OnboardingView(TrayHost &controller, PageChange onPageChange, Finish onFinish, QWidget *parent = nullptr);

    int page() const { return m_page; }
    // The column of a page's parts.
    QWidget *pageWidget(int page) const { return m_pages.value(page); }
    WideButton *primaryButton() const { return m_primaryButtons.value(m_page); }
    // "Continue", and "Get Started" on the last page.
    static QString primaryButtonTitle(int page);

    // The primary button: the next page, or done on the last one.
    void advance();
    // "Back": the page before.
    void goBack();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *buildWelcomePage();
    QWidget *buildFirstNotePage();
    QWidget *buildExtrasPage();
    // A page of the stack and its column, which the page's parts go into.
    QWidget *newPage();
    QWidget *buttonBar(int page, bool showsBack, QWidget *parent);
    void showPage();
    void showCloudRow();
    void showRemindersRow();
    void cloudToggled(bool on);
    void launchAtLoginToggled(bool wanted);

    TrayHost &m_controller;
    PageChange m_onPageChange;
    Finish m_onFinish;
    int m_page = 0;
    QStackedWidget *m_stack = nullptr;
    QList<QWidget *> m_pages;
    QList<WideButton *> m_primaryButtons;
    QCheckBox *m_cloudToggle = nullptr;
    QLabel *m_cloudCaption = nullptr;
    QLabel *m_remindersCaption = nullptr;
    QPushButton *m_allowReminders = nullptr;
    QCheckBox *m_launchAtLogin = nullptr;
};
