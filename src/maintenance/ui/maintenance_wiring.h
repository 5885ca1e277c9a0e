#pragma once

class Main;

// Enables and connects the menu items of the database tools: Database >
// Repair, Duplicate, Copy Fields, Combine Duplicates; Tools > Import
// Rulings; File > Save As.
void ConnectMaintenance(Main& main);
