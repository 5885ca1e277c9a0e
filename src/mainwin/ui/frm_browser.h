#pragma once

#include <QMainWindow>
#include <QString>
#include <QUrl>
#include <functional>

struct AppState;
class QComboBox;
class QLabel;
class QStatusBar;
class QTextBrowser;
class QTimer;
class QToolBar;

// The browser window: local pages (help pages, files) show in the window
// itself; web (http, https) addresses open in the desktop's browser. An
// address box with the addresses visited, a toolbar (Back, Forward, Stop,
// Refresh, Home, Search) and a status bar with the page's name.
class frmBrowser : public QMainWindow {
    Q_OBJECT
public:
    explicit frmBrowser(QWidget* parent = nullptr);

    // The address opened when the window loads and by Home.
    QString StartingAddress;

    // Loads the window: lays it out and opens StartingAddress when it is set.
    void Form_Load();
    // Runs the toolbar command of the button with that key.
    void tbToolBar_ButtonClick(const QString& key);
    // Opens the address box's text (a choice from its list or Enter).
    void OpenAddressBox();
    // Opens an address: local pages here, web pages in the desktop's browser.
    void Navigate(const QString& address);
    void timTimer_Timer();

    QTextBrowser* Browser() const { return browser_; }
    QComboBox* AddressBox() const { return address_; }
    QString StatusText() const;
    bool TimerOn() const;

    // How a new window first shows: maximised, or as a normal window that
    // its caller sizes (a log), which never asks the desktop to maximise it:
    // a desktop without a window manager leaves such a window at its first
    // size and keeps it marked maximised.
    enum class FirstShow { Maximized, Normal };
    // The one window of the program, created on first use; shown modeless
    // and brought to the front. A new address is opened when one is given.
    static frmBrowser* ShowBrowser(const AppState& state, QWidget* owner, const QString& address,
                                   FirstShow first = FirstShow::Maximized);
    // How web addresses leave the program (the desktop's browser by default;
    // tests record them). Returns false when nothing could open the address.
    static std::function<bool(const QUrl&)> OpenExternal;
    // The Search button: the program's help search.
    static std::function<void()> OnSearch;

private:
    void AddToList(const QString& address);
    void ShowPageName();

    QToolBar* toolbar_;
    QWidget* picAddress_;
    QLabel* lblAddress_;
    QComboBox* address_;
    QTextBrowser* browser_;
    QStatusBar* status_;
    QLabel* panel1_;
    QTimer* timer_;
    bool loaded_ = false;
    bool filling_ = false;
};
