#pragma once

#include "support/pane_numbers.h"
#include "app/app_state.h"
#include "support/told_files.h"
#include "app/settings_file.h"
#include "db/card_database.h"
#include "db/slot_database.h"
#include "mainwin/ui/grid_pane.h"
#include "mainwin/ui/main_window.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/grid/data_control.h"
#include "platform/grid/data_grid.h"
#include "platform/grid/grid_model.h"
#include "platform/ui/scripted_ui_services.h"
#include "support/card_file_builder.h"
#include "support/modal_answer.h"
#include "support/test_support.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QVariant>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace mwtest {

struct Row {
    QString Name;
    QString Edition;
    QVariant Qty;
    int Sideboard = 0;
};

// Message boxes as the real ones are: modal, with an event loop of their
// own, taking the focus while they are up; OK is pressed once the box is up
// and what was queued before it is handled in its loop, and the window that
// asked is active again.
struct ModalMessages : ScriptedUiServices {
    int MessageBox(const QString& prompt, int style, const QString& title) override
    {
        ScriptedUiServices::MessageBox(prompt, style, title);
        QWidget* asking = QApplication::activeWindow();
        QMessageBox box(QMessageBox::Critical, title, prompt, QMessageBox::Ok, asking);
        qvtest::execAnswered(box, [](QDialog& shown) { QTest::keyClick(&shown, Qt::Key_Return); });
        if (asking && asking->isVisible())
            asking->activateWindow();
        return msgresult::Ok;
    }
};

// Qt's warnings about cell editors while a test runs.
struct EditorWarnings {
    static QStringList& list()
    {
        static QStringList l;
        return l;
    }
    static QtMessageHandler& previous()
    {
        static QtMessageHandler h = nullptr;
        return h;
    }
    EditorWarnings()
    {
        list().clear();
        previous() = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            if (type == QtWarningMsg && text.contains(QLatin1String("editor")))
                list().append(text);
            else if (previous())
                previous()(type, context, text);
        });
    }
    ~EditorWarnings() { qInstallMessageHandler(previous()); }
};

// A key pressed where the keyboard focus is, as a user types.
inline void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QWidget* w = QApplication::focusWidget();
    ASSERT_NE(w, nullptr);
    QTest::keyClick(w, Qt::Key(key), mods);
    QApplication::processEvents();
}

inline void typeText(const QString& text)
{
    for (const QChar c : text) {
        QWidget* w = QApplication::focusWidget();
        ASSERT_NE(w, nullptr);
        QTest::keyClick(w, c.toLatin1());
    }
    QApplication::processEvents();
}

// Chooses a menu item as a user does: a click on the menu's title in the
// menu bar, then a click on the item.
inline void chooseFromMenu(Main& m, const char* menu, const char* item)
{
    QMenuBar* bar = m.menuBar();
    QAction* title = m.MenuItem(QString::fromLatin1(menu));
    ASSERT_NE(title, nullptr);
    QAction* titleAction = title->menu() ? title->menu()->menuAction() : title;
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(titleAction).center());
    QApplication::processEvents();
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(popup, nullptr);
    QAction* a = m.MenuItem(QString::fromLatin1(item));
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(popup->actions().contains(a));
    QTest::mouseClick(popup, Qt::LeftButton, Qt::NoModifier, popup->actionGeometry(a).center());
    QApplication::processEvents();
}

// A fresh application folder, scripted messages and the settings' defaults.
struct Env {
    qvtest::TempDir dir;
    ScriptedUiServices ui;
    AppState st;

    Env()
    {
        st.AppDir = dir.path() + QStringLiteral("/");
        st.Ui = &ui;
    }
    QString file(const QString& name) const { return dir.file(name); }
    // The settings as a first start reads them (no settings file).
    void defaults()
    {
        LoadINIFile(st);
        st.StartupMessages.clear();
    }
    std::vector<QString> prompts() const
    {
        std::vector<QString> out;
        for (const auto& m : ui.Messages)
            out.push_back(m.Prompt);
        return out;
    }
};

inline QString makeDeck(AppState& st, const QString& path, const std::vector<Row>& rows)
{
    qvtest::CardFileBuilder b(path);
    b.Create([&](const QString& p) { CreateDeckDB(p, NoQuestions()); })
        .Defaults({{"Value", 0}, {"Mana", 0}, {"PrintFormat", "NF"}});
    for (const Row& r : rows)
        b.Row({{"Qty", r.Qty}, {"Name", r.Name}, {"Edition", r.Edition}, {"Sideboard", r.Sideboard}});
    return b.Build();
}

inline QString makeInventory(AppState& st, const QString& path, const std::vector<Row>& rows)
{
    qvtest::CardFileBuilder b(path);
    b.Create([&](const QString& p) { CreateInventoryDB(p); })
        .Defaults({{"Buy", 0}, {"Sell", 0}, {"Value", 0}, {"Used", 0}, {"Seq", 0}, {"PrintFormat", "NF"}});
    for (const Row& r : rows)
        b.Row({{"Qty", r.Qty}, {"Name", r.Name}, {"Edition", r.Edition}});
    return b.Build();
}

// A master list of n cards "Card 00001" ... in edition "AB".
inline QString makeMaster(AppState& st, const QString& path, int n)
{
    return qvtest::CardFileBuilder(path)
        .Create([&](const QString& p) { CreateMasterDB(p); })
        .Defaults({{"Edition", "AB"}, {"Value", 0}, {"Mana", 0}, {"PrintFormat", "NF"}})
        .Rows(n, [](int i) -> qvtest::CardValues {
            return {{"Name", QStringLiteral("Card %1").arg(i, 5, 10, QLatin1Char('0'))}, {"Seq", i % 30000}};
        })
        .Build();
}

inline QVariant stored(const QString& path, const QString& sql)
{
    DatabasePtr db = OpenDatabase(path);
    RecordsetPtr rs = db->OpenRecordset(sql, RecordsetType::Snapshot);
    const QVariant v = rs->Eof() ? QVariant() : rs->Value(0);
    rs->Close();
    db->Close();
    return v;
}

// A main window, shown, with the settings' defaults and no files loaded.
struct Window {
    Env& env;
    std::unique_ptr<Main> main;

    explicit Window(Env& e) : env(e)
    {
        env.defaults();
        main = std::make_unique<Main>(env.st);
        main->resize(900, 700);
        main->Form_Load();
        main->show();
        QApplication::processEvents();
    }
    DataGrid* grid(int i) const { return PaneOfGrid(*main, i).Grid(); }
    QString label(int i) const { return PaneOfGrid(*main, i).CountBox()->text(); }
    void load(int slot, const QString& path)
    {
        LoadFileTold(env.st, slot, path);
        QApplication::processEvents();
    }
    // The position of a cell, in twips from the grid's top-left corner.
    QPointF cellTwips(int i, int row, int column) const
    {
        DataGrid* g = grid(i);
        g->ShowCell(row, column);
        QApplication::processEvents();
        const QPoint p = g->ShowCell(row, column).center();
        return QPointF(p.x() * g->TwipsPerPixelX(), p.y() * g->TwipsPerPixelY());
    }
    void click(int i, int button, int row, const QString& field)
    {
        const int col = grid(i)->ColumnIndexOf(field);
        const QPointF p = cellTwips(i, row, col);
        PaneOfGrid(*main, i).MouseDown(button, 0, p.x(), p.y());
        QApplication::processEvents();
    }
    void key(int i, int ascii)
    {
        PaneOfGrid(*main, i).KeyPress(ascii);
        QApplication::processEvents();
    }
    void current(int i, int row, const QString& field)
    {
        grid(i)->SetCurrentBookmark(grid(i)->RowBookmark(row));
        grid(i)->SetCol(grid(i)->ColumnIndexOf(field));
        QApplication::processEvents();
    }
    // Makes a cell current and gives the keyboard focus to the pane that
    // shows its column (the frozen one or the scrolling one), as a click would.
    QTableView* focusCell(int i, int row, const QString& field)
    {
        current(i, row, field);
        DataGrid* g = grid(i);
        QTableView* pane = g->View()->isColumnHidden(g->ColumnIndexOf(field)) ? g->FrozenView() : g->View();
        main->activateWindow();
        pane->setFocus();
        QApplication::processEvents();
        return pane;
    }
    // Types a key into a cell and presses Return in its editor, as a user does.
    void typeIntoCell(int i, int row, const QString& field, Qt::Key key)
    {
        QTest::keyClick(focusCell(i, row, field), key);
        QApplication::processEvents();
        if (QLineEdit* editor = grid(i)->ActiveCellEditor())
            QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
    }
};

} // namespace mwtest
