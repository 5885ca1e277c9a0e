#pragma once

#include "playtest/card_bitmaps.h"
#include "playtest/card_box.h"
#include "playtest/card_object.h"

#include <QPointF>
#include <QSize>
#include <QStringList>
#include <array>
#include <cstdint>

struct AppState;
class RandomSource;

// The four zones each player owns.
enum class Zone { Hand = 0, Library = 1, Graveyard = 2, OutOfPlay = 3 };

// One zone list: its rows (zone entries; row 0 first), the selected row (-1
// none) and the top visible row.
struct ZoneList {
    QStringList Rows;
    int Selected = -1;
    int TopRow = 0;

    int Count() const { return int(Rows.size()); }
    QString Row(int i) const { return i >= 0 && i < Rows.size() ? Rows.at(i) : QString(); }
    void Clear();
    void RemoveRow(int i);
    void InsertRow(int i, const QString& entry);
};

// The state of the playtest table, without widgets: the card objects with
// their boxes, each player's eight zone lists, and what the pop-up menus act
// on. The window turns mouse and keys into calls on it and shows what it
// holds. Positions and sizes are pixels of the window.
class PlaytestTable {
public:
    PlaytestTable(AppState& state, RandomSource& random);

    AppState& State() { return state_; }

    // --- Shared window-level state ------------------------------------------
    CardTable CardInfo{};
    std::array<CardBox, MaxCardObjects + 1> Boxes{};
    // The card slot or list row the open pop-up menu or the current drag acts on.
    int16_t SelectedSlot = 0;
    // Where the dragged object was grabbed (twips inside it).
    float GrabOffsetX = 0;
    float GrabOffsetY = 0;
    // "Hand(1)" ... "Out_Of_Play(2)", the graveyard spelled "Graveyard(p)".
    QString ActiveZone;
    // How many cards each player's next mulligan draws (index 1, 2).
    std::array<int16_t, 3> MulliganCount{0, 6, 6};
    // The hidden sorted scratch list of the last shuffle.
    QStringList SortList;

    // Outer size of an upright card (the template's size) and of a counter box.
    QSize CardTemplate{74, 95};
    QSize CounterTemplate{26, 19};
    // Screen twips per pixel, for distances given in twips.
    double TwipsPerPixelX = 15;
    double TwipsPerPixelY = 15;
    CardBacks Backs;

    // --- Card objects ----------------------------------------------------------
    void MarkAllFree();
    int GetCardNumber() { return ::GetCardNumber(CardInfo); }
    // Takes a slot and fills it from the master list, places its box centred on
    // center and makes it visible, without drawing it. Entry (a zone entry or a
    // bare name) comes back as the bare name. -1 when no card was made: the
    // table is full ("Too Many Cards in Play") or the entry is empty (the slot
    // is given back).
    int CreateCard(int16_t owner, QString& entry, QPoint center);
    // Upright, face up, drawn: colour, name, P/T, picture.
    void RedrawCard(int slot);
    // A quarter turn (tap or untap); a face-down card stays face down.
    void TapUntap(int slot);
    // Face up -> face down in the same orientation; face down -> face up, tapped.
    void FlipCard(int slot);
    void AddRemoveCounter(int slot);
    void RenameCard(int slot);
    void ChangePT(int slot);
    void SwapControl(int slot);
    void ToggleAutoUntap(int slot);
    // A copy, 100 twips right of and below the card's centre, upright and face up.
    int DuplicateCard(int slot);
    // The player's "UnTap" button.
    void UntapPlayer(int player);
    // Takes an object off the table and frees its slot.
    void RemoveObject(int slot);
    void SetCounterValue(int slot, int value);
    // Brings a box to the front.
    void BringToFront(int slot);
    // The card view's request for a card object: the stored 32-character name,
    // TAB, "|" and the edition code.
    QString ViewRequest(int slot) const;

    // --- Zone lists ------------------------------------------------------------
    ZoneList& List(int player, Zone zone);
    const ZoneList& List(int player, Zone zone) const;
    static QString ZoneName(int player, Zone zone);
    // The player (1 unless the name ends in "2)") and the zone of a zone name.
    static int PlayerOfZone(const QString& zoneName);
    static bool ZoneOfName(const QString& zoneName, Zone& zone);

    void Draw(int player);
    void DiscardRandomCard(int player);
    void MulliganHand(int player);
    void RevealLibrary(int player);
    void RemoveGraveyard(int player);
    void GraveyardToLibrary(int player);
    void ShuffleLibrary(int player);
    void ShufflePlayerDeck(int player) { ShuffleLibrary(player); }

    // The list menu's actions (item numbers 10, 20, 30, 40) on the entry in
    // FormTransferText, row SelectedSlot of the list ActiveZone names.
    // tableCenter: where "&Put into play face down" places the card.
    void ListMenuAction(int item, QPoint tableCenter);

private:
    CardObject& Card(int slot) { return CardInfo[size_t(slot)]; }
    CardBox& Box(int slot) { return Boxes[size_t(slot)]; }
    void PlaceCounter(int slot);
    // The quarter turn's trace while the Debug setting is on, else null.
    const RotateTrace* Trace();
    bool ValidSlot(int slot) const { return slot >= 1 && slot <= MaxCardObjects; }

    AppState& state_;
    RandomSource& random_;
    std::array<std::array<ZoneList, 4>, 3> zones_{};
    int nextZ_ = 1;
    RotateTrace trace_;
};
