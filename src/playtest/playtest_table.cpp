#include "playtest/playtest_table.h"

#include "db/master_list.h"
#include "app/app_state.h"
#include "app/command_questions.h"
#include "app/random_source.h"
#include "app/services.h"
#include "app/path_helpers.h"
#include "db/card_database.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/text/vb_color.h"
#include "platform/text/vb_error.h"
#include "cardview/card_pictures.h"
#include "cardview/picture_store.h"
#include "db/card_vocabulary.h"
#include "platform/text/vb.h"
#include "platform/ui/ui_services.h"
#include "playtest/zone_entry.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

const char* const ZoneWords[] = {"Hand", "Library", "Graveyard", "Out_Of_Play"};

constexpr int MaxDeckCopies = 300;

QString Describe(const std::exception& e)
{
    if (const auto* vb = dynamic_cast<const VbError*>(&e))
        return vb->description();
    return QString::fromUtf8(e.what());
}

// A whole number of copies from a field: nearest, halves to even; Null is 0.
int Copies(const QVariant& v)
{
    if (v.isNull())
        return 0;
    return int(vb::RoundHalfEven(v.toDouble()));
}

} // namespace

// --- ZoneList -------------------------------------------------------------------

void ZoneList::Clear()
{
    Rows.clear();
    Selected = -1;
    TopRow = 0;
}

void ZoneList::RemoveRow(int i)
{
    if (i < 0 || i >= Rows.size())
        return;
    Rows.removeAt(i);
    if (Selected == i)
        Selected = -1;
    else if (Selected > i)
        --Selected;
    if (TopRow >= Rows.size())
        TopRow = qMax(0, int(Rows.size()) - 1);
}

void ZoneList::InsertRow(int i, const QString& entry)
{
    i = std::clamp(i, 0, int(Rows.size()));
    Rows.insert(i, entry);
    if (Selected >= i)
        ++Selected;
}

// --- PlaytestTable ----------------------------------------------------------------

PlaytestTable::PlaytestTable(AppState& state, RandomSource& random, CommandQuestions& questions)
    : state_(state), random_(random), questions_(questions)
{
    Backs = LoadCardBacks(state.AppDir);
}

const RotateTrace* PlaytestTable::Trace()
{
    if (!IsOn(state_.Settings.DebugLog))
        return nullptr;
    trace_ = RotateTrace{&state_.Trace, TwipsPerPixelX, TwipsPerPixelY};
    return &trace_;
}

void PlaytestTable::MarkAllFree()
{
    for (int slot = 1; slot <= MaxCardObjects; ++slot) {
        Card(slot).InUse = 0;
        Box(slot) = CardBox{};
    }
}

PlacedObject PlaytestTable::CreateCard(int16_t owner, QString& entry, QPoint center)
{
    const int slot = GetCardNumber();
    if (slot == -1)
        return {-1, Outcome::RefusedBecause(QStringLiteral("Too Many Cards in Play"), msgstyle::Information)};
    if (entry.isEmpty()) {
        Card(slot).InUse = 0; // nothing is made: the slot stays free
        return {};
    }
    entry = zone::FaceUp(entry);
    const QString edition = zone::EntryEdition(entry);
    const qsizetype tab = entry.indexOf(QLatin1Char('\t'));
    if (tab >= 0)
        entry = entry.left(tab);

    RecordsetPtr master = state_.Slots.Master().Table();
    const PlaytestCardValues found = LookUpPlaytestCard(master.get(), entry, edition);

    CardObject& c = Card(slot);
    if (found.Found) {
        c.PT = CutToWidth(found.PT, CardObjectWidths::PT);
        c.Cost = CutToWidth(found.Cost, CardObjectWidths::Cost);
        c.Picture = CutToWidth(found.Picture, CardObjectWidths::Picture);
    }
    c.Name = CutToWidth(entry, CardObjectWidths::Name);
    c.Owner = owner;
    c.Edition = edition;
    c.TappedOnEntry = EntersTapped(found.Text) ? -1 : 0;
    c.ColorCode = found.Color;

    CardBox& b = Box(slot);
    b = CardBox{};
    b.Loaded = true;
    b.Outer = CardTemplate;
    int16_t row = 1;
    c.CardColor = GetCardRGBColor(state_, questions_, row, found.Color);
    c.TextColor = ReadableTextColor(c.CardColor);
    b.Background = vb::ToQColor(c.CardColor);
    b.Clear();
    b.Pos = QPoint(center.x() - CardTemplate.width() / 2, center.y() - CardTemplate.height() / 2);
    b.ToolTip = found.Text;
    BringToFront(slot);
    Box(slot).Visible = true;
    return {slot, Outcome::Finished()};
}

void PlaytestTable::RedrawCard(int slot)
{
    if (!ValidSlot(slot) || !Box(slot).Loaded)
        return;
    CardBox& b = Box(slot);
    if (b.Sideways())
        TapUntap(slot);
    CardObject& c = Card(slot);
    c.FaceDown = 0;
    b.Background = vb::ToQColor(c.CardColor);
    b.Clear();
    const QColor text = vb::ToQColor(c.TextColor);
    {
        QPainter p(&b.Surface);
        p.setFont(CardFont());
        p.setPen(text);
        p.drawText(0, QFontMetrics(CardFont(), &b.Surface).ascent(), PrintedCardName(StoredName(c)).trimmed());
    }
    const QString pt = c.PT.trimmed();
    b.PTText = pt;
    b.PTColor = text;
    b.PTPos = PTPosition(b.Outer, pt);

    QString path = c.Picture.trimmed();
    if (!DrawCardPicture(b, path, 1, state_.Settings.PicturePath)) {
        // No picture file: the built-in artwork of the card's colour.
        const QString art = ColorSymbolName(c.ColorCode.trimmed());
        const QImage img = art.isEmpty() ? QImage() : PictureStore::Picture(state_.AppDir, art);
        if (!img.isNull()) {
            const QRect area = CardPictureRect(b, 1);
            // The largest size of the artwork's proportions that fits the area.
            QSize fit = area.size();
            if (img.width() * area.height() > area.width() * img.height())
                fit.setHeight(qMax(1, area.width() * img.height() / img.width()));
            else
                fit.setWidth(qMax(1, area.height() * img.width() / img.height()));
            const QRect target(area.x() + (area.width() - fit.width()) / 2,
                               area.y() + (area.height() - fit.height()) / 2, fit.width(), fit.height());
            QPainter p(&b.Surface);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(target, img);
        }
    }
}

void PlaytestTable::TapUntap(int slot)
{
    if (!ValidSlot(slot) || !Box(slot).Loaded)
        return;
    CardObject& c = Card(slot);
    if (c.IsCounter())
        return;
    CardBox& b = Box(slot);
    if (c.FaceDown == -1) {
        b.Outer = b.Outer.transposed();
        DrawCardBack(b, b.Outer.height() <= b.Outer.width() ? -1 : 0, Backs);
    } else {
        RotateBitmap(b, c, b.Sideways() ? -90 : 90, Trace());
    }
    if (c.HasCounter == -1)
        PlaceCounter(slot);
}

void PlaytestTable::FlipCard(int slot)
{
    if (!ValidSlot(slot) || !Box(slot).Loaded)
        return;
    CardObject& c = Card(slot);
    CardBox& b = Box(slot);
    if (c.FaceDown == 0) {
        DrawCardBack(b, b.Sideways() ? -1 : 0, Backs);
        c.FaceDown = -1;
        return;
    }
    if (b.Sideways())
        TapUntap(slot);
    b.Clear();
    RedrawCard(slot);
    c.FaceDown = 0;
    RotateBitmap(b, c, 90, Trace());
    if (c.HasCounter == -1)
        PlaceCounter(slot);
}

void PlaytestTable::PlaceCounter(int slot)
{
    CardBox& b = Box(slot);
    if (!b.CounterLoaded)
        return;
    b.CounterPos = QPoint(1, b.Sideways() ? 0 : b.Outer.height() - b.CounterSize.height() - 3);
}

void PlaytestTable::AddRemoveCounter(int slot)
{
    if (!ValidSlot(slot) || !Box(slot).Loaded)
        return;
    CardObject& c = Card(slot);
    CardBox& b = Box(slot);
    if (c.HasCounter == -1) {
        b.CounterLoaded = false;
        c.HasCounter = 0;
        return;
    }
    b.CounterLoaded = true;
    b.CounterValue = 0;
    b.CounterMin = -9;
    b.CounterMax = 20;
    b.CounterSize = CounterTemplate;
    c.HasCounter = -1;
    PlaceCounter(slot);
}

void PlaytestTable::RenameCard(int slot, const QString& answer)
{
    if (!ValidSlot(slot) || !Box(slot).Loaded || answer.isEmpty())
        return;
    Card(slot).Name = CutToWidth(answer, CardObjectWidths::Name);
    RedrawCard(slot);
}

void PlaytestTable::ChangePT(int slot, const QString& answer)
{
    if (!ValidSlot(slot) || !Box(slot).Loaded || answer.isEmpty())
        return;
    Card(slot).PT = answer.left(10);
    RedrawCard(slot);
}

void PlaytestTable::SwapControl(int slot)
{
    if (!ValidSlot(slot) || !Box(slot).Loaded)
        return;
    CardObject& c = Card(slot);
    c.Owner = c.Owner == 1 ? 2 : 1;
    const QString player = c.Owner == 1 ? state_.Settings.Playtest.Player1Name : state_.Settings.Playtest.Player2Name;
    questions_.Ask(c.Name.trimmed() + QStringLiteral(" now belongs to ") + player.trimmed(), msgstyle::Information);
}

void PlaytestTable::ToggleAutoUntap(int slot)
{
    if (!ValidSlot(slot))
        return;
    CardObject& c = Card(slot);
    c.AutoUntap = c.AutoUntap == -1 ? 0 : -1;
}

PlacedObject PlaytestTable::DuplicateCard(int slot)
{
    if (!ValidSlot(slot) || !Box(slot).Loaded)
        return {};
    const CardBox& src = Box(slot);
    const QPoint center(src.Pos.x() + src.Outer.width() / 2 + int(std::lrint(100 / TwipsPerPixelX)),
                        src.Pos.y() + src.Outer.height() / 2 + int(std::lrint(100 / TwipsPerPixelY)));
    QString name = StoredName(Card(slot));
    const PlacedObject made = CreateCard(Card(slot).Owner, name, center);
    const int copy = made.Slot;
    if (copy == -1)
        return made;
    Card(copy) = Card(slot);
    Card(copy).HasCounter = 0;
    Box(copy).ToolTip = src.ToolTip;
    RedrawCard(copy);
    return made;
}

void PlaytestTable::UntapPlayer(int player)
{
    for (int slot = 1; slot <= MaxCardObjects; ++slot) {
        const CardObject& c = Card(slot);
        if (c.InUse != 0 && Box(slot).Loaded && Box(slot).Sideways() && c.Owner == player && c.AutoUntap == -1)
            TapUntap(slot);
    }
}

void PlaytestTable::RemoveObject(int slot)
{
    if (!ValidSlot(slot))
        return;
    Box(slot) = CardBox{};
    Card(slot).HasCounter = 0;
    Card(slot).InUse = 0;
}

void PlaytestTable::SetCounterValue(int slot, int value)
{
    if (!ValidSlot(slot) || !Box(slot).CounterLoaded)
        return;
    CardBox& b = Box(slot);
    b.CounterValue = std::clamp(value, b.CounterMin, b.CounterMax);
}

void PlaytestTable::BringToFront(int slot)
{
    if (ValidSlot(slot))
        Box(slot).Z = nextZ_++;
}

PlaytestTable::Telling PlaytestTable::Told(int slot) const
{
    if (!ValidSlot(slot) || !Boxes[size_t(slot)].Loaded || CardInfo[size_t(slot)].InUse == 0)
        return {};
    const CardObject& c = CardInfo[size_t(slot)];
    const CardBox& b = Boxes[size_t(slot)];
    if (c.IsCounter())
        return {QStringLiteral("counter %1, %2").arg(b.CounterName.trimmed()).arg(b.CounterValue), {}, {}};
    QStringList parts;
    const bool faceDown = c.FaceDown == -1;
    if (faceDown) {
        parts << QStringLiteral("face-down card");
    } else {
        parts << c.Name.trimmed();
        if (!c.PT.trimmed().isEmpty())
            parts << c.PT.trimmed();
    }
    if (b.Sideways())
        parts << QStringLiteral("tapped");
    if (c.HasCounter == -1 && b.CounterLoaded)
        parts << QStringLiteral("counter %1").arg(b.CounterValue);
    const QString owner = c.Owner == 1 ? state_.Settings.Playtest.Player1Name : c.Owner == 2 ? state_.Settings.Playtest.Player2Name : QString();
    if (!owner.trimmed().isEmpty())
        parts << owner.trimmed();
    if (faceDown)
        return {parts.join(QStringLiteral(", ")), {}, {}};
    return {parts.join(QStringLiteral(", ")), b.ToolTip, b.ToolTip};
}

QString PlaytestTable::ViewRequest(int slot) const
{
    if (!ValidSlot(slot))
        return {};
    const CardObject& c = CardInfo[size_t(slot)];
    return StoredName(c) + QStringLiteral("\t|") + c.Edition.trimmed();
}

// --- Zone lists -------------------------------------------------------------------

ZoneList& PlaytestTable::List(int player, Zone zone)
{
    return zones_[size_t(player == 2 ? 2 : 1)][size_t(zone)];
}

const ZoneList& PlaytestTable::List(int player, Zone zone) const
{
    return zones_[size_t(player == 2 ? 2 : 1)][size_t(zone)];
}

QString PlaytestTable::ZoneName(int player, Zone zone)
{
    return QStringLiteral("%1(%2)").arg(QLatin1String(ZoneWords[int(zone)])).arg(player);
}

int PlaytestTable::PlayerOfZone(const QString& zoneName)
{
    return zoneName.right(2) == QLatin1String("1)") ? 1 : 2;
}

bool PlaytestTable::ZoneOfName(const QString& zoneName, Zone& zone)
{
    const QString head = zoneName.left(4);
    if (head == QLatin1String("Hand"))
        zone = Zone::Hand;
    else if (head == QLatin1String("Libr"))
        zone = Zone::Library;
    else if (head == QLatin1String("Grav"))
        zone = Zone::Graveyard;
    else if (head == QLatin1String("Out_"))
        zone = Zone::OutOfPlay;
    else
        return false;
    return true;
}

void PlaytestTable::Draw(int player)
{
    ZoneList& library = List(player, Zone::Library);
    if (library.Count() == 0)
        return;
    const QString entry = zone::FaceUp(library.Row(0));
    if (entry.isEmpty())
        return;
    library.RemoveRow(0);
    if (library.Count() > 0) {
        library.Selected = 0;
        library.TopRow = 0;
    }
    ZoneList& hand = List(player, Zone::Hand);
    hand.Rows.append(entry);
    hand.Selected = hand.Count() - 1;
}

void PlaytestTable::DiscardRandomCard(int player)
{
    ZoneList& hand = List(player, Zone::Hand);
    const int n = hand.Count();
    if (n == 0)
        return;
    const float r = float(random_.Next());
    // A draw just below 1 may round up to 1 in single precision.
    const int k = std::min(int(float(n) * r), n - 1);
    const QString entry = hand.Row(k);
    if (entry.isEmpty())
        return;
    const qsizetype tab = entry.indexOf(QLatin1Char('\t'));
    if (tab >= 0)
        questions_.Ask(QStringLiteral("Discarding ") + entry.left(tab), msgstyle::Information);
    hand.Selected = k;
    hand.RemoveRow(k);
    List(player, Zone::Graveyard).InsertRow(0, entry);
}

void PlaytestTable::MulliganHand(int player)
{
    ZoneList& hand = List(player, Zone::Hand);
    ZoneList& library = List(player, Zone::Library);
    while (hand.Count() > 0) {
        library.Rows.append(hand.Row(0));
        hand.RemoveRow(0);
    }
    ShufflePlayerDeck(player);
    const int n = MulliganCount[size_t(player)];
    for (int i = 0; i < n; ++i)
        Draw(player);
    int16_t& count = MulliganCount[size_t(player)];
    count = int16_t(std::max(1, count - 1));
}

void PlaytestTable::RevealLibrary(int player)
{
    for (QString& row : List(player, Zone::Library).Rows)
        row = zone::FaceUp(row);
}

void PlaytestTable::RemoveGraveyard(int player)
{
    List(player, Zone::Graveyard).Clear();
}

void PlaytestTable::GraveyardToLibrary(int player)
{
    ZoneList& grave = List(player, Zone::Graveyard);
    ZoneList& library = List(player, Zone::Library);
    const int n = grave.Count();
    for (int i = 0; i < n; ++i) {
        library.Rows.append(grave.Row(0));
        grave.RemoveRow(0);
    }
    ShuffleLibrary(player);
}

void PlaytestTable::ShuffleLibrary(int player)
{
    ZoneList& library = List(player, Zone::Library);
    if (library.Count() == 0)
        return;
    SortList.clear();
    for (const QString& row : library.Rows) {
        const int key = std::min(999, int(random_.Next() * 900 + 100));
        SortList.append(QLatin1Char(' ') + QString::number(key) + zone::FaceDown(row));
    }
    std::stable_sort(SortList.begin(), SortList.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    library.Clear();
    for (const QString& row : SortList)
        library.Rows.append(row.mid(4));
}

Outcome PlaytestTable::ListMenuAction(int item, const QString& entry, QPoint tableCenter)
{
    const int player = PlayerOfZone(ActiveZone);
    Zone zone{};
    const bool known = ZoneOfName(ActiveZone, zone);
    switch (item) {
    case 10:
    case 20: {
        if (entry.isEmpty() || !known)
            return Outcome::Finished();
        ZoneList& source = List(player, zone);
        if (SelectedSlot < 0 || SelectedSlot >= source.Count())
            return Outcome::Finished();
        source.RemoveRow(SelectedSlot);
        ZoneList& library = List(player, Zone::Library);
        if (item == 10)
            library.InsertRow(0, zone::FaceDown(entry));
        else
            library.Rows.append(zone::FaceDown(entry));
        return Outcome::Finished();
    }
    case 30: {
        if (!known)
            return Outcome::Finished();
        ZoneList& source = List(player, zone);
        QString name = entry;
        const PlacedObject made = CreateCard(int16_t(player), name, tableCenter);
        if (made.Slot == -1)
            return made.End;
        DrawCardBack(Box(made.Slot), 0, Backs);
        Card(made.Slot).FaceDown = -1;
        source.RemoveRow(SelectedSlot);
        return Outcome::Finished();
    }
    case 40:
        // Discard at random from the hand the menu was opened on.
        if (known && zone == Zone::Hand)
            DiscardRandomCard(player);
        return Outcome::Finished();
    default:
        return Outcome::Finished();
    }
}

// --- Decks and game flow ----------------------------------------------------------

Outcome PlaytestTable::LoadDeck(const QString& path, int player)
{
    if (path.isEmpty())
        return Outcome::Stopped();
    // A file there of no kind is refused with why (a deck another program
    // changed is no deck any more); any other file is no deck.
    const CardFileKind found = CardFileKindOf(path);
    if (found.Kind == DatabaseKind::None && FileExists(path))
        return NoKindRefusal(path, found);
    if (found.Kind != DatabaseKind::Deck)
        return Outcome::RefusedBecause(QStringLiteral("You can only load Deck database types."), msgstyle::Information);
    try {
        DatabasePtr db = OpenDatabase(path, false, true);
        RecordsetPtr cards = db->OpenRecordset(QStringLiteral("Cards"), RecordsetType::Table);
        PlayerDeckPath[size_t(player)] = path;
        ClearPlayer(player);
        ZoneList& library = List(player, Zone::Library);
        library.Clear();
        int count = 0;
        for (; !cards->Eof(); cards->MoveNext()) {
            const QString name = CardBaseName(cards->Value(QStringLiteral("Name")).toString());
            const QString edition = cards->Value(QStringLiteral("Edition")).toString();
            const QString cost = cards->Value(QStringLiteral("Cost")).toString();
            // Only the copies outside the sideboard go into the library.
            const int copies = std::max(0, Copies(cards->Value(QStringLiteral("Qty"))) -
                                               std::max(0, Copies(cards->Value(QStringLiteral("Sideboard")))));
            const QString entry = zone::FaceDown(zone::MakeEntry(name, cost, edition));
            for (int i = 0; i < copies; ++i) {
                library.Rows.append(entry);
                if (++count > MaxDeckCopies) {
                    // The extra copy is not kept.
                    library.Rows.removeLast();
                    return Outcome::FailedWith(QStringLiteral("Error: Deck too large (>300 cards)"), 0,
                                               msgstyle::Information);
                }
            }
        }
        cards->Close();
        db->Close();
    } catch (const std::exception& e) {
        return Outcome::FailedWith(QStringLiteral("Deck Load Error\r") + Describe(e));
    }
    if (OnDeckLoaded)
        OnDeckLoaded();
    return Outcome::Finished();
}

void PlaytestTable::ClearPlayer(int player)
{
    List(player, Zone::Graveyard).Clear();
    List(player, Zone::OutOfPlay).Clear();
    List(player, Zone::Hand).Clear();
    for (int slot = 1; slot <= MaxCardObjects; ++slot) {
        const CardObject& c = Card(slot);
        if (c.InUse == -1 && c.Owner == player)
            RemoveObject(slot);
    }
    MulliganCount[size_t(player)] = 6;
}

void PlaytestTable::NewGame(const std::array<std::optional<QStringList>, 3>& deckLists)
{
    for (int p : {1, 2}) {
        ClearPlayer(p);
        if (deckLists[size_t(p)]) {
            ZoneList& library = List(p, Zone::Library);
            library.Clear();
            for (const QString& line : *deckLists[size_t(p)])
                library.Rows.append(QStringLiteral("(face down)\t") + line);
        } else {
            const Outcome loaded = LoadDeck(PlayerDeckPath[size_t(p)], p);
            if (loaded.ToTell())
                questions_.Ask(loaded.Reason, loaded.Style);
        }
    }
    ClearPlayer(1);
    ClearPlayer(2);
    ShuffleLibrary(1);
    ShuffleLibrary(2);
    for (int p : {1, 2}) {
        ZoneList& library = List(p, Zone::Library);
        ZoneList& hand = List(p, Zone::Hand);
        for (int i = 0; i < 7 && library.Count() > 0; ++i) {
            hand.Rows.append(zone::FaceUp(library.Row(0)));
            library.RemoveRow(0);
            hand.TopRow = hand.Count() - 1;
        }
    }
}

int PlaytestTable::CardsInPlay(int player) const
{
    int n = 0;
    for (int slot = 1; slot <= MaxCardObjects; ++slot) {
        const CardObject& c = CardInfo[size_t(slot)];
        if (c.InUse != 0 && c.Owner == player)
            ++n;
    }
    return n;
}

QString PlaytestTable::CountCardsText(const QString& caption1, const QString& caption2) const
{
    QString text;
    const QString crlf = QStringLiteral("\r\n");
    for (int p : {1, 2}) {
        text += (p == 1 ? caption1 : caption2) + crlf;
        auto row = [&](const char* label, int n) {
            text += QLatin1String(label) + QLatin1Char('\t') + QString::number(n) + crlf;
        };
        row("Hand   ", List(p, Zone::Hand).Count());
        row("Library", List(p, Zone::Library).Count());
        row("Graveyd", List(p, Zone::Graveyard).Count());
        row("Removed", List(p, Zone::OutOfPlay).Count());
        row("In Play", CardsInPlay(p));
        text += crlf;
    }
    return text;
}

// --- Drag and drop ----------------------------------------------------------------

int PlaytestTable::DropRow(double yTwips, double rowHeightTwips, int topRow, int count)
{
    const double y = vb::RoundHalfEven(yTwips);
    const double h = vb::RoundHalfEven(rowHeightTwips);
    const int r = h > 0 ? int(std::trunc(y / h)) : 0;
    const int row = topRow + r;
    return row >= 0 && row < count ? row : count;
}

void PlaytestTable::DropListOnList(int srcPlayer, Zone srcZone, int dstPlayer, Zone dstZone, int row)
{
    ZoneList& source = List(srcPlayer, srcZone);
    ZoneList& target = List(dstPlayer, dstZone);
    const int from = SelectedSlot;
    if (from < 0 || from >= source.Count())
        return;
    if (&source == &target) {
        if (row >= target.Count())
            row = target.Count() - 1;
        const QString entry = source.Row(from);
        source.RemoveRow(from);
        target.InsertRow(row, entry);
        target.Selected = row;
        return;
    }
    const QString entry = source.Row(from);
    if (entry.isEmpty())
        return;
    source.RemoveRow(from);
    target.InsertRow(row, zone::FaceUp(entry));
    target.Selected = std::clamp(row, 0, target.Count() - 1);
}

void PlaytestTable::DropCardOnList(int slot, int dstPlayer, Zone dstZone, int row)
{
    if (!ValidSlot(slot) || Card(slot).InUse == 0)
        return;
    const CardObject& c = Card(slot);
    const QString name = c.Name.trimmed();
    if (name.isEmpty() || name == QLatin1String("COUNTER"))
        return;
    ZoneList& target = List(dstPlayer, dstZone);
    target.InsertRow(row, ZoneEntryOfCard(c));
    target.Selected = std::clamp(row, 0, target.Count() - 1);
    RemoveObject(slot);
}

PlacedObject PlaytestTable::DropListOnTable(int player, Zone zone, QPoint at)
{
    ZoneList& source = List(player, zone);
    const int from = SelectedSlot;
    QString entry = source.Row(from);
    if (entry.isEmpty())
        return {};
    if (IsOn(state_.Settings.DebugLog))
        state_.Trace.Write(QStringLiteral("CreateCard ") + QString::number(player) + entry + QLatin1Char(' ') +
                           QString::number(at.x()) + QLatin1Char(' ') + QString::number(at.y()));
    const PlacedObject made = CreateCard(int16_t(player), entry, at);
    const int slot = made.Slot;
    if (slot == -1)
        return made;
    RedrawCard(slot);
    if (Card(slot).TappedOnEntry == -1)
        TapUntap(slot);
    source.RemoveRow(from);
    return made;
}

// --- Tokens and generic counters ------------------------------------------------------

PlacedObject PlaytestTable::CreateCardFromAnswer(int player, const QString& answer, QPoint center)
{
    if (answer.isEmpty() || !answer.contains(QLatin1Char('|')))
        return {};
    QString rest = answer;
    qsizetype bar = rest.indexOf(QLatin1Char('|'));
    QString name = rest.left(bar);
    rest = rest.mid(bar + 1);
    if (name.isEmpty())
        return {};
    const QString typed = name;
    const PlacedObject made = CreateCard(int16_t(player), name, center);
    const int slot = made.Slot;
    if (slot == -1)
        return made;
    CardObject& c = Card(slot);
    c.Name = CutToWidth(typed, CardObjectWidths::Name);
    bar = rest.indexOf(QLatin1Char('|'));
    if (bar >= 0) {
        c.PT = CutToWidth(rest.left(bar), CardObjectWidths::PT);
        rest = rest.mid(bar + 1);
    }
    bar = rest.indexOf(QLatin1Char('|'));
    if (bar >= 0) {
        const QString code = rest.left(bar);
        int16_t row = 1;
        c.CardColor = GetCardRGBColor(state_, questions_, row, code);
        c.TextColor = ReadableTextColor(c.CardColor);
        c.ColorCode = code.trimmed();
        rest = rest.mid(bar + 1);
    }
    c.Picture = CutToWidth(rest, CardObjectWidths::Picture);
    RedrawCard(slot);
    return made;
}

PlacedObject PlaytestTable::CreateCounter(const QString& name, QPoint topLeft)
{
    const int slot = GetCardNumber();
    if (slot == -1)
        return {-1, Outcome::RefusedBecause(QStringLiteral("Too Many Objects in Play"), msgstyle::Information)};
    try {
        CardObject& c = Card(slot);
        c.Name = QStringLiteral("COUNTER");
        c.HasCounter = -1;
        c.CardColor = 0xC0C0C0;
        c.TextColor = ReadableTextColor(c.CardColor);
        CardBox& b = Box(slot);
        b = CardBox{};
        b.Loaded = true;
        b.Outer = QSize(60, 50);
        b.Pos = topLeft;
        b.Background = QColor(0xC0, 0xC0, 0xC0);
        b.Clear();
        b.CounterLoaded = true;
        b.CounterValue = 0;
        b.CounterMin = -9;
        b.CounterMax = 99;
        b.CounterPos = QPoint(7, 15);
        b.CounterSize = QSize(45, 30);
        b.CounterName = name;
        {
            QPainter p(&b.Surface);
            p.fillRect(QRect(0, 0, b.Surface.width(), b.CounterPos.y() - 2), QColor(0xFF, 0xFF, 0x80));
            p.setFont(CardFont());
            p.setPen(Qt::black);
            p.drawText(0, QFontMetrics(CardFont(), &b.Surface).ascent(), name);
        }
    } catch (...) {
        RemoveObject(slot); // nothing half made stays on the table
        throw;
    }
    BringToFront(slot);
    Box(slot).Visible = true;
    return {slot, Outcome::Finished()};
}
