// Cell positions of the grid layout.
#include "host/ui_layout.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/scene_object.h"

namespace {
// Keeps sibling order, and a child's index here becomes its cell number. Inactive children and
// those without a RectTransform take no cell, so later ones move up to close the gap.
std::vector<RectTransform*> LaidOutChildren(const SceneObject& o) {
    std::vector<RectTransform*> out;
    for (size_t i = 0; i < o.ChildCount(); ++i) {
        SceneObject* child = o.Child(i);
        if (!child->ActiveSelf()) continue;
        if (auto* rt = child->GetComponent<RectTransform>()) out.push_back(rt);
    }
    return out;
}

// How many cells of `cell` with `gap` between them fit in `length`; at least one.
int Fitting(float length, float cell, float gap) {
    // Guards the division below: a gap negative enough to cancel the cell would make the divisor
    // zero or less.
    if (cell + gap <= 0) return 1;
    // The last cell needs no gap after it, so one gap is added to the length: 520 units with cells
    // of 250 and gaps of 20 give 540 / 270 = 2. The small slack keeps float rounding from losing a
    // cell that fits exactly.
    return std::max(1, static_cast<int>(std::floor((length + gap + 1e-3f) / (cell + gap))));
}

// Rounds up, so a partly filled line still counts: 7 cells in 3 columns need 9 / 3 = 3 rows.
int CeilDiv(int a, int b) { return b > 0 ? (a + b - 1) / b : a; }
}  // namespace

// A fixed count is not cut down to the number of cells: one child under three fixed columns still
// gets a block three columns wide, which the alignment then places.
void GridLayoutGroup::Arrange(int count, Vec2 size, int& columns, int& rows) const {
    const int n = std::max(count, 1);
    const int fixed = std::max(1, constraintCount);
    switch (constraint) {
        case Constraint::FIXED_COLUMN_COUNT:
            columns = fixed;
            rows = CeilDiv(n, columns);
            break;
        case Constraint::FIXED_ROW_COUNT:
            rows = fixed;
            columns = CeilDiv(n, rows);
            break;
        case Constraint::FLEXIBLE:
            if (startAxis == Axis::HORIZONTAL) {
                // Capped at the cell count so that the block is no wider than the cells in use and
                // aligns by them.
                columns = std::min(n, Fitting(size.x - padding.left - padding.right, cellSize.x, spacing.x));
                rows = CeilDiv(n, columns);
            } else {
                rows = std::min(n, Fitting(size.y - padding.top - padding.bottom, cellSize.y, spacing.y));
                columns = CeilDiv(n, rows);
            }
            break;
    }
    if (count == 0) columns = rows = 0;
}

Vec2 GridLayoutGroup::PreferredSize() const {
    const auto* rt = GetComponent<RectTransform>();
    const int count = static_cast<int>(LaidOutChildren(Owner()).size());
    int columns = 0, rows = 0;
    Arrange(count, rt ? rt->Rect().Size() : Vec2{}, columns, rows);
    const auto span = [](int cells, float cell, float gap) {
        return cells > 0 ? static_cast<float>(cells) * cell + static_cast<float>(cells - 1) * gap : 0.0f;
    };
    return {padding.left + padding.right + span(columns, cellSize.x, spacing.x),
            padding.top + padding.bottom + span(rows, cellSize.y, spacing.y)};
}

void GridLayoutGroup::Apply() {
    const auto* self = GetComponent<RectTransform>();
    if (!self) return;
    const std::vector<RectTransform*> children = LaidOutChildren(Owner());
    const int count = static_cast<int>(children.size());
    // Arrange yields zero columns and rows for no children, and the loop below divides by them.
    if (count == 0) return;
    const Vec2 size = self->Rect().Size();
    int columns = 0, rows = 0;
    Arrange(count, size, columns, rows);

    // The block of cells, placed in the padded rectangle by the alignment; y runs downward
    // from the top edge, as the cells are counted.
    const Vec2 block{columns * cellSize.x + (columns - 1) * spacing.x, rows * cellSize.y + (rows - 1) * spacing.y};
    const Vec2 room{size.x - padding.left - padding.right, size.y - padding.top - padding.bottom};
    const Vec2 align = AlignmentPoint(childAlignment);
    const float left = padding.left + (room.x - block.x) * align.x;
    // The alignment's y grows upward while `top` is measured downward, hence the flip.
    const float top = padding.top + (room.y - block.y) * (1 - align.y);
    const bool fromRight = startCorner == Corner::UPPER_RIGHT || startCorner == Corner::LOWER_RIGHT;
    const bool fromBottom = startCorner == Corner::LOWER_LEFT || startCorner == Corner::LOWER_RIGHT;

    for (int i = 0; i < count; ++i) {
        // With cell 4, three columns filled horizontally give column 1, row 1; two rows filled
        // vertically give column 2, row 0.
        int column = startAxis == Axis::HORIZONTAL ? i % columns : i / rows;
        int row = startAxis == Axis::HORIZONTAL ? i / columns : i % rows;
        // Mirrors the whole grid, so a short last row ends up against the right edge.
        if (fromRight) column = columns - 1 - column;
        if (fromBottom) row = rows - 1 - row;
        RectTransform& cell = *children[static_cast<size_t>(i)];
        const float x = left + column * (cellSize.x + spacing.x);
        const float y = top + row * (cellSize.y + spacing.y);
        cell.anchorMin = cell.anchorMax = {0, 1};
        cell.sizeDelta = cellSize;
        // Moves from the cell's upper-left corner to the child's pivot, negating y because canvas
        // y runs upward: a centred pivot in a 100 x 100 cell at the corner lands on (50, -50).
        cell.anchoredPosition = {x + cell.pivot.x * cellSize.x, -(y + (1 - cell.pivot.y) * cellSize.y)};
    }
}
