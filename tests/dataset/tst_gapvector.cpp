/*
 * Runs a GapVector and a std::vector through the same seeded sequence of operations and requires
 * them to agree, the plain vector serving as the answer. Both get the same position and values at
 * each step; size and one random element are compared after it, and the full contents when the
 * loop ends. The last part checks binary search over sorted data and reuse after clear().
 */
#include "platform/dataset/private/gapvector.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <numeric>
#include <vector>

using dataset::GapVector;

namespace {

std::vector<int> contents(const GapVector& gapped)
{
    return {gapped.begin(), gapped.end()};
}

} // namespace

class TestGapVector : public QObject
{
    Q_OBJECT

private slots:
    // Insertions and removals at random places, in runs at one place and in blocks, and the
    // standard algorithms the working copy runs over it, each against a plain vector.
    void behavesAsAVector()
    {
        GapVector gapped;
        std::vector<int> plain;
        QRandomGenerator random(5);
        int next = 0;
        for (int step = 0; step < 4000; ++step) {
            const std::size_t size = plain.size();
            // bounded() excludes its limit, so size + 1 lets at equal size and appending by
            // insert() is tried too.
            std::size_t at = size == 0 ? 0 : std::size_t(random.bounded(int(size) + 1));
            switch (random.bounded(7)) {
            case 0:
            case 1: // a run of insertions at one place
                for (int k = 0; k < 5; ++k) {
                    // Only the second call advances next, so both get the same number. The
                    // position stays put, so a run reads backwards: 5, 6, 7 inserted at 2 end up
                    // as 7, 6, 5.
                    gapped.insert(at, next);
                    plain.insert(plain.begin() + std::ptrdiff_t(at), next++);
                }
                break;
            case 2: {
                // The length is 0 to 39, so an empty block is inserted now and then.
                std::vector<int> block(std::size_t(random.bounded(40)));
                std::iota(block.begin(), block.end(), next);
                next += int(block.size());
                gapped.insert(at, block.begin(), block.end());
                plain.insert(plain.begin() + std::ptrdiff_t(at), block.begin(), block.end());
                break;
            }
            case 3:
                if (size > 0) {
                    // at may equal size, where there is nothing to erase.
                    at = std::min(at, size - 1);
                    gapped.erase(at);
                    plain.erase(plain.begin() + std::ptrdiff_t(at));
                }
                break;
            case 4:
                if (size > 2) {
                    // Keeps at least two elements in the rotated range: with size 5 and at 5, from
                    // is 3 and the last two swap.
                    const std::size_t from = std::min(at, size - 2);
                    std::rotate(gapped.begin() + std::ptrdiff_t(from), gapped.begin() + std::ptrdiff_t(from) + 1,
                                gapped.end());
                    std::rotate(plain.begin() + std::ptrdiff_t(from), plain.begin() + std::ptrdiff_t(from) + 1,
                                plain.end());
                }
                break;
            case 5:
                gapped.push_back(next);
                plain.push_back(next++);
                break;
            case 6:
                if (step % 50 == 0) {
                    gapped.eraseIf([](int v) { return v % 3 == 0; });
                    std::erase_if(plain, [](int v) { return v % 3 == 0; });
                }
                break;
            }
            QCOMPARE(gapped.size(), plain.size());
            if (!plain.empty()) {
                const std::size_t probe = std::size_t(random.bounded(int(plain.size())));
                QCOMPARE(gapped[probe], plain[probe]);
            }
        }
        QCOMPARE(contents(gapped), plain);

        std::sort(plain.begin(), plain.end());
        gapped = std::vector<int>(plain);
        gapped.insert(plain.size() / 2, -1); // the gap in the middle, the order broken there
        gapped.erase(plain.size() / 2);
        // next is above every stored value, so its search has to reach the end.
        for (const int value : {plain.front(), plain[plain.size() / 3], plain.back(), next}) {
            QCOMPARE(std::upper_bound(gapped.begin(), gapped.end(), value) - gapped.begin(),
                     std::upper_bound(plain.begin(), plain.end(), value) - plain.begin());
        }
        gapped.clear();
        QVERIFY(gapped.empty());
        gapped.insert(0, 7);
        QCOMPARE(contents(gapped), std::vector<int>{7});
    }
};

QTEST_GUILESS_MAIN(TestGapVector)
#include "tst_gapvector.moc"
