#include "playtest/table_places.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace {

// Most space kept between a card pushed in and the card it pushes.
constexpr int Gap = 2;

long area(const QRect& r) { return r.isEmpty() ? 0 : long(r.width()) * r.height(); }

// Pushes the cards in from the far edge along one axis (x when `across`,
// else y), as a wall moved in pushes them: a card that stands out past the
// edge moves in by as much as it stands out, and pushes the cards before it
// in its row (column) that it reaches, keeping their order.
void pushIn(std::vector<QRect>& now, const std::vector<QRect>& wanted, int room, bool across)
{
    auto start = [&](const QRect& r) { return across ? r.left() : r.top(); };
    auto end = [&](const QRect& r) { return across ? r.right() + 1 : r.bottom() + 1; };
    auto side = [&](const QRect& a, const QRect& b) {
        return across ? a.top() <= b.bottom() && b.top() <= a.bottom() : a.left() <= b.right() && b.left() <= a.right();
    };
    std::vector<size_t> order(now.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return end(wanted[a]) > end(wanted[b]); });
    for (size_t k = 0; k < order.size(); ++k) {
        const size_t i = order[k];
        int limit = room;
        for (size_t m = 0; m < k; ++m) {
            const size_t j = order[m];
            if (side(now[i], now[j]) && start(wanted[j]) >= end(wanted[i]))
                limit = std::min(limit, start(now[j]) - std::min(Gap, start(wanted[j]) - end(wanted[i])));
        }
        const int length = end(now[i]) - start(now[i]);
        const int at = std::max(0, std::min(start(now[i]), limit - length));
        if (across)
            now[i].moveLeft(at);
        else
            now[i].moveTop(at);
    }
}

} // namespace

std::vector<QPoint> PlacesOnTable(const std::vector<QRect>& wanted, QSize room)
{
    const size_t n = wanted.size();
    std::vector<QRect> now = wanted;
    pushIn(now, wanted, room.width(), true);
    pushIn(now, wanted, room.height(), false);

    // A card that still lies over a card more than it did at their places
    // (pushed against the far edge, or a row longer than the table) goes to
    // the nearest free place: beside one of the other cards, or at an edge.
    auto freeAt = [&](size_t i, const QRect& box) {
        for (size_t j = 0; j < n; ++j)
            if (j != i && area(box.intersected(now[j])) > area(wanted[i].intersected(wanted[j])))
                return false;
        return true;
    };
    for (size_t i = 0; i < n; ++i) {
        if (now[i] == wanted[i] || freeAt(i, now[i]))
            continue;
        const QSize size = now[i].size();
        std::vector<int> xs{now[i].x(), 0, room.width() - size.width()};
        std::vector<int> ys{now[i].y(), 0, room.height() - size.height()};
        for (size_t j = 0; j < n; ++j) {
            if (j == i)
                continue;
            xs.insert(xs.end(), {now[j].left() - size.width() - Gap, now[j].right() + 1 + Gap, now[j].left()});
            ys.insert(ys.end(), {now[j].top() - size.height() - Gap, now[j].bottom() + 1 + Gap, now[j].top()});
        }
        QRect best = now[i];
        long nearest = std::numeric_limits<long>::max();
        for (int x : xs) {
            if (x < 0 || x + size.width() > room.width())
                continue;
            for (int y : ys) {
                if (y < 0 || y + size.height() > room.height())
                    continue;
                const long dx = x - now[i].x(), dy = y - now[i].y();
                const QRect box(QPoint(x, y), size);
                if (dx * dx + dy * dy < nearest && freeAt(i, box)) {
                    nearest = dx * dx + dy * dy;
                    best = box;
                }
            }
        }
        now[i] = best;
    }
    std::vector<QPoint> at;
    at.reserve(n);
    for (const QRect& r : now)
        at.push_back(r.topLeft());
    return at;
}
