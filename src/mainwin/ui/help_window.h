#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

struct AppState;
class QLineEdit;
class QListWidget;
class QTabWidget;
class QTextBrowser;

// The program's help: the HTML pages of the help folder with a contents list
// and a full-text search, shown beside the page.
class HelpWindow : public QWidget {
    Q_OBJECT
public:
    // folder: the help pages ("data/help" of the application folder).
    explicit HelpWindow(const QString& folder, QWidget* parent = nullptr);

    // Shows a page of the folder by its file name ("intro.html"), at a part
    // of it when one is named ("statistics.html#probability").
    void ShowTopic(const QString& fileName);
    // Shows the search pane, with an empty query.
    void ShowSearch();
    // The pages whose text holds every word of the query (case ignored), in
    // contents order, as file names.
    QStringList Search(const QString& query) const;

    QListWidget* Contents() const { return contents_; }
    QListWidget* Results() const { return results_; }
    QLineEdit* SearchBox() const { return searchBox_; }
    QTabWidget* Tabs() const { return tabs_; }
    QTextBrowser* Page() const { return page_; }

    // The one help window, created on first use, shown and brought to the front.
    static HelpWindow* ShowHelp(const AppState& state, QWidget* owner, const QString& folder);
    // The program's help folder (the state's, else "help" of the data folder).
    static QString Folder(const AppState& state);
    // F1 in a window opens the help at its page ("statistics.html") or at a
    // part of one ("statistics.html#probability").
    static void OfferHelp(QWidget* window, const AppState& state, const QString& page);

private:
    void RunSearch();
    struct Topic {
        QString File;
        QString Title;
        QString Text; // lower-case plain text
    };
    QString folder_;
    QList<Topic> topics_;
    QTabWidget* tabs_;
    QListWidget* contents_;
    QLineEdit* searchBox_;
    QListWidget* results_;
    QTextBrowser* page_;
};
