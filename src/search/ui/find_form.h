#pragma once

#include "search/find_criteria.h"

#include <QDialog>
#include <array>

struct AppState;
class GridSlot;
struct SearchHost;
class QCheckBox;
class QComboBox;
class QPushButton;

// The Find dialog: searches the slot's grid for one or two texts in chosen
// fields, then shows only the matching rows or moves to the first match
// ("Select on Find"). Modal; shown by the grid's Find button, which it leaves
// pressed after a search and raises on Cancel. The criteria of a successful
// search goes to FindCriteria for FindNext; the input to FindState.
class FindForm : public QDialog {
    Q_OBJECT
public:
    FindForm(AppState& state, SearchHost& host, GridSlot& slot, QWidget* parent = nullptr);

    // The Search button (also Enter in a search box).
    void OK_Button_Click();
    // Raises the grid's Find button and closes.
    void Cancel_Button_Click();

    // The box values as shown.
    std::array<int16_t, FindFieldCount> Checks() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Esc acts as the Cancel button.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void load();

    AppState& state_;
    SearchHost& host_;
    GridSlot& slot_;
    DatabaseKind kind_ = DatabaseKind::None;
    std::array<QCheckBox*, FindFieldCount> searchField_{};
    std::array<QComboBox*, 2> searchBox_{};
    QPushButton* andOrBtn_ = nullptr;
};
