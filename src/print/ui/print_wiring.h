#pragma once

class Main;

// Connects card-list printing to the main window: File, Print, "&Card List"
// (Ctrl+P) asks which grids to print (ChooseForm) and prints each; a grid's
// "Print" toolbar button prints that grid. Printing asks for the printer,
// the title and the format (PrintFormat dialog) and prints the grid's rows.
void ConnectPrinting(Main& main);
