#pragma once
// Column widths of the list views whose columns keep fixed shares of the list's width.
#include <vector>

// Each column gets the whole part of share / 100 x (listWidth - less) pixels; a share of 0 gives
// 0 (a hidden column). A list narrower than less gives every column 0.
inline std::vector<int> ColumnShareWidths(const std::vector<int>& shares, int listWidth, int less)
{
    std::vector<int> widths;
    widths.reserve(shares.size());
    const long long room = listWidth > less ? static_cast<long long>(listWidth) - less : 0;
    for (int share : shares)
        widths.push_back(share <= 0 ? 0 : static_cast<int>(room * share / 100));
    return widths;
}
