#pragma once

#include "analysis/statistics_report.h"

#include <QWidget>

class QTextEdit;

// A plain statistics window: the six panes of the statistics report.
class StatsForm : public QWidget {
    Q_OBJECT
public:
    explicit StatsForm(QWidget* owner = nullptr);

    // Shows the panes (RTF) in the six boxes.
    void Apply(const StatsPanes& panes);

    QTextEdit* rtbstats() const { return boxes_[0]; }
    QTextEdit* rtbcolor() const { return boxes_[1]; }
    QTextEdit* rtbtype() const { return boxes_[2]; }
    QTextEdit* rtbrarity() const { return boxes_[3]; }
    QTextEdit* rtbedition() const { return boxes_[4]; }
    QTextEdit* rtbcc() const { return boxes_[5]; }

private:
    QTextEdit* boxes_[6] = {};
};
