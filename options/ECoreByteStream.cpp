/*
 * Implements little-endian reads over a byte span and writes into a growing vector, building wider
 * integers from single bytes and strings from a 32-bit length plus XOR-scrambled bytes. Every read
 * goes through ReadBytes, which checks the count against Remaining before moving the position, so
 * a failed read throws before anything is consumed. The writer only appends. Because it trims the
 * line break before writing the length, the stored length counts the trimmed text.
 */
#include "options/ECoreByteStream.h"

#include <cstring>

#include "platform/runtime/Exception.h"

std::string TrimFinalLineBreak(std::string_view text) {
  // find returns the first CR LF, so "ab\r\n" becomes "ab", a lone "\r\n" becomes empty, and
  // "a\r\nb\r\n" keeps both pairs because its first one sits at 1, not at 4.
  if (text.size() > 1 && text.find("\r\n") == text.size() - 2) text.remove_suffix(2);
  return std::string(text);
}

std::span<const std::uint8_t> TByteReader::ReadBytes(std::size_t count) {
  if (count > Remaining()) throw EReadError("Stream read error");
  const auto bytes = bytes_.subspan(position_, count);
  position_ += count;
  return bytes;
}

std::uint8_t TByteReader::ReadU8() {
  return ReadBytes(1)[0];
}

std::uint16_t TByteReader::ReadU16() {
  const auto b = ReadBytes(2);
  // The bytes are promoted to int before the shift, so the high byte is kept: 0x34, 0x12 give
  // 0x1234.
  return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}

std::uint32_t TByteReader::ReadU32() {
  const auto b = ReadBytes(4);
  return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
         static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

double TByteReader::ReadDouble() {
  const auto b = ReadBytes(8);
  double value;
  std::memcpy(&value, b.data(), sizeof value);  // x86: the stored order is the memory order
  return value;
}

std::string TByteReader::ReadScrambledString() {
  const std::size_t start = position_;
  const std::uint32_t length = ReadU32();
  // ReadU32 has already moved the position four bytes, so an oversized length resets it to start.
  // This keeps the rule that a failed read leaves the position unchanged.
  if (length > Remaining()) {
    position_ = start;
    throw EReadError("Stream read error");
  }
  const auto bytes = ReadBytes(length);
  std::string text(bytes.begin(), bytes.end());
  for (char& c : text) c = static_cast<char>(c ^ kScrambleKey);
  return text;
}

void TByteWriter::WriteU16(std::uint16_t value) {
  WriteU8(static_cast<std::uint8_t>(value));
  WriteU8(static_cast<std::uint8_t>(value >> 8));
}

void TByteWriter::WriteU32(std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) WriteU8(static_cast<std::uint8_t>(value >> shift));
}

void TByteWriter::WriteDouble(double value) {
  std::uint8_t b[8];
  std::memcpy(b, &value, sizeof b);
  WriteBytes(b);
}

void TByteWriter::WriteBytes(std::span<const std::uint8_t> bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
}

void TByteWriter::WriteScrambledString(std::string_view text) {
  const std::string stored = TrimFinalLineBreak(text);
  WriteU32(static_cast<std::uint32_t>(stored.size()));
  for (char c : stored) WriteU8(static_cast<std::uint8_t>(c) ^ kScrambleKey);
}
