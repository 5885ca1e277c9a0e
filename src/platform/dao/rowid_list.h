#pragma once

#include <QtGlobal>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

// The rowids of a keyset in the set's order, with a marker for deleted rows.
// Each takes 4 bytes while every rowid entered lies in 1 .. 2^32-1 (the usual
// case: SQLite numbers rows from 1), and 8 once one does not.
class RowidList {
public:
    static constexpr qint64 Deleted = std::numeric_limits<qint64>::min();

    size_t size() const { return wide_ ? w_.size() : n_.size(); }
    bool empty() const { return size() == 0; }
    qint64 operator[](size_t i) const { return wide_ ? w_[i] : fromNarrow(n_[i]); }
    void set(size_t i, qint64 v)
    {
        if (!wide_ && !fits(v))
            widen();
        if (wide_)
            w_[i] = v;
        else
            n_[i] = toNarrow(v);
    }
    void push_back(qint64 v)
    {
        if (!wide_ && !fits(v))
            widen();
        if (wide_)
            w_.push_back(v);
        else
            n_.push_back(toNarrow(v));
    }
    void append(const qint64* first, const qint64* last)
    {
        if (!wide_ && !std::all_of(first, last, fits))
            widen();
        if (wide_) {
            w_.insert(w_.end(), first, last);
        } else {
            const size_t at = n_.size();
            const size_t need = at + size_t(last - first);
            if (need > n_.capacity())
                n_.reserve(std::max(need, n_.capacity() * 2));  // by doubling, not row by row
            n_.resize(need);
            std::transform(first, last, n_.begin() + qptrdiff(at), toNarrow);
        }
    }
    // Appends n rowids of src from position from on.
    void append(const RowidList& src, size_t from, size_t n)
    {
        if (src.wide_) {
            append(src.w_.data() + from, src.w_.data() + from + n);
        } else if (wide_) {
            w_.reserve(w_.size() + n);
            for (size_t i = from; i < from + n; ++i)
                w_.push_back(fromNarrow(src.n_[i]));
        } else {
            const size_t need = n_.size() + n;
            if (need > n_.capacity())
                n_.reserve(std::max(need, n_.capacity() * 2));  // by doubling, not row by row
            n_.insert(n_.end(), src.n_.begin() + qptrdiff(from), src.n_.begin() + qptrdiff(from + n));
        }
    }
    void reserve(size_t n) { wide_ ? w_.reserve(n) : n_.reserve(n); }
    size_t capacity() const { return wide_ ? w_.capacity() : n_.capacity(); }
    // Keeps the first n (n <= size()).
    void truncate(size_t n) { wide_ ? w_.resize(n) : n_.resize(n); }
    void clear()
    {
        n_.clear();
        w_ = {};
        wide_ = false;
    }
    void release()
    {
        clear();
        n_.shrink_to_fit();
    }
    // The place of the first v from place `from` on; size() when none. A
    // look through millions of rows takes a few milliseconds: the rowids are
    // compared several at a time.
    size_t indexOf(qint64 v, size_t from = 0) const
    {
        if (wide_)
            return size_t(std::find(w_.begin() + qptrdiff(from), w_.end(), v) - w_.begin());
        if (!fits(v) || v == Deleted)
            return n_.size();
        const quint32 want = toNarrow(v);
        const quint32* const ids = n_.data();
        const size_t n = n_.size();
        size_t i = from;
#ifdef __SSE2__
        const __m128i wanted = _mm_set1_epi32(int(want));
        for (; i + 16 <= n; i += 16) {
            const auto at = [&](size_t k) {
                return _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ids + i + k)), wanted);
            };
            if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(at(0), at(4)), _mm_or_si128(at(8), at(12)))) != 0)
                break;
        }
#endif
        for (; i < n; ++i)
            if (ids[i] == want)
                return i;
        return n;
    }
    // Turns the order round.
    void reverse() { wide_ ? std::reverse(w_.begin(), w_.end()) : std::reverse(n_.begin(), n_.end()); }
    // Drops every deleted row's place.
    void eraseDeleted() { wide_ ? std::erase(w_, Deleted) : std::erase(n_, 0u); }
    bool wide() const { return wide_; }
    size_t bytes() const { return n_.capacity() * sizeof(quint32) + w_.capacity() * sizeof(qint64); }

private:
    static bool fits(qint64 v) { return v == Deleted || (v >= 1 && v <= qint64(std::numeric_limits<quint32>::max())); }
    static quint32 toNarrow(qint64 v) { return v == Deleted ? 0u : quint32(v); }
    static qint64 fromNarrow(quint32 v) { return v == 0u ? Deleted : qint64(v); }
    void widen()
    {
        w_.reserve(std::max(n_.capacity(), n_.size() + 1));
        for (quint32 v : n_)
            w_.push_back(fromNarrow(v));
        n_ = {};
        wide_ = true;
    }

    bool wide_ = false;
    std::vector<quint32> n_;
    std::vector<qint64> w_;
};
