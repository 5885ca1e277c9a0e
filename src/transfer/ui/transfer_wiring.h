#pragma once

#include <QString>

class Main;
struct AppState;
class QWidget;

// Connects the Database menu's convert, import, export and edition commands
// of the main window and enables them.
void ConnectTransferCommands(Main& main);

// Database > Add Editions to Inventory: asks for an inventory and loads the
// editions the user chooses from the master list into it.
void AddEditionsToInventory(AppState& state, QWidget* owner);
