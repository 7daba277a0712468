/*
 * Keeps the rows and settles each one's visibility with a single flag carried from row to row: Add
 * places a new row after the last one, and Toggle flips a header and replays the whole list from
 * the top.
 */
#include "dialogs/detailed/EListViewItems.h"

namespace {

// Sets the row's visibility after the rows before it; `folded`: a header
// before it in its block is folded.
void Place(TListViewRow& row, bool& folded) {
  // An empty row ends the block: it clears the flag and is always shown. A folded header is shown
  // itself and only then sets the flag, so H (folded), A, Empty, H2 hides A only.
  if (row.Empty) folded = false;
  row.Visible = row.Empty || !folded;
  if (row.Header && !row.Expanded) folded = true;
}

}  // namespace

void TListViewItems::Add(TListViewRow row) {
  Place(row, folded_);
  rows_.push_back(std::move(row));
}

void TListViewItems::UpdateVisibility() {
  folded_ = false;
  for (TListViewRow& row : rows_) Place(row, folded_);
}

std::vector<std::size_t> TListViewItems::VisibleRows() const {
  std::vector<std::size_t> visible;
  visible.reserve(rows_.size());
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].Visible) visible.push_back(i);
  }
  return visible;
}

bool TListViewItems::Toggle(std::size_t row) {
  if (row >= rows_.size() || !rows_[row].Header) return false;
  rows_[row].Expanded = !rows_[row].Expanded;
  UpdateVisibility();
  return true;
}

bool TListViewItems::HitsGlyph(const TListViewRow& row, int x, int y) {
  if (!row.Header) return false;
  // Level 1 gives x from 18 to 28 and y from 2 to 12, bounds included.
  const int indent = Indent(row);
  return x >= indent + kGlyphHitFrom && x <= indent + kGlyphHitTo && y >= kGlyphHitFrom &&
         y <= kGlyphHitTo;
}
