// The byte cursor of the DWARF readers: the little-endian cursor with the
// variable-length numbers, offsets, addresses and zero-terminated texts that
// DWARF data is made of. Reading past the span's end fails the cursor and
// gives zeros or empty texts, never bytes beyond it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "debuginfo/EDebugByteCursor.h"

class TDwarfCursor : public TByteCursor {
 public:
  TDwarfCursor() = default;
  explicit TDwarfCursor(std::span<const std::uint8_t> bytes) : TByteCursor(bytes), span_(bytes) {}

  std::uint64_t U64() {
    const std::uint64_t low = U32();
    return low | std::uint64_t{U32()} << 32;
  }
  // An unsigned LEB128 number; bits beyond 64 are dropped.
  std::uint64_t Uleb() {
    std::uint64_t value = 0;
    for (unsigned shift = 0;; shift += 7) {
      const std::uint8_t byte = U8();
      if (Failed()) return 0;
      if (shift < 64) value |= std::uint64_t{byte & 0x7Fu} << shift;
      if ((byte & 0x80) == 0) return value;
    }
  }
  std::int64_t Sleb() {
    std::uint64_t value = 0;
    unsigned shift = 0;
    std::uint8_t byte = 0;
    do {
      byte = U8();
      if (Failed()) return 0;
      if (shift < 64) value |= std::uint64_t{byte & 0x7Fu} << shift;
      shift += 7;
    } while (byte & 0x80);
    if (shift < 64 && (byte & 0x40)) value |= ~std::uint64_t{0} << shift;
    return static_cast<std::int64_t>(value);
  }
  // A section offset: 4 bytes, or 8 in the 64-bit DWARF format.
  std::uint64_t Offset(bool wide) { return wide ? U64() : U32(); }
  // A target address of `size` bytes (1, 2, 4 or 8).
  std::uint64_t Address(std::uint8_t size) {
    switch (size) {
      case 1:
        return U8();
      case 2:
        return U16();
      case 4:
        return U32();
      case 8:
        return U64();
      default:
        Seek(Size() + 1);
        return 0;
    }
  }
  // The text up to the next zero byte (which is passed); fails when the span
  // ends first.
  std::string_view CString() {
    const std::size_t start = Position();
    for (std::size_t at = start; at < span_.size(); ++at) {
      if (span_[at] == 0) {
        Seek(at + 1);
        return {reinterpret_cast<const char*>(span_.data() + start), at - start};
      }
    }
    Seek(Size() + 1);
    return {};
  }

 private:
  std::span<const std::uint8_t> span_;
};

// The zero-terminated text at `offset` of a string section; empty when the
// offset lies outside or the text runs off the section's end.
inline std::string_view SectionText(std::span<const std::uint8_t> section, std::uint64_t offset) {
  if (offset >= section.size()) return {};
  TDwarfCursor cursor(section);
  cursor.Seek(static_cast<std::size_t>(offset));
  const std::string_view text = cursor.CString();
  return cursor.Failed() ? std::string_view() : text;
}
