#pragma once

#include "options/setup_model.h"

#include <QDialog>
#include <array>
#include <map>

struct AppState;
class Main;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;

// The Options dialog "Setup Options": eight pages over a SetupModel. It
// loads a fresh copy of the settings when it opens; OK checks every page,
// then applies them in their fixed order and closes; Cancel drops every
// edit. Modal over the main window (or the playtest window).
class Setup : public QDialog {
    Q_OBJECT
public:
    // main: the main window whose grids OK re-applies (may be null in a
    // window without grids); page: the page shown first.
    Setup(AppState& state, Main* main, int page, QWidget* owner);

    SetupModel& Model() { return model_; }
    QTabWidget* Tabs() const { return tabs_; }

    // The buttons and handlers (also what tests press).
    void OK_Button_Click();
    void Cancel_Button_Click();
    void GridFontButton_Click(int grid);
    void GridColorBtn_Click(int index);
    void PrintFontButton_Click();
    void CheckWidths_Click();
    void RestoreDefaults_Click();
    void ArrangeBtn_Click();
    void TradeListSortBtn_Click();
    void Browse_Click(int index);
    void PicturePath_Browse_Click();
    void pt_bgcolor_Click();
    void pt_browse_Click(int player);
    void EditionAddBtn_Click();
    void EditionDeleteBtn_Click();
    void FillFieldWidthGrid(int kind);
    void SetGridColorLabel();

private:
    void build();
    QWidget* buildGeneral();
    QWidget* buildPrint();
    QWidget* buildDatabase();
    QWidget* buildStatistics();
    QWidget* buildPrintFormat();
    QWidget* buildPlayTest();
    QWidget* buildEditions();
    QWidget* buildGrids();
    QCheckBox* addCheck(QWidget* page, const SetupCheck& c);
    void showEditions();
    void showPlaytestColour();
    void widthEdited(int row, int column);

    AppState& state_;
    Main* main_;
    SetupModel model_;
    QTabWidget* tabs_ = nullptr;
    std::map<QString, QCheckBox*> checks_;
    QLineEdit* priceConv_ = nullptr;
    QComboBox* langCombo_ = nullptr;
    QLineEdit* picturePath_ = nullptr;
    std::array<QLineEdit*, 5> dbName_{};
    std::array<QLineEdit*, 4> castingCost_{};
    std::array<QLineEdit*, 3> mana_{};
    std::array<QRadioButton*, 2> optEdition_{};
    QComboBox* pfCombo_ = nullptr;
    QTableWidget* widthGrid_ = nullptr;
    QPushButton* printFont_ = nullptr;
    QLineEdit* numColumns_ = nullptr;
    std::array<QRadioButton*, 2> orientation_{};
    std::array<QLineEdit*, 3> playerName_{};
    std::array<QLineEdit*, 3> playerDeck_{};
    QPushButton* ptBgColor_ = nullptr;
    QComboBox* ptCardSize_ = nullptr;
    QListWidget* editionsList_ = nullptr;
    QLineEdit* editionName_ = nullptr;
    QLineEdit* editionAbbr_ = nullptr;
    std::array<QPushButton*, 3> gridFont_{};
    QComboBox* gridColorCombo_ = nullptr;
    std::array<QLabel*, 2> gridColorLabel_{};
    bool filling_ = false;
};

// Tools › Options and the playtest window's Options: shows the dialog on
// `page`, modal over `owner`. True when it closed with OK.
bool ShowSetup(AppState& state, Main* main, int page, QWidget* owner);
