#include "playtest/ui/create_card_form.h"

#include "db/master_list.h"
#include "app/ui/field_label.h"
#include "app/app_state.h"
#include "app/ui/button_box.h"
#include "app/services.h"
#include "app/ui/window_metrics.h"
#include "db/card_vocabulary.h"
#include "platform/dao/recordset.h"
#include "playtest/master_card.h"
#include "platform/richtext/font_substitution.h"
#include "platform/ui/ui_services.h"

#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <cmath>

namespace {

const char* const ColorWords[] = {"Black", "Blue", "Green", "Red", "White", "Gold", "Land", "Artifact"};

// The colour box's word for a stored colour code.
QString ColorWordOfCode(const QString& code)
{
    const QString c = code.toUpper();
    if (c == QLatin1String("B"))
        return QStringLiteral("Black");
    if (c == QLatin1String("U"))
        return QStringLiteral("Blue");
    if (c == QLatin1String("G"))
        return QStringLiteral("Green");
    if (c == QLatin1String("W"))
        return QStringLiteral("White");
    if (c == QLatin1String("R"))
        return QStringLiteral("Red");
    if (c == QLatin1String("GLD"))
        return QStringLiteral("Gold");
    if (c == QLatin1String("ART"))
        return QStringLiteral("Artifact");
    return QStringLiteral("Land");
}

} // namespace

CreateCardForm::CreateCardForm(AppState& state, QWidget* owner) : QDialog(owner), state_(state)
{
    setObjectName(QStringLiteral("CreateCardForm"));
    setWindowTitle(QStringLiteral("Create Card"));
    QFont f;
    richtext::ApplyFontFace(f, QStringLiteral("Arial"));
    f.setPointSizeF(8.25);
    setFont(f);
    auto rect = [this](int x, int y, int w, int h) { return TwipsRect(this, x, y, w, h); };

    auto label = [&](const char* name, const char* caption, QRect at) {
        auto* l = new QLabel(QString::fromLatin1(caption), this);
        l->setObjectName(QString::fromLatin1(name));
        QFont b = font();
        b.setBold(true);
        l->setFont(b);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The design starts some right-aligned captions left of the window;
        // their right edge is what places the text.
        QRect inside = at;
        inside.setLeft(std::max(0, at.left()));
        l->setGeometry(inside);
        return l;
    };
    QLabel* nameLabel = label("Label1", "Card Name", rect(-84, 276, 1860, 192));
    QLabel* ptLabel = label("Label2", "P/T", rect(-84, 672, 1860, 192));
    QLabel* colorLabel = label("Label4", "Color", rect(-96, 1104, 1860, 192));
    QLabel* pictureLabel = label("Label3", "Picture", rect(72, 1548, 720, 192));

    CardNameCombo = new QComboBox(this);
    CardNameCombo->setObjectName(QStringLiteral("CardNameCombo"));
    CardNameCombo->setEditable(true);
    CardNameCombo->setGeometry(rect(1836, 252, 2460, 330));
    PTText = new QLineEdit(QStringLiteral("1/1"), this);
    PTText->setObjectName(QStringLiteral("PTText"));
    PTText->setGeometry(rect(1836, 636, 2460, 312));
    ColorCombo = new QComboBox(this);
    ColorCombo->setObjectName(QStringLiteral("ColorCombo"));
    ColorCombo->setEditable(true);
    ColorCombo->setGeometry(rect(1836, 1092, 2460, 330));
    PictureText = new QLineEdit(QStringLiteral("pics\\to\\soldier.bmp"), this);
    PictureText->setObjectName(QStringLiteral("PictureText"));
    PictureText->setGeometry(rect(876, 1500, 3420, 312));
    TieLabel(nameLabel, CardNameCombo);
    TieLabel(ptLabel, PTText);
    TieLabel(colorLabel, ColorCombo);
    TieLabel(pictureLabel, PictureText);
    Browse = new QPushButton(QStringLiteral("..."), this);
    Browse->setObjectName(QStringLiteral("Browse"));
    Browse->setGeometry(rect(4368, 1500, 372, 324));
    // OK and Cancel in one box where the design has them (1212 twips wide
    // each, 168 apart).
    auto* buttons = new ButtonBox(this);
    OK_Button = buttons->add(QStringLiteral("OK_Button"), QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    Cancel_Button = buttons->add(QStringLiteral("Cancel_Button"), QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    buttons->layout()->setContentsMargins(0, 0, 0, 0);
    buttons->layout()->setSpacing(TwipsToPx(this, 168));
    for (QPushButton* b : {OK_Button, Cancel_Button})
        b->setFixedSize(rect(0, 0, 1212, 360).size());
    buttons->setGeometry(rect(1368, 2016, 2592, 360));
    // No default button: Enter does not press "&OK".
    for (QPushButton* b : {Browse, OK_Button, Cancel_Button}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(Browse, &QPushButton::clicked, this, [this] { Browse_Click(); });
    connect(OK_Button, &QPushButton::clicked, this, [this] { OK_Button_Click(); });
    connect(Cancel_Button, &QPushButton::clicked, this, &QDialog::reject);
    connect(CardNameCombo, qOverload<int>(&QComboBox::activated), this, [this](int) { CardNameCombo_Click(); });
    CardNameCombo->installEventFilter(this);
    if (CardNameCombo->lineEdit())
        CardNameCombo->lineEdit()->installEventFilter(this);
    SizeWindowToDesign(this, 5145, 2520);
}

bool CreateCardForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && (watched == CardNameCombo || watched == CardNameCombo->lineEdit()))
        CardNameCombo_Click();
    return QDialog::eventFilter(watched, event);
}

void CreateCardForm::Form_Load()
{
    if (const QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    if (state_.Slots.Master().Path().isEmpty()) {
        ShowMessage(state_, QStringLiteral("No Master Database"), msgstyle::Exclamation);
        return;
    }
    CardNameCombo->addItem(QStringLiteral("Token Creature"));
    CardNameCombo->setEditText(QStringLiteral("Token Creature"));
    PictureText->setText(state_.Settings.PicturePath);
    for (const char* c : ColorWords)
        ColorCombo->addItem(QString::fromLatin1(c));
    ColorCombo->setCurrentIndex(0);
    ColorCombo->setEditText(QStringLiteral("Black"));
}

void CreateCardForm::CardNameCombo_Click()
{
    const QString name = CardNameCombo->currentText().trimmed();
    RecordsetPtr master = state_.Slots.Master().Table();
    if (!master)
        return; // without a master list there is nothing to look in
    try {
        const std::optional<MasterCardFacts> card = FindMasterCard(*master, name);
        if (!card)
            return;
        PTText->setText(card->PT);
        PictureText->setText(card->Picture);
        ColorCombo->setEditText(ColorWordOfCode(card->ColorCode));
    } catch (const std::exception& e) {
        state_.Trace.Write(QStringLiteral("Create Card look-up: ") + QString::fromUtf8(e.what()));
    }
}

void CreateCardForm::Browse_Click()
{
    FileDialogRequest req;
    req.Title = QStringLiteral("Choose a Picture File for this Card");
    req.Filter = QStringLiteral("Picture(*.bmp;*.gif;*.jpg)|*.bmp;*.gif;*.jpg|All Files (*.*)|*.*");
    req.DefaultExt = QStringLiteral("BMP");
    req.InitDir = state_.Settings.PicturePath + QStringLiteral("to");
    const QString chosen = state_.Ui ? state_.Ui->ChooseOpenFile(req) : QString();
    // A cancelled chooser keeps the path typed so far.
    if (!chosen.isEmpty())
        PictureText->setText(chosen);
}

void CreateCardForm::OK_Button_Click()
{
    QString color = ColorCombo->currentText().trimmed();
    const QString code = NormalizeFieldValue(QStringLiteral("Color"), color);
    answer_ = CardNameCombo->currentText().trimmed() + QLatin1Char('|') + PTText->text().trimmed() +
              QLatin1Char('|') + code + QLatin1Char('|') + PictureText->text().trimmed();
    accept();
}

std::optional<QString> RunCreateCardForm(AppState& state, QWidget* owner)
{
    CreateCardForm form(state, owner);
    form.Form_Load();
    form.exec();
    if (form.Answer().isEmpty())
        return std::nullopt;
    return form.Answer();
}
