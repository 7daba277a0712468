// The customizable texts of a module: every dialog, message box and report
// label takes its words from here, addressed by TTextId. A text may hold
// %NAME% variables, expanded when it is read (TDovaroModuleOptions::Text).
#pragma once

#include <array>
#include <string>

inline constexpr int kCustomizedTextCount = 158;
using TCustomizedTexts = std::array<std::string, kCustomizedTextCount>;

// The texts by what they say; the value is the text's index in the option
// stream and in kDefaultCustomizedTexts. A run of texts read in order (the
// columns of a table) is named by its first text.
enum class TTextId : int {
  InformationCaption = 0,
  QuestionCaption = 1,
  ErrorCaption = 2,
  DialogCaption = 3,  // "Error occurred"
  ErrorIntro = 4,     // what the message box and the report's lead-in say
  GeneralTab = 5,
  GeneralTitle = 6,
  CallStackTab = 7,
  CallStackTitle = 8,
  ModulesTab = 9,
  ModulesTitle = 10,
  ProcessesTab = 11,
  ProcessesTitle = 12,
  AssemblerTab = 13,
  AssemblerTitle = 14,
  CpuTab = 15,
  CpuTitle = 16,
  OkButton = 17,
  TerminateButton = 18,
  RestartButton = 19,
  DetailsButton = 20,
  HelpButton = 21,
  SendCheckBox = 22,
  ScreenshotCheckBox = 23,
  ClipboardCheckBox = 24,
  SupportPageLink = 25,
  ClassicHeader = 26,
  RestartCheckBox = 27,
  TerminateCheckBox = 28,
  TellUs = 29,
  ReportNotice = 30,
  DetailsLead = 31,
  DetailsLink = 32,
  ReproduceQuestion = 33,
  EmailLabel = 34,
  SendReportButton = 35,
  DontSendButton = 36,
  // The general sections' titles and item labels, in report order.
  ApplicationSection = 37,
  StartDateLabel = 38,
  ApplicationNameLabel = 39,
  VersionNumberLabel = 40,
  ParametersLabel = 41,
  CompilationDateLabel = 42,
  UpTimeLabel = 43,
  ExceptionSection = 44,
  ExceptionDateLabel = 45,
  ExceptionAddressLabel = 46,
  ModuleNameLabel = 47,
  ModuleVersionLabel = 48,
  ExceptionTypeLabel = 49,
  ExceptionMessageLabel = 50,
  ExceptionIdLabel = 51,
  ExceptionCountLabel = 52,
  ExceptionStatusLabel = 53,
  ExceptionNoteLabel = 54,
  UserSection = 55,
  UserIdLabel = 56,
  UserNameLabel = 57,
  UserEmailLabel = 58,
  UserCompanyLabel = 59,
  UserPrivilegesLabel = 60,
  ActiveControlsSection = 61,
  FormClassLabel = 62,
  FormTextLabel = 63,
  ControlClassLabel = 64,
  ControlTextLabel = 65,
  ComputerSection = 66,
  ComputerNameLabel = 67,
  TotalMemoryLabel = 68,
  FreeMemoryLabel = 69,
  TotalDiskLabel = 70,
  FreeDiskLabel = 71,
  SystemUpTimeLabel = 72,
  ProcessorLabel = 73,
  DisplayModeLabel = 74,
  DisplayDpiLabel = 75,
  VideoCardLabel = 76,
  PrinterLabel = 77,
  OperatingSystemSection = 78,
  OsTypeLabel = 79,
  OsBuildLabel = 80,
  OsUpdateLabel = 81,
  OsLanguageLabel = 82,
  OsCharsetLabel = 83,
  NetworkSection = 84,
  IpAddressLabel = 85,
  SubmaskLabel = 86,
  GatewayLabel = 87,
  Dns1Label = 88,
  Dns2Label = 89,
  DhcpLabel = 90,
  CustomInformation = 91,
  // 92 to 97: Address, Module, Unit, Class, Procedure/Method, Line.
  StackColumns = 92,
  // A thread's header in the call stack.
  MainThread = 98,
  ExceptionThread = 99,
  RunningThread = 100,
  CallingThread = 101,
  ThreadIdLabel = 102,
  ThreadPriorityLabel = 103,
  ThreadClassLabel = 104,
  // A leak entry's header in the call stack.
  MemoryLeak = 105,
  LeakData = 106,
  LeakTypeLabel = 107,
  LeakTotalSizeLabel = 108,
  LeakCountLabel = 109,
  // The send progress window and the steps of a delivery.
  SendCaption = 110,
  SendMessagePrefix = 111,
  ResolvingDns = 112,
  LoggingIn = 113,
  Connecting = 114,
  Connected = 115,
  SendingMessage = 116,
  MessageSent = 117,
  SelectingProject = 118,
  Searching = 119,
  Modifying = 120,
  Disconnecting = 121,
  Disconnected = 122,
  // The steps-to-reproduce request; 123 also titles its report section.
  Request = 123,
  RequestLabel = 124,
  RequestOkButton = 125,
  // 126 to 132: Handle, Name, Description, Version, Size, Modified, Path.
  ModuleColumns = 126,
  // 133 to 140: ID, Name, Description, Version, Memory, Priority, Threads, Path.
  ProcessColumns = 133,
  RegistersTitle = 141,
  StackTitle = 142,
  MemoryDumpTitle = 143,
  MessageSentOutcome = 144,
  MessageNotSentOutcome = 145,
  BugClosed = 146,
  // The trackers' result texts.
  TrackerUnknownError = 147,
  TrackerInvalidLogin = 148,
  TrackerInvalidSearch = 149,
  TrackerInvalidSelection = 150,
  TrackerInvalidInsert = 151,
  TrackerInvalidModify = 152,
  Reserved = 153,
  MultiFreeLeak = 154,
  OverrunLeak = 155,
  ApplicationFrozen = 156,
  InvalidEmail = 157,
};
static_assert(static_cast<int>(TTextId::InvalidEmail) + 1 == kCustomizedTextCount);

constexpr int TextIndex(TTextId id) {
  return static_cast<int>(id);
}
// The text `offset` places after `first` in a run (StackColumns + 2: "Unit").
constexpr TTextId operator+(TTextId first, int offset) {
  return static_cast<TTextId>(TextIndex(first) + offset);
}

// The English defaults (index 153 is reserved and empty).
extern const char* const kDefaultCustomizedTexts[kCustomizedTextCount];
TCustomizedTexts DefaultCustomizedTexts();
inline const char* DefaultText(TTextId id) {
  return kDefaultCustomizedTexts[TextIndex(id)];
}

// Whether option streams of data version `dataVersion` store text `index`;
// a text they lack keeps its current value when such a stream is read.
bool TextExistsInVersion(int index, int dataVersion);
