/*
 * Lays out the active children that have a UiRect in centred rows, in child order, overwriting
 * their anchor, size and offset.
 */
#include "platform/ui/grid_layout.h"

#include <algorithm>
#include <vector>

#include "platform/engine/scene_object.h"
#include "platform/ui/ui_rect.h"

namespace mt {

void GridLayout::Arrange() {
  std::vector<UiRect*> cells;
  for (SceneObject* child : object().children())
    if (UiRect* rect = child->Get<UiRect>(); rect && child->activeSelf()) cells.push_back(rect);
  if (cells.empty()) return;
  int perRow = std::max(1, columns);
  int count = int(cells.size());
  // Rounds up: 7 cells at 3 per row make 3 rows.
  int rows = (count + perRow - 1) / perRow;
  float stepX = cellSize.x + spacing.x;
  float stepY = cellSize.y + spacing.y;
  for (int i = 0; i < count; ++i) {
    int row = i / perRow;
    // A short last row is centred by its own count: the seventh of 7 cells gets x offset 0.
    int inRow = std::min(perRow, count - row * perRow);
    int column = i % perRow;
    UiRect& cell = *cells[size_t(i)];
    cell.anchor = {0.5f, 0.5f};
    cell.size = cellSize;
    cell.offset = {(float(column) - float(inRow - 1) / 2) * stepX,
                   (float(row) - float(rows - 1) / 2) * stepY};
  }
}

}  // namespace mt
