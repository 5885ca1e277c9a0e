#pragma once

#include <QDialog>

struct AppState;
class DataGrid;
class GridPane;
class GridSlot;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

// The Save As window: writes the rows of the active grid (all of them or the
// selected ones) as an HTML page made from a template, as a plain text file
// or as a new card database of the grid's kind. An existing file at the
// output path is replaced only after the user agreed, and only once the new
// file is complete.
class PrintHTML : public QDialog {
    Q_OBJECT
public:
    // pane: the grid saved (its file, rows and selection).
    PrintHTML(AppState& state, GridPane& pane, QWidget* owner = nullptr);

    // Shows the window modally for the pane's grid.
    static void ShowModal(AppState& state, GridPane& pane, QWidget* owner = nullptr);

    void PrintType_Click(int index);
    void Template_Browse_Click();
    void Path_Browse_Click();
    void OK_Button_Click();
    void Cancel_Button_Click();

private:
    int type() const;
    bool selectedRows() const;
    // Asks before an existing file at path is replaced; true to go on.
    bool mayReplace(const QString& path);
    void exportRows(const QString& path);
    void exportDatabase(const QString& path);
    int message(const QString& prompt, int style);

    AppState& state_;
    const GridSlot& slot_;
    DataGrid* grid_;
    QLabel* label11_;
    QLineEdit* toFile_;
    QToolButton* pathBrowse_;
    QRadioButton* printType_[3];
    QLineEdit* templatePath_;
    QToolButton* templateBrowse_;
    QRadioButton* range_[2];
    QPushButton* ok_;
    QPushButton* cancel_;
};
