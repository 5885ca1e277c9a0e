#pragma once

#include "app/ui/menu_item.h"

#include <QString>
#include <functional>
#include <span>
#include <vector>

// A window's menus written as a table: one row per item, in the order the
// user sees them. A `Menu` row opens a menu (on the menu bar, or a submenu
// of the menu it sits in) and an `End` row closes it; between them,
// `Item` rows are items and "-" captions separators. A row without a
// handler is shown disabled until its command is connected elsewhere
// (`AddMenuCommand`). A row may stand for `Count` items numbered from `First`:
// "%1" in its name or caption is the number, and an indexed handler gets it.
enum class MenuRowKind { Menu, Item, End };

namespace menurow {
constexpr unsigned Hidden = 1;    // built invisible (shown later by the window)
constexpr unsigned Checkable = 2; // a check mark item
} // namespace menurow

template <class Owner>
struct MenuRow {
    MenuRowKind Kind = MenuRowKind::Item;
    const char* Name = "";
    const char* Caption = "";
    const char* Shortcut = "";
    void (Owner::*Handler)() = nullptr;
    void (Owner::*IndexedHandler)(int) = nullptr;
    int First = 0;
    int Count = 1;
    unsigned Flags = 0;
};

// The rows of an owner's table, written `R::Item(...)` with `using R = MenuRows<Owner>;`.
template <class Owner>
struct MenuRows {
    using Row = MenuRow<Owner>;
    using Handler = void (Owner::*)();
    using IndexedHandler = void (Owner::*)(int);

    static constexpr Row Menu(const char* name, const char* caption) { return {MenuRowKind::Menu, name, caption}; }
    static constexpr Row End() { return {MenuRowKind::End}; }
    static constexpr Row Item(const char* name, const char* caption, const char* shortcut = "",
                              Handler handler = nullptr, unsigned flags = 0)
    {
        return {MenuRowKind::Item, name, caption, shortcut, handler, nullptr, 0, 1, flags};
    }
    // Items whose handler takes a number: `count` of them from `first` (the
    // number goes into "%1" of the name and caption), or one item (count 1)
    // whose handler gets `first`.
    static constexpr Row Numbered(const char* name, const char* caption, IndexedHandler handler, int first,
                                  int count = 1, unsigned flags = 0)
    {
        return {MenuRowKind::Item, name, caption, "", nullptr, handler, first, count, flags};
    }
    static constexpr Row Line(const char* name, unsigned flags = 0) { return Item(name, "-", "", nullptr, flags); }
};

// How a window makes a menu and an item (and keeps them by name): menu ==
// nullptr for a menu of the menu bar.
struct MenuMaker {
    std::function<QMenu*(QMenu* parent, const QString& name, const QString& caption)> AddMenu;
    std::function<QAction*(QMenu* menu, const QString& name, const QString& caption, const QString& shortcut,
                           std::function<void()> action)>
        AddItem;
};

// Builds the rows into `into` (nullptr: the menu bar, through the maker's
// AddMenu).
template <class Owner>
void BuildMenuTable(Owner& owner, std::span<const MenuRow<Owner>> rows, QMenu* into, const MenuMaker& make)
{
    std::vector<QMenu*> open{into};
    for (const MenuRow<Owner>& row : rows) {
        switch (row.Kind) {
        case MenuRowKind::Menu:
            open.push_back(make.AddMenu(open.back(), QString::fromLatin1(row.Name), QString::fromLatin1(row.Caption)));
            break;
        case MenuRowKind::End:
            if (open.size() > 1)
                open.pop_back();
            break;
        case MenuRowKind::Item:
            for (int n = row.First; n < row.First + row.Count; ++n) {
                QString name = QString::fromLatin1(row.Name);
                QString caption = QString::fromLatin1(row.Caption);
                if (name.contains(QLatin1String("%1")))
                    name = name.arg(n);
                if (caption.contains(QLatin1String("%1")))
                    caption = caption.arg(n);
                std::function<void()> action;
                if (row.Handler)
                    action = [&owner, h = row.Handler] { (owner.*h)(); };
                else if (row.IndexedHandler)
                    action = [&owner, h = row.IndexedHandler, n] { (owner.*h)(n); };
                QAction* a = make.AddItem(open.back(), name, caption, QString::fromLatin1(row.Shortcut),
                                          std::move(action));
                if (row.Flags & menurow::Checkable)
                    a->setCheckable(true);
                if (row.Flags & menurow::Hidden)
                    a->setVisible(false);
            }
            break;
        }
    }
}
