#include "app/ui/tab_stop_delegate.h"

#include <QFont>
#include <QFontMetricsF>
#include <QListWidget>
#include <QTextLayout>
#include <cmath>
#include <gtest/gtest.h>

// The fields of a row stand at the first stop right of the text before
// them: the given stops first, then one every `Every` units after the last;
// with HideBeyondView a field whose stop lies past the visible width is not drawn.
TEST(TabStopDelegate, FieldsStandAtTheNextStop)
{
    QListWidget list;
    list.resize(400, 200);
    const QFont font = list.font();
    const double unit = DialogUnit(font);
    const QFontMetricsF fm(font);
    const double indent = 2;
    struct Case {
        const char* Name;
        TabStops Stops;
        QString Text;
        std::vector<double> Units; // expected stops of the fields after the first
    };
    const Case cases[] = {
        {"given stops", {.At = {15, 95, 109}}, "R\tLightning Bolt\tC", {15, 95}},
        {"every after the given", {.At = {30}, .Every = 30}, "a\tb\tc\td", {30, 60, 90}},
        {"every from the start", {.Every = 85}, "Shock\tTE", {85}},
        {"a long text passes a stop", {.Every = 10}, "A Rather Long Card Name\tX", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TabStopDelegate delegate(c.Stops, nullptr);
        const QList<TabStopDelegate::Field> fields = delegate.ShownFields(c.Text, font, &list);
        const QStringList parts = c.Text.split(u'\t');
        ASSERT_EQ(fields.size(), parts.size());
        EXPECT_DOUBLE_EQ(fields[0].X, indent);
        for (qsizetype i = 1; i < fields.size(); ++i) {
            EXPECT_EQ(fields[i].Text, parts[i]);
            const double textEnd = fields[i - 1].X + fm.horizontalAdvance(parts[i - 1]);
            EXPECT_GT(fields[i].X, textEnd);
            if (size_t(i - 1) < c.Units.size())
                EXPECT_NEAR(fields[i].X, c.Units[size_t(i - 1)] * unit, 1e-9);
            else // past a stop: the next multiple of Every
                EXPECT_LE(fields[i].X - textEnd, c.Stops.Every * unit + 1e-9);
        }
    }
}

TEST(TabStopDelegate, WhatLiesPastTheViewStaysHidden)
{
    QListWidget list;
    list.resize(200, 100);
    list.show();
    const int visible = list.viewport()->width();
    const double unit = DialogUnit(list.font());
    // A stop inside the view, one just past it.
    const double inside = (visible / 2) / unit;
    const double past = (visible + 10) / unit;
    TabStopDelegate hiding({.At = {inside, past}, .HideBeyondView = true}, nullptr);
    const auto shown = hiding.ShownFields("Name\tEdition\tHidden card", list.font(), &list);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1].Text, "Edition");
    TabStopDelegate showing({.At = {inside, past}}, nullptr);
    EXPECT_EQ(showing.ShownFields("Name\tEdition\tHidden card", list.font(), &list).size(), 3);
}

// Fields in columns in a list that hides what lies past its view: the last
// field shown (a cost) stays whole in sight, at its column where the text
// before it fits, after that text where it is wider than its column, and at
// the view's edge where the view holds no more; the text before it gives
// way, cut in its middle. A last field past the view is shown at its edge
// when asked; a last field wider than the room left is cut at the edge, the
// short field before it whole.
TEST(TabStopDelegate, ColumnsKeepTheLastFieldInSight)
{
    QListWidget list;
    list.resize(220, 100);
    list.show();
    const QFont font = list.font();
    const QFontMetricsF fm(font);
    const double unit = DialogUnit(font);
    const double view = list.viewport()->width();
    const double edge = view - 2; // the row's text keeps 2 pixels from the view's edge
    const double column = 40;      // units: the cost's column
    const QString shortName = QStringLiteral("Shock");
    const QString wider = QStringLiteral("Circle of Protection");
    const QString longName = QStringLiteral("Merfolk of the Pearl Trident of the Deep Seas Far Away");
    const QString cost = QStringLiteral("{2GGGG}");
    ASSERT_LT(2 + fm.horizontalAdvance(shortName), column * unit);
    ASSERT_GT(2 + fm.horizontalAdvance(wider), column * unit);
    ASSERT_LT(2 + fm.horizontalAdvance(wider) + 3 + fm.horizontalAdvance(cost), edge);
    ASSERT_GT(fm.horizontalAdvance(longName), view);
    const TabStops columns{.Every = column, .HideBeyondView = true, .Columns = true, .Elide = Qt::ElideMiddle};
    struct Case {
        const char* Name;
        TabStops Stops;
        QString Text;
        QString First;   // the first field as shown ("" for the name cut in its middle)
        QString Second;  // the second field as shown ("" for none; "cut" for cut at the edge)
        double SecondX;  // where it starts (-1: ends at the view's edge)
    };
    TabStops farStop = columns;
    farStop.Every = (view + 20) / unit;
    TabStops inSight = farStop;
    inSight.LastFieldInSight = true;
    TabStops faceDown = inSight;
    faceDown.Shown = [](const QString& text) { return text.section(u'\t', 0, 0); };
    const Case cases[] = {
        {"a short name, the cost at its column", columns, shortName + "\t" + cost, shortName, cost, column * unit},
        {"a wider name, the cost after it", columns, wider + "\t" + cost, wider, cost,
         2 + fm.horizontalAdvance(wider) + TabStopDelegate::ColumnGap},
        {"a long name, the cost at the edge", columns, longName + "\t" + cost, "", cost, -1},
        {"a cost past the view, hidden", farStop, shortName + "\t" + cost, shortName, "", 0},
        {"a cost past the view, in sight", inSight, wider + "\t" + cost, wider, cost, -1},
        {"what a row shows of its text", faceDown, wider + "\t" + cost, wider, "", 0},
        {"a long last field cut at the edge", columns, "4\t" + longName, "4", "cut", column * unit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TabStopDelegate delegate(c.Stops, nullptr);
        const QList<TabStopDelegate::Field> shown = delegate.ShownFields(c.Text, font, &list);
        ASSERT_FALSE(shown.isEmpty());
        const QString name = c.Text.section(u'\t', 0, 0);
        if (c.First.isEmpty()) {
            const qsizetype cut = shown[0].Text.indexOf(QChar(0x2026));
            ASSERT_GT(cut, 0) << shown[0].Text.toStdString();
            EXPECT_TRUE(name.startsWith(shown[0].Text.left(cut)));
            EXPECT_TRUE(name.endsWith(shown[0].Text.mid(cut + 1))) << shown[0].Text.toStdString();
        } else {
            EXPECT_EQ(shown[0].Text, c.First);
        }
        if (c.Second.isEmpty()) {
            EXPECT_EQ(shown.size(), 1);
            continue;
        }
        ASSERT_EQ(shown.size(), 2);
        const double end = shown[1].X + fm.horizontalAdvance(shown[1].Text);
        if (c.Second == "cut") {
            EXPECT_TRUE(shown[1].Text.contains(QChar(0x2026))) << shown[1].Text.toStdString();
            EXPECT_LE(end, edge + 0.5);
        } else {
            EXPECT_EQ(shown[1].Text, c.Second);
        }
        if (c.SecondX >= 0)
            EXPECT_NEAR(shown[1].X, c.SecondX, 1e-6);
        else
            EXPECT_NEAR(end, edge, 1e-6);
        EXPECT_LE(shown[0].X + fm.horizontalAdvance(shown[0].Text), shown[1].X);
    }
}

// A list whose rows wrap: each row as high as its lines at the view's
// width, the TABs at their stops; a short row one line high.
TEST(TabStopDelegate, WrappedRowsTakeTheirLines)
{
    QListWidget list;
    list.resize(200, 300);
    const TabStops stops{.Every = 32, .Wrap = true};
    auto* delegate = new TabStopDelegate(stops, &list);
    list.setItemDelegate(delegate);
    list.setResizeMode(QListView::Adjust);
    const QString longLine =
        QStringLiteral("   Cannot have more than 1 of \"Circle of Protection: Red\" in a deck (restricted)");
    list.addItems({QStringLiteral("Shuffling cards"), longLine, QStringLiteral("   Initial draw:\tShock")});
    list.show();
    const QFontMetricsF fm(list.font());
    const int one = list.visualItemRect(list.item(0)).height();
    EXPECT_GE(one, int(fm.height()));
    EXPECT_LT(one, int(2 * fm.lineSpacing()));
    EXPECT_GE(list.visualItemRect(list.item(1)).height(), int(2 * fm.lineSpacing()));
    for (int r = 0; r < list.count(); ++r) {
        QTextLayout layout(list.item(r)->text());
        delegate->LayOutLines(layout, list.font(), list.viewport()->width() - 4);
        EXPECT_LE(layout.boundingRect().width(), list.viewport()->width() - 4 + 0.5) << r;
        EXPECT_LE(layout.boundingRect().height(), list.visualItemRect(list.item(r)).height()) << r;
    }
    // The TAB of a row stops at the first multiple of 32 units past the text before it.
    QTextLayout layout(list.item(2)->text());
    delegate->LayOutLines(layout, list.font(), 1000);
    const QTextLine line = layout.lineAt(0);
    const int tab = int(list.item(2)->text().indexOf(u'\t'));
    const double every = 32 * DialogUnit(list.font());
    const double stop = line.cursorToX(tab + 1);
    EXPECT_GT(stop, line.cursorToX(tab));
    EXPECT_LE(stop - line.cursorToX(tab), every + 0.5);
    EXPECT_NEAR(std::remainder(stop, every), 0, 0.5);
}
