// Names of the option record's flag bits and enumerated values, as the option
// record defines them.
#include "tools/eldata_tool/OptionsTextNames.h"

#include <map>
#include <string>

#include "options/ECoreOptionFlags.h"

namespace {

// Pairs a flag constant's value with its own spelling through the # operator, so a name in the
// text always matches the constant; it is undefined after the table.
#define NAMED(flag) \
  { flag, #flag }

// Keyed by option field name. The std::less<> comparator lets find take a string_view without
// building a std::string.
const std::map<std::string, std::vector<TValueName>, std::less<>> kFlagNames = {
    {"LogFlags",
     {NAMED(LogSkipDuplicates), NAMED(LogAddReproduceText), NAMED(LogVersionCheck),
      NAMED(LogNameWithComputer), NAMED(LogModulesAndProcesses), NAMED(LogAssemblerAndCpu)}},
    {"SendFlags",
     {NAMED(SendShowProgress), NAMED(SendReportOutcome), NAMED(SendWholeLog), NAMED(SendXmlCopy),
      NAMED(SendScreenshotImage), NAMED(ScreenshotActiveWindowOnly), NAMED(SendLastWebPage),
      NAMED(SendInBackground), NAMED(FileNameWithTimestamp), NAMED(FileNameWithComputer)}},
    {"DialogFlags",
     {NAMED(DlgSendChecked), NAMED(DlgScreenshotChecked), NAMED(DlgOfferClipboardCopy),
      NAMED(DlgShowDetailsButton), NAMED(DlgOpenDetailed), NAMED(DlgTopMost), NAMED(DlgOwnLook),
      NAMED(DlgOfferSending), NAMED(DlgOfferScreenshot), NAMED(DlgShowHelpButton)}},
    {"StackFlags",
     {NAMED(StackShowRoutineOnly), NAMED(StackShowUnitOnly), NAMED(StackOwnThreads),
      NAMED(StackForeignThreads), NAMED(StackNoRoutineNames)}},
    {"BehaviourFlags",
     {NAMED(PauseOwnThreads), NAMED(KeepMainThreadRunning), NAMED(PauseForeignThreads),
      NAMED(UseMainModuleOptions), NAMED(ClipboardOnSendFailure), NAMED(KeepPackageOnSendFailure),
      NAMED(HandleSafecallExceptions), NAMED(ChainToDefaultHandler),
      NAMED(ReportCaughtExceptions)}},
};

#undef NAMED

// Shared by the three fields whose value chooses what happens after a report.
const std::vector<TValueName> kEndingActions = {{0, "nothing"}, {1, "terminate"}, {2, "restart"}};

// Meanings of enumerated values, per field. A field with no entry here has no named values.
const std::map<std::string, std::vector<TValueName>, std::less<>> kValueMeanings = {
    {"FirstTab",
     {{0, "general"},
      {1, "call stack"},
      {2, "modules"},
      {3, "processes"},
      {4, "assembler"},
      {5, "CPU"}}},
    {"TerminateAction", kEndingActions},
    {"CrashBurstAction", kEndingActions},
    {"FilterAfterAction", kEndingActions},
    {"MailDelivery",
     {{0, "none"},
      {1, "the user's mail client"},
      {2, "SMTP through SmtpServer"},
      {3, "SMTP to the recipient's mail exchanger"}}},
    {"WebDelivery",
     {{0, "none"},
      {1, "HTTP"},
      {2, "HTTPS"},
      {3, "FTP"},
      {4, "Bugzilla"},
      {5, "FogBugz"},
      {6, "Mantis"}}},
    {"DialogKind",
     {{0, "no dialog"}, {1, "message box"}, {2, "classic dialog"}, {3, "detailed dialog"}}},
    {"FilterScope",
     {{0, "any exception"},
      {1, "only exceptions the program catches"},
      {2, "only exceptions nothing catches"}}},
    {"FilterDialog",
     {{0, "no dialog"},
      {1, "the module's DialogKind"},
      {2, "message box"},
      {3, "classic dialog"},
      {4, "detailed dialog"}}},
    {"FilterHandler",
     {{0, "none (swallowed)"}, {1, "the runtime's own handler"}, {2, "the engine"}}},
};

// Empty result for fields in neither table. It has static storage, so the reference Lookup returns
// never dangles.
const std::vector<TValueName> kNone;

// Returns either the table's own vector or kNone; both live for the whole program, so callers may
// keep the reference.
const std::vector<TValueName>& Lookup(
    const std::map<std::string, std::vector<TValueName>, std::less<>>& table,
    std::string_view field) {
  const auto found = table.find(field);
  return found == table.end() ? kNone : found->second;
}

}  // namespace

// Empty for a field that is not a flag set; for example, "FirstTab" appears only among the value
// meanings.
const std::vector<TValueName>& FlagNames(std::string_view field) {
  return Lookup(kFlagNames, field);
}

// For example, "CrashBurstAction" yields 0 nothing, 1 terminate and 2 restart, the shared
// kEndingActions list.
const std::vector<TValueName>& ValueMeanings(std::string_view field) {
  return Lookup(kValueMeanings, field);
}
