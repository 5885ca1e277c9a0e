#include "app/print_format.h"

#include "app/database_kinds.h"

#include <vector>

namespace {

struct Slot {
    const char* name;
    int16_t tab;
    int16_t width;
    bool visible;
};

// The built-in field slots. The last slots of each kind (PrintFormat, and
// Japanese and Korean for Language) complete the kind's fields and are hidden.
const std::vector<Slot> DeckSlots = {
    {"Qty", 3, 60, true}, {"Name", 31, 300, true}, {"Color", 4, 60, true}, {"Cost", 8, 120, true},
    {"Type", 20, 250, true}, {"P/T", 8, 100, true}, {"Sideboard", 3, 60, true}, {"Note", 8, 250, true},
    {"Text", 70, 1150, true}, {"Rarity", 3, 60, false}, {"Edition", 4, 80, false}, {"Value", 8, 120, false},
    {"Tourney", 16, 250, false}, {"Misc", 15, 250, false}, {"Lang", 4, 80, false}, {"LangName", 31, 300, false},
    {"Mana", 3, 60, false}, {"PrintFormat", 3, 60, false},
};
const std::vector<Slot> InventorySlots = {
    {"Qty", 3, 60, true}, {"Buy", 3, 60, true}, {"Sell", 3, 60, true}, {"Name", 31, 300, true},
    {"Value", 8, 120, true}, {"Rarity", 3, 60, true}, {"Edition", 4, 80, true}, {"Color", 4, 60, true},
    {"Note", 8, 350, true}, {"Artist", 10, 300, false}, {"Misc", 15, 250, false}, {"Type", 20, 250, false},
    {"Used", 3, 60, false}, {"Lang", 4, 80, false}, {"LangName", 31, 300, false}, {"Seq", 3, 60, false},
    {"PrintFormat", 3, 60, false},
};
const std::vector<Slot> MasterSlots = {
    {"Edition", 4, 80, true}, {"Color", 4, 60, true}, {"Name", 31, 300, true}, {"Rarity", 3, 60, true},
    {"Type", 20, 250, true}, {"Value", 8, 120, true}, {"Cost", 8, 120, true}, {"P/T", 7, 100, true},
    {"Text", 70, 1300, true}, {"Artist", 20, 300, false}, {"Flavor", 70, 600, false}, {"Tourney", 16, 250, false},
    {"Misc", 15, 250, false}, {"Picture", 70, 350, false}, {"Mana", 70, 350, false}, {"Seq", 4, 60, false},
    {"PrintFormat", 3, 60, false},
};
const std::vector<Slot> LanguageSlots = {
    {"Name", 31, 300, true}, {"German", 31, 300, true}, {"French", 31, 300, true}, {"Italian", 31, 300, true},
    {"Spanish", 31, 300, true}, {"Portuguese", 31, 300, true}, {"Chinese", 31, 300, true}, {"Note", 31, 300, true},
    {"Japanese", 31, 300, false}, {"Korean", 31, 300, false},
};

} // namespace

QString FixedText(const QString& text, int width)
{
    if (text.size() >= width)
        return text.left(width);
    return text + QString(width - text.size(), u' ');
}

void SetDefaultPrintFormat(DatabaseKind Kind, PrintFormatType& Format)
{
    const std::vector<Slot>* table = nullptr;
    switch (Kind) {
    case DatabaseKind::Deck: table = &DeckSlots; break;
    case DatabaseKind::Inventory: table = &InventorySlots; break;
    case DatabaseKind::Master: table = &MasterSlots; break;
    case DatabaseKind::Language: table = &LanguageSlots; break;
    default: return;
    }
    const size_t k = KindIndex(Kind);
    Format.FieldCount[k] = static_cast<int16_t>(table->size());
    Format.FontName[k] = FixedText(QStringLiteral("Arial"), PrintFormatType::FontNameWidth);
    Format.FontSize[k] = 8;
    Format.Orientation[k] = QStringLiteral("P");
    Format.Columns[k] = Kind == DatabaseKind::Inventory ? 2 : 1;
    for (int i = 0; i < PrintFormatType::Slots; ++i) {
        Format.FieldName[k][i] = FixedText(QString(), PrintFormatType::FieldNameWidth);
        Format.AsciiTabStop[k][i] = 0;
        Format.FieldLength[k][i] = 0;
        Format.Visible[k][i] = 0;
    }
    int i = 0;
    for (const Slot& s : *table) {
        Format.FieldName[k][i] = FixedText(QString::fromLatin1(s.name), PrintFormatType::FieldNameWidth);
        Format.AsciiTabStop[k][i] = s.tab;
        Format.FieldLength[k][i] = s.width;
        Format.Visible[k][i] = s.visible ? 1 : 0;
        ++i;
    }
}
