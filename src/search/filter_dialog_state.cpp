#include "search/filter_dialog_state.h"

#include "app/app_state.h"

#include <algorithm>

const std::array<const char*, FilterColorCount> FilterColorCodes{"B", "U", "G", "R", "W", "Gld", "Art", "Lnd"};
const std::array<const char*, FilterColorCount> FilterColorCaptions{
    "Black", "Blue", "Green", "Red", "White", "Gold", "Artifacts", "Lands"};

const std::array<const char*, SpellTypeCount> SpellTypeEntries{
    "Artifact (non-creature)", "Instant", "Interrupt", "Land", "Sorcery",
    "Creature", "Enchantment", "Enchant {other}", "Mana Source"};

const std::array<const char*, SpellTypeCount> SpellTypeMarkers{
    "Mono Artifact", "Instant", "Interrupt", "\"Land\"", "Sorcery",
    "Smn*", "Enchantment", "Echt Crt", "Mana Source"};

const std::array<const char*, QuantityRowCount> QuantityFieldNames{"Qty", "Buy", "Sell"};

int EditionRows(const AppState& state)
{
    return std::clamp(state.EditionCount, 0, static_cast<int>(state.EditionDefs.size()));
}

int LanguageRows(const AppState& state)
{
    return std::clamp(state.LanguageCount, 0, static_cast<int>(state.LanguageDefs.size()));
}
