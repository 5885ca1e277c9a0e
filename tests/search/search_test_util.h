#pragma once

#include "app/app_state.h"
#include "search/filter_dialog_state.h"

#include <QString>

namespace searchtest {

// Three editions (one whose code holds a quote) and three languages.
inline void addEditions(AppState& st)
{
    auto add = [&](const char* name, const char* abbr, uint8_t flags, int16_t inPrint) {
        EditionInfo e;
        e.Name = QString::fromUtf8(name);
        e.Abbr = QString::fromUtf8(abbr);
        e.Flags = flags;
        e.InPrint = inPrint;
        st.EditionDefs[static_cast<size_t>(st.EditionCount++)] = e;
    };
    add("Ice Age", "IA", 1 | 4, 0);
    add("Mirage", "MI", 1 | 2 | 4, -1);
    add("Odd Set", "O'B", 1, 0);
}

inline void addLanguages(AppState& st)
{
    auto add = [&](const char* name, const char* abbr) {
        LanguageInfo l;
        l.Name = QString::fromUtf8(name);
        l.Abbr = QString::fromUtf8(abbr);
        st.LanguageDefs[static_cast<size_t>(st.LanguageCount++)] = l;
    };
    add("English", "EN");
    add("German", "GE");
    add("French", "F");
}

// A dialog with every group fully chosen, sized for the state's tables.
inline FilterDialogState fullChoice(const AppState& st)
{
    FilterDialogState d;
    d.EditionsList.assign(static_cast<size_t>(st.EditionCount), true);
    d.LangList.assign(static_cast<size_t>(st.LanguageCount), true);
    return d;
}

// A dialog with nothing chosen in any group.
inline FilterDialogState nothingChosen(const AppState& st)
{
    FilterDialogState d;
    d.EditionsList.assign(static_cast<size_t>(st.EditionCount), false);
    d.LangList.assign(static_cast<size_t>(st.LanguageCount), false);
    d.ColorBox.fill(false);
    d.SpellType.fill(false);
    d.RarityBox.fill(false);
    d.PFBox.fill(false);
    return d;
}

} // namespace searchtest
