#pragma once

#include <QtGlobal>
#include <cstddef>
#include <new>
#include <unordered_map>
#include <vector>

namespace position_map_detail {
void* takePages(size_t bytes);
} // namespace position_map_detail

// The array's memory: a large one has all its pages made ready at once. A
// keyset's first rows land all over the array (its rowids follow the set's
// order, not their own), and a page made ready on each first write, one by
// one, costs many times one call for them all, paid by the window's thread
// while it takes the rows.
template <class T>
struct PagedAllocator {
    using value_type = T;
    PagedAllocator() = default;
    template <class U>
    PagedAllocator(const PagedAllocator<U>&) noexcept
    {
    }
    T* allocate(size_t n) { return static_cast<T*>(position_map_detail::takePages(n * sizeof(T))); }
    void deallocate(T* p, size_t) noexcept { ::operator delete(p); }
    template <class U>
    bool operator==(const PagedAllocator<U>&) const noexcept
    {
        return true;
    }
};

// Where each rowid of a keyset stands (rowid -> 0-based position). It holds
// only the rows entered so far: a hash while they are few or their rowids
// far apart, a plain array indexed by rowid once the rowids entered fill
// their range densely enough (the usual case of a table read whole), which
// takes 4 bytes a row instead of a hash node.
class PositionMap {
public:
    void clear();
    // The number of rows the map will hold once the whole set is entered
    // (0: unknown). Rowids that fill at least a quarter of their range as
    // measured against it go into the array at once, rather than through
    // the hash while the first part of the set is entered.
    void expect(size_t rows) { expected_ = rows; }
    // Enters a row; a rowid already entered keeps its position.
    void add(qint64 rowid, int position);
    void remove(qint64 rowid);
    // The position of a rowid, -1 when it was not entered.
    int find(qint64 rowid) const;
    size_t size() const { return count_; }
    // Heap bytes held (approximately, for the hash).
    size_t bytes() const;

private:
    bool inDense(qint64 rowid) const { return rowid >= base_ && rowid - base_ < qint64(dense_.size()); }
    void maybeGoDense();

    std::unordered_map<qint64, int> sparse_;
    qint64 sparseMin_ = 0, sparseMax_ = 0;
    std::vector<int, PagedAllocator<int>> dense_;  // position + 1 of rowid base_ + i; 0 for none
    qint64 base_ = 0;
    size_t count_ = 0;
    size_t expected_ = 0;
};
