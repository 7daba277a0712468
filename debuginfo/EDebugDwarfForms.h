// DWARF attribute values as the forms of versions 2 to 5 encode them, and
// the sections that give them meaning (string tables, the address table, the
// range lists). Pure; a value that cannot be read fails the cursor.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "debuginfo/EDebugDwarfCursor.h"

// The DWARF sections of one module; a missing section is an empty span.
struct TDwarfSections {
  std::span<const std::uint8_t> Info, Abbrev, Line, Str, LineStr, StrOffsets, Addr, Ranges,
      RngLists, Aranges;
};

// What a unit's header and its unit entry tell about reading its values.
struct TDwarfUnitContext {
  std::uint16_t Version = 0;
  std::uint8_t AddressSize = 4;
  bool Wide = false;             // the 64-bit DWARF format
  std::uint64_t UnitOffset = 0;  // of the unit header, for unit-relative references
  std::uint64_t StrOffsetsBase = 8;
  std::uint64_t AddrBase = 8;
  std::uint64_t RngListsBase = 12;
  std::uint64_t BaseAddress = 0;  // the unit's low address, base of its range lists
};

enum class TDwarfValueKind : std::uint8_t {
  None,           // skipped or unknown
  Constant,       // data, udata, sdata, flags, implicit constants
  Address,        // addr
  AddressIndex,   // addrx: an entry of the address table
  Reference,      // a .debug_info offset (unit-relative forms already made absolute)
  SectionOffset,  // sec_offset
  ListIndex,      // rnglistx, loclistx
  Text,           // string
  StrOffset,      // strp: an offset into .debug_str
  LineStrOffset,  // line_strp
  StrIndex,       // strx: an entry of the string offsets table
};

struct TDwarfValue {
  TDwarfValueKind Kind = TDwarfValueKind::None;
  std::uint64_t Number = 0;
  std::string_view Text;
};

// DWARF form codes (DWARF 5, section 7.5.6, and the GNU extensions GCC uses).
namespace DwarfForm {
inline constexpr std::uint64_t Addr = 0x01, Block2 = 0x03, Block4 = 0x04, Data2 = 0x05,
                               Data4 = 0x06, Data8 = 0x07, String = 0x08, Block = 0x09,
                               Block1 = 0x0a, Data1 = 0x0b, Flag = 0x0c, Sdata = 0x0d, Strp = 0x0e,
                               Udata = 0x0f, RefAddr = 0x10, Ref1 = 0x11, Ref2 = 0x12, Ref4 = 0x13,
                               Ref8 = 0x14, RefUdata = 0x15, Indirect = 0x16, SecOffset = 0x17,
                               Exprloc = 0x18, FlagPresent = 0x19, Strx = 0x1a, Addrx = 0x1b,
                               RefSup4 = 0x1c, StrpSup = 0x1d, Data16 = 0x1e, LineStrp = 0x1f,
                               RefSig8 = 0x20, ImplicitConst = 0x21, Loclistx = 0x22,
                               Rnglistx = 0x23, RefSup8 = 0x24, Strx1 = 0x25, Strx2 = 0x26,
                               Strx3 = 0x27, Strx4 = 0x28, Addrx1 = 0x29, Addrx2 = 0x2a,
                               Addrx3 = 0x2b, Addrx4 = 0x2c, GnuAddrIndex = 0x1f01,
                               GnuStrIndex = 0x1f02, GnuRefAlt = 0x1f20, GnuStrpAlt = 0x1f21;
}  // namespace DwarfForm

// Reads one value of `form`; `implicitConst` is the abbreviation's constant
// of DW_FORM_implicit_const. An unknown form fails the cursor, since the
// rest of the entry cannot be found.
TDwarfValue ReadDwarfForm(TDwarfCursor& cursor, std::uint64_t form, std::int64_t implicitConst,
                          const TDwarfUnitContext& unit);

// The byte size of `form` when it is the same for every value, else 0
// (flag_present and implicit_const take no bytes and give 0 as well; a
// caller tells them apart by IsSizelessForm).
std::size_t FixedFormSize(std::uint64_t form, const TDwarfUnitContext& unit);
bool IsSizelessForm(std::uint64_t form);

// A text value made readable: inline, through .debug_str, .debug_line_str or
// the string offsets table. Empty for any other kind or a bad offset.
std::string_view DwarfText(const TDwarfValue& value, const TDwarfSections& sections,
                           const TDwarfUnitContext& unit);
// An address value: direct or through the address table; false otherwise.
bool DwarfAddress(const TDwarfValue& value, const TDwarfSections& sections,
                  const TDwarfUnitContext& unit, std::uint64_t& address);
