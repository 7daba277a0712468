// The bits of the option record's flag sets, as masks of the stored integers.
#pragma once

#include <cstdint>

// The six masks fit in the single LogFlags byte the stream stores.
enum TLogFlag : std::uint8_t {
  LogSkipDuplicates = 0x01,
  LogAddReproduceText = 0x02,
  LogVersionCheck = 0x04,
  LogNameWithComputer = 0x08,
  LogModulesAndProcesses = 0x10,
  LogAssemblerAndCpu = 0x20,
};

// SendFlags is stored as 16 bits in every stream version from 500 on.
enum TSendFlag : std::uint16_t {
  SendShowProgress = 0x0001,
  SendReportOutcome = 0x0002,
  SendWholeLog = 0x0004,
  SendXmlCopy = 0x0008,
  SendScreenshotImage = 0x0010,
  ScreenshotActiveWindowOnly = 0x0020,
  SendLastWebPage = 0x0040,
  SendInBackground = 0x0080,
  FileNameWithTimestamp = 0x0100,
  // Cleared when reading streams from 500 to 5999, because those streams predate it.
  FileNameWithComputer = 0x0200,
};

// Before 6000 only one byte of these flags is stored and it replaces the whole set, so
// DlgOfferScreenshot and DlgShowHelpButton read as clear from those streams.
enum TDialogFlag : std::uint16_t {
  DlgSendChecked = 0x0001,
  DlgScreenshotChecked = 0x0002,
  DlgOfferClipboardCopy = 0x0004,
  DlgShowDetailsButton = 0x0008,
  DlgOpenDetailed = 0x0010,
  DlgTopMost = 0x0020,
  DlgOwnLook = 0x0040,
  // Streams from 403 to 499 carry this as a separate bool.
  DlgOfferSending = 0x0080,
  DlgOfferScreenshot = 0x0100,
  DlgShowHelpButton = 0x0200,
};

// Streams before 6000 always load with StackNoRoutineNames set.
enum TStackFlag : std::uint8_t {
  StackShowRoutineOnly = 0x01,
  StackShowUnitOnly = 0x02,
  StackOwnThreads = 0x04,
  StackForeignThreads = 0x08,
  StackNoRoutineNames = 0x10,
};

// Like the dialog flags, only one byte is stored before 6000, so ReportCaughtExceptions reads as
// clear from those streams.
enum TBehaviourFlag : std::uint16_t {
  PauseOwnThreads = 0x0001,
  KeepMainThreadRunning = 0x0002,
  PauseForeignThreads = 0x0004,
  // EldataInputFor also copies this bit into the ELDATA header.
  UseMainModuleOptions = 0x0008,
  ClipboardOnSendFailure = 0x0010,
  KeepPackageOnSendFailure = 0x0020,
  HandleSafecallExceptions = 0x0040,
  ChainToDefaultHandler = 0x0080,
  ReportCaughtExceptions = 0x0100,
};

// GeneralFieldsShown: one bit per general report item (bit k = item k), in
// the order of kGeneralFieldNames.
enum TGeneralField : int {
  FieldStartDate = 0,
  FieldApplicationName = 1,
  FieldVersionNumber = 2,
  FieldParameters = 3,
  FieldCompilationDate = 4,
  FieldUpTime = 5,
  FieldExceptionDate = 6,
  FieldExceptionAddress = 7,
  FieldModuleName = 8,
  FieldModuleVersion = 9,
  FieldExceptionType = 10,
  FieldExceptionMessage = 11,
  FieldExceptionId = 12,
  FieldExceptionCount = 13,
  FieldExceptionStatus = 14,
  FieldExceptionNote = 15,
  FieldUserId = 16,
  FieldUserName = 17,
  FieldUserEmail = 18,
  FieldUserPrivileges = 19,
  FieldUserCompany = 20,
  FieldFormClass = 21,
  FieldFormText = 22,
  FieldControlClass = 23,
  FieldControlText = 24,
  FieldComputerName = 25,
  FieldTotalMemory = 26,
  FieldFreeMemory = 27,
  FieldTotalDisk = 28,
  FieldFreeDisk = 29,
  FieldSystemUpTime = 30,
  FieldProcessor = 31,
  FieldDisplayMode = 32,
  FieldDisplayDpi = 33,
  FieldVideoCard = 34,
  FieldPrinter = 35,
  FieldOsType = 36,
  FieldOsBuild = 37,
  FieldOsUpdate = 38,
  FieldOsLanguage = 39,
  FieldOsCharset = 40,
  FieldIpAddress = 41,
  FieldSubmask = 42,
  FieldGateway = 43,
  FieldDns1 = 44,
  FieldDns2 = 45,
  FieldDhcp = 46,
  FieldCustomData = 47,
};
// 48: one bit per item, fitting in the six bytes the current stream stores.
inline constexpr int kGeneralFieldCount = FieldCustomData + 1;
constexpr bool GeneralFieldShown(std::uint64_t generalFieldsShown, TGeneralField field) {
  // >> binds tighter than &, so field 11 tests bit 11.
  return (generalFieldsShown >> field & 1) != 0;
}
// The low 48 bits set, 0xFFFFFFFFFFFF.
inline constexpr std::uint64_t kAllGeneralFieldsShown =
    (std::uint64_t{1} << kGeneralFieldCount) - 1;
// The item names, "Section|Item", also the field names offered to web trackers.
extern const char* const kGeneralFieldNames[kGeneralFieldCount];
