/*
 * Decodes one line number program of .debug_line, versions 2 to 5. DecodeLineProgram reads the
 * unit length, then reads only inside the unit's own bytes: first the header fields, then the file
 * table (ReadOldTables for versions 2 to 4, ReadEntryTable for version 5), then it seeks to the
 * program's start. From there TLineMachine runs the opcodes and appends rows to the program until
 * the bytes end or the row limit is reached. Complete is set only after that run, so it stays
 * false when the header is rejected.
 */
#include "debuginfo/EDebugDwarfLines.h"

#include <algorithm>

namespace {

// The standard and extended opcodes (DWARF 5, section 6.2.5).
enum : std::uint8_t {
  kCopy = 1,
  kAdvancePc = 2,
  kAdvanceLine = 3,
  kSetFile = 4,
  kSetColumn = 5,
  kNegateStmt = 6,
  kSetBasicBlock = 7,
  kConstAddPc = 8,
  kFixedAdvancePc = 9,
  kSetPrologueEnd = 10,
  kSetEpilogueBegin = 11,
  kSetIsa = 12,
};
enum : std::uint8_t { kEndSequence = 1, kSetAddress = 2, kDefineFile = 3, kSetDiscriminator = 4 };
// Version 5 entry content types.
constexpr std::uint64_t kContentPath = 1;
// A file table longer than this is damage, not a program.
constexpr std::uint64_t kFileLimit = 1u << 20;
// Caps the entry formats of one version 5 table, and sizes the array that holds them in
// ReadEntryTable, so the formats are held without a heap allocation; a table claiming more is
// rejected.
constexpr std::uint64_t kFormatLimit = 16;

// The header fields the state machine needs. DecodeLineProgram overwrites every field it reads,
// and it rejects a LineRange or OpcodeBase of 0.
struct THeader {
  TDwarfUnitContext Unit;
  std::uint8_t MinInstructionLength = 1;
  std::uint8_t MaxOpsPerInstruction = 1;
  std::int8_t LineBase = 0;
  std::uint8_t LineRange = 1;
  std::uint8_t OpcodeBase = 1;
  // Index opcode - 1. Run looks here only for opcodes 1 to OpcodeBase - 1, which is always inside
  // the vector.
  std::vector<std::uint8_t> OpcodeLengths;  // of opcodes 1 .. OpcodeBase - 1
};

// Version 2 to 4 tables: texts up to an empty one; files carry three numbers.
bool ReadOldTables(TDwarfCursor& cursor, TDwarfLineProgram& program) {
  // The include folders are not needed: files are named without them.
  for (std::string_view folder = cursor.CString(); !folder.empty(); folder = cursor.CString()) {
  }
  // Index 0 holds an empty name, so a file number from 1 up indexes Files directly.
  program.Files.push_back({});  // file numbers start at 1
  // Each entry is a name followed by three ULEBs (folder index, modification time, length), which
  // are read only to pass over them. An empty name ends the table.
  while (!cursor.AtEnd()) {
    const std::string_view name = cursor.CString();
    // The kFileLimit check stops a damaged table early; the cursor then stands before the
    // program's start, and DecodeLineProgram seeks there anyway.
    if (name.empty() || program.Files.size() > kFileLimit) break;
    cursor.Uleb();
    cursor.Uleb();
    cursor.Uleb();
    program.Files.push_back(PathFileName(name));
  }
  return !cursor.Failed();
}

// A version 5 table: entry formats, then entries; only the path is kept.
bool ReadEntryTable(TDwarfCursor& cursor, const TDwarfSections& sections, const THeader& header,
                    std::vector<std::string_view>* names) {
  // The count is one byte, so at most 255 formats are possible; more than kFormatLimit is taken as
  // damage.
  const std::uint8_t formatCount = cursor.U8();
  if (formatCount > kFormatLimit) return false;
  // Each row holds a content type in [0] and a form code in [1], in the order the entries store
  // them.
  std::uint64_t formats[kFormatLimit][2] = {};
  for (std::uint8_t i = 0; i < formatCount; ++i) {
    formats[i][0] = cursor.Uleb();
    formats[i][1] = cursor.Uleb();
  }
  const std::uint64_t count = cursor.Uleb();
  if (cursor.Failed() || count > kFileLimit) return false;
  // Every format's value is read, even the ones not kept, because the cursor has to advance over
  // each one. An entry with no path format gives an empty name.
  for (std::uint64_t entry = 0; entry < count && !cursor.Failed(); ++entry) {
    std::string_view path;
    for (std::uint8_t i = 0; i < formatCount; ++i) {
      const TDwarfValue value = ReadDwarfForm(cursor, formats[i][1], 0, header.Unit);
      if (formats[i][0] == kContentPath) path = DwarfText(value, sections, header.Unit);
    }
    // The directory table is called with null: its entries are read only to pass over them.
    if (names) names->push_back(PathFileName(path));
  }
  return !cursor.Failed();
}

// Holds the line program's state registers: address, operation index, file and line. A row is
// added on a special opcode, on DW_LNS_copy and on DW_LNE_end_sequence, and each row takes the
// register values of that moment.
class TLineMachine {
 public:
  TLineMachine(const THeader& header, std::size_t rowLimit, TDwarfLineProgram& program)
      : header_(header), rowLimit_(rowLimit), program_(program) {
    Reset();
  }

  // False when the row limit is reached.
  bool Run(TDwarfCursor& cursor) {
    while (!cursor.AtEnd()) {
      const std::uint8_t opcode = cursor.U8();
      // A special opcode moves both address and line, then adds a row. For example, with
      // OpcodeBase 13, LineBase -5 and LineRange 14, opcode 75 gives adjusted 62: an operation
      // advance of 62 / 14 = 4 and a line step of -5 + 62 % 14 = +1.
      if (opcode >= header_.OpcodeBase) {
        const std::uint8_t adjusted = opcode - header_.OpcodeBase;
        Advance(adjusted / header_.LineRange);
        line_ += header_.LineBase + adjusted % header_.LineRange;
        if (!Emit(false)) return false;
        continue;
      }
      switch (opcode) {
        case 0:
          if (!Extended(cursor)) return false;
          break;
        case kCopy:
          if (!Emit(false)) return false;
          break;
        case kAdvancePc:
          Advance(cursor.Uleb());
          break;
        case kAdvanceLine:
          line_ += cursor.Sleb();
          break;
        case kSetFile:
          file_ = cursor.Uleb();
          break;
        case kConstAddPc:
          // Adds the address advance of special opcode 255 without a row or a line change. With
          // OpcodeBase 13 and LineRange 14 that is (255 - 13) / 14 = 17 operations.
          Advance((255u - header_.OpcodeBase) / header_.LineRange);
          break;
        case kFixedAdvancePc:
          // The fixed advance is a raw two-byte address step. It is not scaled by
          // MinInstructionLength, and it resets the operation index.
          address_ += cursor.U16();
          opIndex_ = 0;
          break;
        case kSetColumn:
        case kNegateStmt:
        case kSetBasicBlock:
        case kSetPrologueEnd:
        case kSetEpilogueBegin:
        case kSetIsa:
        default:
          // Operands as the header counts them (for the opcodes that have none,
          // a header could claim some: its count is what the producer meant).
          for (std::uint8_t i = 0; i < header_.OpcodeLengths[opcode - 1u]; ++i) cursor.Uleb();
          break;
      }
    }
    // True also when a read failed and the bytes ran out. The caller checks cursor.Failed() as
    // well.
    return true;
  }

 private:
  // These are the register values at the start of every sequence. The machine tracks no other
  // registers.
  void Reset() {
    address_ = 0;
    opIndex_ = 0;
    file_ = 1;
    line_ = 1;
  }
  void Advance(std::uint64_t operationAdvance) {
    // A maximum of 0 counts as 1, which keeps the divisions below defined. With
    // MinInstructionLength 4, maxOps 3, opIndex 2 and an advance of 5, the address grows by 4 * (7
    // / 3) = 8 and opIndex becomes 7 % 3 = 1.
    const std::uint64_t maxOps = header_.MaxOpsPerInstruction ? header_.MaxOpsPerInstruction : 1;
    if (maxOps == 1) {
      address_ += header_.MinInstructionLength * operationAdvance;
    } else {
      address_ += header_.MinInstructionLength * ((opIndex_ + operationAdvance) / maxOps);
      opIndex_ = (opIndex_ + operationAdvance) % maxOps;
    }
  }
  bool Emit(bool endSequence) {
    // At the limit no row is added and false is returned. Run stops on it, so Complete stays
    // false.
    if (program_.Rows.size() >= rowLimit_) return false;
    TDwarfLineRow row;
    row.Address = address_;
    // line_ is a signed 64-bit sum that DW_LNS_advance_line can drive below 0 or past 32 bits, so
    // it is clamped into the row's range. The file number is capped the same way.
    row.Line = static_cast<std::uint32_t>(std::clamp<std::int64_t>(line_, 0, 0x7FFFFFFF));
    row.File = static_cast<std::uint32_t>(std::min<std::uint64_t>(file_, 0xFFFFFFFF));
    row.EndSequence = endSequence;
    program_.Rows.push_back(row);
    return true;
  }
  bool Extended(TDwarfCursor& cursor) {
    const std::uint64_t length = cursor.Uleb();
    // A length of 0, or one longer than the bytes left, leaves no way to find the next opcode. The
    // cursor is put beyond its end instead, which ends decoding with the rows added so far.
    if (length == 0 || length > cursor.Remaining()) {
      cursor.Seek(cursor.Size() + 1);
      return true;
    }
    // The length counts the sub-opcode byte and its operands. Seeking to end afterwards passes
    // over unknown extended opcodes and over operands that were not read.
    const std::size_t end = cursor.Position() + static_cast<std::size_t>(length);
    switch (cursor.U8()) {
      case kEndSequence:
        if (!Emit(true)) return false;
        Reset();
        break;
      case kSetAddress:
        address_ =
            cursor.Address(static_cast<std::uint8_t>(std::min<std::uint64_t>(length - 1, 8)));
        opIndex_ = 0;
        break;
      case kDefineFile:
        // A file defined inside the program gets the next number in the same table that the header
        // filled.
        if (program_.Files.size() < kFileLimit)
          program_.Files.push_back(PathFileName(cursor.CString()));
        break;
      case kSetDiscriminator:
      default:
        break;
    }
    // After a failed read the cursor is left as it is, so Run's loop stops and the failure stays
    // visible to the caller.
    if (!cursor.Failed()) cursor.Seek(end);
    return true;
  }

  const THeader& header_;
  std::size_t rowLimit_;
  TDwarfLineProgram& program_;
  std::uint64_t address_ = 0;
  std::uint64_t opIndex_ = 0;
  std::uint64_t file_ = 1;
  std::int64_t line_ = 1;
};

}  // namespace

// Either separator counts: "C:/src\\a.c" gives "a.c". A path with no separator is returned whole,
// and a path ending in a separator gives "".
std::string_view PathFileName(std::string_view path) {
  const auto slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

void DecodeLineProgram(const TDwarfSections& sections, std::uint64_t offset,
                       std::uint8_t addressSize, std::size_t rowLimit, TDwarfLineProgram& program) {
  // An offset outside the section leaves the program untouched, with Complete still false.
  if (offset >= sections.Line.size()) return;
  TDwarfCursor section(sections.Line);
  section.Seek(static_cast<std::size_t>(offset));
  THeader header;
  std::uint64_t length = section.U32();
  // A 32-bit length of 0xFFFFFFFF marks 64-bit DWARF. The real length then follows in 8 bytes, and
  // header_length is also read 8 bytes wide.
  header.Unit.Wide = length == 0xFFFFFFFF;
  if (header.Unit.Wide) length = section.U64();
  if (section.Failed() || length > section.Remaining()) return;
  // The unit's own bytes: nothing of it is read beyond its length.
  TDwarfCursor cursor(sections.Line.subspan(section.Position(), static_cast<std::size_t>(length)));
  header.Unit.Version = cursor.U16();
  if (header.Unit.Version < 2 || header.Unit.Version > 5) return;
  // Before version 5 the caller's address size applies. A version 5 header states its own, which
  // replaces it.
  header.Unit.AddressSize = addressSize;
  if (header.Unit.Version >= 5) {
    header.Unit.AddressSize = cursor.U8();
    cursor.U8();  // segment selector size
  }
  const std::uint64_t headerLength = cursor.Offset(header.Unit.Wide);
  if (cursor.Failed() || headerLength > cursor.Remaining()) return;
  // header_length counts from the first byte after it, so the program begins that far past the
  // current position.
  const std::size_t programStart = cursor.Position() + static_cast<std::size_t>(headerLength);
  header.MinInstructionLength = cursor.U8();
  // Versions 2 and 3 have no maximum_operations_per_instruction field, so the default of 1 stays.
  if (header.Unit.Version >= 4) header.MaxOpsPerInstruction = cursor.U8();
  cursor.U8();  // default_is_stmt: every row counts, as for other readers
  header.LineBase = static_cast<std::int8_t>(cursor.U8());
  header.LineRange = cursor.U8();
  header.OpcodeBase = cursor.U8();
  // A LineRange of 0 would divide by zero in every special opcode. An OpcodeBase of 0 would take
  // opcode 0, the extended-opcode escape, as a special opcode.
  if (cursor.Failed() || header.LineRange == 0 || header.OpcodeBase == 0) return;
  for (std::uint8_t i = 1; i < header.OpcodeBase; ++i) header.OpcodeLengths.push_back(cursor.U8());
  if (header.Unit.Version >= 5) {
    // Version 5 stores the folder table first, which is read only to pass over it, then the file
    // table, whose names go into program.Files numbered from 0.
    if (!ReadEntryTable(cursor, sections, header, nullptr) ||
        !ReadEntryTable(cursor, sections, header, &program.Files))
      return;
  } else if (!ReadOldTables(cursor, program)) {
    return;
  }
  // The tables ran past the header's length, so the header is taken as damaged and no rows are
  // decoded.
  if (cursor.Position() > programStart) return;  // the tables ran past the header's length
  cursor.Seek(programStart);
  TLineMachine machine(header, rowLimit, program);
  // Complete only when Run never hit the row limit and no read failed.
  program.Complete = machine.Run(cursor) && !cursor.Failed();
}
