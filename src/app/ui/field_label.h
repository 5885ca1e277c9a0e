#pragma once

class QLabel;
class QWidget;

// Ties a label to the field it names: the label's mnemonic (if it has one)
// takes the focus to the field, and a screen reader tells the label as what
// the field is for (a list or a table, which read no label, takes the
// label's text as its name).
void TieLabel(QLabel* label, QWidget* field);
