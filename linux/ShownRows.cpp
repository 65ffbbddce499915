/*
 * Finds the changed rows by comparing the picture with a kept copy, from the top down and then
 * from the bottom up, and updates the copy.
 */
#include "linux/ShownRows.h"

#include <algorithm>
#include <cstddef>

namespace halora {

RowSpan ShownRows::Take(const std::vector<std::uint32_t>& picture) {
    const auto width = static_cast<std::size_t>(std::max(width_, 1));
    const int rows = static_cast<int>(picture.size() / width);
    // True on the first call with a non-empty picture, as the copy is still empty; past here both
    // have one length, which the comparison below relies on.
    if (shown_.size() != picture.size()) {
        shown_ = picture;
        return {0, rows};
    }
    auto rowDiffers = [&](int y) {
        const auto from = static_cast<std::size_t>(y) * width;
        return !std::equal(picture.begin() + static_cast<std::ptrdiff_t>(from),
                           picture.begin() + static_cast<std::ptrdiff_t>(from + width),
                           shown_.begin() + static_cast<std::ptrdiff_t>(from));
    };
    int first = 0;
    while (first < rows && !rowDiffers(first)) ++first;
    if (first == rows) return {};
    int end = rows;
    while (end > first && !rowDiffers(end - 1)) --end;
    const auto a = static_cast<std::ptrdiff_t>(static_cast<std::size_t>(first) * width);
    const auto b = static_cast<std::ptrdiff_t>(static_cast<std::size_t>(end) * width);
    std::copy(picture.begin() + a, picture.begin() + b, shown_.begin() + a);
    // If only rows 3 and 7 differ this is {3, 8}: unchanged rows between go along.
    return {first, end};
}

}  // namespace halora
