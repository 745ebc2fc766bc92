/*
 * Turns texts into collation keys for Russian, singly or for many rows at once on several threads,
 * so that sorting compares ready keys. Empty text has no key in either path.
 */
#include "platform/dataset/private/textorder.h"

#include <QLocale>
#include <algorithm>
#include <thread>

namespace dataset {

namespace {

// Keys from different collators are compared with each other, so all must be set up here alike.
QCollator russianCollator()
{
    QCollator collator{QLocale(QLocale::Russian, QLocale::Russia)};
    collator.setCaseSensitivity(Qt::CaseSensitive);
    return collator;
}

// Writes only out[begin, end), so threads with separate ranges need no lock; utf8 must bear
// concurrent calls.
void fill(const QCollator& collator, std::vector<TextOrder::Key>& out, std::size_t begin, std::size_t end,
          const std::function<QByteArrayView(std::size_t)>& utf8)
{
    QString text;
    for (std::size_t i = begin; i < end; ++i) {
        const QByteArrayView bytes = utf8(i);
        if (bytes.isEmpty())
            continue;
        text = QString::fromUtf8(bytes);
        out[i] = collator.sortKey(text);
    }
}

} // namespace

TextOrder::TextOrder() : m_collator(russianCollator()) {}

TextOrder::Key TextOrder::key(const QString& text) const
{
    if (text.isEmpty())
        return std::nullopt;
    return m_collator.sortKey(text);
}

std::vector<TextOrder::Key> TextOrder::keys(std::size_t count,
                                            const std::function<QByteArrayView(std::size_t)>& utf8) const
{
    std::vector<Key> out(count);
    constexpr std::size_t perThread = 4096;
    // hardware_concurrency() may return 0. On 8 cores, 10000 texts take 3 threads with chunks of
    // 3334, 3334 and 3332.
    const std::size_t threads = std::min<std::size_t>(
        {std::max(1u, std::thread::hardware_concurrency()), 8, (count + perThread - 1) / perThread});
    if (threads <= 1) {
        fill(m_collator, out, 0, count, utf8);
        return out;
    }
    // Each thread collates with its own collator: a shared one initialises lazily, unguarded.
    std::vector<std::thread> workers;
    const std::size_t chunk = (count + threads - 1) / threads;
    for (std::size_t t = 1; t < threads; ++t) {
        const std::size_t begin = t * chunk;
        const std::size_t end = std::min(count, begin + chunk);
        workers.emplace_back([&out, &utf8, begin, end] { fill(russianCollator(), out, begin, end, utf8); });
    }
    fill(m_collator, out, 0, std::min(count, chunk), utf8);
    // The workers use out and utf8 by reference, so they must finish before the return.
    for (std::thread& worker : workers)
        worker.join();
    return out;
}

} // namespace dataset
