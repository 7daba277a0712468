/*
 * Keeps the process-wide list of module records and fills each record from the module's ELDATA
 * block. The block comes from the module's resource when there is one, else from a block appended
 * before a trailer at the end of its file. RegisterModule checks the list first; otherwise
 * LoadModuleRecord builds a record, loads the block through a side option object, and lets the
 * engine context's loaders add debug data and facts, after which Add lists it under the lock.
 * Records that leave the list move to a retired vector, so pointers handed out by Find stay valid
 * until Clear.
 */
#include "core/ECoreModules.h"

#include <windows.h>

#include <algorithm>
#include <iterator>

#include "core/EngineContext.h"
#include "platform/runtime/Exception.h"
#include "platform/runtime/PathText.h"

namespace {

HMODULE AsHandle(TModuleHandle module) {
  return static_cast<HMODULE>(module);
}

std::string ModuleFileName(TModuleHandle module) {
  char path[MAX_PATH + 1];
  const DWORD length = GetModuleFileNameA(AsHandle(module), path, sizeof path);
  // A truncated path returns the full buffer size and a failure returns 0; both give an empty
  // string rather than a cut path.
  return std::string(path, length < sizeof path ? length : 0);
}

// The appended carrier's block (the B bytes before the trailer), or none.
std::optional<std::vector<std::uint8_t>> AppendedBlock(const std::string& fileName,
                                                       bool wholeBlock) {
  const HANDLE file =
      CreateFileA(fileName.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<std::vector<std::uint8_t>> block;
  LARGE_INTEGER size{};
  // Seeks to an absolute offset and succeeds only when exactly bytes.size() bytes come back; a
  // short read counts as a failure.
  const auto readAt = [&](long long offset, std::vector<std::uint8_t>& bytes) {
    LARGE_INTEGER position;
    position.QuadPart = offset;
    DWORD read = 0;
    return SetFilePointerEx(file, position, nullptr, FILE_BEGIN) &&
           ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) &&
           read == bytes.size();
  };
  std::vector<std::uint8_t> trailer(kAppendedTrailerSize);
  if (GetFileSizeEx(file, &size) && size.QuadPart >= static_cast<long long>(trailer.size()) &&
      readAt(size.QuadPart - trailer.size(), trailer)) {
    // The block ends where the trailer starts and must fit inside the file: with a 1000-byte file,
    // trailer size T and length 200, it is read from offset 1000 - T - 200.
    const auto length = AppendedBlockLength(trailer);
    const long long available = size.QuadPart - static_cast<long long>(trailer.size());
    if (length && *length <= available) {
      // Without wholeBlock, only the first two bytes are read (fewer for a shorter block), which
      // is enough for EngineDataVersion.
      std::vector<std::uint8_t> bytes(wholeBlock ? *length : std::min<std::uint32_t>(*length, 2));
      if (readAt(available - *length, bytes)) block = std::move(bytes);
    }
  }
  CloseHandle(file);
  return block;
}

TEldataReadSettings ReadSettingsFor(const TDovaroModuleInfo& record, bool optionsOnly) {
  TEldataReadSettings settings;
  settings.LightRegistration = optionsOnly;
  settings.RetryPassword = record.Handle != CurrentModuleHandle();
  const TEngineContext* context = EngineContext();
  // The password callback captures `record` by reference, so these settings must not outlive it;
  // LoadEngineData uses them only while the record it was given is alive.
  if (const TDebugPasswordRequest request = context ? context->RequestDebugPassword : nullptr)
    settings.ObtainPassword = [request, &record](int attempt) { return request(record, attempt); };
  return settings;
}

bool LoadEngineData(TDovaroModuleInfo& record, bool optionsOnly) {
  // Loaded on the side, so a block that fails half-way leaves the defaults.
  TDovaroModuleOptions loaded(record.FileName);
  TEldataContent content;
  const TEldataReadSettings settings = ReadSettingsFor(record, optionsOnly);
  const auto resource = EldataResource(record.Handle);
  bool ok = false;
  if (!resource.empty()) {
    ok = ReadEldataResource(resource, loaded, content, settings);
  } else if (const auto block = AppendedBlock(record.FileName, true)) {
    ok = ReadEldataAppended(*block, loaded, content, settings);
  }
  // On failure the record keeps its defaults: no ELDATA field is touched and `loaded` is
  // discarded.
  if (!ok) return false;
  record.FormatVersion = static_cast<std::uint16_t>(content.FormatVersion);
  record.BuildStamp = content.BuildStamp;
  record.DebugInfo = std::move(content.DebugInfo);
  record.DebugPassword = std::move(content.DebugPassword);
  record.PasswordValid = content.PasswordValid;
  record.SymbolTable = std::move(content.SymbolTable);
  record.Options->Assign(&loaded);
  return true;
}

}  // namespace

std::vector<std::unique_ptr<TDovaroModuleInfo>>::const_iterator TDovaroModulesList::PlaceOf(
    TModuleHandle module) const {
  // Callers hold lock_. std::less gives a total order over the handle pointers, and the sort order
  // of records_ relies on that.
  return std::lower_bound(records_.begin(), records_.end(), module,
                          [](const std::unique_ptr<TDovaroModuleInfo>& listed, TModuleHandle h) {
                            return std::less<TModuleHandle>()(listed->Handle, h);
                          });
}

TDovaroModuleInfo& TDovaroModulesList::Add(std::unique_ptr<TDovaroModuleInfo> record) {
  std::lock_guard<std::mutex> guard(lock_);
  const auto place = PlaceOf(record->Handle);
  // For a duplicate handle the listed record is returned, and the new one is freed when `record`
  // goes out of scope.
  if (place != records_.end() && (*place)->Handle == record->Handle) return **place;
  return **records_.insert(place, std::move(record));
}

TDovaroModuleInfo& TDovaroModulesList::Replace(std::unique_ptr<TDovaroModuleInfo> record) {
  std::lock_guard<std::mutex> guard(lock_);
  // The distance turns the const iterator from PlaceOf into a mutable one at the same position.
  const auto place = records_.begin() + (PlaceOf(record->Handle) - records_.cbegin());
  if (place == records_.end() || (*place)->Handle != record->Handle)
    return **records_.insert(place, std::move(record));
  // The replaced record is retired, not freed, so references handed out for it earlier remain
  // usable.
  retired_.push_back(std::move(*place));
  *place = std::move(record);
  return **place;
}

TDovaroModuleInfo* TDovaroModulesList::Find(TModuleHandle module) const {
  std::lock_guard<std::mutex> guard(lock_);
  const auto place = PlaceOf(module);
  // The raw pointer is used after the lock is released; it stays valid because removed records are
  // retired until Clear.
  return place != records_.end() && (*place)->Handle == module ? place->get() : nullptr;
}

std::size_t TDovaroModulesList::RemoveIf(
    const std::function<bool(const TDovaroModuleInfo&)>& stale) {
  std::lock_guard<std::mutex> guard(lock_);
  // stable_partition keeps the remaining records in handle order, so the list stays sorted; the
  // removed ones move to retired_ and their emptied slots are erased.
  const auto kept = std::stable_partition(records_.begin(), records_.end(),
                                          [&](const auto& listed) { return !stale(*listed); });
  const auto removed = static_cast<std::size_t>(records_.end() - kept);
  std::move(kept, records_.end(), std::back_inserter(retired_));
  records_.erase(kept, records_.end());
  return removed;
}

void TDovaroModulesList::ForEach(const std::function<void(const TDovaroModuleInfo&)>& visit) const {
  // `visit` runs while lock_ is held, and one thread cannot take a std::mutex twice, so `visit`
  // must not call back into the list.
  std::lock_guard<std::mutex> guard(lock_);
  for (const auto& listed : records_) visit(*listed);
}

std::size_t TDovaroModulesList::Count() const {
  std::lock_guard<std::mutex> guard(lock_);
  return records_.size();
}

void TDovaroModulesList::Clear() {
  std::lock_guard<std::mutex> guard(lock_);
  // The storage goes too: nothing of the list is left allocated.
  std::vector<std::unique_ptr<TDovaroModuleInfo>>().swap(records_);
  std::vector<std::unique_ptr<TDovaroModuleInfo>>().swap(retired_);
}

TDovaroModulesList& ModulesList() {
  // A function-local static, built on first use and initialised only once even when first calls
  // race.
  static TDovaroModulesList list;
  return list;
}

std::span<const std::uint8_t> EldataResource(TModuleHandle module) {
  const HRSRC found =
      FindResourceA(AsHandle(module), kEldataResourceName, MAKEINTRESOURCEA(kEldataResourceType));
  if (!found) return {};
  const HGLOBAL loaded = LoadResource(AsHandle(module), found);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes) return {};
  // The span points into the module's mapped image, so it is valid only while the module stays
  // loaded.
  return {static_cast<const std::uint8_t*>(bytes), SizeofResource(AsHandle(module), found)};
}

bool HasEngineData(TModuleHandle module) {
  // The resource is tried first; the appended path reads only the block's first bytes, not the
  // whole block.
  return PeekEldataHeader(EldataResource(module)).has_value() ||
         AppendedBlock(ModuleFileName(module), false).has_value();
}

int EngineDataVersion(TModuleHandle module) {
  if (const auto header = PeekEldataHeader(EldataResource(module))) return header->FormatVersion;
  const auto start = AppendedBlock(ModuleFileName(module), false);
  if (!start || start->size() < 2) return 0;
  // The first two bytes form a little-endian version: 0x2C then 0x01 give 44 + 256 = 300. A
  // shorter block gives 0.
  return (*start)[0] | (*start)[1] << 8;
}

bool IsCompatibleEngine(TModuleHandle module) {
  return EngineDataVersion(module) >= kEngineDataVersion;
}

void* FindSymbol(std::uint8_t symbolId) {
  const TDovaroModuleInfo* current = CurrentModuleInfo();
  if (!current) return nullptr;
  const auto entry = FindSymbolEntry(current->SymbolTable, symbolId);
  if (!entry) return nullptr;
  // Without a registered current module or a matching entry, the result is null.
  return static_cast<std::uint8_t*>(current->Handle) + kSymbolCodeStart + entry->Offset;
}

std::unique_ptr<TDovaroModuleInfo> LoadModuleRecord(TModuleHandle module,
                                                    const std::string& fileName, bool full) {
  auto record = std::make_unique<TDovaroModuleInfo>();
  record->Handle = module;
  record->FileName = fileName.empty() ? ModuleFileName(module) : fileName;
  // The option object is created before any loading, so Options is non-null even when no block can
  // be read.
  record->Options = std::make_unique<TDovaroModuleOptionsEx>(record->FileName, module);
  // During an enumeration, as under light registration, only options are read.
  const bool enumerating = ModulesList().Enumerating();
  const bool optionsOnly = enumerating || LightRegistration();
  // Without `full`, no block is read and EngineDataLoaded stays false.
  record->EngineDataLoaded = full && LoadEngineData(*record, optionsOnly);
  const TEngineContext* context = EngineContext();
  if (context && full && !optionsOnly) {
    // Only a module without debug information of its own gets another debug source; exported
    // functions are loaded in both cases.
    if (record->DebugInfo && context->IndexDebugInformation) {
      context->IndexDebugInformation(*record);
    } else if (!record->DebugInfo && context->LoadOtherDebugSource) {
      context->LoadOtherDebugSource(*record);
    }
    if (context->LoadExportedFunctions) context->LoadExportedFunctions(*record);
  }
  // The facts loader runs whatever `full` says; its second argument is false during an
  // enumeration, which leaves the module type unknown.
  if (context && context->LoadModuleFacts) context->LoadModuleFacts(*record, !enumerating);
  // Another module's engine may have changed its options since it loaded them.
  if (record->EngineDataLoaded && module != CurrentModuleHandle()) record->Options->Refresh();
  return record;
}

TDovaroModuleInfo& RegisterModule(TModuleHandle module, const std::string& fileName, bool full) {
  // Find and Add each take the lock separately, so a thread that loses the race gets the listed
  // record back, and Add frees the record it loaded.
  if (TDovaroModuleInfo* listed = ModulesList().Find(module)) return *listed;
  // Two threads may meet here for one module: the list keeps the first record.
  return ModulesList().Add(LoadModuleRecord(module, fileName, full));
}

TDovaroModuleInfo* CurrentModuleInfo() {
  return ModulesList().Find(CurrentModuleHandle());
}

std::string CurrentModuleFileName() {
  return ModuleFileName(CurrentModuleHandle());
}

TDovaroModuleOptionsEx& CurrentZuderaDodOptions() {
  TDovaroModuleInfo* current = CurrentModuleInfo();
  // Raised both before the current module is registered and when its block could not be loaded.
  if (!current || !current->EngineDataLoaded)
    throw EAssertionFailed("\r\nCannot use 'CurrentZuderaDodOptions' function in module \"" +
                           ExtractFileName(CurrentModuleFileName()) +
                           "\" without activate ZuderaDod.\r\nTo activate ZuderaDod use the new "
                           "IDE \"Project/ZuderaDod Options...\" menu.");
  return *current->Options;
}

bool LightRegistration() {
  const TEngineContext* context = EngineContext();
  // Read atomically, so it may change between calls; without an engine context it is always off.
  return context && context->LightRegistration.load();
}
