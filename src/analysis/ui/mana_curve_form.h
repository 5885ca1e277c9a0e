#pragma once

#include "analysis/mana_curve.h"

#include <QRect>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

class QFontMetrics;

struct AppState;
class GridSlot;

// The mana-curve chart of the deck in one grid: seven bars of main-deck
// copies by converted cost. While it is open the main window redraws it
// (row changes, another active grid, a closed file).
class frmManaCurve : public QWidget {
    Q_OBJECT
public:
    frmManaCurve(AppState& state, const GridSlot& grid, QWidget* owner = nullptr);
    ~frmManaCurve() override;
    // Keeps the chart above other windows, or lets it go behind them.
    void SetOnTop(bool onTop);

    // Draws the chart of the grid's file (from now on the grid it shows);
    // `clear`: the grid holds no database.
    void Draw_Mana_Curve(const GridSlot& grid, bool clear);
    const GridSlot& GridShown() const { return *grid_; }

    // What the window shows now.
    enum class Shows { Chart, NoDatabase, NotADeck };
    Shows Showing() const { return shows_; }
    const CurveCounts& CurveCountsShown() const { return counts_; }
    int64_t CurveMax() const { return max_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // What the chart draws, in pixels: its texts and its bars with their counts.
    struct ChartText {
        QString Text;
        QRectF Place;
    };
    struct Bar {
        QRect Place;
        ChartText Count;
    };
    struct Chart {
        std::vector<ChartText> Texts;
        std::vector<Bar> Bars;
    };
    Chart chart(const QFontMetrics& fm) const;
    void showDrawnTexts();

    AppState& state_;
    const GridSlot* grid_;
    Shows shows_ = Shows::Chart;
    CurveCounts counts_{};
    int64_t max_ = 8;
    bool chartDrawn_ = false; // chart coordinates are in use
};

// Opens the chart window for the grid, or shows the open one as it is.
frmManaCurve* ShowManaCurveWindow(AppState& state, const GridSlot& grid, QWidget* owner);
// The open chart window of a state, or null.
frmManaCurve* OpenManaCurveWindow(const AppState& state);
