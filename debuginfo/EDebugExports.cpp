/*
 * Turns exported symbol names into code locations, and finds the export that holds a code address.
 * ParseExportedName reads three shapes of name: decorated ones starting with "@" (undecorated to
 * dotted form first), dotted "Unit.Class.Method" ones, and plain ones. ReadExportedFunctions
 * collects an image's exports with absolute addresses into a TDovaroFunctionsList, whose
 * constructor sorts them by address. Find then takes the last export at or before an address,
 * measures its length the first time that is needed, and stores the length under the list's lock.
 */
#include "debuginfo/EDebugExports.h"

#include <algorithm>
#include <cstring>

#include "platform/memory/ImageReader.h"

namespace {

// Splits at every dot and keeps empty parts: "a.b.c" gives three parts, "a." gives "a" and "", and
// text with no dot gives one part.
std::vector<std::string> SplitOnDots(std::string_view text) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (;;) {
    const auto dot = text.find('.', from);
    parts.emplace_back(text.substr(from, dot == std::string_view::npos ? text.npos : dot - from));
    if (dot == std::string_view::npos) return parts;
    from = dot + 1;
  }
}

void ApplyDottedName(std::string_view name, TCodeLocation& location) {
  const auto parts = SplitOnDots(name);
  // Only unit.routine or unit.class.routine are used; "Unit.TClass.Method" sets SourceUnit to
  // "Unit" plus the extension, OwnerClass to "TClass" and RoutineName to "Method", while a
  // two-part name clears OwnerClass; any other count leaves the location untouched.
  if (parts.size() != 2 && parts.size() != 3) return;
  location.SourceUnit.Assign(parts[0] + std::string(SourceFileExtension));
  location.OwnerClass.Assign(parts.size() == 3 ? parts[1] : std::string());
  location.RoutineName.Assign(parts.back());
  location.Precision = lpUnit;
}

// "@Unit@TClass@Method$qqrv" as "Unit.TClass.Method"; empty when unusable.
std::string UndecoratedName(std::string_view name) {
  const auto dollar = name.find('$');
  if (dollar == std::string_view::npos) return {};
  std::string text(name.substr(0, dollar));
  if (!text.empty() && text.back() == '@') text.pop_back();
  if (!text.empty() && text.front() == '@') text.erase(0, 1);
  const auto pair = text.find("@@");
  // A doubled "@" keeps one character: "A@@B" becomes "A@_B", and the loop below then gives
  // "A._B".
  if (pair != std::string::npos) text[pair + 1] = '_';
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '@') {
      text[i] = '.';
      ++i;  // the character after a replaced "@" is not examined
    }
  }
  return text;
}

}  // namespace

void ParseExportedName(std::string_view name, TCodeLocation& location) {
  if (name.empty()) return;
  if (name[0] == '@') {
    // Names beginning "@$" are skipped, as are any that undecorate to nothing.
    if (name.size() > 1 && name[1] != '$') {
      const std::string undecorated = UndecoratedName(name);
      if (!undecorated.empty()) ApplyDottedName(undecorated, location);
    }
    return;
  }
  if (name.find('.') != std::string_view::npos) {
    // Anything from the first "@" on is dropped: "Unit.Proc@8" is read as "Unit.Proc"; with no
    // "@", find gives npos and the whole name is kept.
    ApplyDottedName(name.substr(0, name.find('@')), location);
    return;
  }
  // Names starting with "?" are left unset; any other plain name fills only RoutineName.
  if (name[0] != '?') {
    location.RoutineName.Assign(name);
    location.Precision = lpRoutine;
  }
}

TDovaroFunctionsList::TDovaroFunctionsList(std::vector<TDovaroFunctionInfo> functions)
    : functions_(std::move(functions)) {
  // A stable sort keeps export order among equal addresses, so Find's candidate is the last listed
  // of such aliases.
  std::stable_sort(functions_.begin(), functions_.end(),
                   [](const auto& a, const auto& b) { return a.Address < b.Address; });
}

std::optional<TDovaroFunctionInfo> TDovaroFunctionsList::Find(
    std::uintptr_t address, const TProcedureLengthMeasure& measure) {
  // The lock also covers the lazy write of Size below, since Find changes the list.
  std::lock_guard guard(lock_);
  if (functions_.empty()) return std::nullopt;
  // The last function starting at or before the address is the candidate.
  auto after = std::upper_bound(functions_.begin(), functions_.end(), address,
                                [](std::uintptr_t a, const auto& f) { return a < f.Address; });
  if (after == functions_.begin()) return std::nullopt;
  TDovaroFunctionInfo& candidate = *(after - 1);
  // Size 0 means not yet measured; the measured length is stored so later lookups reuse it. With
  // no measure the size stays 0, and only the export's own start address matches.
  if (candidate.Size == 0 && measure) candidate.Size = measure(candidate.Address);
  // In 64 bits: a range from a damaged export table may end past the
  // 32-bit address space, and must not wrap round to its start.
  if (address > std::uint64_t{candidate.Address} + candidate.Size) return std::nullopt;
  // The end test is inclusive: an export at 0x1000 of size 0x20 matches addresses up to 0x1020.
  return candidate;
}

std::unique_ptr<TDovaroFunctionsList> ReadExportedFunctions(const TMemoryReader& memory,
                                                            TAddress handle) {
  const TImageReader image(memory, handle);
  // An image without a readable layout or with an empty export directory yields no list rather
  // than an empty one.
  if (!image.Layout() || image.Layout()->Directories[kDirectoryExport].Size == 0) return nullptr;
  std::vector<TDovaroFunctionInfo> list;
  for (TImageExport& entry : image.Exports()) {
    // Exports with RVA 0 and forwarders have no code here; the rest start with size 0 for Find to
    // measure.
    if (entry.Rva == 0 || entry.Forwarder) continue;
    list.push_back({std::move(entry.Name), handle + entry.Rva, 0});
  }
  return std::make_unique<TDovaroFunctionsList>(std::move(list));
}
