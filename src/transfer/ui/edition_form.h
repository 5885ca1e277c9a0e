#pragma once

#include "transfer/edition_chooser.h"

#include <QDialog>
#include <optional>

struct AppState;
class QButtonGroup;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

// "Choose Editions": the user ticks editions (and, for a price merge into a
// deck or inventory, languages). In the selection modes OK hands back the
// SELECT for the caller; in AddEditions it loads the chosen editions' cards
// from the master list into the inventory at the target path.
class EditionForm : public QDialog {
    Q_OBJECT
public:
    // targetPath: the file whose prices are merged (MergeCloister) or the
    // inventory to load (AddEditions); not used by the other modes.
    EditionForm(AppState& state, EditionChooserMode mode, const QString& targetPath, QWidget* owner = nullptr);

    // After OK: the SELECT of a selection mode, or the condition of the
    // editions loaded by AddEditions (Choose loads them once the form is
    // gone). Nothing after Cancel, OK with no edition ticked, or a failed load.
    const std::optional<QString>& Answer() const { return answer_; }
    // Rows AddEditions added (-1 when it failed or was cancelled).
    int Loaded() const { return loaded_; }

    // Shows the chooser modally over owner and returns its answer.
    static std::optional<QString> Choose(AppState& state, EditionChooserMode mode, const QString& targetPath,
                                         QWidget* owner);

private:
    void optEditionClicked(int index);
    void allLangClicked();
    void okClicked();
    void loadEditions();

    AppState& state_;
    EditionChooserMode mode_;
    QString target_;
    std::optional<QString> answer_;
    std::optional<QString> toLoad_;  // the editions chosen to load, once the form is gone
    int loaded_ = -1;

    QLabel* label1_ = nullptr;
    QGroupBox* editionFrame_ = nullptr;
    QListWidget* editionsList_ = nullptr;
    QRadioButton* optEdition_[4] = {};
    QButtonGroup* optGroup_ = nullptr;
    QGroupBox* langFrame_ = nullptr;
    QListWidget* langList_ = nullptr;
    QPushButton* allLang_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};
