#include "mainwin/ui/frm_browser.h"

#include "app/ui/window_registry.h"
#include "app/ui/window_metrics.h"
#include "platform/text/text_codec.h"
#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QLocale>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStatusBar>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

std::function<bool(const QUrl&)> frmBrowser::OpenExternal;
std::function<void()> frmBrowser::OnSearch;

namespace {


bool isWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool isPlainTextFile(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix();
    return suffix.compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0 ||
           suffix.compare(QLatin1String("log"), Qt::CaseInsensitive) == 0;
}

QUrl toUrl(const QString& address)
{
    const QString a = address.trimmed();
    if (QFileInfo(a).isAbsolute() || a.startsWith(QLatin1Char('/')))
        return QUrl::fromLocalFile(a);
    QUrl url = QUrl::fromUserInput(a);
    return url;
}

} // namespace

frmBrowser::frmBrowser(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmBrowser"));
    setWindowTitle(QStringLiteral("Quorvane WWW Browser"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::Window);
    setFont(ArialFont());

    toolbar_ = addToolBar(QStringLiteral("Toolbar"));
    toolbar_->setObjectName(QStringLiteral("tbToolBar"));
    toolbar_->setMovable(false);
    for (const char* key : {"Back", "Forward", "Stop", "Refresh", "Home", "Search"}) {
        const QString k = QString::fromLatin1(key);
        QAction* a = toolbar_->addAction(k);
        a->setObjectName(k);
        a->setData(k);
        a->setToolTip(k);
        connect(a, &QAction::triggered, this, [this, k] { tbToolBar_ButtonClick(k); });
    }

    auto* central = new QWidget(this);
    auto* v = new QVBoxLayout(central);
    v->setContentsMargins(3, 0, 3, 0);
    picAddress_ = new QWidget(central);
    picAddress_->setObjectName(QStringLiteral("picAddress"));
    auto* h = new QHBoxLayout(picAddress_);
    h->setContentsMargins(0, 2, 0, 2);
    const QFont sans = SansSerifFont();
    lblAddress_ = new QLabel(QStringLiteral("&Address:"), picAddress_);
    lblAddress_->setObjectName(QStringLiteral("lblAddress"));
    lblAddress_->setFont(sans);
    address_ = new QComboBox(picAddress_);
    address_->setObjectName(QStringLiteral("cboAddress"));
    address_->setEditable(true);
    address_->setInsertPolicy(QComboBox::NoInsert);
    address_->setFont(sans);
    address_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    lblAddress_->setBuddy(address_);
    h->addWidget(lblAddress_);
    h->addWidget(address_, 1);
    v->addWidget(picAddress_);
    browser_ = new QTextBrowser(central);
    browser_->setObjectName(QStringLiteral("brwWebBrowser"));
    browser_->setAccessibleName(QStringLiteral("Page"));
    browser_->setOpenLinks(false);
    v->addWidget(browser_, 1);
    setCentralWidget(central);

    status_ = new QStatusBar(this);
    status_->setObjectName(QStringLiteral("MsStatBar"));
    panel1_ = new QLabel(status_);
    panel1_->setObjectName(QStringLiteral("Panel1"));
    status_->addWidget(panel1_, 1);
    // The time and the date beside the page's name.
    auto* time = new QLabel(status_);
    time->setObjectName(QStringLiteral("Panel2"));
    auto* date = new QLabel(status_);
    date->setObjectName(QStringLiteral("Panel3"));
    status_->addPermanentWidget(time);
    status_->addPermanentWidget(date);
    auto* clock = new QTimer(this);
    auto tick = [time, date] {
        const QDateTime now = QDateTime::currentDateTime();
        time->setText(QLocale::system().toString(now.time(), QLocale::ShortFormat));
        date->setText(QLocale::system().toString(now.date(), QLocale::ShortFormat));
    };
    tick();
    connect(clock, &QTimer::timeout, this, tick);
    clock->start(1000);
    setStatusBar(status_);

    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("timTimer"));
    timer_->setInterval(5);
    connect(timer_, &QTimer::timeout, this, [this] { timTimer_Timer(); });

    connect(address_, &QComboBox::activated, this, [this](int) {
        if (!filling_)
            OpenAddressBox();
    });
    connect(address_->lineEdit(), &QLineEdit::returnPressed, this, [this] { OpenAddressBox(); });
    connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { Navigate(url.toString()); });
    connect(browser_, &QTextBrowser::sourceChanged, this, [this](const QUrl& url) {
        AddToList(url.isLocalFile() ? url.toLocalFile() : url.toString());
        ShowPageName();
    });
}

QString frmBrowser::StatusText() const { return panel1_->text(); }
bool frmBrowser::TimerOn() const { return timer_->isActive(); }

void frmBrowser::Form_Load()
{
    if (loaded_)
        return;
    loaded_ = true;
    if (!StartingAddress.isEmpty()) {
        address_->setEditText(StartingAddress);
        AddToList(StartingAddress);
        timer_->start();
        Navigate(StartingAddress);
    }
}

void frmBrowser::AddToList(const QString& address)
{
    if (address.isEmpty())
        return;
    filling_ = true;
    const int old = address_->findText(address);
    if (old >= 0)
        address_->removeItem(old);
    address_->insertItem(0, address);
    address_->setCurrentIndex(0);
    filling_ = false;
}

void frmBrowser::Navigate(const QString& address)
{
    const QUrl url = toUrl(address);
    if (!url.isValid() || address.trimmed().isEmpty())
        return;
    if (isWebAddress(url)) {
        const bool opened = OpenExternal ? OpenExternal(url) : QDesktopServices::openUrl(url);
        AddToList(url.toString());
        panel1_->setText(opened ? QStringLiteral("Opened in your web browser: ") + url.toString()
                                : QStringLiteral("Could not open ") + url.toString());
        timer_->stop();
        return;
    }
    // A text file (a log the program wrote) shows line for line, never read
    // as a page.
    if (url.isLocalFile() && isPlainTextFile(url.toLocalFile())) {
        const QString path = url.toLocalFile();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            panel1_->setText(QStringLiteral("Could not open ") + path);
            return;
        }
        QString text = textcodec::Decode(file.readAll());
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        browser_->setPlainText(text);
        AddToList(path);
        timer_->stop();
        panel1_->setText(QFileInfo(path).fileName());
        return;
    }
    timer_->start();
    browser_->setSource(url);
}

void frmBrowser::OpenAddressBox()
{
    timer_->start();
    Navigate(address_->currentText());
}

void frmBrowser::tbToolBar_ButtonClick(const QString& key)
{
    timer_->start();
    if (key == QLatin1String("Back"))
        browser_->backward();
    else if (key == QLatin1String("Forward"))
        browser_->forward();
    else if (key == QLatin1String("Refresh"))
        browser_->reload();
    else if (key == QLatin1String("Home"))
        Navigate(StartingAddress);
    else if (key == QLatin1String("Search"))
    {
        if (OnSearch)
            OnSearch();
    }
    else if (key == QLatin1String("Stop")) {
        timer_->stop();
        ShowPageName();
    }
}

void frmBrowser::ShowPageName()
{
    QString name = browser_->documentTitle();
    if (name.isEmpty())
        name = browser_->source().fileName();
    panel1_->setText(name);
}

void frmBrowser::timTimer_Timer()
{
    // Local pages load at once; the display only needs the page's name.
    timer_->stop();
    ShowPageName();
}

frmBrowser* frmBrowser::ShowBrowser(const AppState& state, QWidget* owner, const QString& address, FirstShow first)
{
    QPointer<frmBrowser>& theBrowser = OpenWindow<frmBrowser>(state);
    if (!theBrowser) {
        theBrowser = new frmBrowser(owner);
        theBrowser->StartingAddress = address;
        if (first == FirstShow::Maximized)
            theBrowser->showMaximized();
        else
            theBrowser->showNormal();
        theBrowser->Form_Load();
    } else {
        // Opened again, also when it is the page shown: a log written anew
        // since shows its new lines.
        if (!address.isEmpty()) {
            theBrowser->StartingAddress = address;
            theBrowser->Navigate(address);
        }
        theBrowser->show();
    }
    theBrowser->raise();
    theBrowser->activateWindow();
    return theBrowser;
}
