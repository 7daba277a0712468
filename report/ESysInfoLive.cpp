// The live collectors: each item asked of its collector, the items that come
// in groups gathered once per object.
#include <windows.h>

#include "platform/runtime/TextTrim.h"
#include "report/EReportFactsCache.h"
#include "report/ESysInfoWin32.h"

namespace {

// The number of 100-nanosecond FILETIME ticks in one day (86,400 seconds × 10,000,000).
constexpr double kTicksPerDay = 864000000000.0;
// The days from the FILETIME origin to 30 December 1899. Subtracting it makes that day 0.0.
constexpr double kDaysFrom1601To1899 = 109205.0;

// The UTC time as local time, in days since 30 December 1899 with the fraction of a day kept;
// there is no 2-second cut as in FileDateOfTicks. It gives 0 when the local conversion fails.
// Example: 109205.5 days' worth of local ticks gives 0.5, noon of the origin day.
double LocalDateTimeOf(const FILETIME& utc) {
  FILETIME local;
  if (!FileTimeToLocalFileTime(&utc, &local)) return 0;
  const auto ticks = static_cast<ULONGLONG>(local.dwHighDateTime) << 32 | local.dwLowDateTime;
  return static_cast<double>(ticks) / kTicksPerDay - kDaysFrom1601To1899;
}

}  // namespace

// Facts read once and shared by several items, each empty until the first item of its group asks.
// Disk is doubly optional: the outer layer says whether it was gathered, the inner one whether
// facts were found, so a failed read is not tried again.
struct TLiveSystemInfo::TGroups {
  std::optional<TOsVersionFacts> Os;
  std::optional<TMemoryFacts> Memory;
  std::optional<std::optional<TDiskFacts>> Disk;
  std::optional<TNetworkTexts> Network;
};

TLiveSystemInfo::TLiveSystemInfo(TSystemFunctionLookup lookup, TReportFactsCache* cache)
    : lookup_(std::move(lookup)), cache_(cache), groups_(std::make_unique<TGroups>()) {}

TLiveSystemInfo::~TLiveSystemInfo() = default;

// Without an enabled cache, or for an item without a stamp, the item is collected afresh.
// Otherwise a value kept under the same stamp is returned; if there is none, the fresh value is
// kept under the stamp read before collecting.
std::string TLiveSystemInfo::Value(TSystemItem item) {
  try {
    if (!cache_ || !cache_->Enabled()) return Collect(item);
    std::optional<std::string> stamp = ItemStamp(item);
    if (!stamp) return Collect(item);
    if (std::optional<std::string> kept = cache_->FindItem(item, *stamp)) return std::move(*kept);
    std::string value = Collect(item);
    cache_->KeepItem(item, std::move(*stamp), value);
    return value;
  } catch (...) {
    // A collector gives its item up rather than the report (out of memory).
    return {};
  }
}

std::string TLiveSystemInfo::Collect(TSystemItem item) {
  TGroups& g = *groups_;
  // Read first for every item, since several items depend on the platform and major version.
  if (!g.Os) g.Os = OsVersionFacts(lookup_);
  const TOsVersionFacts& os = *g.Os;
  const bool nt = os.Platform == TOsVersionFacts::opWindowsNt;
  // These lazy getters fill their group on first use; later items asked of the same object reuse
  // it.
  const auto memory = [&]() -> const TMemoryFacts& {
    if (!g.Memory) g.Memory = MemoryFacts(lookup_);
    return *g.Memory;
  };
  const auto disk = [&]() -> const std::optional<TDiskFacts>& {
    if (!g.Disk) g.Disk = DiskFacts(lookup_);
    return *g.Disk;
  };
  const auto network = [&]() -> const TNetworkTexts& {
    if (!g.Network) {
      // AdapterFacts loads the IP Helper library only for its own call, so the cache is asked to
      // hold the library first.
      if (cache_) cache_->HoldLibrary(kIpHelperLibrary);
      g.Network = NetworkTexts(AdapterFacts(lookup_));
    }
    return *g.Network;
  };
  switch (item) {
    case siApplicationName:
      return ApplicationNameText(lookup_);
    case siApplicationVersion:
      return ApplicationVersionText();
    case siApplicationParameters:
      return ApplicationParametersText();
    case siCompilationDate:
      return CompilationDateText();
    case siUserId:
      return LoginNameText();
    case siUserName:
      // True only on the NT platform with major version 6 or more.
      return RegisteredOwnerText(nt && os.Major >= 6);
    case siUserCompany:
      return RegisteredCompanyText(nt && os.Major >= 6);
    case siUserPrivileges:
      return PrivilegesText();
    case siFormClass:
      return ForegroundClassText();
    case siFormText:
      return ForegroundText();
    case siComputerName:
      return ComputerNameText();
    case siTotalMemory:
      return MemoryText(memory().Total);
    case siFreeMemory:
      return MemoryText(memory().Available);
    case siTotalDisk:
      // Empty when the disk facts could not be read.
      return disk() ? DiskText(disk()->Total, UserDecimalSeparator()) : std::string();
    case siFreeDisk:
      return disk() ? DiskText(disk()->FreeForUser, UserDecimalSeparator()) : std::string();
    case siSystemUpTime:
      return SystemUpTimeText();
    case siProcessor:
      return ProcessorValue();
    case siDisplayMode:
      return DisplayModeValue();
    case siDisplayDpi:
      return DisplayDpiValue();
    case siVideoCard:
      return VideoCardValue(lookup_, os);
    case siPrinter:
      return BoundedPrinterValue(os);
    case siOsType:
      return OsTypeText(os);
    case siOsBuild:
      return OsBuildText(os);
    case siOsUpdate:
      return std::string(TrimBlanks(os.ServicePack));
    case siOsLanguage:
      return OsLanguageValue(nt);
    case siOsCharset:
      return OsCharsetValue();
    case siIpAddress:
      return network().Address;
    case siSubmask:
      return network().Mask;
    case siGateway:
      return network().Gateway;
    case siDns1:
      return network().Dns1;
    case siDns2:
      return network().Dns2;
    case siDhcp:
      return network().Dhcp;
    // Items not handled here give an empty text.
    default:
      return {};
  }
}

std::string TLiveSystemInfo::BoundedPrinterValue(const TOsVersionFacts& os) {
  // Without a cache the query runs directly, with no time bound.
  if (!cache_) return PrinterValue(lookup_, os);
  // With a cache, the spooler library is held and the query runs within kPrinterQueryBound. When
  // RunBounded yields no value, the item is empty.
  cache_->HoldLibrary(kSpoolerLibrary);
  // The work may outlive this call: it owns copies of what it reads.
  return cache_
      ->RunBounded([lookup = lookup_, os] { return PrinterValue(lookup, os); }, kPrinterQueryBound)
      .value_or(std::string());
}

// The process's creation time as a local date (LocalDateTimeOf), or 0 when the process times
// cannot be read.
double ProcessStartTime() {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  return LocalDateTimeOf(created);
}

// The current time as a local date, in the same days-since-1899 form.
double LocalTimeNow() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return LocalDateTimeOf(now);
}
