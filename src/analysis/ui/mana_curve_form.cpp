#include "analysis/ui/mana_curve_form.h"

#include "app/app_state.h"
#include "app/settings.h"
#include "app/ui/window_metrics.h"
#include "app/ui/window_registry.h"
#include "db/database_kind.h"
#include "db/card_database.h"
#include "db/grid_slot.h"

#include <QPainter>
#include <QRegion>

namespace {
// The bars' purple, and the counts drawn on it (white: 9.4:1).
const QColor BarColor(0x80, 0x00, 0x80);
const QColor OnBarColor(Qt::white);
} // namespace

frmManaCurve::frmManaCurve(AppState& state, int grid, QWidget* owner) : QWidget(owner, Qt::Window), state_(state), grid_(grid)
{
    setObjectName(QStringLiteral("frmManaCurve"));
    setWindowTitle(QStringLiteral("Mana Curve"));
    Qt::WindowFlags flags = Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowCloseButtonHint;
    if (IsOn(state_.Settings.ManaCurveOnTop))
        flags |= Qt::WindowStaysOnTopHint;
    setWindowFlags(flags);
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    setPalette(p);
    SizeWindowToDesign(this, 5925, 4695);
    Draw_Mana_Curve(grid_, false);
}

frmManaCurve::~frmManaCurve() = default;

void frmManaCurve::SetOnTop(bool onTop)
{
    // Changing the flag hides the window; it comes back without taking the focus.
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (visible)
        show();
}

void frmManaCurve::Draw_Mana_Curve(int grid, bool clear)
{
    grid_ = grid;
    const int g = grid;
    const QString path = (g == 1 || g == 2) ? GridSlotOf(state_, g).Path() : QString();
    if (clear || path.isEmpty()) {
        shows_ = Shows::NoDatabase;
    } else if (CardFileKindOf(path).Kind != DatabaseKind::Deck) {
        shows_ = Shows::NotADeck;
    } else {
        // A file that cannot be read shows an empty chart.
        counts_ = ManaCurveCounts(path).value_or(CurveCounts{});
        max_ = CurveScaleTop(counts_);
        shows_ = Shows::Chart;
        chartDrawn_ = true;
    }
    update();
}

void frmManaCurve::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    // Chart coordinates: x from -1 (left) to 8 (right), y from M + 1 (top)
    // to -2 (bottom).
    const double w = width(), h = height();
    const double top = double(max_) + 1, bottom = -2;
    auto px = [&](double x) { return (x + 1) / 9.0 * w; };
    auto py = [&](double y) { return (top - y) / (top - bottom) * h; };
    auto textAt = [&](double x, double y, const QString& s) {
        painter.drawText(QPointF(px(x), py(y) + painter.fontMetrics().ascent()), s);
    };
    if (shows_ != Shows::Chart) {
        const QString text = shows_ == Shows::NoDatabase ? QStringLiteral("No Database Loaded!")
                                                         : QStringLiteral("No Mana Curve info for this type of database!");
        const double x = shows_ == Shows::NoDatabase ? 2 : 1;
        if (chartDrawn_)
            textAt(x, 6, text);
        else
            painter.drawText(QPointF(x / TwipsPerPixelX(this), 6 / TwipsPerPixelY(this) + painter.fontMetrics().ascent()), text);
        return;
    }
    for (int i = 1; i <= 7; ++i)
        textAt(i - 0.75, 0, i == 1 ? QStringLiteral("0-1") : i == 7 ? QStringLiteral("7+") : QLatin1Char(' ') + QString::number(i));
    textAt(3, -1.25, QStringLiteral("Casting Cost"));
    const QColor onGrey = painter.pen().color();
    const QFontMetrics fm = painter.fontMetrics();
    for (int i = 1; i <= 7; ++i) {
        const int64_t n = counts_[size_t(i - 1)];
        if (n == 0)
            continue;
        const QRect bar = QRectF(QPointF(px(i - 1), py(double(n))), QPointF(px(i), py(0))).toRect();
        painter.fillRect(bar, BarColor);
        // The count stands inside the top of its bar, in white on the
        // purple. A bar too low to hold it has it standing on its top
        // instead, clear of the bucket's label below; what of a count lies
        // on the grey (beside the bar, above it) is in the window's text
        // colour, so that all of it reads.
        const QString count = QLatin1Char(' ') + QString::number(n);
        QPointF at(px(i - 0.75), py(double(n) - 0.25));
        if (at.y() + fm.height() > bar.bottom())
            at.setY(bar.top() - fm.height());
        at.ry() += fm.ascent();
        painter.save();
        painter.setClipRect(bar);
        painter.setPen(OnBarColor);
        painter.drawText(at, count);
        painter.setClipRegion(QRegion(rect()).subtracted(QRegion(bar)));
        painter.setPen(onGrey);
        painter.drawText(at, count);
        painter.restore();
    }
}

frmManaCurve* OpenManaCurveWindow(const AppState& state) { return OpenWindow<frmManaCurve>(state).data(); }

frmManaCurve* ShowManaCurveWindow(AppState& state, int grid, QWidget* owner)
{
    QPointer<frmManaCurve>& open = OpenWindow<frmManaCurve>(state);
    if (!open) {
        open = new frmManaCurve(state, grid, owner);
        if (owner) {
            const QRect o = owner->frameGeometry();
            open->move(o.center() - QPoint(open->width() / 2, open->height() / 2));
        }
    }
    open->show();
    return open;
}
