#pragma once

#include "live_map/history_data/asset_history_record.h"

#include <QList>

#include <iterator>
#include <memory>
#include <vector>

namespace vantorel {

/// Some records of one loaded history in time order, read in place from its one array: the
/// positioned ones, a trip's or a stop's. A long history holds hundreds of thousands of
/// records, so no cut copies one. Immutable; copies share the records.
class AssetHistoryRecordSpan
{
public:
    class const_iterator
    {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = AssetHistoryRecord;
        using difference_type = qsizetype;
        using pointer = const AssetHistoryRecord*;
        using reference = const AssetHistoryRecord&;

        const_iterator() = default;
        reference operator*() const { return m_span->at(m_at); }
        pointer operator->() const { return &m_span->at(m_at); }
        reference operator[](difference_type n) const { return m_span->at(m_at + n); }
        const_iterator& operator++() { return ++m_at, *this; }
        const_iterator operator++(int) { return {m_span, m_at++}; }
        const_iterator& operator--() { return --m_at, *this; }
        const_iterator operator--(int) { return {m_span, m_at--}; }
        const_iterator& operator+=(difference_type n) { return m_at += n, *this; }
        const_iterator& operator-=(difference_type n) { return m_at -= n, *this; }
        friend const_iterator operator+(const_iterator i, difference_type n) { return i += n; }
        friend const_iterator operator+(difference_type n, const_iterator i) { return i += n; }
        friend const_iterator operator-(const_iterator i, difference_type n) { return i -= n; }
        friend difference_type operator-(const_iterator a, const_iterator b) { return a.m_at - b.m_at; }
        friend bool operator==(const_iterator a, const_iterator b) { return a.m_at == b.m_at; }
        friend auto operator<=>(const_iterator a, const_iterator b) { return a.m_at <=> b.m_at; }

    private:
        friend class AssetHistoryRecordSpan;
        const_iterator(const AssetHistoryRecordSpan* span, qsizetype at)
            : m_span(span)
            , m_at(at)
        { }
        const AssetHistoryRecordSpan* m_span = nullptr;
        qsizetype m_at = 0;
    };
    using iterator = const_iterator;
    using value_type = AssetHistoryRecord;

    AssetHistoryRecordSpan() = default;
    /// A list of its own (a record list made by hand).
    explicit AssetHistoryRecordSpan(QList<AssetHistoryRecord> records);
    /// `size` records of the array `records` that `owner` keeps, from place `offset` on: of
    /// the array itself, or of `indices` (places in the array) when there are any.
    AssetHistoryRecordSpan(std::shared_ptr<const void> owner, const AssetHistoryRecord* records,
                           const qsizetype* indices, qsizetype offset, qsizetype size)
        : m_owner(std::move(owner))
        , m_records(records)
        , m_indices(indices)
        , m_offset(offset)
        , m_size(size)
    { }

    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    const AssetHistoryRecord& at(qsizetype i) const
    {
        Q_ASSERT(i >= 0 && i < m_size);
        return m_records[arrayIndex(i)];
    }
    const AssetHistoryRecord& operator[](qsizetype i) const { return at(i); }
    const AssetHistoryRecord& first() const { return at(0); }
    const AssetHistoryRecord& last() const { return at(m_size - 1); }
    const AssetHistoryRecord& constFirst() const { return first(); }
    const AssetHistoryRecord& constLast() const { return last(); }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, m_size}; }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    /// `length` records from `position` on (to the end when negative), sharing these.
    AssetHistoryRecordSpan mid(qsizetype position, qsizetype length = -1) const;
    /// The records at `positions` (places in this span, in order), sharing these.
    AssetHistoryRecordSpan chosen(std::vector<qsizetype> positions) const;
    /// Where record `i` is in the array it is read from (a history's records()).
    qsizetype arrayIndex(qsizetype i) const { return m_indices ? m_indices[m_offset + i] : m_offset + i; }
    /// Whether both read the same records of the same array.
    bool isSharedWith(const AssetHistoryRecordSpan& other) const
    {
        return m_records == other.m_records && m_indices == other.m_indices && m_offset == other.m_offset
            && m_size == other.m_size;
    }
    /// A list of their own, for the few callers that change one.
    QList<AssetHistoryRecord> toList() const;

private:
    std::shared_ptr<const void> m_owner;
    const AssetHistoryRecord* m_records = nullptr;
    const qsizetype* m_indices = nullptr;
    qsizetype m_offset = 0;
    qsizetype m_size = 0;
};

} // namespace vantorel
