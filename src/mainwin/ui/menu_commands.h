#pragma once

#include <QString>

struct AppState;

class Main;

// The menu commands of the main window's grids: the Edit menu, the File
// menu's create and close commands, the View, Help, Database and Tools items
// that this program carries out itself. InstallMenuCommands connects them to
// the menu items and toolbar hooks of the window; the commands can also be
// called directly.
void InstallMenuCommands(Main& main);

// The Edit menu item of that index (0 Undo, 2 Cut, 3 Copy, 4 Paste, 5 Delete
// Row, 7 Select All); other indexes do nothing here.
void EditMenuItem(Main& main, int index);

// File, Create Deck (index 1) and Create Inventory (index 2).
void CreateDatabaseCommand(Main& main, int index);

// File, Close: empties the active grid's slot.
void CloseDatabaseCommand(Main& main);

// View, Hide/Unhide Columns.
void HideUnhideColumns(Main& main);

// Help items 1 (contents), 2 (search), 6 (home page), 7 (downloads), 9 (About).
void HelpMenuItem(Main& main, int index);

// The web pages of the Help menu.
QString HomePageAddress(const AppState& st);
QString DownloadsPageAddress(const AppState& st);
