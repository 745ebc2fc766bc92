#pragma once

#include <QByteArrayView>
#include <QCollator>
#include <QCollatorSortKey>
#include <QStringView>
#include <functional>
#include <optional>
#include <vector>

namespace dataset {

// Russian order of text (Ё with Е, case less weighty than letters), through sort keys made
// once per value: comparing two keys is a byte comparison, far cheaper than collating.
// An empty text has no key and comes before every other.
class TextOrder
{
public:
    using Key = std::optional<QCollatorSortKey>;

    TextOrder();

    Key key(const QString& text) const;
    // Keys of count UTF-8 texts; large batches are shared among threads, so utf8 must be
    // safe to call concurrently.
    std::vector<Key> keys(std::size_t count, const std::function<QByteArrayView(std::size_t)>& utf8) const;

    static int compare(const Key& a, const Key& b)
    {
        if (!a || !b)
            return int(bool(a)) - int(bool(b));
        return a->compare(*b);
    }

private:
    QCollator m_collator;
};

} // namespace dataset
