/*
 * Owns the stack items and the minimal module entries they point to, each behind a unique pointer,
 * so entry pointers handed out stay valid as the vectors grow and until Clear frees both.
 */
#include "callstack/EStackList.h"

#include <cstring>

#include "core/ECoreModules.h"

TDovaroStackList::~TDovaroStackList() = default;

std::unique_ptr<TCodeLocation> TDovaroStackList::NewItem() {
  auto item = std::make_unique<TCodeLocation>();
  std::memset(item.get(), 0, sizeof(TCodeLocation));
  return item;
}

void TDovaroStackList::Append(std::unique_ptr<TCodeLocation> item) {
  // A null item, or one offered to a full list, is freed on return.
  if (item && CanAdd()) items_.push_back(std::move(item));
}

TDovaroModuleInfo* TDovaroStackList::MinimalModuleEntry(std::uintptr_t handle,
                                                        std::string fileName) {
  auto entry = std::make_unique<TDovaroModuleInfo>();
  entry->Handle = reinterpret_cast<TModuleHandle>(handle);
  entry->FileName = std::move(fileName);
  minimalEntries_.push_back(std::move(entry));
  return minimalEntries_.back().get();
}

void TDovaroStackList::Delete(std::size_t index) {
  // An out-of-range index is ignored.
  if (index < items_.size()) items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
}

void TDovaroStackList::Clear() {
  items_.clear();
  minimalEntries_.clear();
}
