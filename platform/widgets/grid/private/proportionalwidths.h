#pragma once

#include <vector>

namespace widgets {

// The widths of columns that share `width` pixels by their shares (a share of 0.25 is a quarter
// of it; shares may add up to more or less than 1), none narrower than its floor (0: none) while
// there is room for it: such a column takes its floor and the others share what is left. Edges
// are rounded rather than widths, so the columns end on the last pixel; each is at least 1 wide.
std::vector<int> proportionalWidths(const std::vector<double>& shares, const std::vector<int>& floors, int width);

} // namespace widgets
