/*
 * Splits ranked ranges at every range edge and gives each piece between two neighbouring edges to
 * the active range with the smallest key. Lookups are then one binary search over the resulting
 * spans.
 */
#include "debuginfo/EDebugSpanPartition.h"

#include <algorithm>
#include <queue>

void PartitionRanges(std::vector<TRankedRange>& ranges, std::vector<TOwnedSpan>& spans) {
  std::erase_if(ranges, [](const TRankedRange& range) { return range.High <= range.Low; });
  if (ranges.empty()) return;
  std::sort(ranges.begin(), ranges.end(),
            [](const TRankedRange& a, const TRankedRange& b) { return a.Low < b.Low; });
  std::vector<std::uint32_t> edges;
  edges.reserve(ranges.size() * 2);
  for (const TRankedRange& range : ranges) {
    edges.push_back(range.Low);
    edges.push_back(range.High);
  }
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());

  const auto worse = [&](std::size_t a, std::size_t b) {
    // The priority queue's top has the smallest key, and equal keys go to the lower index after
    // sorting by Low. Example: owner 1 on [0,10) with key 2 and owner 2 on [5,8) with key 1 give
    // [0,5) 1, [5,8) 2 and [8,10) 1.
    return ranges[a].Key > ranges[b].Key || (ranges[a].Key == ranges[b].Key && a > b);
  };
  std::priority_queue<std::size_t, std::vector<std::size_t>, decltype(worse)> active(worse);
  std::size_t next = 0;
  for (std::size_t e = 0; e + 1 < edges.size(); ++e) {
    const std::uint32_t at = edges[e];
    while (next < ranges.size() && ranges[next].Low == at) active.push(next++);
    // Ranges that ended are dropped when they come to the top.
    while (!active.empty() && ranges[active.top()].High <= at) active.pop();
    if (active.empty()) continue;
    const std::uint32_t owner = ranges[active.top()].Owner;
    // A piece joins the last span only when it touches it and has the same owner, so gaps no range
    // covers stay gaps.
    if (!spans.empty() && spans.back().High == at && spans.back().Owner == owner) {
      spans.back().High = edges[e + 1];
    } else {
      spans.push_back({at, edges[e + 1], owner});
    }
  }
}

const TOwnedSpan* SpanHolding(const TOwnedSpan* first, const TOwnedSpan* last,
                              std::uint32_t address) {
  const TOwnedSpan* after = std::upper_bound(
      first, last, address, [](std::uint32_t at, const TOwnedSpan& span) { return at < span.Low; });
  // upper_bound finds the first span starting after address, so only the span before it can hold
  // address.
  if (after == first) return nullptr;
  const TOwnedSpan* span = after - 1;
  return address < span->High ? span : nullptr;
}
