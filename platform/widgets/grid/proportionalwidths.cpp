/*
 * Splits a pixel width in two passes: the first settles which columns take their floors, and the
 * second turns the room left over into rounded column edges.
 */
#include "platform/widgets/grid/private/proportionalwidths.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace widgets {

std::vector<int> proportionalWidths(const std::vector<double>& shares, const std::vector<int>& floors, int width)
{
    const size_t count = shares.size();
    std::vector<bool> floored(count, false);
    // What the shares ask for in all, less the floors taken, goes to the others by their shares.
    double room = width * std::accumulate(shares.begin(), shares.end(), 0.0);
    double free = std::accumulate(shares.begin(), shares.end(), 0.0);
    // A floor taken leaves less per share for the rest, so passes repeat until one changes
    // nothing: shares 0.1 and 0.9 of 200 with a floor of 50 on the first give 50 and 150.
    for (bool changed = true; changed;) {
        changed = false;
        for (size_t i = 0; i < count; ++i) {
            const int floor = i < floors.size() ? floors[i] : 0;
            if (floored[i] || floor <= 0 || floor > room || (free > 0 && shares[i] * room / free >= floor))
                continue;
            floored[i] = true;
            room -= floor;
            free -= shares[i];
            changed = true;
        }
    }
    std::vector<int> widths(count);
    double edge = 0;
    int left = 0;
    for (size_t i = 0; i < count; ++i) {
        // floored is set only where floors has an entry, so a shorter floors is not read past its
        // end.
        edge += floored[i] ? floors[i] : (free > 0 ? std::max(0.0, shares[i] * room / free) : 0.0);
        // Thirds of 100 end at 33, 67 and 100, which makes widths of 33, 34 and 33.
        const int right = std::max(left + 1, int(std::lround(edge)));
        widths[i] = right - left;
        left = right;
    }
    return widths;
}

} // namespace widgets
