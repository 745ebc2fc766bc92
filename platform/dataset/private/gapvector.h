#pragma once

#include <algorithm>
#include <compare>
#include <cstddef>
#include <iterator>
#include <vector>

namespace dataset {

// A sequence of ints read by index in constant time, kept with a gap where it was last changed:
// a run of insertions or removals at one place (an import, rows typed one after another, their
// undo) costs what its own elements do, and only going to another place moves the elements in
// between, once.
class GapVector
{
public:
    template <typename Owner, typename Reference> class Iterator
    {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using iterator_concept = std::random_access_iterator_tag;
        using value_type = int;
        using difference_type = std::ptrdiff_t;
        using reference = Reference;
        using pointer = void;

        Iterator() = default;
        Iterator(Owner* owner, difference_type index) : m_owner(owner), m_index(index) {}

        reference operator*() const { return (*m_owner)[std::size_t(m_index)]; }
        reference operator[](difference_type n) const { return (*m_owner)[std::size_t(m_index + n)]; }
        Iterator& operator++() { return ++m_index, *this; }
        Iterator& operator--() { return --m_index, *this; }
        Iterator operator++(int) { return {m_owner, m_index++}; }
        Iterator operator--(int) { return {m_owner, m_index--}; }
        Iterator& operator+=(difference_type n) { return m_index += n, *this; }
        Iterator& operator-=(difference_type n) { return m_index -= n, *this; }
        friend Iterator operator+(Iterator it, difference_type n) { return it += n; }
        friend Iterator operator+(difference_type n, Iterator it) { return it += n; }
        friend Iterator operator-(Iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const Iterator& a, const Iterator& b) { return a.m_index - b.m_index; }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.m_index == b.m_index; }
        friend auto operator<=>(const Iterator& a, const Iterator& b) { return a.m_index <=> b.m_index; }

    private:
        Owner* m_owner = nullptr;
        difference_type m_index = 0;
    };
    using iterator = Iterator<GapVector, int&>;
    using const_iterator = Iterator<const GapVector, const int&>;

    GapVector() = default;
    // Takes the elements over, the gap after the last.
    GapVector& operator=(std::vector<int>&& elements)
    {
        m_data = std::move(elements);
        m_gapBegin = m_gapEnd = m_data.size();
        return *this;
    }

    std::size_t size() const { return m_data.size() - gap(); }
    bool empty() const { return size() == 0; }
    std::size_t capacity() const { return m_data.capacity(); }

    int& operator[](std::size_t i) { return m_data[i < m_gapBegin ? i : i + gap()]; }
    const int& operator[](std::size_t i) const { return m_data[i < m_gapBegin ? i : i + gap()]; }

    iterator begin() { return {this, 0}; }
    iterator end() { return {this, std::ptrdiff_t(size())}; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, std::ptrdiff_t(size())}; }

    void clear() { m_gapBegin = 0, m_gapEnd = m_data.size(); }
    void push_back(int value) { insert(size(), value); }

    void insert(std::size_t at, int value)
    {
        makeRoom(at, 1);
        m_data[m_gapBegin++] = value;
    }

    template <typename It> void insert(std::size_t at, It first, It last)
    {
        makeRoom(at, std::size_t(std::distance(first, last)));
        m_gapBegin = std::size_t(std::copy(first, last, m_data.begin() + std::ptrdiff_t(m_gapBegin)) - m_data.begin());
    }

    void erase(std::size_t at)
    {
        moveGap(at);
        ++m_gapEnd;
    }

    // Keeps the elements for which drop is false, in their order.
    template <typename Drop> void eraseIf(Drop&& drop)
    {
        moveGap(size());
        m_data.resize(m_gapBegin);
        std::erase_if(m_data, drop);
        m_gapBegin = m_gapEnd = m_data.size();
    }

private:
    std::size_t gap() const { return m_gapEnd - m_gapBegin; }

    void moveGap(std::size_t at)
    {
        const std::size_t width = gap();
        const auto data = m_data.begin();
        if (at < m_gapBegin) {
            std::move_backward(data + std::ptrdiff_t(at), data + std::ptrdiff_t(m_gapBegin),
                               data + std::ptrdiff_t(m_gapEnd));
        } else if (at > m_gapBegin) {
            const std::size_t moved = at - m_gapBegin;
            std::move(data + std::ptrdiff_t(m_gapEnd), data + std::ptrdiff_t(m_gapEnd + moved),
                      data + std::ptrdiff_t(m_gapBegin));
        }
        m_gapBegin = at;
        m_gapEnd = at + width;
    }

    // The gap at at, and at least count wide; a new gap is half as wide as what it holds, so
    // that growing costs amortised constant time.
    void makeRoom(std::size_t at, std::size_t count)
    {
        if (gap() >= count) {
            moveGap(at);
            return;
        }
        const std::size_t held = size();
        const std::size_t wide = std::max({count, held / 2, std::size_t(16)});
        std::vector<int> grown(held + wide);
        const auto to = grown.begin();
        // The elements before at, then the gap, then the rest.
        for (std::size_t i = 0; i < at; ++i)
            to[std::ptrdiff_t(i)] = (*this)[i];
        for (std::size_t i = at; i < held; ++i)
            to[std::ptrdiff_t(i + wide)] = (*this)[i];
        m_data = std::move(grown);
        m_gapBegin = at;
        m_gapEnd = at + wide;
    }

    std::vector<int> m_data;
    std::size_t m_gapBegin = 0;
    std::size_t m_gapEnd = 0;
};

} // namespace dataset
