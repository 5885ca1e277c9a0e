/*
 * Turns window designs measured in twips into pixel geometry and enlarges controls whose captions
 * need more room than the design gave them. SizeWindowToDesign is the full path: it first fits the
 * captions, then works out a client size from the design less the window frame, widened to hold
 * the grown controls. That order matters, because the client size is read from where the controls
 * end. Controls grow right and down from a fixed top left corner; neighbours are not moved.
 */
#include "app/ui/window_metrics.h"

#include "platform/richtext/font_substitution.h"
#include "platform/text/vb.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>

namespace {

// A dpi of 0 stands for "no widget" and falls back to the design's own scale. The result is
// rounded to the nearest pixel, not cut off.
int toPx(double twips, int dpi) { return int(std::lround(dpi > 0 ? vb::TwipsToPixels(twips, dpi) : twips / vb::DesignTwipsPerPixel)); }

// The usual frame of a window before the window system has given it one:
// borders of 4 pixels and a title bar of the style's height.
constexpr int UsualBorder = 4;
// Space a frame keeps right of and below what it holds.
constexpr int GroupBoxMargin = 2;
// Room a frame's title needs beside its text (the indent of the frame line).
constexpr int GroupBoxTitleRoom = 8;

// A caption as it is drawn: the mnemonic marks taken out.
QString shownText(QString text)
{
    // Double marks are parked as a control character first, so that removing the single ones
    // spares them: "Save && &Exit" becomes "Save & Exit".
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text;
}

// Room for text inside a push button of the given size.
QSize buttonTextRoom(const QPushButton* b, QSize size)
{
    const int margin = b->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b);
    const int frame = b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
    return QSize(size.width() - margin - 2 * frame, size.height() - 2 * frame);
}

// Breaks a caption into lines of at most `room` pixels at its blanks.
QStringList wrapWords(const QString& caption, const QFontMetrics& fm, int room)
{
    // Words are added to a line until the next would pass `room`. A single word wider than that
    // gets a line of its own, uncut, so callers must still check the widest line. Widths are taken
    // without mnemonic marks, but the returned lines keep them, and runs of blanks become one.
    QStringList lines;
    QString line;
    for (const QString& word : caption.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (!line.isEmpty() && fm.horizontalAdvance(shownText(longer)) > room) {
            lines << line;
            line = word;
        } else {
            line = longer;
        }
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

void fitButton(QPushButton* b)
{
    QString caption = b->text();
    // Breaks from an earlier fitting count as blanks, so a second run measures the whole caption
    // again.
    caption.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (caption.isEmpty())
        return;
    const QFontMetrics fm(b->font());
    const QSize room = buttonTextRoom(b, b->size());
    const int oneLine = fm.horizontalAdvance(shownText(caption));
    if (oneLine <= room.width())
        return;
    const QStringList lines = wrapWords(caption, fm, room.width());
    int widest = 0;
    for (const QString& l : lines)
        widest = std::max(widest, fm.horizontalAdvance(shownText(l)));
    if (lines.size() > 1 && lines.size() * fm.lineSpacing() <= room.height()) {
        b->setText(lines.join(QLatin1Char('\n')));
        // Only a word too long for the button makes a line wider than the room; the button then
        // grows by the excess.
        if (widest > room.width())
            b->resize(b->width() + widest - room.width(), b->height());
        return;
    }
    b->resize(b->width() + oneLine - room.width(), b->height());
}

void fitCombo(QComboBox* c)
{
    const QFontMetrics fm(c->font());
    int widest = 0;
    for (int i = 0; i < c->count(); ++i)
        widest = std::max(widest, fm.horizontalAdvance(c->itemText(i)));
    // Editable boxes and those without any item text keep their size.
    if (c->isEditable() || widest == 0)
        return;
    QStyleOptionComboBox opt;
    opt.initFrom(c);
    opt.rect = c->rect();
    // The style tells how much of the box is left for text beside the arrow. Growing the box by
    // the shortfall assumes those other parts keep their width: a text of 90 in a room of 80 adds
    // 90 + 4 - 80 = 14.
    const int room = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c).width();
    // The edit field keeps a few pixels of its own left of the text.
    constexpr int TextInset = 4;
    if (widest + TextInset > room)
        c->resize(c->width() + widest + TextInset - room, c->height());
}

void growTo(QWidget* w, QSize need)
{
    // Never shrinks: each dimension takes the larger of the present and the needed size.
    const QSize grown = w->size().expandedTo(need);
    if (grown != w->size())
        w->resize(grown);
}

} // namespace

double TwipsPerPixelX(const QWidget* w) { return vb::TwipsPerPixel(w ? w->logicalDpiX() : 0); }

double TwipsPerPixelY(const QWidget* w) { return vb::TwipsPerPixel(w ? w->logicalDpiY() : 0); }

int TwipsToPx(const QWidget* w, double twips) { return toPx(twips, w ? w->logicalDpiX() : 0); }

int TwipsToPxY(const QWidget* w, double twips) { return toPx(twips, w ? w->logicalDpiY() : 0); }

QFont WindowFont(const QString& family, double points, bool bold)
{
    QFont f(richtext::InstalledFontFamily(family));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

QRect TwipsRect(const QWidget* w, double left, double top, double width, double height)
{
    // Both edges are converted and the size is their difference, so controls that touch in the
    // design also touch in pixels. At 15 twips a pixel, left 100 and width 100 give edges 7 and
    // 13, thus a width of 6, and a neighbour at 200 starts at 13. Converting the width alone would
    // give 7 and overlap it. Negative sizes become 0.
    const int l = TwipsToPx(w, left);
    const int t = TwipsToPxY(w, top);
    return QRect(l, t, std::max(0, TwipsToPx(w, left + width) - l), std::max(0, TwipsToPxY(w, top + height) - t));
}

void PlaceControl(QWidget* control, double left, double top, double width, double height)
{
    if (control)
        control->setGeometry(TwipsRect(control, left, top, width, height));
}

void FitLabel(QLabel* label)
{
    // Labels that wrap, are empty or show a picture keep their designed size.
    if (!label || label->wordWrap() || label->text().isEmpty() || !label->pixmap().isNull())
        return;
    growTo(label, label->sizeHint());
}

void FitCaptions(QWidget* root)
{
    if (!root)
        return;
    QList<QWidget*> all = root->findChildren<QWidget*>();
    all.prepend(root);
    for (QWidget* w : all) {
        if (w != root && w->isWindow())
            continue;
        // Check boxes and radio buttons grow in width only, since the height asked for is capped
        // at the present one: 17 high with a hint of 20 stays 17.
        if (auto* label = qobject_cast<QLabel*>(w))
            FitLabel(label);
        else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w))
            growTo(w, QSize(w->sizeHint().width(), std::min(w->sizeHint().height(), std::max(w->height(), 1))));
        else if (auto* button = qobject_cast<QPushButton*>(w))
            fitButton(button);
        else if (auto* combo = qobject_cast<QComboBox*>(w))
            fitCombo(combo);
    }
    // A frame drawn from the table holds what was grown inside it.
    for (auto it = all.crbegin(); it != all.crend(); ++it) {
        // Runs backwards because findChildren lists a parent before its children: an inner frame
        // has to reach its final size before the outer one measures it. Frames with a layout are
        // skipped, as the layout arranges their contents.
        auto* frame = qobject_cast<QGroupBox*>(*it);
        if (!frame || frame->layout())
            continue;
        // childrenRect leaves out hidden children. QRect::right() is the last pixel inside, hence
        // the + 1: a child at 10 with width 50 ends at 59, and the frame needs 59 + 1 + 2 = 62.
        const QRect used = frame->childrenRect();
        if (used.isValid())
            growTo(frame, QSize(used.right() + 1 + GroupBoxMargin, used.bottom() + 1 + GroupBoxMargin));
        if (!frame->title().isEmpty())
            growTo(frame, QSize(QFontMetrics(frame->font()).horizontalAdvance(shownText(frame->title())) + GroupBoxTitleRoom,
                                frame->height()));
    }
}

QMargins WindowFrame(const QWidget* window)
{
    if (window) {
        if (const QWindow* handle = window->windowHandle()) {
            // Margins that are all zero are taken as not known yet, so the estimate below is used
            // unless the window is frameless. With a title bar of 18 that estimate is 22 at the
            // top and 4 on the other sides.
            const QMargins real = handle->frameMargins();
            if (!real.isNull())
                return real;
        }
        if (window->windowFlags() & Qt::FramelessWindowHint)
            return {};
    }
    const int title = window ? window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window) : 18;
    return QMargins(UsualBorder, UsualBorder + title, UsualBorder, UsualBorder);
}

QSize DesignClientSize(const QWidget* window, double outerWidth, double outerHeight)
{
    const QMargins frame = WindowFrame(window);
    // The design gives the outer size, so the frame comes off: 400 by 300 pixels less a frame of
    // 4, 22, 4 and 4 leaves 392 by 274. Controls reaching further win over the design, and the
    // result is at least 1 by 1.
    const QSize design(TwipsToPx(window, outerWidth) - frame.left() - frame.right(),
                       TwipsToPxY(window, outerHeight) - frame.top() - frame.bottom());
    const QRect used = window ? window->childrenRect() : QRect();
    QSize least(0, 0);
    if (used.isValid())
        least = QSize(used.right() + 1 + WindowContentMargin, used.bottom() + 1 + WindowContentMargin);
    return design.expandedTo(least).expandedTo(QSize(1, 1));
}

void SizeWindowToDesign(QWidget* window, double outerWidth, double outerHeight, WindowSizing sizing)
{
    if (!window)
        return;
    // Must come first: fitting may enlarge controls, and both the client size and the minimum size
    // are taken from their extent.
    FitCaptions(window);
    const QSize client = DesignClientSize(window, outerWidth, outerHeight);
    if (sizing == WindowSizing::Fixed) {
        window->setFixedSize(client);
        return;
    }
    const QRect used = window->childrenRect();
    // A resizable window cannot be made smaller than its controls reach; this limit leaves out the
    // content margin that the opening size includes.
    if (used.isValid())
        window->setMinimumSize(used.right() + 1, used.bottom() + 1);
    window->resize(client);
}
