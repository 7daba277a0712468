// The memory reader of the leak analysis: each 4 KB page's readability is
// asked of the system once and kept, one byte per page of the 32-bit
// address space (0 not yet known, 1 readable, 2 not readable).
#pragma once

#include <cstdint>
#include <memory>

#include "platform/memory/MemoryReader.h"

class TPageStateCache final : public TMemoryReader {
 public:
  static constexpr std::size_t kPageSize = 4096;
  static constexpr std::size_t kPages = 1048576;

  TPageStateCache();
  std::size_t Read(TAddress address, void* buffer, std::size_t count) const noexcept override;
  std::size_t ReadableLength(TAddress address, std::size_t limit) const noexcept override;

 private:
  bool PageReadable(std::uint32_t page) const noexcept;
  std::unique_ptr<std::uint8_t[]> states_;
};
