/*
 * Writes an ELDATA block, built from options text, into a PE module, and reads such a block back
 * as options text. EmbedEldata first cuts off any block appended to the file. BuildEldataBlock
 * parses the text and resolves routine names against the module's COFF symbols, and EmbedEldata
 * then appends the block or replaces the ELDATA resource and updates the checksum. DumpEldata
 * prefers the resource to an appended block and reads it with the one password given. It then
 * gathers header facts and routine names for FormatOptionsText.
 */
#include "tools/eldata_tool/EldataTool.h"

#include <cstdio>
#include <ctime>
#include <map>

#include "options/ECoreEldata.h"
#include "options/ECoreOptionStream.h"

namespace {

const std::u16string kEldataName = u"ELDATA";

bool IsEldataResource(const TResourceEntry& entry) {
  const auto* type = std::get_if<std::uint16_t>(&entry.Type);
  const auto* name = std::get_if<std::u16string>(&entry.Name);
  // The type must be the numeric id kEldataResourceType and the name the string "ELDATA". An entry
  // with a numeric name or a string type never matches.
  return type && *type == kEldataResourceType && name && *name == kEldataName;
}

// The trailer fills the last kAppendedTrailerSize bytes and gives the block length, and the block
// lies just before the trailer. For a 1000-byte module with trailer size T and length L, the
// result is bytes [1000-T-L, 1000-T). It is empty when the module is shorter than the trailer,
// when the trailer gives no length, or when the length exceeds the bytes before the trailer.
std::span<const std::uint8_t> AppendedCarrier(const std::vector<std::uint8_t>& module) {
  if (module.size() < kAppendedTrailerSize) return {};
  const std::span<const std::uint8_t> bytes(module);
  const auto length = AppendedBlockLength(bytes.last(kAppendedTrailerSize));
  if (!length || *length > module.size() - kAppendedTrailerSize) return {};
  return bytes.subspan(module.size() - kAppendedTrailerSize - *length, *length);
}

std::string StampText(double buildStamp) {
  // The stamp counts days. Stamp 25569.0 maps to time_t 0, and 25570.5 gives 1.5 days, 129600
  // seconds, "1970-01-02 12:00:00 UTC". The +0.5 rounds to the nearest second, and the text stays
  // "?" if gmtime fails.
  const auto seconds = static_cast<std::time_t>((buildStamp - 25569.0) * 86400.0 + 0.5);
  char text[40] = "?";
  if (const std::tm* utc = std::gmtime(&seconds))
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", utc);
  return text;
}

std::string Hex(std::uint32_t value, int digits) {
  char text[16];
  // digits is the minimum width with zero padding, so Hex(0x1F, 8) gives "0x0000001F".
  std::snprintf(text, sizeof text, "0x%0*X", digits, static_cast<unsigned>(value));
  return text;
}

}  // namespace

// Entries with no routine name pass through unchanged. A named entry matches a COFF symbol with
// the exact name or with a leading underscore, and the last match wins. The offset is the symbol's
// RVA minus kSymbolCodeStart. A missing routine, or one below that start, throws; with a null
// module every named entry throws.
std::vector<TSymbolTableEntry> ResolveSymbols(const std::vector<TSymbolSpec>& symbols,
                                              const TPeImage* module) {
  std::vector<TSymbolTableEntry> table;
  std::vector<TCoffSymbol> coff;
  if (module) coff = module->CoffSymbols();
  for (const TSymbolSpec& symbol : symbols) {
    if (symbol.RoutineName.empty()) {
      table.push_back(symbol.Entry);
      continue;
    }
    const TCoffSymbol* found = nullptr;
    for (const TCoffSymbol& candidate : coff)
      if (candidate.Name == symbol.RoutineName || candidate.Name == "_" + symbol.RoutineName)
        found = &candidate;
    if (!found || found->Rva < kSymbolCodeStart)
      throw TOptionsTextError("SymbolTable: the module has no routine \"" + symbol.RoutineName +
                              "\"");
    table.push_back({symbol.SymbolID, found->Rva - kSymbolCodeStart, found->Size});
  }
  return table;
}

std::vector<std::uint8_t> BuildEldataBlock(const TWriteRequest& request, const TPeImage* module) {
  const TOptionsFile file = ParseOptionsText(request.OptionsText);
  TEldataBlockInput input = EldataInputFor(*file.Options);
  // The request's stamp, debug information and the file's password override what EldataInputFor
  // set. FormatVersion changes only when the request gives one.
  input.BuildStamp = request.BuildStamp;
  input.DebugPassword = file.DebugPassword;
  input.DebugInfo = request.DebugInfo;
  input.SymbolTable = ResolveSymbols(file.Symbols, module);
  if (request.FormatVersion) input.FormatVersion = *request.FormatVersion;
  return request.Carrier == TCarrier::Resource ? WriteEldataResourceBlock(input)
                                               : WriteEldataAppendedBlock(input);
}

std::vector<std::uint8_t> EmbedEldata(std::vector<std::uint8_t> moduleBytes,
                                      const TWriteRequest& request) {
  const std::size_t appended = AppendedCarrier(moduleBytes).size();
  // The old appended block and its trailer are cut off even when the new carrier is a resource, so
  // the module never keeps a stale appended block.
  if (appended > 0) moduleBytes.resize(moduleBytes.size() - appended - kAppendedTrailerSize);
  TPeImage module(std::move(moduleBytes));
  const std::vector<std::uint8_t> block = BuildEldataBlock(request, &module);
  if (request.Carrier == TCarrier::Appended) {
    module.Append(block);
  } else {
    std::vector<TResourceEntry> resources;
    // Every other resource is kept and the new ELDATA entry is added last, leaving exactly one
    // ELDATA resource.
    for (TResourceEntry& entry : module.Resources())
      if (!IsEldataResource(entry)) resources.push_back(std::move(entry));
    resources.push_back({kEldataResourceType, kEldataName, 0, 0, block});
    module.SetResources(resources);
  }
  // Both carrier paths reach this call, so it runs on the finished image.
  module.UpdateChecksum();
  return module.Bytes();
}

TDumpResult DumpEldata(const std::vector<std::uint8_t>& moduleBytes, const std::string& password) {
  const TPeImage module(moduleBytes);
  std::vector<std::uint8_t> resource;
  for (const TResourceEntry& entry : module.Resources())
    if (IsEldataResource(entry)) resource = entry.Data;
  const auto appended = AppendedCarrier(moduleBytes);

  TDovaroModuleOptions options;
  TEldataContent content;
  TEldataReadSettings settings;
  // The reader gets the given password on its first attempt only and nullopt after that, so one
  // password is tried.
  settings.ObtainPassword = [&](int attempt) -> std::optional<std::string> {
    return attempt == 0 ? std::optional<std::string>(password) : std::nullopt;
  };
  TDumpFacts facts;
  if (!resource.empty()) {
    // The header is checked before the full read, so a block that fails the read still reports its
    // header facts in the thrown path only up to this point.
    const auto header = PeekEldataHeader(resource);
    if (!header) throw std::runtime_error("the ELDATA resource does not start with a magic value");
    facts.HeaderComments.push_back("ELDATA resource of " + std::to_string(resource.size()) +
                                   " bytes");
    facts.HeaderComments.push_back("Magic " + Hex(header->Magic, 8) + ", FormatVersion " +
                                   std::to_string(header->FormatVersion) + ", BuildStamp " +
                                   StampText(header->BuildStamp));
    if (header->HasHeaderFlags)
      facts.HeaderComments.push_back("HeaderLeakFlags " + Hex(header->HeaderLeakFlags, 2) +
                                     ", HeaderUseMainOptions " +
                                     std::to_string(header->HeaderUseMainOptions));
    if (!ReadEldataResource(resource, options, content, settings))
      throw std::runtime_error(
          "the ELDATA resource cannot be read (damaged, or FormatVersion above " +
          std::to_string(kEngineDataVersion) + ")");
  } else if (!appended.empty()) {
    facts.HeaderComments.push_back("ELDATA appended to the module file, " +
                                   std::to_string(appended.size()) + " bytes");
    if (!ReadEldataAppended(appended, options, content, settings))
      throw std::runtime_error("the appended ELDATA block cannot be read");
    facts.HeaderComments.push_back("FormatVersion " + std::to_string(content.FormatVersion) +
                                   ", BuildStamp " + StampText(content.BuildStamp));
  } else {
    throw std::runtime_error("the module carries no ELDATA block");
  }
  const std::size_t debugSize = content.DebugInfo ? content.DebugInfo->size() : 0;
  facts.HeaderComments.push_back("Debug information: " + std::to_string(debugSize) + " bytes");
  facts.SymbolTable = content.SymbolTable;
  if (!resource.empty() && content.PasswordValid) facts.DebugPassword = password;
  // This condition holds exactly when the resource was read, because having neither carrier has
  // already thrown. Only the resource has a probe, so an appended block's password is written out
  // as given.
  if (appended.empty() || !resource.empty())
    facts.HeaderComments.push_back(content.PasswordValid
                                       ? "The password probe matches the DebugPassword below"
                                       : "The password probe does not match the password given");
  else
    facts.DebugPassword = password;  // the appended carrier has no probe
  // Offsets are taken relative to kSymbolCodeStart, as in ResolveSymbols, so FormatOptionsText can
  // name each symbol-table entry. emplace keeps the first name for an offset.
  for (const TCoffSymbol& symbol : module.CoffSymbols())
    if (symbol.Rva >= kSymbolCodeStart)
      facts.RoutineNames.emplace(symbol.Rva - kSymbolCodeStart, symbol.Name);
  return {FormatOptionsText(options, facts), std::move(content.DebugInfo)};
}
