#pragma once

class Main;

// Tools, Set Language: after the user picks a language, writes Lang and
// LangName of the selected rows of the active deck or inventory grid (the
// current row when none is selected).
void SetCardLanguage(Main& main);
