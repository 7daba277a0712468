// The rows of an owner-drawn list of the detailed dialog (TListViewItems):
// each row's column texts, icon, level and flags (header, expanded,
// visible, empty), the header rows that fold and unfold their thread's
// block, and where a header's plus or minus glyph lies. The window side
// (EListViewWindow) shows the visible rows and paints them. Pure: no
// windows.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The row icons, in the image list's order; -1 for none.
enum TRowIcon : int { riNone = -1, riDll = 0, riBpl = 1, riVcl = 2, riPas = 3 };

// What a header row opens, which decides its text's colour.
enum class THeaderKind { Running, Faulting, Creator, Other };

// Where a call stack row points, for the hand-off to the development
// environment.
struct TRowLocation {
  std::string Unit;
  std::string Class;
  std::string Procedure;
  std::uint32_t BuildLow = 0;  // the two 32-bit halves of the module's build stamp
  std::uint32_t BuildHigh = 0;
};

struct TListViewRow {
  std::vector<std::string> Texts;  // by column; a header's text is its first
  int Icon = riNone;
  int Level = 0;
  bool Header = false;
  bool Expanded = true;  // a header's block is shown
  bool Visible = true;   // in the view
  bool Empty = false;    // the blank row that ends a thread's block
  THeaderKind Kind = THeaderKind::Other;
  TRowLocation Location;
};

// The pixels of a row's level and the header glyph's square inside its row.
inline constexpr int kRowIndent = 16;
inline constexpr int kGlyphSize = 13;
inline constexpr int kGlyphHitFrom = 2;
inline constexpr int kGlyphHitTo = 12;
inline constexpr int kHeaderTextIndent = 15;
inline constexpr int kIconLeft = 2;
inline constexpr int kFirstColumnTextIndent = 20;
inline constexpr int kOtherColumnTextIndent = 6;

class TListViewItems {
 public:
  void Add(TListViewRow row);
  const std::vector<TListViewRow>& Rows() const { return rows_; }
  const TListViewRow& Row(std::size_t index) const { return rows_.at(index); }
  std::size_t Count() const { return rows_.size(); }

  // The rows in view, in order: a row is hidden when a header before it in
  // its block (up to the next empty row) is folded.
  std::vector<std::size_t> VisibleRows() const;
  // Folds an expanded header's block or unfolds a folded one (a nested
  // header folded on its own stays folded). False for a row that is no
  // header.
  bool Toggle(std::size_t row);

  // A header's indent: its level times kRowIndent (level 0: none).
  static int Indent(const TListViewRow& row) { return row.Level * kRowIndent; }
  // Whether the point (x, y), relative to the row's top left corner, hits
  // a header's glyph: x from indent + 2 to indent + 12, y from 2 to 12.
  static bool HitsGlyph(const TListViewRow& row, int x, int y);

 private:
  void UpdateVisibility();
  std::vector<TListViewRow> rows_;
  bool folded_ = false;  // the last row's block is folded
};
