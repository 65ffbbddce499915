#pragma once
// The strip keeps its picture in memory and puts on the screen only the rows
// that a tick changed. ShownRows remembers what the screen was last given and
// tells which rows differ from the picture now.

#include <cstdint>
#include <vector>

namespace halora {

struct RowSpan {
    int First = 0, End = 0;  // rows [First, End)
    bool Empty() const { return First >= End; }
};

class ShownRows {
public:
    // `width` pixels a row; the first Take() reports every row.
    explicit ShownRows(int width) : width_(width) {}

    // The rows of `picture` that differ from what was last taken, as one
    // span from the first to the last of them; remembers `picture`.
    RowSpan Take(const std::vector<std::uint32_t>& picture);

private:
    int width_;
    std::vector<std::uint32_t> shown_;
};

}  // namespace halora
