/*
 * Turns one DWARF attribute value into a tagged number or text according to its form, and resolves
 * text and address values through the string, string-offsets and address tables. ReadForm advances
 * the cursor by exactly the bytes of the form, so the next attribute starts where it stops. Forms
 * whose data are skipped or belong to another file give a None value. FixedFormSize gives the same
 * widths without reading.
 */
#include "debuginfo/EDebugDwarfForms.h"

namespace {

// DW_FORM_indirect names the form in the data; it may not name itself
// without end.
constexpr int kIndirectLimit = 4;

TDwarfValue Value(TDwarfValueKind kind, std::uint64_t number) {
  return TDwarfValue{kind, number, {}};
}

// Skips a block of `length` bytes and gives a None value; a length longer than what is left fails
// the cursor rather than stopping at the span's end.
TDwarfValue Block(TDwarfCursor& cursor, std::uint64_t length) {
  if (length > cursor.Remaining()) {
    cursor.Seek(cursor.Size() + 1);
  } else {
    cursor.Skip(static_cast<std::size_t>(length));
  }
  return {};
}

// A little-endian three-byte number: bytes 01 02 03 give 0x030201.
std::uint64_t U24(TDwarfCursor& cursor) {
  const std::uint64_t low = cursor.U16();
  return low | std::uint64_t{cursor.U8()} << 16;
}

TDwarfValue ReadForm(TDwarfCursor& cursor, std::uint64_t form, std::int64_t implicitConst,
                     const TDwarfUnitContext& unit, int depth) {
  using K = TDwarfValueKind;
  namespace F = DwarfForm;
  // Unit-relative references (ref1 to ref_udata) are made absolute by adding the unit header's
  // offset, so a ref4 of 0x20 in a unit at 0x100 gives 0x120.
  const std::uint64_t unitBase = unit.UnitOffset;
  switch (form) {
    case F::Addr:
      return Value(K::Address, cursor.Address(unit.AddressSize));
    case F::Block2:
      return Block(cursor, cursor.U16());
    case F::Block4:
      return Block(cursor, cursor.U32());
    case F::Data2:
      return Value(K::Constant, cursor.U16());
    case F::Data4:
      return Value(K::Constant, cursor.U32());
    case F::Data8:
      return Value(K::Constant, cursor.U64());
    case F::String:
      return TDwarfValue{K::Text, 0, cursor.CString()};
    case F::Block:
    case F::Exprloc:
      return Block(cursor, cursor.Uleb());
    case F::Block1:
      return Block(cursor, cursor.U8());
    case F::Data1:
    case F::Flag:
      return Value(K::Constant, cursor.U8());
    // The signed number is kept as its 64-bit pattern: -1 becomes 0xFFFFFFFFFFFFFFFF.
    case F::Sdata:
      return Value(K::Constant, static_cast<std::uint64_t>(cursor.Sleb()));
    case F::Strp:
      return Value(K::StrOffset, cursor.Offset(unit.Wide));
    case F::Udata:
      return Value(K::Constant, cursor.Uleb());
    case F::RefAddr:
      // Version 2 wrote it as wide as an address.
      return Value(K::Reference,
                   unit.Version <= 2 ? cursor.Address(unit.AddressSize) : cursor.Offset(unit.Wide));
    case F::Ref1:
      return Value(K::Reference, unitBase + cursor.U8());
    case F::Ref2:
      return Value(K::Reference, unitBase + cursor.U16());
    case F::Ref4:
      return Value(K::Reference, unitBase + cursor.U32());
    case F::Ref8:
      return Value(K::Reference, unitBase + cursor.U64());
    case F::RefUdata:
      return Value(K::Reference, unitBase + cursor.Uleb());
    // The real form is read from the data; one that names indirect again fails the cursor at once.
    case F::Indirect: {
      const std::uint64_t actual = cursor.Uleb();
      if (depth >= kIndirectLimit || actual == F::Indirect) {
        cursor.Seek(cursor.Size() + 1);
        return {};
      }
      return ReadForm(cursor, actual, implicitConst, unit, depth + 1);
    }
    case F::SecOffset:
      return Value(K::SectionOffset, cursor.Offset(unit.Wide));
    case F::FlagPresent:
      return Value(K::Constant, 1);
    case F::Strx:
    case F::GnuStrIndex:
      return Value(K::StrIndex, cursor.Uleb());
    case F::Addrx:
    case F::GnuAddrIndex:
      return Value(K::AddressIndex, cursor.Uleb());
    // These forms are read past but give None, so their bytes are consumed and the next attribute
    // stays in place.
    case F::RefSup4:
      cursor.Skip(4);
      return {};
    case F::StrpSup:
    case F::GnuRefAlt:
    case F::GnuStrpAlt:
      cursor.Offset(unit.Wide);
      return {};  // another file's data
    case F::Data16:
      cursor.Skip(16);
      return {};
    case F::LineStrp:
      return Value(K::LineStrOffset, cursor.Offset(unit.Wide));
    case F::RefSig8:
    case F::RefSup8:
      cursor.Skip(8);
      return {};
    // No bytes are read: the value is the abbreviation's constant.
    case F::ImplicitConst:
      return Value(K::Constant, static_cast<std::uint64_t>(implicitConst));
    case F::Loclistx:
    case F::Rnglistx:
      return Value(K::ListIndex, cursor.Uleb());
    case F::Strx1:
      return Value(K::StrIndex, cursor.U8());
    case F::Strx2:
      return Value(K::StrIndex, cursor.U16());
    case F::Strx3:
      return Value(K::StrIndex, U24(cursor));
    case F::Strx4:
      return Value(K::StrIndex, cursor.U32());
    case F::Addrx1:
      return Value(K::AddressIndex, cursor.U8());
    case F::Addrx2:
      return Value(K::AddressIndex, cursor.U16());
    case F::Addrx3:
      return Value(K::AddressIndex, U24(cursor));
    case F::Addrx4:
      return Value(K::AddressIndex, cursor.U32());
    // Seeking one past the end is how the cursor is failed.
    default:
      cursor.Seek(cursor.Size() + 1);
      return {};
  }
}

// The entry `index` of a table of offset-sized (or address-sized) entries.
bool TableEntry(std::span<const std::uint8_t> table, std::uint64_t base, std::uint64_t index,
                std::size_t width, std::uint64_t& entry) {
  // Refusing an index above size/width first keeps index * width from overflowing; the next check
  // makes sure a whole entry fits. With a 32-byte table, base 8, index 2 and width 4, the entry is
  // bytes 16 to 19.
  if (width == 0 || index > table.size() / width) return false;
  const std::uint64_t at = base + index * width;
  if (at > table.size() || table.size() - at < width) return false;
  TDwarfCursor cursor(table);
  cursor.Seek(static_cast<std::size_t>(at));
  // Widths 8 and 4 are read directly; any other goes through Address, which handles 1 and 2 and
  // fails the cursor, so the result is false, for other sizes.
  entry = width == 8   ? cursor.U64()
          : width == 4 ? cursor.U32()
                       : cursor.Address(static_cast<std::uint8_t>(width));
  return !cursor.Failed();
}

}  // namespace

TDwarfValue ReadDwarfForm(TDwarfCursor& cursor, std::uint64_t form, std::int64_t implicitConst,
                          const TDwarfUnitContext& unit) {
  return ReadForm(cursor, form, implicitConst, unit, 0);
}

std::size_t FixedFormSize(std::uint64_t form, const TDwarfUnitContext& unit) {
  namespace F = DwarfForm;
  // Offset-sized forms take 8 bytes in the 64-bit DWARF format and 4 otherwise.
  const std::size_t offset = unit.Wide ? 8 : 4;
  switch (form) {
    case F::Addr:
      return unit.AddressSize;
    case F::Data1:
    case F::Flag:
    case F::Ref1:
    case F::Strx1:
    case F::Addrx1:
      return 1;
    case F::Data2:
    case F::Ref2:
    case F::Strx2:
    case F::Addrx2:
      return 2;
    case F::Strx3:
    case F::Addrx3:
      return 3;
    case F::Data4:
    case F::Ref4:
    case F::RefSup4:
    case F::Strx4:
    case F::Addrx4:
      return 4;
    case F::Data8:
    case F::Ref8:
    case F::RefSig8:
    case F::RefSup8:
      return 8;
    case F::Data16:
      return 16;
    case F::Strp:
    case F::SecOffset:
    case F::LineStrp:
    case F::StrpSup:
    case F::GnuRefAlt:
    case F::GnuStrpAlt:
      return offset;
    case F::RefAddr:
      // Kept in step with the ref_addr case of ReadForm, so both give one width for a unit.
      return unit.Version <= 2 ? unit.AddressSize : offset;
    default:
      return 0;
  }
}

bool IsSizelessForm(std::uint64_t form) {
  return form == DwarfForm::FlagPresent || form == DwarfForm::ImplicitConst;
}

std::string_view DwarfText(const TDwarfValue& value, const TDwarfSections& sections,
                           const TDwarfUnitContext& unit) {
  switch (value.Kind) {
    case TDwarfValueKind::Text:
      return value.Text;
    case TDwarfValueKind::StrOffset:
      return SectionText(sections.Str, value.Number);
    case TDwarfValueKind::LineStrOffset:
      return SectionText(sections.LineStr, value.Number);
    // The index selects an entry of the string offsets table after the unit's StrOffsetsBase; that
    // entry, 8 bytes wide in the 64-bit format and 4 otherwise, is an offset into .debug_str.
    case TDwarfValueKind::StrIndex: {
      std::uint64_t offset = 0;
      if (!TableEntry(sections.StrOffsets, unit.StrOffsetsBase, value.Number, unit.Wide ? 8 : 4,
                      offset))
        return {};
      return SectionText(sections.Str, offset);
    }
    default:
      return {};
  }
}

bool DwarfAddress(const TDwarfValue& value, const TDwarfSections& sections,
                  const TDwarfUnitContext& unit, std::uint64_t& address) {
  if (value.Kind == TDwarfValueKind::Address) {
    address = value.Number;
    return true;
  }
  if (value.Kind != TDwarfValueKind::AddressIndex) return false;
  // An addrx index picks an AddressSize-wide entry after the unit's AddrBase; a table too short
  // for it gives false.
  return TableEntry(sections.Addr, unit.AddrBase, value.Number, unit.AddressSize, address);
}
