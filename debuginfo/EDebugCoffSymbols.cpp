/*
 * Lists the code symbols of a PE file's COFF symbol table. Each fixed-size record is read in turn:
 * ".file" records set the source file for the symbols after them, and external or static symbols
 * of executable sections become entries that carry their section's end. Auxiliary records are
 * stepped over, the scan stops once `limit` entries are held, and the result is sorted by address.
 */
#include "debuginfo/EDebugCoffSymbols.h"

#include <algorithm>
#include <cstring>

#include "debuginfo/EDebugDwarfCursor.h"

namespace {

// Storage classes (PE format, "Storage Class").
constexpr std::uint8_t kClassExternal = 2, kClassStatic = 3, kClassFile = 103;

// Text up to the first zero byte, or the whole span when it has none, since strnlen reads no
// further than the span's size.
std::string_view PaddedText(std::span<const std::uint8_t> bytes) {
  const char* text = reinterpret_cast<const char*>(bytes.data());
  return {text, strnlen(text, bytes.size())};
}

}  // namespace

std::vector<TCoffCodeSymbol> ReadCoffCodeSymbols(const TPeFileView& file, std::size_t limit) {
  std::vector<TCoffCodeSymbol> symbols;
  std::string_view currentFile;
  const std::size_t count = file.Symbols.size() / kCoffSymbolSize;
  for (std::size_t i = 0; i < count; ++i) {
    TDwarfCursor record(file.Symbols.subspan(i * kCoffSymbolSize, kCoffSymbolSize));
    const auto shortName = record.Bytes(8);
    const std::uint32_t value = record.U32();
    const auto section = static_cast<std::int16_t>(record.U16());
    record.U16();  // type: assembly routines are not marked as functions
    const std::uint8_t storage = record.U8();
    const std::uint8_t aux = record.U8();
    // Auxiliary records counted past the table's end are cut off: with 10 records, i = 8 and aux =
    // 5, only one record's bytes are taken.
    const std::size_t auxBytes = std::min<std::size_t>(aux, count - i - 1) * kCoffSymbolSize;
    if (storage == kClassFile) {
      currentFile = PaddedText(file.Symbols.subspan((i + 1) * kCoffSymbolSize, auxBytes));
    } else if ((storage == kClassExternal || storage == kClassStatic) && section > 0) {
      std::string_view name;
      // Four zero bytes mean the next four hold an offset into the string table instead of an
      // inline name.
      if (shortName[0] == 0 && shortName[1] == 0 && shortName[2] == 0 && shortName[3] == 0) {
        TDwarfCursor offset(shortName.subspan(4));
        name = SectionText(file.Strings, offset.U32());
      } else {
        name = PaddedText(shortName);
      }
      const TPeFileSection* owner = file.SectionNumber(section);
      const bool code = owner && (owner->Characteristics & (kSectionCode | kSectionExecute));
      if (code && !name.empty() && value < owner->VirtualSize) {
        if (symbols.size() >= limit) break;
        if (name[0] == '.') name = {};  // ".text" of an object: a boundary
        if (file.Machine == kMachineI386 && name.starts_with('_')) name.remove_prefix(1);
        symbols.push_back({owner->Rva + value, owner->Rva + owner->VirtualSize, name, currentFile});
      }
    }
    // Steps over the auxiliary records so they are never read as symbols of their own.
    i += aux;
  }
  std::stable_sort(symbols.begin(), symbols.end(),
                   [](const TCoffCodeSymbol& a, const TCoffCodeSymbol& b) {
                     return a.Rva < b.Rva || (a.Rva == b.Rva && !a.Name.empty() && b.Name.empty());
                   });
  return symbols;
}
