/*
 * Reads a 32-bit PE file from its raw bytes into a TPeFileView. It checks the DOS and PE
 * signatures and the 32-bit optional header magic, and takes the machine and image base. It then
 * locates the COFF symbol records and the string table, and reads the section headers, resolving
 * "/n" names through that table. Every span is made through Within, so each one is clipped to the
 * file. A cursor failure before the sections gives no view; a failure among the sections ends the
 * list there.
 */
#include "debuginfo/EDebugPeFile.h"

#include <algorithm>
#include <cstring>

#include "debuginfo/EDebugDwarfCursor.h"

namespace {

// GNU linkers cap a file at this many sections; more means damage.
constexpr std::size_t kSectionLimit = 4096;

// Empty when the offset is past the end, otherwise clipped: a 100-byte file, offset 90 and size 20
// give 10 bytes.
std::span<const std::uint8_t> Within(std::span<const std::uint8_t> file, std::uint64_t offset,
                                     std::uint64_t size) {
  if (offset >= file.size()) return {};
  return file.subspan(
      static_cast<std::size_t>(offset),
      static_cast<std::size_t>(std::min<std::uint64_t>(size, file.size() - offset)));
}

// "/123": the name stands at offset 123 of the string table.
std::string_view LongName(std::string_view shortName, std::span<const std::uint8_t> strings) {
  std::uint64_t offset = 0;
  // Every character after "/" must be a digit ("/19" gives offset 19); otherwise, or when the
  // table yields an empty name, the short name stands.
  for (char c : shortName.substr(1)) {
    if (c < '0' || c > '9') return shortName;
    offset = offset * 10 + static_cast<std::uint64_t>(c - '0');
  }
  const std::string_view name = SectionText(strings, offset);
  return name.empty() ? shortName : name;
}

}  // namespace

const TPeFileSection* TPeFileView::Section(std::string_view name) const {
  for (const TPeFileSection& section : Sections) {
    if (section.Name == name) return &section;
  }
  return nullptr;
}

std::span<const std::uint8_t> TPeFileView::SectionBytes(std::string_view name) const {
  const TPeFileSection* section = Section(name);
  return section ? section->Bytes : std::span<const std::uint8_t>();
}

const TPeFileSection* TPeFileView::SectionNumber(int number) const {
  if (number < 1 || static_cast<std::size_t>(number) > Sections.size()) return nullptr;
  return &Sections[static_cast<std::size_t>(number) - 1];
}

std::optional<TPeFileView> ReadPeFile(std::span<const std::uint8_t> file) {
  TDwarfCursor cursor(file);
  if (cursor.U16() != kDosSignature) return std::nullopt;
  cursor.Seek(kNewHeaderOffsetField);
  const std::uint32_t headers = cursor.U32();
  cursor.Seek(headers);
  // A zero header offset, a seek past the file or a wrong signature rejects the file.
  if (cursor.Failed() || headers == 0 || cursor.U32() != kPeSignature) return std::nullopt;
  TPeFileHeader header{};
  const auto headerBytes = cursor.Bytes(sizeof(header));
  if (cursor.Failed()) return std::nullopt;
  std::memcpy(&header, headerBytes.data(), sizeof(header));
  const std::size_t optionalAt = cursor.Position();
  if (cursor.U16() != kOptionalHeader32Magic) return std::nullopt;
  // ImageBase is found by its offset from the start of the optional header, which the magic check
  // has just read.
  cursor.Seek(optionalAt + offsetof(TPeOptionalHeader32, ImageBase));
  TPeFileView view;
  view.Machine = header.Machine;
  view.ImageBase = cursor.U32();
  if (cursor.Failed()) return std::nullopt;

  // The string table follows the symbol records; its first word is its size.
  const std::uint64_t symbolsAt = header.PointerToSymbolTable;
  // The product is taken in 64 bits so a damaged symbol count cannot overflow it.
  const std::uint64_t symbolsSize = std::uint64_t{header.NumberOfSymbols} * kCoffSymbolSize;
  if (symbolsAt != 0) {
    view.Symbols = Within(file, symbolsAt, symbolsSize);
    // The string table is read only when the whole symbol block lies in the file; its span starts
    // at the size word, so string offsets count from there.
    if (view.Symbols.size() == symbolsSize) {
      TDwarfCursor strings(Within(file, symbolsAt + symbolsSize, 4));
      view.Strings = Within(file, symbolsAt + symbolsSize, strings.U32());
    }
    // Cut to whole records: a clipped 40-byte span keeps 36 bytes, two records.
    view.Symbols = view.Symbols.first(view.Symbols.size() / kCoffSymbolSize * kCoffSymbolSize);
  }

  // The section table follows the optional header at its declared size, not at sizeof the
  // structure.
  cursor.Seek(optionalAt + header.SizeOfOptionalHeader);
  const std::size_t count = std::min<std::size_t>(header.NumberOfSections, kSectionLimit);
  for (std::size_t i = 0; i < count; ++i) {
    const auto bytes = cursor.Bytes(sizeof(TPeSectionHeader));
    if (cursor.Failed()) break;
    TPeSectionHeader raw{};
    std::memcpy(&raw, bytes.data(), sizeof(raw));
    TPeFileSection section;
    // The 8-byte name need not end in a NUL, so its length is bounded by strnlen.
    const std::string_view shortName(raw.Name, strnlen(raw.Name, sizeof(raw.Name)));
    section.Name = shortName.starts_with('/') ? LongName(shortName, view.Strings) : shortName;
    section.Rva = raw.VirtualAddress;
    section.VirtualSize = raw.VirtualSize;
    section.Characteristics = raw.Characteristics;
    // The smaller nonzero size wins: VirtualSize 0x1234 with raw size 0x1400 gives 0x1234; a
    // VirtualSize of 0 or above the raw size gives the raw size.
    const std::uint32_t size = raw.VirtualSize && raw.VirtualSize < raw.SizeOfRawData
                                   ? raw.VirtualSize
                                   : raw.SizeOfRawData;
    section.Bytes = Within(file, raw.PointerToRawData, size);
    view.Sections.push_back(section);
  }
  return view;
}
