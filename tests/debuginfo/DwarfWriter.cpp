/*
 * Builds small 32-bit PE images for tests, byte by byte: LEB128 and fixed-width numbers, DWARF
 * line programs, abbreviations and unit headers, and a PE wrapper that places .text and the given
 * sections at 0x200-byte file alignment and page-stepped RVAs, followed by COFF symbols and a
 * string table shared by every long name. TwoRoutineModule composes these, deriving the unit
 * offsets its references need from the header size and the bytes already written.
 */
#include "tests/debuginfo/DwarfWriter.h"

#include <algorithm>

#include "tests/debuginfo/DebugBlockWriter.h"
#include "tests/debuginfo/JdbgWriter.h"

namespace dwarf_writer {

namespace {
// Section data starts at 0x400, and the header block is padded or cut to that size, so it has to
// fit.
constexpr std::uint32_t kFileAlignment = 0x200;
constexpr std::uint32_t kHeadersSize = 0x400;
// Forms, tags and attributes the fixtures use.
constexpr std::uint64_t kFormAddr = 0x01, kFormData4 = 0x06, kFormString = 0x08,
                        kFormSecOffset = 0x17, kFormRef4 = 0x13, kFormUdata = 0x0f,
                        kFormFlagPresent = 0x19;
constexpr std::uint64_t kTagCompileUnit = 0x11, kTagSubprogram = 0x2e, kTagInlined = 0x1d,
                        kTagClass = 0x02;
constexpr std::uint64_t kAtName = 0x03, kAtStmtList = 0x10, kAtLowPc = 0x11, kAtHighPc = 0x12,
                        kAtAbstractOrigin = 0x31, kAtSpecification = 0x47, kAtLinkageName = 0x6e,
                        kAtDeclaration = 0x3c, kAtInline = 0x20;

std::string Padded(std::string bytes, std::size_t size) {
  bytes.resize(size, '\0');
  return bytes;
}
}  // namespace

// The unsigned LEB128 numbers of DWARF are the variable-length numbers of
// JDBG tables.
std::string Uleb(std::uint32_t value) {
  return VarUInt(value);
}

// Seven bits per byte, lowest first, with the arithmetic shift keeping the sign; it stops once
// what remains is all sign and bit 6 of the last byte agrees. -5 gives the single byte 0x7B, while
// 64 needs 0xC0 0x00 because 0x40 alone would read as negative.
std::string Sleb(std::int64_t value) {
  std::string out;
  for (bool more = true; more;) {
    std::uint8_t byte = value & 0x7F;
    value >>= 7;
    more = !((value == 0 && !(byte & 0x40)) || (value == -1 && (byte & 0x40)));
    if (more) byte |= 0x80;
    out += static_cast<char>(byte);
  }
  return out;
}

std::string U8(std::uint8_t value) {
  return std::string(1, static_cast<char>(value));
}
std::string Address(std::uint32_t value) {
  return U32Bytes(value);
}

std::string LineProgram(const TLineProgramSpec& spec) {
  std::string tables;
  if (spec.Version >= 5) {
    // Folders: one, its path inline; files: path inline and folder number.
    tables += U8(1) + Uleb(1) + Uleb(kFormString) + Uleb(1) + "/src" + U8(0);
    tables += U8(2) + Uleb(1) + Uleb(kFormString) + Uleb(2) + Uleb(kFormUdata);
    // The count includes file 0, the unit's own, written as a copy of the first file, so
    // spec.Files keep numbers 1 and up, all in directory 0.
    tables += Uleb(spec.Files.size() + 1) + "/src/" + spec.Files.front() + U8(0) + Uleb(0);
    for (const std::string& file : spec.Files) tables += "/src/" + file + U8(0) + Uleb(0);
  } else {
    // Before version 5 the directory list and the file list each end with an empty name, and every
    // file uses directory 1.
    tables += "/src" + U8(0) + U8(0);
    for (const std::string& file : spec.Files) tables += file + U8(0) + Uleb(1) + Uleb(0) + Uleb(0);
    tables += U8(0);
  }
  const std::string opcodeLengths = std::string("\0\1\1\1\1\0\0\0\1\0\0\1", 12);
  std::string header = U8(1);              // minimum instruction length
  if (spec.Version >= 4) header += U8(1);  // operations per instruction
  // The program uses only standard and extended opcodes, never special ones, so line_base and
  // line_range do not shape its rows.
  header += U8(1) + U8(static_cast<std::uint8_t>(-5)) + U8(14) +
            U8(13);  // is_stmt, base, range, opcode base
  header += opcodeLengths + tables;

  std::string program;
  std::uint32_t address = 0;
  int line = 1;
  for (std::size_t i = 0; i < spec.Rows.size(); ++i) {
    const auto [rowAddress, rowLine] = spec.Rows[i];
    // The extended opcode is a zero, then length 5 covering sub-opcode 2 and the four address
    // bytes.
    if (i == 0) {
      program += U8(0) + Uleb(5) + U8(2) + Address(rowAddress);  // DW_LNE_set_address
    } else {
      program += U8(2) + Uleb(rowAddress - address);  // DW_LNS_advance_pc
    }
    // The delta is signed, so a row may go back in lines: 12 to 10 writes Sleb(-2).
    program += U8(3) + Sleb(rowLine - line) + U8(1);  // DW_LNS_advance_line, DW_LNS_copy
    address = rowAddress;
    line = rowLine;
  }
  // For GoodLines the last row is at +0x10, so this advances 0x30 to kCode + 0x40, the first
  // address past the sequence.
  program += U8(2) + Uleb(spec.End - address) + U8(0) + Uleb(1) + U8(1);  // DW_LNE_end_sequence

  std::string afterLength = U16Bytes(spec.Version);
  if (spec.Version >= 5) afterLength += U8(4) + U8(0);  // address and segment selector sizes
  afterLength += U32Bytes(static_cast<std::uint32_t>(header.size())) + header + program;
  return U32Bytes(static_cast<std::uint32_t>(afterLength.size())) + afterLength;
}

// Each abbreviation ends its attributes with a (0, 0) pair; callers add the single zero that ends
// the whole table.
std::string Abbrev(std::uint64_t code, std::uint64_t tag, bool children,
                   const std::vector<std::pair<std::uint64_t, std::uint64_t>>& attributes) {
  std::string out = Uleb(code) + Uleb(tag) + U8(children ? 1 : 0);
  for (const auto& [name, form] : attributes) out += Uleb(name) + Uleb(form);
  return out + U8(0) + U8(0);
}

// Version 5 puts unit type and address size before the abbreviation offset. Counting the length
// field, the header is 11 bytes before version 5 and 12 from it on, as TwoRoutineModule's
// headerSize assumes.
std::string InfoUnit(std::uint16_t version, std::uint32_t abbrevOffset,
                     const std::string& entries) {
  std::string header = U16Bytes(version);
  if (version >= 5) {
    header += U8(1) + U8(4) + U32Bytes(abbrevOffset);  // compile unit, address size
  } else {
    header += U32Bytes(abbrevOffset) + U8(4);
  }
  return U32Bytes(static_cast<std::uint32_t>(header.size() + entries.size())) + header + entries;
}

std::string PeFile(const std::vector<std::pair<std::string, std::string>>& sections,
                   const std::vector<TCoffSymbolSpec>& symbols) {
  // .text comes first, so it is section 1 at kCodeRva; the given sections follow in order.
  std::vector<std::pair<std::string, std::string>> all = {{".text", std::string(0x1000, '\xCC')}};
  all.insert(all.end(), sections.begin(), sections.end());
  std::string strings;  // the string table's texts, after its 4-byte size
  auto longName = [&](const std::string& name) {
    const std::size_t offset = 4 + strings.size();
    strings += name + '\0';
    return offset;
  };

  std::string sectionTable, data;
  std::uint32_t rva = kCodeRva;
  for (const auto& [name, bytes] : all) {
    const std::string shortName = name.size() <= 8 ? name : "/" + std::to_string(longName(name));
    // Raw size rounds up to the file alignment: 0x1000 stays 0x1000, 0x30 bytes take 0x200, and an
    // empty section takes none.
    const auto rawSize = static_cast<std::uint32_t>((bytes.size() + kFileAlignment - 1) /
                                                    kFileAlignment * kFileAlignment);
    const std::uint32_t characteristics = name == ".text" ? 0x60000020u : 0x42000040u;
    sectionTable += Padded(shortName, 8) + U32Bytes(static_cast<std::uint32_t>(bytes.size())) +
                    U32Bytes(rva) + U32Bytes(rawSize) +
                    U32Bytes(kHeadersSize + static_cast<std::uint32_t>(data.size())) + U32Bytes(0) +
                    U32Bytes(0) + U16Bytes(0) + U16Bytes(0) + U32Bytes(characteristics);
    data += Padded(bytes, rawSize);
    // RVAs step by whole pages, at least one: .text at 0x1000 puts the next section at 0x2000, and
    // an empty section still takes a page.
    rva += std::max<std::uint32_t>(0x1000, (rawSize + 0xFFF) & ~0xFFFu);
  }

  std::string symbolTable;
  std::uint32_t symbolCount = 0;
  for (const TCoffSymbolSpec& symbol : symbols) {
    const std::string name =
        symbol.Name.size() <= 8
            ? Padded(symbol.Name, 8)
            : U32Bytes(0) + U32Bytes(static_cast<std::uint32_t>(longName(symbol.Name)));
    // Auxiliary records are 18 bytes each, so the count rounds up: the 8-byte "unit.cpp" takes
    // one, padded.
    const auto aux = static_cast<std::uint8_t>((symbol.Aux.size() + 17) / 18);
    symbolTable += name + U32Bytes(symbol.Value) +
                   U16Bytes(static_cast<std::uint16_t>(symbol.Section)) + U16Bytes(0x20) +
                   U8(symbol.StorageClass) + U8(aux) + Padded(symbol.Aux, aux * 18u);
    symbolCount += 1u + aux;
  }
  // Without symbols or long names a linker writes no symbol table.
  const auto symbolsAt = symbols.empty() && strings.empty()
                             ? 0u
                             : static_cast<std::uint32_t>(kHeadersSize + data.size());

  // PE32 magic 0x10B, ImageBase at byte 28, section and file alignment, SizeOfImage as the RVA
  // past the last section, SizeOfHeaders 0x400, and 16 empty data directories after their count.
  std::string optional = U16Bytes(0x10B) + std::string(26, '\0') + U32Bytes(kImageBase) +
                         U32Bytes(0x1000) + U32Bytes(kFileAlignment) + std::string(16, '\0') +
                         U32Bytes(rva) + U32Bytes(kHeadersSize) + std::string(28, '\0') +
                         U32Bytes(16) + std::string(128, '\0');
  std::string fileHeader = U16Bytes(0x14C) + U16Bytes(static_cast<std::uint16_t>(all.size())) +
                           U32Bytes(0) + U32Bytes(symbolsAt) + U32Bytes(symbolCount) +
                           U16Bytes(static_cast<std::uint16_t>(optional.size())) + U16Bytes(0x0102);
  std::string dos = Padded("MZ", 0x3C) + U32Bytes(0x40);
  std::string headers = dos + "PE" + std::string(2, '\0') + fileHeader + optional + sectionTable;
  std::string file = Padded(headers, kHeadersSize) + data;
  if (symbolsAt != 0)
    file += symbolTable + U32Bytes(static_cast<std::uint32_t>(4 + strings.size())) + strings;
  return file;
}

std::string TwoRoutineModule(std::uint16_t version) {
  TLineProgramSpec lines;
  lines.Version = version;
  lines.Rows = {{kCode, 10}, {kCode + 0x10, 12}, {kCode + 0x30, 15}};
  lines.End = kCode + 0x40;
  const bool constantHigh = version >= 4;  // high_pc as a length from version 4 on
  const std::uint64_t highForm = constantHigh ? kFormData4 : kFormAddr;
  const std::uint64_t stmtForm = version >= 4 ? kFormSecOffset : kFormData4;
  // 1 is the unit, 2 the class, 3 Inner's declaration inside it, 4 an abstract routine pointing at
  // that declaration and declared inline, 5 the concrete Outer, and 6 the inlined instance
  // pointing at the abstract routine.
  const std::string abbrevs =
      Abbrev(1, kTagCompileUnit, true,
             {{kAtName, kFormString},
              {kAtStmtList, stmtForm},
              {kAtLowPc, kFormAddr},
              {kAtHighPc, highForm}}) +
      Abbrev(2, kTagClass, true, {{kAtName, kFormString}}) +
      Abbrev(3, kTagSubprogram, false,
             {{kAtName, kFormString},
              {kAtLinkageName, kFormString},
              {kAtDeclaration, kFormFlagPresent}}) +
      Abbrev(4, kTagSubprogram, false, {{kAtSpecification, kFormRef4}, {kAtInline, kFormUdata}}) +
      Abbrev(5, kTagSubprogram, true,
             {{kAtName, kFormString},
              {kAtLinkageName, kFormString},
              {kAtLowPc, kFormAddr},
              {kAtHighPc, highForm}}) +
      Abbrev(6, kTagInlined, false,
             {{kAtAbstractOrigin, kFormRef4}, {kAtLowPc, kFormAddr}, {kAtHighPc, highForm}}) +
      U8(0);
  const auto high = [&](std::uint32_t low, std::uint32_t end) {
    return constantHigh ? U32Bytes(end - low) : Address(end);
  };
  const std::size_t headerSize = version >= 5 ? 12 : 11;
  // Entry offsets are counted from the unit's start.
  std::string entries =
      Uleb(1) + "unit.cpp" + U8(0) + U32Bytes(0) + Address(kCode) + high(kCode, kCode + 0x40);
  entries += Uleb(2) + "TFoo" + U8(0);
  // In version 5 the unit entry takes 22 bytes and the class 6, so the declaration sits at 12 + 28
  // = 40; its 25 bytes put the abstract routine at 65.
  const auto declarationAt = headerSize + entries.size();
  entries +=
      Uleb(3) + "Inner" + U8(0) + "_ZN4TFoo5InnerEv" + U8(0) + U8(0);  // end of TFoo's children
  const auto abstractAt = headerSize + entries.size();
  entries += Uleb(4) + U32Bytes(static_cast<std::uint32_t>(declarationAt)) + Uleb(3);
  entries +=
      Uleb(5) + "Outer" + U8(0) + "_Z5Outerv" + U8(0) + Address(kCode) + high(kCode, kCode + 0x40);
  entries += Uleb(6) + U32Bytes(static_cast<std::uint32_t>(abstractAt)) + Address(kCode + 0x10) +
             high(kCode + 0x10, kCode + 0x20);
  entries += U8(0) + U8(0);  // the ends of Outer's and the unit's children

  // Section -2 and storage class 103 make this a .file record whose auxiliary bytes hold the
  // unit's name, which the tests expect for code that DWARF does not cover.
  TCoffSymbolSpec file{".file", 0, -2, 103, "unit.cpp"};
  const std::vector<TCoffSymbolSpec> symbols = {
      file, {"__Z5Outerv", 0x00, 1, 2, {}}, {"_AsmRoutine", 0x80, 1, 2, {}}};
  return PeFile({{".debug_info", InfoUnit(version, 0, entries)},
                 {".debug_abbrev", abbrevs},
                 {".debug_line", LineProgram(lines)}},
                symbols);
}

}  // namespace dwarf_writer
