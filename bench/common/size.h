#pragma once

// The one setting every benchmark takes its size from: BENCH_ROWS, the rows of the register (or
// whatever the benchmark counts) it runs at. bench/growth.sh runs them at several sizes.
#include <QByteArray>
#include <cstdio>
#include <cstdlib>

namespace bench {

// BENCH_ROWS when set to a positive number, otherwise the benchmark's own size; told once, so that
// every figure printed after it is known to be at that size.
inline int rows(int byDefault)
{
    static const int chosen = [byDefault] {
        const char* set = std::getenv("BENCH_ROWS");
        const int asked = set ? std::atoi(set) : 0;
        const int size = asked > 0 ? asked : byDefault;
        std::printf("size: %d rows%s\n", size, asked > 0 ? " (BENCH_ROWS)" : " (set BENCH_ROWS for another)");
        return size;
    }();
    return chosen;
}

// A count as labels print it, "50 000".
inline QByteArray count(long long n)
{
    QByteArray digits = QByteArray::number(n < 0 ? -n : n);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, ' ');
    return n < 0 ? '-' + digits : digits;
}

} // namespace bench
