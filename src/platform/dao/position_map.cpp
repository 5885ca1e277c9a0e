#include "platform/dao/position_map.h"

#include <algorithm>
#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// The hash turns into an array once it holds this many rows and their rowids
// fill at least a quarter of their range.
constexpr size_t kDenseFrom = 1024;
constexpr qint64 kMaxSpread = 4;

} // namespace

namespace position_map_detail {

void* takePages(size_t bytes)
{
    void* p = ::operator new(bytes);
#ifdef MADV_POPULATE_WRITE
    if (bytes >= size_t(1) << 20) {
        // Whole pages inside the block; a system without the call leaves
        // them to be made ready as they are first written.
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        const auto first = (reinterpret_cast<uintptr_t>(p) + page - 1) & ~uintptr_t(page - 1);
        const auto end = (reinterpret_cast<uintptr_t>(p) + bytes) & ~uintptr_t(page - 1);
        if (end > first)
            madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
    }
#endif
    return p;
}

} // namespace position_map_detail

void PositionMap::clear()
{
    sparse_ = {};
    dense_ = {};
    base_ = 0;
    count_ = 0;
    expected_ = 0;
}

void PositionMap::add(qint64 rowid, int position)
{
    if (inDense(rowid)) {
        int& slot = dense_[size_t(rowid - base_)];
        if (slot == 0 && (sparse_.empty() || !sparse_.contains(rowid))) {
            slot = position + 1;
            ++count_;
        }
        return;
    }
    if (!dense_.empty() && rowid >= base_) {
        // Past the array: grow it while the rows still fill it densely.
        const qint64 span = rowid - base_ + 1;
        if (span <= kMaxSpread * qint64(std::max(count_ + 1, expected_)) && !sparse_.contains(rowid)) {
            // By half again, but not past the rows expected when they fit.
            const qint64 grown = std::max<qint64>(qint64(expected_), span);
            const size_t size = size_t(std::max<qint64>(span, std::min<qint64>(qint64(dense_.size()) * 3 / 2, grown)));
            dense_.reserve(size);  // exactly: resize alone would double it
            dense_.resize(size, 0);
            dense_[size_t(rowid - base_)] = position + 1;
            ++count_;
            return;
        }
    }
    if (sparse_.emplace(rowid, position).second) {
        if (sparse_.size() == 1 || rowid < sparseMin_)
            sparseMin_ = sparse_.size() == 1 ? rowid : std::min(sparseMin_, rowid);
        if (sparse_.size() == 1 || rowid > sparseMax_)
            sparseMax_ = sparse_.size() == 1 ? rowid : std::max(sparseMax_, rowid);
        ++count_;
        maybeGoDense();
    }
}

void PositionMap::maybeGoDense()
{
    if (!dense_.empty() || sparse_.size() < kDenseFrom)
        return;
    const qint64 span = sparseMax_ - sparseMin_ + 1;
    if (span > kMaxSpread * qint64(std::max(sparse_.size(), expected_)))
        return;
    base_ = sparseMin_;
    // Room at once for the rows expected, so the array is not made again
    // (a copy of megabytes) when the next rows reach past the first ones.
    dense_.assign(size_t(std::max<qint64>(span, qint64(expected_))), 0);
    for (const auto& [rowid, position] : sparse_)
        dense_[size_t(rowid - base_)] = position + 1;
    sparse_ = {};
}

void PositionMap::remove(qint64 rowid)
{
    if (inDense(rowid)) {
        int& slot = dense_[size_t(rowid - base_)];
        if (slot != 0) {
            slot = 0;
            --count_;
            return;
        }
    }
    count_ -= sparse_.erase(rowid);
}

int PositionMap::find(qint64 rowid) const
{
    // A rowid entered before the array grew over it stays in the hash.
    if (inDense(rowid) && dense_[size_t(rowid - base_)] != 0)
        return dense_[size_t(rowid - base_)] - 1;
    if (sparse_.empty())
        return -1;
    const auto it = sparse_.find(rowid);
    return it == sparse_.end() ? -1 : it->second;
}

size_t PositionMap::bytes() const
{
    // A hash node holds the pair and a next pointer; the buckets one pointer each.
    return dense_.capacity() * sizeof(int) + sparse_.size() * (sizeof(std::pair<const qint64, int>) + 2 * sizeof(void*))
           + sparse_.bucket_count() * sizeof(void*);
}
