// The grid layout: places the active children of a rectangle in cells of one size, row by
// row or column by column, from a chosen corner.
//
//   auto* grid = list->Owner().AddComponent<GridLayoutGroup>();
//   grid->cellSize = {250, 300};  grid->spacing = {20, 0};
//   grid->constraint = GridLayoutGroup::Constraint::FIXED_ROW_COUNT;  grid->constraintCount = 1;
//
// The grid writes each child's anchors (the parent's upper-left corner), anchoredPosition and
// size every frame after the frame's work (and at once through Apply); a child's own pivot is
// kept, so a tile scaled by an animation grows about its own middle. It does not size its own
// rectangle: PreferredSize says how big the cells need it to be.
#pragma once

#include "host/component.h"
#include "host/math.h"
#include "host/ui_widgets.h"

class GridLayoutGroup : public Component {
public:
    enum class Corner { UPPER_LEFT, UPPER_RIGHT, LOWER_LEFT, LOWER_RIGHT };
    enum class Axis { HORIZONTAL, VERTICAL };  // along which the cells fill first
    enum class Constraint { FLEXIBLE, FIXED_COLUMN_COUNT, FIXED_ROW_COUNT };
    struct Padding {
        float left = 0, right = 0, top = 0, bottom = 0;
    };

    Vec2 cellSize{100, 100};
    Vec2 spacing;
    Padding padding;
    Corner startCorner = Corner::UPPER_LEFT;
    Axis startAxis = Axis::HORIZONTAL;
    // FLEXIBLE fits as many cells along the start axis as the rectangle holds.
    Constraint constraint = Constraint::FLEXIBLE;
    int constraintCount = 2;
    // Where the block of cells sits when it is smaller than the rectangle (after padding).
    Alignment childAlignment = Alignment::UPPER_LEFT;

    void LateUpdate() override { Apply(); }
    // Places the active children now.
    void Apply();
    // The rectangle size that holds every active child's cell, with the padding.
    Vec2 PreferredSize() const;
    // Columns and rows for `count` cells inside a rectangle of `size`.
    void Arrange(int count, Vec2 size, int& columns, int& rows) const;
};
