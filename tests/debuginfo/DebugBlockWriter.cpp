/*
 * Builds compact debug blocks byte by byte for the tests, in the record and name formats the block
 * reader decodes. The static record makers each pack one line step and one address step into one,
 * two, four or eight bytes, and throw std::invalid_argument when the deltas do not fit the form.
 * Name encodes a name field for the writer's version and password. AddUnit appends a unit header
 * and its line data, and Block then puts the unit count in front, preceded for versions 405 to 499
 * by a skipped part.
 */
#include "DebugBlockWriter.h"

#include <stdexcept>

#include "debuginfo/EDebugBlockNames.h"
#include "codecs/EEncrypt.h"

// Low byte first, as for every word in the block.
std::string U16Bytes(std::uint16_t value) {
  return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

std::string U32Bytes(std::uint32_t value) {
  return U16Bytes(static_cast<std::uint16_t>(value & 0xFFFF)) +
         U16Bytes(static_cast<std::uint16_t>(value >> 16));
}

namespace {
void Require(bool condition) {
  if (!condition) throw std::invalid_argument("record does not fit its form");
}
}  // namespace

// A clear bit 0 marks this form, and both deltas are stored minus one. For example,
// OneBytePlain(2, 3) is (1 << 6) | (2 << 1), the byte 0x44.
std::string DebugBlockWriter::OneBytePlain(int lineDelta, int addressDelta) {
  Require(lineDelta >= 1 && lineDelta <= 4 && addressDelta >= 1 && addressDelta <= 32);
  return std::string(1, static_cast<char>(((lineDelta - 1) << 6) | ((addressDelta - 1) << 1)));
}

// Low bits 01 mark a one-byte procedure record, with the line delta in bits 5 to 7 and the address
// delta in bits 2 to 4.
std::string DebugBlockWriter::OneByteProcedure(int lineDelta, int addressDelta) {
  Require(lineDelta >= 1 && lineDelta <= 8 && addressDelta >= 1 && addressDelta <= 8);
  return std::string(1, static_cast<char>(((lineDelta - 1) << 5) | ((addressDelta - 1) << 2) | 1));
}

// Low bits 11 with bit 3 clear mark this form, and bit 2 flags a procedure. The largest deltas, 32
// and 128, give (31 << 7) | 127 = 4095, which fills the 12 bits above the flags.
std::string DebugBlockWriter::TwoBytes(int lineDelta, int addressDelta, bool procedure) {
  Require(lineDelta >= 1 && lineDelta <= 32 && addressDelta >= 1 && addressDelta <= 128);
  const std::uint32_t v = (std::uint32_t(lineDelta - 1) << 7) | std::uint32_t(addressDelta - 1);
  return U16Bytes(static_cast<std::uint16_t>((v << 4) | (procedure ? 4 : 0) | 3));
}

std::string DebugBlockWriter::FourBytes(int lineDelta, int addressDelta, bool procedure) {
  Require(lineDelta >= -32768 && lineDelta <= 32767 && addressDelta >= 0 && addressDelta <= 4095);
  // Address deltas 1 to 4095 use fields 0 to 4094, so a delta of 0 takes field 4095.
  const std::uint32_t field = addressDelta == 0 ? 4095 : std::uint32_t(addressDelta - 1);
  const std::uint32_t v = (field << 16) | (std::uint32_t(lineDelta - 1) & 0xFFFF);
  return U32Bytes((v << 4) | 8 | (procedure ? 4 : 0) | 3);
}

std::string DebugBlockWriter::EightBytes(int lineDelta, int addressDelta, bool procedure) {
  Require(lineDelta >= -32768 && lineDelta <= 32767 && addressDelta >= 1 && addressDelta <= 65536);
  // The escape word holds address field 0xFFE and line field 0xFFFE, the same bits as
  // FourBytes(-1, 4095), so readers before 423 take it as that four-byte record.
  return U32Bytes((0x0FFEFFFEu << 4) | 8 | (procedure ? 4 : 0) | 3) +
         U16Bytes(static_cast<std::uint16_t>(lineDelta - 1)) +
         U16Bytes(static_cast<std::uint16_t>(addressDelta - 1));
}

std::string DebugBlockWriter::Name(const std::string& text, bool continued) const {
  std::string bytes = text;
  // Below 500 every byte is XORed with one key; from 500 the name is enciphered with the password.
  if (version_ < 500) {
    for (char& c : bytes) c = static_cast<char>(c ^ kOldBlockNameKey);
  } else {
    TBlockCipher cipher;
    cipher.SetKey(password_);
    cipher.EncryptBuffer(bytes.data(), bytes.data(), bytes.size());
  }
  // The length byte's top bit flags a continued name, so from 502 a name must stay below 128
  // bytes; before that, below 256.
  Require(bytes.size() < (version_ >= 502 ? 128u : 256u));
  return std::string(1, static_cast<char>(bytes.size() | (continued ? 128 : 0))) + bytes;
}

std::string DebugBlockWriter::ContinuedName(const std::vector<std::string>& pieces) const {
  std::string field;
  // Every piece but the last is flagged as continued.
  for (std::size_t i = 0; i < pieces.size(); ++i) field += Name(pieces[i], i + 1 < pieces.size());
  return field;
}

void DebugBlockWriter::AddUnit(const std::string& encodedName, std::int32_t firstLine,
                               std::uint32_t codeStart, std::uint32_t codeSize,
                               const std::string& lineData) {
  // The header is the name field, then first line, code start, code size and line data length as
  // 32-bit words, then the line data itself.
  units_ += encodedName + U32Bytes(static_cast<std::uint32_t>(firstLine)) + U32Bytes(codeStart) +
            U32Bytes(codeSize) + U32Bytes(static_cast<std::uint32_t>(lineData.size())) + lineData;
  ++unitCount_;
}

std::string DebugBlockWriter::Block(const std::string& skippedPart) const {
  std::string block;
  // Only versions 405 to 499 carry the skipped part, behind its 32-bit length.
  if (version_ >= 405 && version_ <= 499) block += U32Bytes(skippedPart.size()) + skippedPart;
  return block + U32Bytes(unitCount_) + units_;
}
