/*
 * Answers how many bytes from an address can be read without a fault. VirtualQuery is asked at
 * most once per region, and the answer is kept per page in states_. Read copies only that readable
 * prefix, so a scan that reaches an unmapped or guarded page gets a short count instead of an
 * access violation.
 */
#include "leaks/PageStateCache.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

namespace {

enum TPageState : std::uint8_t { psUnknown = 0, psReadable = 1, psUnreadable = 2 };

constexpr DWORD kReadableProtection = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY |
                                      PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE |
                                      PAGE_EXECUTE_WRITECOPY;

}  // namespace

// The trailing () zero-fills the table, so every page starts as psUnknown.
TPageStateCache::TPageStateCache() : states_(new std::uint8_t[kPages]()) {}

// One query answers for the whole region it describes.
bool TPageStateCache::PageReadable(std::uint32_t page) const noexcept {
  std::uint8_t& state = states_[page];
  if (state == psUnknown) {
    MEMORY_BASIC_INFORMATION region{};
    const auto* at = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(page) * kPageSize);
    if (!VirtualQuery(at, &region, sizeof region)) {
      state = psUnreadable;
    } else {
      // A guard page or a no-access page counts as unreadable even inside a committed region.
      const bool readable = region.State == MEM_COMMIT && (region.Protect & kReadableProtection) &&
                            !(region.Protect & (PAGE_GUARD | PAGE_NOACCESS));
      const auto first = reinterpret_cast<std::uintptr_t>(region.BaseAddress) / kPageSize;
      // The region's span is clamped to the table. For example, a region at 0x10000 of 0x3000
      // bytes gives first 16 and end 19, filling pages 16 to 18 in one step.
      const std::uintptr_t end =
          std::min<std::uintptr_t>(kPages, first + (region.RegionSize + kPageSize - 1) / kPageSize);
      // The span is filled only when the asked page lies inside it; otherwise only this page's
      // entry is set.
      if (first <= page && page < end) {
        std::memset(&states_[first], readable ? psReadable : psUnreadable, end - first);
      }
      state = readable ? psReadable : psUnreadable;
    }
  }
  return state == psReadable;
}

std::size_t TPageStateCache::ReadableLength(TAddress address, std::size_t limit) const noexcept {
  std::size_t readable = 0;
  std::uint64_t at = address;
  // The loop stops at the first unreadable page or at the 4 GB end. The sum counts whole page
  // tails, so it is trimmed to limit. For example, address 0x1FF0 with limit 100 adds 16 bytes,
  // then 4096, and returns 100.
  while (readable < limit && at < 0x100000000ull) {
    if (!PageReadable(static_cast<std::uint32_t>(at / kPageSize))) break;
    const std::size_t inPage = kPageSize - static_cast<std::size_t>(at % kPageSize);
    readable += inPage;
    at += inPage;
  }
  return std::min(readable, limit);
}

std::size_t TPageStateCache::Read(TAddress address, void* buffer,
                                  std::size_t count) const noexcept {
  const std::size_t length = ReadableLength(address, count);
  if (length) {
    std::memcpy(buffer, reinterpret_cast<const void*>(static_cast<std::uintptr_t>(address)),
                length);
  }
  return length;
}
