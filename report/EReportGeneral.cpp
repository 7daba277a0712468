// The general sections: which text labels each item, which GeneralFieldsShown
// bit shows it and where its value comes from, in report order.
#include <cstdio>
#include <optional>

#include "report/ELogItem.h"
#include "report/EReportDates.h"
#include "report/EReportSections.h"
#include "report/EReportValues.h"
#include "report/ESysInfoFormat.h"

namespace {

// The values that come from the exception rather than from a collector.
enum TOwnValue : std::uint8_t {
  ovSection,  // a section title, no item
  // The value is read from the collectors through the row's Collected member.
  ovCollected,
  ovStartDate,
  ovUpTime,
  ovExceptionDate,
  ovAddress,
  ovModuleName,
  ovModuleVersion,
  ovType,
  ovMessage,
  ovBugId,
  ovCount,
  ovStatus,
  ovNote,
  ovEmail,
  ovFocusClass,
  ovFocusText,
};

// One row of the general report; Own picks between a section title, a collected value and a value
// taken from the exception.
struct TGeneralItem {
  TTextId Text;  // the label (or the section's title)
  int Bit;       // a TGeneralField of GeneralFieldsShown; -1 for a section
  TOwnValue Own;
  // Past the last collected item for every row that is not collected.
  TSystemItem Collected = kSystemItemCount;
};

constexpr TGeneralItem Section(TTextId text) {
  // A Bit of -1 is never shifted, because the report loop handles a section before it calls Shown.
  return {text, -1, ovSection};
}
constexpr TGeneralItem Own(TTextId text, TGeneralField field, TOwnValue value) {
  return {text, field, value};
}
constexpr TGeneralItem Collected(TTextId text, TGeneralField field, TSystemItem item) {
  return {text, field, ovCollected, item};
}

using enum TTextId;

// Rows in report order, each section title followed by its items; the bits are
// GeneralFieldsShown's and the labels are the options' texts.
constexpr TGeneralItem kGeneralItems[] = {
    Section(ApplicationSection),
    Own(StartDateLabel, FieldStartDate, ovStartDate),
    Collected(ApplicationNameLabel, FieldApplicationName, siApplicationName),
    Collected(VersionNumberLabel, FieldVersionNumber, siApplicationVersion),
    Collected(ParametersLabel, FieldParameters, siApplicationParameters),
    Collected(CompilationDateLabel, FieldCompilationDate, siCompilationDate),
    Own(UpTimeLabel, FieldUpTime, ovUpTime),
    Section(ExceptionSection),
    Own(ExceptionDateLabel, FieldExceptionDate, ovExceptionDate),
    Own(ExceptionAddressLabel, FieldExceptionAddress, ovAddress),
    Own(ModuleNameLabel, FieldModuleName, ovModuleName),
    Own(ModuleVersionLabel, FieldModuleVersion, ovModuleVersion),
    Own(ExceptionTypeLabel, FieldExceptionType, ovType),
    Own(ExceptionMessageLabel, FieldExceptionMessage, ovMessage),
    Own(ExceptionIdLabel, FieldExceptionId, ovBugId),
    Own(ExceptionCountLabel, FieldExceptionCount, ovCount),
    Own(ExceptionStatusLabel, FieldExceptionStatus, ovStatus),
    Own(ExceptionNoteLabel, FieldExceptionNote, ovNote),
    Section(UserSection),
    Collected(UserIdLabel, FieldUserId, siUserId),
    Collected(UserNameLabel, FieldUserName, siUserName),
    Own(UserEmailLabel, FieldUserEmail, ovEmail),
    Collected(UserCompanyLabel, FieldUserCompany, siUserCompany),
    Collected(UserPrivilegesLabel, FieldUserPrivileges, siUserPrivileges),
    Section(ActiveControlsSection),
    Collected(FormClassLabel, FieldFormClass, siFormClass),
    Collected(FormTextLabel, FieldFormText, siFormText),
    Own(ControlClassLabel, FieldControlClass, ovFocusClass),
    Own(ControlTextLabel, FieldControlText, ovFocusText),
    Section(ComputerSection),
    Collected(ComputerNameLabel, FieldComputerName, siComputerName),
    Collected(TotalMemoryLabel, FieldTotalMemory, siTotalMemory),
    Collected(FreeMemoryLabel, FieldFreeMemory, siFreeMemory),
    Collected(TotalDiskLabel, FieldTotalDisk, siTotalDisk),
    Collected(FreeDiskLabel, FieldFreeDisk, siFreeDisk),
    Collected(SystemUpTimeLabel, FieldSystemUpTime, siSystemUpTime),
    Collected(ProcessorLabel, FieldProcessor, siProcessor),
    Collected(DisplayModeLabel, FieldDisplayMode, siDisplayMode),
    Collected(DisplayDpiLabel, FieldDisplayDpi, siDisplayDpi),
    Collected(VideoCardLabel, FieldVideoCard, siVideoCard),
    Collected(PrinterLabel, FieldPrinter, siPrinter),
    Section(OperatingSystemSection),
    Collected(OsTypeLabel, FieldOsType, siOsType),
    Collected(OsBuildLabel, FieldOsBuild, siOsBuild),
    Collected(OsUpdateLabel, FieldOsUpdate, siOsUpdate),
    Collected(OsLanguageLabel, FieldOsLanguage, siOsLanguage),
    Collected(OsCharsetLabel, FieldOsCharset, siOsCharset),
    Section(NetworkSection),
    Collected(IpAddressLabel, FieldIpAddress, siIpAddress),
    Collected(SubmaskLabel, FieldSubmask, siSubmask),
    Collected(GatewayLabel, FieldGateway, siGateway),
    Collected(Dns1Label, FieldDns1, siDns1),
    Collected(Dns2Label, FieldDns2, siDns2),
    Collected(DhcpLabel, FieldDhcp, siDhcp),
};

std::string AddressText(TAddress address) {
  // A zero address gives an empty item; otherwise eight upper-case hex digits, so 0x401A2C gives
  // "00401A2C".
  if (address == 0) return {};
  char text[16];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(address));
  return text;
}

std::string OwnValue(TOwnValue value, const TReportException& e, const TReportSources& sources,
                     const std::string& bugId) {
  switch (value) {
    case ovStartDate:
      // Dates are written from the exception's local times, with its UtcOffsetHours as the zone.
      return MailDateText(e.StartTime, e.UtcOffsetHours);
    case ovUpTime:
      // Both times are in days, so their difference goes straight to DurationText; a start after
      // the exception counts as no time.
      return DurationText(e.ExceptionTime - e.StartTime);
    case ovExceptionDate:
      return MailDateText(e.ExceptionTime, e.UtcOffsetHours);
    case ovAddress:
      return AddressText(e.Address);
    case ovModuleName:
      // The module, version and message cases dereference AddressModules and Memory, which
      // TReportSources requires to be set.
      return ExceptionModuleName(e, *sources.AddressModules);
    case ovModuleVersion:
      return ExceptionModuleVersion(e, *sources.AddressModules);
    case ovType:
      return ExceptionTypeText(e);
    case ovMessage:
      return ExceptionMessageText(e, *sources.Memory, *sources.AddressModules);
    case ovBugId:
      return bugId;
    // Fixed texts: this section always reports a count of 1 and the status New.
    case ovCount:
      return "1";
    case ovStatus:
      return "New";
    case ovEmail:
      return e.UserEmail;
    case ovFocusClass:
      return e.FocusClass;
    case ovFocusText:
      return ControlRunsAsSpaces(e.FocusText);
    // ovNote, and the cases without an entry here such as ovSection and ovCollected, give an empty
    // text.
    default:
      return {};
  }
}

bool Shown(const TGeneralItem& item, const TReportException& e, std::uint64_t shownBits) {
  // A row with Bit 5 is shown only when bit 5 of shownBits is set.
  if ((shownBits >> item.Bit & 1) == 0) return false;
  // The Active Controls items are shown only in a program with windows.
  if (item.Bit >= FieldFormClass && item.Bit <= FieldControlText)
    return !e.ConsoleProgram && !e.WebProgram;
  return true;
}

}  // namespace

// Walks kGeneralItems once. A section adds a header, and every other row adds its label and value.
// A hidden row still adds its label, with an empty value and shown false, leaving TLogItem to
// decide what that prints.
std::string GeneralReportText(const TReportException& exception, const TReportSources& sources,
                              const std::string& bugId) {
  const TDovaroModuleOptions& options = *sources.Options;
  const std::uint64_t shownBits = options.GeneralFieldsShown();
  TLogItem log(0);
  for (const TGeneralItem& item : kGeneralItems) {
    if (item.Own == ovSection) {
      log.AddHeader(options.Text(item.Text));
      continue;
    }
    const bool shown = Shown(item, exception, shownBits);
    std::string value;
    // Values are computed only for shown rows, so hidden collected items never ask the system.
    if (shown) {
      value = item.Own == ovCollected ? sources.System->Value(item.Collected)
                                      : OwnValue(item.Own, exception, sources, bugId);
    }
    log.AddItem(options.Text(item.Text), value, shown);
  }
  // The report title, a blank line, then the log's text, all with CRLF line ends.
  return std::string(kReportTitle) + "\r\n\r\n" + log.GetText();
}
