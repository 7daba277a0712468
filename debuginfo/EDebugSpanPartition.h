// Overlapping address ranges turned into disjoint spans: each piece of the
// address space goes to the range with the smallest key among those holding
// it, so that a lookup is one binary search. Pure; O(n log n).
#pragma once

#include <cstdint>
#include <vector>

struct TRankedRange {
  std::uint32_t Low = 0;
  std::uint32_t High = 0;  // one past the end
  std::uint64_t Key = 0;   // smaller wins
  std::uint32_t Owner = 0;
};

struct TOwnedSpan {
  std::uint32_t Low = 0;
  std::uint32_t High = 0;
  std::uint32_t Owner = 0;
};

// Appends the spans to `spans` in address order; adjacent pieces of one
// owner are joined. Empty ranges are ignored. `ranges` is reordered.
void PartitionRanges(std::vector<TRankedRange>& ranges, std::vector<TOwnedSpan>& spans);

// The span holding `address` in a sorted run of disjoint spans, or null.
const TOwnedSpan* SpanHolding(const TOwnedSpan* first, const TOwnedSpan* last,
                              std::uint32_t address);
