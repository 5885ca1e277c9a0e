#include "cardview/view_card_builder.h"

#include "db/master_list.h"
#include "app/app_state.h"
#include "app/command_questions.h"
#include "app/path_helpers.h"
#include "cardview/card_pictures.h"
#include "cardview/card_text_rtf.h"
#include "cardview/cost_symbols.h"
#include "cardview/picture_store.h"
#include "db/card_vocabulary.h"
#include "db/database_kind.h"
#include "db/grid_slot.h"
#include "platform/dao/recordset.h"
#include "platform/text/vb_error.h"
#include "platform/ui/ui_services.h"

#include <QImageReader>
#include <QSet>
#include <QVariant>

namespace {

const QString Tab = QStringLiteral("\t");

bool SameText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool IsLanguageNameShown(const QString& langName)
{
    return !langName.isEmpty() && !SameText(langName, QStringLiteral("<unknown>"));
}

// A field's value as text; Null gives "".
QString FieldText(const Recordset& rs, const QString& name)
{
    const QVariant v = rs.Value(name);
    return v.isNull() ? QString() : v.toString();
}

Recordset& Must(const RecordsetPtr& rs)
{
    if (!rs)
        throw VbError(vberr::ObjectNotSet, QStringLiteral("Object variable or With block variable not set"));
    return *rs;
}

// A picture file loaded as the card view loads one: a missing file is error
// 53, a file that is no readable picture error 481.
QImage LoadPictureFile(const QString& path)
{
    const QString found = FindFileIgnoringCase(path);
    if (found.isEmpty())
        throw VbError(vberr::FileNotFoundRuntime, QStringLiteral("File not found"));
    QImageReader reader(found);
    reader.setDecideFormatFromContent(true);
    QImage img = reader.read();
    if (img.isNull())
        throw VbError(vberr::InvalidPicture, QStringLiteral("Invalid picture"));
    return img;
}

// One build: the card values, the stage word and the error rule.
class Builder {
public:
    Builder(AppState& state, CommandQuestions& questions, const ViewCardRequest& request)
        : state_(state), questions_(questions), request_(request)
    {
    }

    ViewCardData Run();

private:
    // Runs one step under the error rule. False when the build has ended.
    template <class F>
    bool Step(F&& f)
    {
        if (ended_)
            return false;
        try {
            f();
        } catch (const VbError& e) {
            Fail(e.number(), e.description());
        } catch (const std::exception& e) {
            Fail(51, QString::fromLocal8Bit(e.what()));
        }
        return !ended_;
    }

    void Fail(int number, const QString& text)
    {
        if (number == vberr::FileNotFoundRuntime || number == vberr::PathNotFound)
            return;
        if (number == vberr::NoCurrentRecord || number == vberr::ObjectNotSet) {
            ended_ = true;
            return;
        }
        // One failure, one message: a source that failed (a file that can
        // no longer be read) fails the same way at each later step.
        const QString failure = QString::number(number) + QLatin1Char('\n') + text;
        if (told_.contains(failure))
            return;
        told_.insert(failure);
        questions_.Ask(QStringLiteral("Database lookup error ") + QString::number(number) + QStringLiteral("\r") + text
                           + QStringLiteral("\rDuring \"") + stage_ + QStringLiteral("\""),
                       msgstyle::Critical);
        Trace(QStringLiteral("GetViewCardData Error"));
    }

    void Trace(const QString& line)
    {
        if (IsOn(state_.Settings.DebugLog))
            state_.Trace.Write(line);
    }

    void ReadCardFields(const Recordset& rs, bool skipMissing);
    void Words();
    void TextTab();
    void CardFace();
    void EditionSymbol();
    void PictureTab();
    void RulingsStage();
    void LanguageStage();

    AppState& state_;
    CommandQuestions& questions_;
    ViewCardRequest request_;
    ViewCardData d_;
    QString stage_ = QStringLiteral("Start");
    QString artistStored_;
    bool ended_ = false;
    QSet<QString> told_;  // the failures told in this build
};

void Builder::ReadCardFields(const Recordset& rs, bool skipMissing)
{
    struct Target {
        const char* field;
        QString* value;
    };
    const Target targets[] = {
        {"P/T", &d_.PT},       {"Edition", &d_.Edition}, {"Type", &d_.Type},   {"Color", &d_.Color},
        {"Rarity", &d_.Rarity}, {"Picture", &d_.Picture}, {"Cost", &d_.Cost},   {"Text", &d_.Text},
        {"Artist", &artistStored_}, {"Flavor", &d_.Flavor}, {"PrintFormat", &d_.PrintFormat},
    };
    for (const Target& t : targets) {
        if (skipMissing) {
            // A row of another kind lacks some fields: they stay "".
            try {
                *t.value = FieldText(rs, QLatin1String(t.field));
            } catch (const VbError&) {
                t.value->clear();
            }
        } else {
            Step([&] { *t.value = FieldText(rs, QLatin1String(t.field)); });
            if (ended_)
                return;
        }
    }
    d_.Artist = DoubleAmpersand(artistStored_);
}

ViewCardData Builder::Run()
{
    const SlotState& slotState = state_.Slots;
    // 1. Start.
    if (slotState.Master().Path().isEmpty())
        return {};
    // A grid card needs a file in the grid; a playtest or sealed-deck card
    // is looked up in the master list alone.
    const GridSlot* grid = request_.FromGrid;
    const bool gridFile = grid && !grid->Path().isEmpty();
    if (request_.Source == ViewCardRequest::From::Grid && !gridFile)
        return {};

    // 2. Source and request values.
    enum class Source { Grid, PlayTest, SealedDeck } source = Source::Grid;
    RecordsetPtr row;
    DatabaseKind kind = DatabaseKind::None;
    if (request_.Source == ViewCardRequest::From::PlayTest) {
        source = Source::PlayTest;
        const ViewCardRequestValues r = ParsePlaytestText(request_.Text);
        if (!r.Valid)
            return {};
        d_.Name = r.Name;
        d_.Edition = r.Edition;
    } else if (request_.Source == ViewCardRequest::From::SealedDeck) {
        source = Source::SealedDeck;
        const ViewCardRequestValues r = ParseSealedDeckLine(request_.Text);
        if (!r.Valid)
            return {};
        d_.Name = r.Name;
        d_.Edition = r.Edition;
    } else {
        if (!grid)
            return {};
        kind = grid->Kind();
        // The grid's rows are its slot's, at the grid's current row.
        row = grid->Records().Recordset();
        if (!Step([&] { d_.Name = FieldText(Must(row), QStringLiteral("Name")); }))
            return {};
    }

    bool found = false;
    if (source == Source::Grid && kind == DatabaseKind::Master) {
        // 3. A Master grid row is shown from its own fields.
        stage_ = QStringLiteral("Reading Values");
        ReadCardFields(*row, false);
        if (ended_)
            return {};
        found = true;
    } else {
        // 4. Request completion.
        if (source == Source::Grid) {
            stage_ = QStringLiteral("Looking up Master Database Table");
            if (kind == DatabaseKind::Deck || kind == DatabaseKind::Inventory) {
                if (!Step([&] { d_.Edition = FieldText(*row, QStringLiteral("Edition")); }))
                    return {};
                if (!Step([&] { d_.LangName = FieldText(*row, QStringLiteral("LangName")); }))
                    return {};
            }
        }
        if (d_.Name.isEmpty())
            return {};
        d_.Edition = ViewCardEditionAlias(d_.Edition);

        // 5. Look-up.
        const RecordsetPtr master = slotState.Master().Table();
        if (!Step([&] { found = SeekMasterCard(Must(master), d_.Name, d_.Edition); }))
            return {};

        // 6. Values after the look-up.
        if (found) {
            const QString requested = d_.Edition;
            ReadCardFields(*master, false);
            if (ended_)
                return {};
            if (!requested.isEmpty() && !SameText(requested, d_.Edition))
                d_.Note = QStringLiteral("The master list has no edition ") + requested
                          + QStringLiteral(" of this card: shown from edition ") + d_.Edition + QStringLiteral(".");
        } else if (source == Source::Grid) {
            ReadCardFields(*row, true);
            try {
                d_.LangName = FieldText(*row, QStringLiteral("LangName"));
            } catch (const VbError&) {
                d_.LangName.clear();
            }
            d_.Note = QStringLiteral("Not in the master list: shown from the row's own values.");
        } else {
            d_.Edition.clear();
            d_.Note = QStringLiteral("Not in the master list.");
        }
    }
    d_.Show = true;
    d_.FoundInMaster = found;

    // 7. Caption.
    d_.Caption = ViewCardCaption(d_.Name, d_.LangName);

    // 8. Words.
    Words();

    // 9. Stages.
    TextTab();
    CardFace();
    EditionSymbol();
    PictureTab();
    RulingsStage();
    LanguageStage();
    return d_;
}

void Builder::Words()
{
    d_.TypeText = ExpandCardType(d_.Type);
    d_.ColorWord = ViewCardColorWord(d_.Color);
    d_.Rarity = d_.Rarity.toUpper();
    d_.RarityWord = ViewCardRarityWord(d_.Rarity);
    d_.PrintFormat = d_.PrintFormat.toUpper();
    d_.FoilWord = ViewCardFoilWord(d_.PrintFormat);
}

void Builder::TextTab()
{
    stage_ = QStringLiteral("Loading Text Tab");
    Step([&] {
        CardTextListingValues v;
        v.Name = d_.Name;
        v.Cost = d_.Cost;
        v.TypeText = d_.ColorWord + d_.TypeText;
        v.FoilWord = d_.FoilWord;
        v.RarityWord = d_.RarityWord;
        v.Artist = artistStored_;
        v.Edition = d_.Edition;
        v.Text = d_.Text;
        d_.CardTextRTF = CardTextTabRTF(v, d_.Flavor, IsOn(state_.SymbolFontInstalled));
    });
}

void Builder::CardFace()
{
    stage_ = QStringLiteral("Loading Card View Tab");
    // Frame.
    Step([&] {
        d_.FrameName = FrameName(d_.Color, d_.PrintFormat);
        // A card without a known colour gets the colourless frame, so that its
        // white name, type and credit stay readable.
        d_.Frame = PictureStore::Picture(state_.AppDir,
                                         d_.FrameName.isEmpty() ? QString::fromLatin1(NeutralFrameName) : d_.FrameName);
    });
    // Name.
    Step([&] {
        if (IsLanguageNameShown(d_.LangName)) {
            Trace(QStringLiteral("langname=") + d_.LangName);
            d_.NameLabel = d_.LangName;
        } else {
            d_.Name = CardBaseName(d_.Name);
            Trace(QStringLiteral("name=") + d_.Name);
            d_.NameLabel = d_.Name;
        }
    });
    Step([&] {
        Trace(QStringLiteral("pt=") + d_.PT);
        d_.PTLabel = d_.PT;
    });
    Step([&] {
        Trace(QStringLiteral("TypeText=") + d_.TypeText);
        d_.TypeLabel = d_.TypeText;
    });
    // Cost.
    Step([&] {
        Trace(QStringLiteral("cost=") + d_.Cost);
        if (IsOn(state_.SymbolFontInstalled)) {
            Trace(QStringLiteral("color=") + d_.Color);
            int16_t row = 5;
            d_.CostColor = GetCardRGBColor(state_, questions_, row, d_.Color);
            if (d_.Cost == QLatin1String("10")) {
                d_.CostCircles = QStringLiteral("O");
                d_.CostSymbols = QString(QChar(186));
            } else {
                d_.CostCircles = CostCircleRow(d_.Cost);
                Trace(QStringLiteral("costlabel=") + d_.CostCircles);
                d_.CostSymbols = d_.Cost;
            }
        } else {
            d_.CostCircles = d_.Cost;
            d_.CostSymbols = d_.Cost;
        }
    });
    // Card text.
    Step([&] {
        Trace(QStringLiteral("len(cardtext)=") + QString::number(d_.Text.size()));
        Trace(QStringLiteral("FormatTextBox"));
        QString text = d_.Text;
        FormatTextBox(text, d_.Type, 0);
        Trace(QStringLiteral("Set CardTextElastic caption"));
        d_.FaceTextRTF = CardFaceTextRTF(text, d_.Flavor, IsOn(state_.SymbolFontInstalled));
    });
    Step([&] {
        Trace(QStringLiteral("artist=") + d_.Artist);
        d_.ArtistLabel = QStringLiteral("Illus.  ") + artistStored_;
    });
}

void Builder::EditionSymbol()
{
    Step([&] {
        Trace(QStringLiteral("edition=") + d_.Edition);
        Trace(QStringLiteral("ForeColor"));
        Trace(QStringLiteral("NumEditions=") + QString::number(state_.EditionCount));
        d_.EditionSymbolName = EditionSymbolName(d_.Edition, d_.Rarity, d_.Name);
        d_.EditionSymbol = d_.EditionSymbolName.isEmpty()
                               ? QImage()
                               : PictureStore::Picture(state_.AppDir, d_.EditionSymbolName);
    });
}

void Builder::PictureTab()
{
    stage_ = QStringLiteral("Loading Picture Tab");
    Step([&] { d_.PicturePath = ResolvePicturePath(d_.Picture, state_.Settings.PicturePath); });
    // Art box: the card's picture, else (no picture named, or its file
    // missing) the symbol of its colour, as the playtest table shows a card.
    Step([&] {
        if (!d_.PicturePath.isEmpty() && !FindFileIgnoringCase(d_.PicturePath).isEmpty()) {
            d_.ArtImage = LoadPictureFile(d_.PicturePath);
            return;
        }
        d_.ArtImageName = ColorSymbolName(d_.Color);
        if (!d_.ArtImageName.isEmpty())
            d_.ArtImage = PictureStore::Picture(state_.AppDir, d_.ArtImageName);
    });
    // Full-card scan.
    Step([&] {
        const QString scan = ScanCandidate(d_.PicturePath);
        const QString found = scan.isEmpty() ? QString() : FindFileIgnoringCase(scan);
        if (!found.isEmpty()) {
            d_.FullImage = LoadPictureFile(found);
            d_.FullImageSource = found;
            d_.FullImageVisible = true;
        }
    });
    // Split cards.
    Step([&] {
        const QString split = SplitCardPictureName(d_.Name);
        if (!split.isEmpty()) {
            d_.FullImageSource = split;
            d_.FullImage = PictureStore::Picture(state_.AppDir, split);
            d_.FullImageVisible = true;
        }
    });
}

void Builder::RulingsStage()
{
    stage_ = QStringLiteral("Loading Rulings");
    if (!Step([&] { d_.Name = CardBaseName(d_.Name); }))
        return;
    if (!state_.Slots.RulingsDB)
        return; // no rulings database: the tab shows nothing
    Step([&] {
        Recordset& t = Must(state_.Slots.RulingsTable);
        t.Seek(QStringLiteral(">="), d_.Name);
        if (t.NoMatch()) {
            d_.Rulings = QStringLiteral(" (none)");
            return;
        }
        if (CardBaseName(FieldText(t, QStringLiteral("Name"))).toLower() == d_.Name.toLower())
            d_.Rulings = FieldText(t, QStringLiteral("Rulings"));
        else
            d_.Rulings = QStringLiteral(" (none)");
    });
}

void Builder::LanguageStage()
{
    stage_ = QStringLiteral("Loading Lang Tab");
    if (ended_ || !state_.Slots.LanguageDB)
        return; // no language database: the rows show nothing
    Step([&] {
        Recordset& t = Must(state_.Slots.LanguageTable);
        t.Seek(QStringLiteral(">="), d_.Name);
        if (t.NoMatch())
            return;
        if (CardBaseName(FieldText(t, QStringLiteral("Name"))).toLower() != d_.Name.toLower())
            return;
        d_.LangText[0] = d_.Name;
        const char* fields[] = {"German", "French", "Italian", "Spanish", "Portuguese", "Chinese"};
        for (int i = 0; i < 6; ++i)
            d_.LangText[i + 1] = FieldText(t, QLatin1String(fields[i]));
        if (t.FieldIndex(QStringLiteral("Korean")) >= 0) {
            d_.LangText[7] = FieldText(t, QStringLiteral("Japanese"));
            d_.LangText[8] = FieldText(t, QStringLiteral("Korean"));
        }
    });
}

} // namespace

ViewCardRequestValues ParsePlaytestText(const QString& text)
{
    ViewCardRequestValues r;
    QStringList fields = text.trimmed().split(Tab);
    if (fields.isEmpty() || (fields.size() == 1 && fields[0].trimmed().isEmpty()))
        return r;
    if (fields.size() > 1 && SameText(fields[0].trimmed(), QStringLiteral("(face down)")))
        fields.removeFirst();
    r.Name = fields[0].trimmed();
    for (int i = 1; i < fields.size(); ++i) {
        if (fields[i].startsWith(QLatin1Char('|'))) {
            r.Edition = fields[i].mid(1).trimmed();
            break;
        }
    }
    r.Valid = !r.Name.isEmpty();
    return r;
}

ViewCardRequestValues ParseSealedDeckLine(const QString& line)
{
    ViewCardRequestValues r;
    const QStringList fields = line.split(Tab);
    if (fields.size() < 2)
        return r;
    r.Name = fields[1];
    if (fields.size() >= 4)
        r.Edition = fields[3].trimmed();
    r.Valid = !r.Name.isEmpty();
    return r;
}

QString ViewCardEditionAlias(const QString& edition)
{
    if (SameText(edition, QStringLiteral("TP")))
        return QStringLiteral("TE");
    if (SameText(edition, QStringLiteral("AL")))
        return QStringLiteral("A");
    if (SameText(edition, QStringLiteral("BE")))
        return QStringLiteral("B");
    return edition;
}

bool SeekMasterCard(Recordset& master, const QString& name, const QString& edition)
{
    if (edition.isEmpty()) {
        master.Seek(QStringLiteral(">="), name);
    } else {
        master.Seek(QStringLiteral("="), name, edition);
        if (!master.NoMatch())
            return true;
        master.Seek(QStringLiteral("="), name + QStringLiteral(" (1)"), edition);
        if (!master.NoMatch())
            return true;
        master.Seek(QStringLiteral(">="), name, edition);
    }
    if (master.NoMatch())
        return false;
    return CardBaseName(FieldText(master, QStringLiteral("Name"))).compare(CardBaseName(name), Qt::CaseInsensitive)
           == 0;
}

QString ViewCardColorWord(const QString& color)
{
    const QString c = color.toUpper();
    if (c == QLatin1String("B")) return QStringLiteral("Black ");
    if (c == QLatin1String("U")) return QStringLiteral("Blue ");
    if (c == QLatin1String("G")) return QStringLiteral("Green ");
    if (c == QLatin1String("W")) return QStringLiteral("White ");
    if (c == QLatin1String("R")) return QStringLiteral("Red ");
    if (c == QLatin1String("GLD")) return QStringLiteral("Multicolor ");
    return {};
}

QString ViewCardRarityWord(const QString& rarity)
{
    const QString r = rarity.toUpper();
    if (r.startsWith(QLatin1Char('C'))) return QStringLiteral("Common");
    if (r.startsWith(QLatin1Char('R'))) return QStringLiteral("Rare");
    if (r.startsWith(QLatin1String("UR"))) return QStringLiteral("UltraRare");
    return QStringLiteral("Uncommon");
}

QString ViewCardFoilWord(const QString& printFormat)
{
    return printFormat.toUpper().startsWith(QLatin1Char('F')) ? QStringLiteral(" Foil ")
                                                              : QStringLiteral(" Non-Foil ");
}

QString ViewCardCaption(const QString& name, const QString& langName)
{
    return QStringLiteral("View Card - ") + (IsLanguageNameShown(langName) ? langName : name);
}

ViewCardData GetViewCardData(AppState& state, CommandQuestions& questions, const ViewCardRequest& request)
{
    return Builder(state, questions, request).Run();
}
