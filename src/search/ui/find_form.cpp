#include "search/ui/find_form.h"

#include "app/ui/ui_command_questions.h"
#include "app/app_state.h"
#include "app/services.h"
#include "app/ui/button_box.h"
#include "app/ui/place_form.h"
#include "app/version.h"
#include "db/busy_cursor.h"
#include "db/grid_slot.h"
#include "db/record_selection.h"
#include "db/slot_database.h"
#include "platform/grid/data_control.h"
#include "platform/grid/data_grid.h"
#include "platform/text/vb_error.h"
#include "platform/ui/ui_services.h"
#include "search/ui/search_host.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace {


// The dialog's two messages are plain boxes, without the beep.
void plainMessage(AppState& state, const QString& prompt, int style)
{
    if (state.Ui)
        state.Ui->MessageBox(prompt, style, QString::fromUtf8(ProductTitle));
}

} // namespace

FindForm::FindForm(AppState& state, SearchHost& host, GridSlot& slot, QWidget* parent)
    : QDialog(parent), state_(state), host_(host), slot_(slot)
{
    setObjectName(QStringLiteral("FindForm"));
    setWindowTitle(QStringLiteral("Find"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* fieldsFrame = new QGroupBox(QStringLiteral("Search fields"), this);
    auto* fieldsGrid = new QGridLayout(fieldsFrame);
    const std::array<FindFieldBox, FindFieldCount> design = FindFieldBoxes(DatabaseKind::None);
    for (int i = 0; i < FindFieldCount; ++i) {
        auto* c = new QCheckBox(design[size_t(i)].Caption, fieldsFrame);
        c->setObjectName(QStringLiteral("searchfield%1").arg(i));
        fieldsGrid->addWidget(c, i % 5, i / 5);
        searchField_[size_t(i)] = c;
    }

    auto* textFrame = new QGroupBox(QStringLiteral("Search for"), this);
    auto* textLayout = new QVBoxLayout(textFrame);
    for (int i = 0; i < 2; ++i) {
        auto* box = new QComboBox(textFrame);
        box->setObjectName(QStringLiteral("SearchBox%1").arg(i));
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setMinimumContentsLength(24);
        box->lineEdit()->installEventFilter(this);
        searchBox_[size_t(i)] = box;
    }
    andOrBtn_ = new QPushButton(QStringLiteral("AND"), textFrame);
    andOrBtn_->setObjectName(QStringLiteral("AndOrBtn"));
    andOrBtn_->setAutoDefault(false);
    textLayout->addWidget(searchBox_[0]);
    textLayout->addWidget(andOrBtn_, 0, Qt::AlignHCenter);
    textLayout->addWidget(searchBox_[1]);
    // The two boxes told apart by a screen reader, which names a box by the
    // label tied to it: the second by one of its own (not shown; the frame's
    // title names the first).
    auto* secondLabel = new QLabel(QStringLiteral("Search also for"), textFrame);
    secondLabel->setObjectName(QStringLiteral("SecondTextLabel"));
    secondLabel->setBuddy(searchBox_[1]);
    secondLabel->hide();
    connect(andOrBtn_, &QPushButton::clicked, this, [this] { andOrBtn_->setText(NextFindAndOr(andOrBtn_->text())); });

    auto* buttons = new ButtonBox(this);
    auto* ok = buttons->add(QStringLiteral("OK_Button"), QStringLiteral("&Search"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    auto* cancel = buttons->add(QStringLiteral("Cancel_Button"), QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    cancel->setAutoDefault(false);
    // The find runs under the progress box (a user query's Cancel).
    connect(ok, &QPushButton::clicked, this, [this] { RunCommand(state_, [this] { OK_Button_Click(); }); });
    connect(cancel, &QPushButton::clicked, this, &FindForm::Cancel_Button_Click);

    auto* top = new QHBoxLayout;
    top->addWidget(fieldsFrame);
    top->addWidget(textFrame, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    load();
}

void FindForm::load()
{
    for (QComboBox* box : searchBox_) {
        box->clear();
        box->addItems(FindSuggestions());
    }
    kind_ = slot_.Kind();
    const std::array<FindFieldBox, FindFieldCount> boxes = FindFieldBoxes(kind_);
    const std::array<int16_t, FindFieldCount> checks = FindDialogChecks(state_.FindState, kind_);
    for (int i = 0; i < FindFieldCount; ++i) {
        QCheckBox* c = searchField_[size_t(i)];
        c->setText(boxes[size_t(i)].Caption);
        c->setEnabled(boxes[size_t(i)].Enabled);
        c->setChecked(checks[size_t(i)] == 1);
    }
    searchBox_[0]->setEditText(state_.FindState.Text1.trimmed());
    searchBox_[1]->setEditText(state_.FindState.Text2.trimmed());
    andOrBtn_->setText(state_.FindState.AndOr.trimmed());
    // Centred once it holds what it shows, at the size it opens with.
    CenterForm(this);
}

std::array<int16_t, FindFieldCount> FindForm::Checks() const
{
    std::array<int16_t, FindFieldCount> out{};
    for (int i = 0; i < FindFieldCount; ++i)
        out[size_t(i)] = searchField_[size_t(i)]->isChecked() ? 1 : 0;
    return out;
}

void FindForm::OK_Button_Click()
{
    const std::array<int16_t, FindFieldCount> checks = Checks();
    if (!AnyFindFieldChecked(kind_, checks)) {
        accept();
        return;
    }
    const QString text1 = searchBox_[0]->currentText();
    const QString text2 = searchBox_[1]->currentText();
    const QString andOr = andOrBtn_->text();
    const QString criteria = BuildFindCriteria(kind_, checks, text1, text2, andOr);
    GridSlot& slot = slot_;
    UiCommandQuestions questions(state_);

    bool noMatch = false;
    try {
        // Every search runs over the kind's whole filtered view.
        SelectRecords(state_, slot, QString(), questions);
        std::unique_ptr<BusyCursor> busy = std::make_unique<BusyCursor>();
        RecordsetPtr rs = slot.Records().Recordset();
        if (!rs)
            throw VbError(vberr::NoCurrentRecord, QStringLiteral("No current record."));
        rs->FindFirst(criteria);
        noMatch = rs->NoMatch();
        QString kept;
        if (noMatch) {
            busy.reset();
            plainMessage(state_, QStringLiteral("No matching records"), msgstyle::Information);
        } else if (IsOn(state_.Settings.SelectOnFind)) {
            slot.KeepLayout();
            if (SelectRecords(state_, slot, criteria, questions)) {
                kept = criteria;
                if (IsOn(state_.Settings.UpdateCardCount))
                    CountCards(state_, slot, criteria);
            }
        } else {
            const Bookmark found = rs->GetBookmark();
            if (DataGrid* g = host_.Grid ? host_.Grid(slot) : nullptr) {
                g->SetCurrentBookmark(found);
                g->SelBookmarksClear();
                g->SelBookmarkAdd(found);
            }
            kept = criteria;
        }
        state_.FindCriteria = kept;
        state_.FindCriteriaKind = kept.isEmpty() ? DatabaseKind::None : kind_;
        StoreFindState(state_.FindState, checks, text1, text2, andOr);
        busy.reset();
        slot.SearchHeld(true);
    } catch (const VbError& e) {
        if (!StoppedByUser(e))
            plainMessage(state_, QStringLiteral("Find Error ") + QString::number(e.number()) + QLatin1Char('\r') + e.description(),
                         16);
        reject();
        return;
    }
    if (!noMatch)
        accept();
}

void FindForm::Cancel_Button_Click()
{
    slot_.SearchHeld(false);
    reject();
}

bool FindForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress
        && (watched == searchBox_[0]->lineEdit() || watched == searchBox_[1]->lineEdit())) {
        auto* ke = static_cast<QKeyEvent*>(event);
        if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
            OK_Button_Click();
            return true;
        }
        const QString text = ke->text();
        if (text.size() == 1 && FindKeyRefused(text.at(0)))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void FindForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        Cancel_Button_Click();
        return;
    }
    QDialog::keyPressEvent(event);
}
