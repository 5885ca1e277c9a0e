#include "transfer/ui/edition_form.h"

#include "app/app_state.h"
#include "app/ui/button_box.h"
#include "app/ui/place_form.h"
#include "app/ui/ui_command_questions.h"
#include "db/card_database.h"
#include "db/card_vocabulary.h"
#include "db/database_kind.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

void tickAll(QListWidget* list, bool on)
{
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    if (list->count() > 0)
        list->setCurrentRow(0);
}

std::vector<bool> ticks(QListWidget* list)
{
    std::vector<bool> out;
    for (int i = 0; i < list->count(); ++i)
        out.push_back(list->item(i)->checkState() == Qt::Checked);
    return out;
}

} // namespace

EditionForm::EditionForm(AppState& state, EditionChooserMode mode, const QString& targetPath, QWidget* owner)
    : QDialog(owner), state_(state), mode_(mode), target_(targetPath)
{
    setObjectName(QStringLiteral("EditionForm"));
    setWindowTitle(QStringLiteral("Choose Editions"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    label1_ = new QLabel(EditionChooserPrompt(mode), this);
    label1_->setObjectName(QStringLiteral("Label1"));

    editionFrame_ = new QGroupBox(QStringLiteral("Edition"), this);
    editionFrame_->setObjectName(QStringLiteral("EditionFrame"));
    editionsList_ = new QListWidget(editionFrame_);
    editionsList_->setObjectName(QStringLiteral("EditionsList"));
    // A list reads no frame title: it is named after its frame.
    editionsList_->setAccessibleName(editionFrame_->title());
    for (int i = 0; i < state.EditionCount && i < int(state.EditionDefs.size()); ++i) {
        auto* item = new QListWidgetItem(state.EditionDefs[i].Name, editionsList_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    optGroup_ = new QButtonGroup(this);
    const char* captions[] = {"All", "In Print", "Type 2", "None"};
    auto* opts = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        optEdition_[i] = new QRadioButton(QString::fromLatin1(captions[i]), editionFrame_);
        optEdition_[i]->setObjectName(QStringLiteral("OptEdition%1").arg(i));
        optGroup_->addButton(optEdition_[i], i);
        opts->addWidget(optEdition_[i]);
    }
    optEdition_[3]->setChecked(true);
    connect(optGroup_, &QButtonGroup::idClicked, this, [this](int id) { optEditionClicked(id); });
    auto* ev = new QVBoxLayout(editionFrame_);
    ev->addWidget(editionsList_);
    ev->addLayout(opts);

    langFrame_ = new QGroupBox(QStringLiteral("Languages"), this);
    langFrame_->setObjectName(QStringLiteral("LangFrame"));
    langList_ = new QListWidget(langFrame_);
    langList_->setObjectName(QStringLiteral("LangList"));
    allLang_ = new QPushButton(QStringLiteral("None"), langFrame_);
    allLang_->setObjectName(QStringLiteral("AllLang"));
    allLang_->setAutoDefault(false);
    connect(allLang_, &QPushButton::clicked, this, [this] { allLangClicked(); });
    auto* lv = new QVBoxLayout(langFrame_);
    lv->addWidget(langList_);
    lv->addWidget(allLang_);
    langFrame_->setVisible(false);

    auto* buttons = new ButtonBox(this);
    ok_ = buttons->add(QStringLiteral("OK_Button"), QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    ok_->setDefault(true);
    cancel_ = buttons->add(QStringLiteral("Cancel_Button"), QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    cancel_->setAutoDefault(false);
    connect(ok_, &QPushButton::clicked, this, [this] { okClicked(); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    auto* lists = new QHBoxLayout;
    lists->addWidget(editionFrame_, 2);
    lists->addWidget(langFrame_, 1);
    auto* top = new QVBoxLayout(this);
    top->addWidget(label1_);
    top->addLayout(lists);
    top->addWidget(buttons);

    // A price merge into a deck or inventory also picks languages.
    if (mode == EditionChooserMode::MergeCloister) {
        UiCommandQuestions questions(state);
        const DatabaseKind kind = GetDBKind(targetPath, questions);
        if (kind == DatabaseKind::Deck || kind == DatabaseKind::Inventory) {
            for (int k = 0; k < state.LanguageCount && k < int(state.LanguageDefs.size()); ++k) {
                auto* item = new QListWidgetItem(state.LanguageDefs[k].Name, langList_);
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                item->setCheckState(Qt::Checked);
            }
            if (langList_->count() > 0)
                langList_->setCurrentRow(0);
            langFrame_->setVisible(true);
        }
    }
    adjustSize();
    setFixedSize(sizeHint().expandedTo(QSize(420, 320)));
    CenterForm(this);
}

void EditionForm::optEditionClicked(int index)
{
    for (int i = 0; i < editionsList_->count(); ++i) {
        const EditionInfo& e = state_.EditionDefs[i];
        bool on = false;
        switch (index) {
        case 0:
            on = true;
            break;
        case 1:
            on = e.InPrint != 0;
            break;
        case 2:
            on = (e.Flags & 2) != 0;
            break;
        default:
            on = false;
            break;
        }
        editionsList_->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    if (editionsList_->count() > 0)
        editionsList_->setCurrentRow(0);
}

void EditionForm::allLangClicked()
{
    const bool tickEvery = allLang_->text() == QLatin1String("All");
    tickAll(langList_, tickEvery);
    allLang_->setText(tickEvery ? QStringLiteral("None") : QStringLiteral("All"));
}

void EditionForm::okClicked()
{
    std::vector<QString> editionCodes;
    for (int i = 0; i < editionsList_->count(); ++i)
        editionCodes.push_back(state_.EditionDefs[i].Abbr);
    std::vector<QString> languageCodes;
    for (int k = 0; k < langList_->count(); ++k)
        languageCodes.push_back(GetLanguageAbbr(state_, langList_->item(k)->text()));
    const std::optional<QString> condition = EditionCondition(editionCodes, ticks(editionsList_),
                                                              !langFrame_->isHidden(), languageCodes, ticks(langList_));
    if (!condition) {
        reject();
        return;
    }
    if (mode_ != EditionChooserMode::AddEditions) {
        answer_ = EditionChooserAnswer(mode_, *condition);
        accept();
        return;
    }
    // The editions load once the form is gone, outside its own loop, so
    // that the progress box's loop can take its turns.
    toLoad_ = *condition;
    accept();
}

void EditionForm::loadEditions()
{
    const RowsOutcome loaded = LoadEditionsIntoInventory(state_, *toLoad_, target_);
    TellOutcome(state_, loaded.End);
    loaded_ = loaded.Rows;
    if (loaded_ >= 0)
        answer_ = *toLoad_;
}

std::optional<QString> EditionForm::Choose(AppState& state, EditionChooserMode mode, const QString& targetPath,
                                           QWidget* owner)
{
    EditionForm form(state, mode, targetPath, owner);
    form.exec();
    if (form.toLoad_)
        form.loadEditions();
    return form.Answer();
}
