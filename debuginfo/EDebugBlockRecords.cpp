/*
 * Reads the compact debug block's records: the unit count, each unit's header and the bounds of
 * its line data, and the packed line steps inside it. A header read short comes back empty, and
 * CountingStartLine chooses the line from which a routine's lines are counted.
 */
#include "debuginfo/EDebugBlockRecords.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

std::span<const std::uint8_t> TUnitHeader::LineData(std::span<const std::uint8_t> block) const {
  // A start past the block gives no line data; a length running past the block's end is cut to
  // what remains.
  if (LineDataStart > block.size()) return {};
  return block.subspan(LineDataStart,
                       std::min<std::size_t>(LineDataLength, block.size() - LineDataStart));
}

std::uint32_t ReadUnitCount(TByteCursor& cursor, std::uint16_t version) {
  // Versions 405 to 499 put a length-prefixed field before the count, which is skipped unread.
  if (version >= 405 && version <= 499) cursor.Skip(cursor.U32());
  return cursor.U32();
}

std::optional<TUnitHeader> ReadUnitHeader(TByteCursor& cursor, const TBlockNameDecoder& names) {
  TUnitHeader unit;
  unit.Name = names.Read(cursor);
  unit.FirstLine = cursor.I32();
  unit.CodeStart = cursor.U32();
  unit.CodeSize = cursor.U32();
  unit.LineDataLength = cursor.U32();
  unit.LineDataStart = cursor.Position();
  if (cursor.Failed()) return std::nullopt;
  return unit;
}

void SkipLineData(TByteCursor& cursor, const TUnitHeader& unit) {
  const std::uint64_t end = std::uint64_t{unit.LineDataStart} + unit.LineDataLength;
  cursor.Seek(
      static_cast<std::size_t>(std::min<std::uint64_t>(end, cursor.Size() + std::uint64_t{1})));
}

TLineStep ReadLineStep(TByteCursor& cursor, std::uint16_t version) {
  TLineStep step;
  const std::uint8_t f = cursor.U8();
  // One byte: line delta 1 to 4 from the top two bits, address delta 1 to 32 from bits 1 to 5;
  // 0x42 gives line delta 2 and address delta 2.
  if ((f & 1) == 0) {
    step.LineDelta = static_cast<std::int16_t>((f >> 6) + 1);
    step.AddressDelta = ((f >> 1) & 31) + 1;
  } else if ((f & 2) == 0) {
    step.LineDelta = static_cast<std::int16_t>((f >> 5) + 1);
    step.AddressDelta = ((f >> 2) & 7) + 1;
    step.StartsProcedure = true;
  } else if ((f & 8) == 0) {
    // Two bytes: of the 12 bits above the four flag bits, the low 7 give the address delta and the
    // high 5 the line delta.
    const std::uint32_t v = (f | (std::uint32_t{cursor.U8()} << 8)) >> 4;
    step.LineDelta = static_cast<std::int16_t>((v >> 7) + 1);
    step.AddressDelta = (v & 127) + 1;
    step.StartsProcedure = (f & 4) != 0;
  } else {
    std::uint32_t word = f | (std::uint32_t{cursor.U8()} << 8);
    word |= std::uint32_t{cursor.U16()} << 16;
    const std::uint32_t v = word >> 4;
    step.StartsProcedure = (f & 4) != 0;
    // From version 423 this value escapes to two further 16-bit fields; otherwise the low 16 bits
    // give the line delta and the top 12 the address delta, with 4095 meaning no advance.
    if (v == 0x0FFEFFFE && version >= 423) {
      step.LineDelta = static_cast<std::int16_t>(cursor.U16() + 1);
      step.AddressDelta = std::uint32_t{cursor.U16()} + 1;
    } else {
      step.LineDelta = static_cast<std::int16_t>((v & 0xFFFF) + 1);
      const std::uint32_t field = v >> 16;
      step.AddressDelta = field == 4095 ? 0 : field + 1;
    }
  }
  return step;
}

namespace {

bool StartsWith(const std::uint8_t* code, std::size_t size,
                std::initializer_list<std::uint8_t> bytes) {
  return size >= bytes.size() && std::memcmp(code, std::data(bytes), bytes.size()) == 0;
}

}  // namespace

// Both assembler encodings of "mov ebp, esp" count as a frame.
std::int64_t CountingStartLine(std::int32_t startLine, std::string_view routineName,
                               std::uintptr_t procedureAddress, const TMemoryReader* code) {
  if (routineName == "Finalization") return std::int64_t{startLine} - 1;
  if (routineName == "Initialization") return startLine;
  std::uint8_t bytes[3] = {};
  // A null reader or a short read counts as no frame, so the count starts one line before the
  // routine's start line.
  const std::size_t got = code ? code->Read(procedureAddress, bytes, sizeof bytes) : 0;
  const bool frame = StartsWith(bytes, got, {0x55, 0x8B, 0xEC}) ||
                     StartsWith(bytes, got, {0x55, 0x89, 0xE5}) || StartsWith(bytes, got, {0x53});
  return frame ? startLine : std::int64_t{startLine} - 1;
}
