#include "app/ui/tab_stop_delegate.h"

#include <QFont>
#include <QFontMetricsF>
#include <QListWidget>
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
