// A test module that carries the engine: its exports raise exceptions of
// every kind, adjust its options and filters, and record what the engine's
// events and stages saw in the tests' journal.
#include <windows.h>

#include <cstdio>
#include <string>

#include "callstack/EStackList.h"
#include "core/ECoreModules.h"
#include "exceptionlog/EngineStartup.h"
#include "exceptionlog/ExceptionLogClasses.h"
#include "exceptionlog/ExceptionLogEngine.h"
#include "exceptionlog/ExceptionLogEvents.h"
#include "exceptionlog/ExceptionLogProcess.h"
#include "exceptionlog/ExceptionLogStages.h"
#include "platform/runtime/Exception.h"
#include "platform/runtime/ExportBoundary.h"
#include "platform/runtime/Thread.h"
#include "attachments/EAttachmentFiles.h"
#include "attachments/EAttachmentList.h"
#include "attachments/EAttachmentNames.h"
#include "attachments/EZip.h"
#include "tests/handling/probe/Journal.h"

namespace {

constinit TEngineContext engine;

class EProbeError : public Exception {
 public:
  using Exception::Exception;
};

bool clearGoOn = false;
bool raiseInCallback = false;
int logFailuresLeft = 0;
int retriesLeft = 0;
bool engineStages = false;  // the engine's own stages instead of the probe's
// Where the attachments of a handled fault are copied (empty: the
// attachment stages stay the pending ones).
std::string attachmentsOut;
std::string attachmentsFolder;

std::string Id(std::uint32_t id) {
  return std::to_string(id);
}

// The routines of the record's call stack that have names, in order.
std::string StackRoutines(const TDovaroExceptionRecord& record) {
  std::string names;
  if (!record.StackList) return names;
  for (std::size_t i = 0; i < record.StackList->Count(); ++i) {
    const TCodeLocation& item = (*record.StackList)[i];
    if (item.RoutineName.Empty()) continue;
    if (!names.empty()) names += ",";
    names += item.RoutineName.Str();
  }
  return names;
}

// The message the report and dialogs show (a filter's message replaces the
// exception's), as the engine publishes it in the environment.
std::string ShownMessage() {
  char text[512] = {};
  GetEnvironmentVariableA("_ExceptMsg", text, sizeof text);
  return text;
}

// The file name of the module whose options are in effect.
std::string OptionsInEffectModule() {
  const TExceptionLogEngine* e = InterceptionEngine();
  if (!e) return {};
  const std::string& path = e->Exception.EffectiveOptions.ModulePath();
  return path.substr(path.find_last_of("\\/") + 1);
}

// A host that waits for a handling to be under way names an event here.
void SignalNotifyEvent() {
  char name[128] = {};
  if (!GetEnvironmentVariableA("VIPC_HANDLING_NOTIFY_EVENT", name, sizeof name)) return;
  if (HANDLE event = OpenEventA(EVENT_MODIFY_STATE, FALSE, name)) {
    SetEvent(event);
    CloseHandle(event);
  }
}

void Notify(const char* name, const TDovaroExceptionRecord& record, bool& goOn) {
  SignalNotifyEvent();
  JournalLine(std::string(name) + " thread=" + Id(GetCurrentThreadId()) + " raise=" +
              Id(record.RaiseThread) + " class=" + ExceptionClassName(record.RaisedObject) +
              " message=" + ExceptionMessage(record.RaisedObject).value_or("") +
              " shown=" + ShownMessage() + " stack=" + StackRoutines(record) +
              " options=" + OptionsInEffectModule());
  if (clearGoOn) goOn = false;
  if (raiseInCallback) {
    raiseInCallback = false;
    EProbeError second("raised in a callback");
    TExceptionLogEngine& e = *InterceptionEngine();
    const bool result =
        ExceptionManager(e.Session, e.Exception, e.Last, &second, 0, hkPlain, nullptr);
    JournalLine(std::string("second exception result=") + (result ? "true" : "false"));
    throw EProbeError("thrown out of a callback");
  }
}

// With the engine's own stages the record carries the real report: it is
// kept beside the journal for the test to read.
void KeepReportText(const TDovaroExceptionRecord& record) {
  char journal[MAX_PATH] = {};
  if (!GetEnvironmentVariableA("VIPC_HANDLING_JOURNAL", journal, sizeof journal)) return;
  const std::string path = std::string(journal) + ".report";
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, record.ReportText.data(), static_cast<DWORD>(record.ReportText.size()), &written,
            nullptr);
  CloseHandle(file);
}

void OnExceptionNotify(const TDovaroExceptionRecord& record, bool& goOn) {
  if (engineStages) KeepReportText(record);
  Notify("ExceptionNotify", record, goOn);
}
void OnHandledNotify(const TDovaroExceptionRecord& record, bool& goOn) {
  Notify("HandledExceptionNotify", record, goOn);
}
void OnAction(const TDovaroExceptionRecord&, int action, bool&) {
  JournalLine("ExceptionActionNotify action=" + std::to_string(action));
}
void OnError(const TDovaroExceptionRecord&, int action, bool& retry) {
  JournalLine("ExceptionErrorNotify action=" + std::to_string(action));
  if (retriesLeft > 0) {
    --retriesLeft;
    retry = true;
  }
}
void OnCustomData(const TDovaroExceptionRecord&, std::vector<std::string>& lines) {
  JournalLine("CustomDataRequest");
  lines.push_back("probe data");
}

// The exception's own folder of attachments (the only one in the process's
// folder while it is handled).
std::string ExceptionFolderNow(const TEngineSession& s) {
  const std::string process = ProcessAttachmentFolder(
      SystemTemporaryFolder(), GetCurrentProcessId(), reinterpret_cast<std::uintptr_t>(s.Module));
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA((process + "Exception*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return {};
  FindClose(search);
  return process + found.cFileName + "\\";
}

// What the delivery will do with the files, done here and copied out: the
// log copy and the XML copy of the report, the attachment list and the zip
// package.
void PrepareAttachments(const TEngineSession& s, const THandledException& x) {
  const std::string folder = ExceptionFolderNow(s);
  JournalLine("attachments folder=" + std::string(folder.empty() ? "none" : "made"));
  if (folder.empty()) return;
  const TDovaroModuleOptions& o = x.EffectiveOptions;
  const std::string report = x.Facts.Record ? x.Facts.Record->ReportText : "";
  const std::string logCopy = LogCopyFileName(folder, o.LogFileName());
  const std::string xmlCopy = XmlCopyFileName(folder, o.LogFileName(), o.SendFlags());
  WriteLogCopy(logCopy, report);
  WriteXmlCopy(xmlCopy, logCopy, report, "");
  TAttachmentListInput input;
  input.ExtraAttachments = o.ExtraAttachments();
  input.LogCopyName = logCopy;
  input.ScreenshotName = ScreenshotFileName(folder, o.SendFlags(), true);
  input.XmlCopyName = xmlCopy;
  TAttachmentListServices services;
  services.FileExists = AttachmentFileExists;
  const std::vector<std::string> list = BuildAttachmentList(input, services);
  const TZipPackageResult zip = MakeZipPackage(ZipPackageFileName(folder), "", list);
  std::string entries;
  for (const std::string& entry : zip.Entries) entries += (entries.empty() ? "" : ",") + entry;
  JournalLine("attachments entries=" + entries);
  for (const std::string& file :
       {input.ScreenshotName, xmlCopy, logCopy, ZipPackageFileName(folder)}) {
    CopyFileA(file.c_str(), (attachmentsOut + "handled_" + FileNamePart(file)).c_str(), FALSE);
  }
  attachmentsFolder = folder;
}

// The stages of the sequence as the probe sees them: the log stage fails as
// often as asked; with attachments asked for, the screenshot, report, log
// and temporary-file stages are the engine's own; every other stage does
// nothing, and the dialog counts as shown.
class TProbeStages final : public IHandlingStages {
 public:
  // The engine's own stages when attachments are asked for, else none.
  IHandlingStages* Real() { return attachmentsOut.empty() ? nullptr : Own; }
  std::string BugIdentifier(const TEngineSession& s, const THandledException& x) override {
    JournalLine("stage thread=" + Id(GetCurrentThreadId()));
    return Real() ? Real()->BugIdentifier(s, x) : std::string();
  }
  std::string ReportText(const TEngineSession& s, const THandledException& x) override {
    return Real() ? Real()->ReportText(s, x) : std::string();
  }
  bool CheckDuplicate(const THandledException&, bool) override { return false; }
  void TakeScreenshot(const THandledException& x) override {
    if (Real()) Real()->TakeScreenshot(x);
  }
  void SaveScreenshot(const TEngineSession& s, const THandledException& x) override {
    if (Real()) Real()->SaveScreenshot(s, x);
  }
  void ReleaseScreenshot() override {
    if (Real()) Real()->ReleaseScreenshot();
  }
  bool ShowDialog(TEngineSession&, THandledException&, int kind, bool, TDialogOutcome&) override {
    JournalLine("stage dialog kind=" + std::to_string(kind));
    return true;
  }
  void AskReproduceSteps(TEngineSession&, THandledException&) override {}
  void AddCustomInformation(const THandledException&,
                            const std::vector<std::string>& lines) override {
    JournalLine("stage custom information lines=" + std::to_string(lines.size()));
  }
  void AddReproduceRequest(const THandledException&, const std::string& note) override {
    JournalLine("stage reproduce note=" + note);
  }
  bool AnswerWeb(const THandledException&, const std::string&) override { return false; }
  void CheckLogVersion(const THandledException&) override {}
  void SaveReportToLog(const THandledException& x, ILogStageEvents& events) override {
    if (Real()) return Real()->SaveReportToLog(x, events);
    bool execute = true;
    events.BeforeLog(execute);
    for (bool retry = true; execute && retry;) {
      retry = false;
      JournalLine("stage log");
      if (logFailuresLeft == 0) break;
      --logFailuresLeft;
      events.LogFailed(TLogFailure{"the probe's log is full"}, retry);
    }
    events.AfterLog(execute);
  }
  void Deliver(const TEngineSession& s, const THandledException& x) override {
    if (!attachmentsOut.empty()) PrepareAttachments(s, x);
  }
  void DeleteTemporaryFiles() override {
    if (Real()) Real()->DeleteTemporaryFiles();
    if (!attachmentsFolder.empty()) {
      const bool gone = GetFileAttributesA(attachmentsFolder.c_str()) == INVALID_FILE_ATTRIBUTES;
      JournalLine(std::string("attachments removed=") + (gone ? "yes" : "no"));
    }
  }

  IHandlingStages* Own = nullptr;  // the engine's own stages, from ProbeWatch on
};

TProbeStages probeStages;

// The engine's own stages, with the two the dialog's choices decide
// journalled: saving the screenshot and delivering the report.
class TJournalledOwnStages final : public IHandlingStages {
 public:
  std::string BugIdentifier(const TEngineSession& s, const THandledException& x) override {
    return Own->BugIdentifier(s, x);
  }
  std::string ReportText(const TEngineSession& s, const THandledException& x) override {
    return Own->ReportText(s, x);
  }
  bool CheckDuplicate(const THandledException& x, bool count) override {
    return Own->CheckDuplicate(x, count);
  }
  void TakeScreenshot(const THandledException& x) override { Own->TakeScreenshot(x); }
  void SaveScreenshot(const TEngineSession& s, const THandledException& x) override {
    JournalLine("engine stage save screenshot");
    Own->SaveScreenshot(s, x);
  }
  void ReleaseScreenshot() override { Own->ReleaseScreenshot(); }
  void CaptureWorkArea() override { Own->CaptureWorkArea(); }
  bool ShowDialog(TEngineSession& s, THandledException& x, int kind, bool beep,
                  TDialogOutcome& outcome) override {
    return Own->ShowDialog(s, x, kind, beep, outcome);
  }
  void AskReproduceSteps(TEngineSession& s, THandledException& x) override {
    Own->AskReproduceSteps(s, x);
  }
  void AddCustomInformation(const THandledException& x,
                            const std::vector<std::string>& lines) override {
    Own->AddCustomInformation(x, lines);
  }
  void AddReproduceRequest(const THandledException& x, const std::string& note) override {
    Own->AddReproduceRequest(x, note);
  }
  bool AnswerWeb(const THandledException& x, const std::string& content) override {
    return Own->AnswerWeb(x, content);
  }
  void CheckLogVersion(const THandledException& x) override { Own->CheckLogVersion(x); }
  void SaveReportToLog(const THandledException& x, ILogStageEvents& events) override {
    Own->SaveReportToLog(x, events);
  }
  void Deliver(const TEngineSession& s, const THandledException& x) override {
    JournalLine("engine stage deliver");
    Own->Deliver(s, x);
  }
  void DeleteTemporaryFiles() override { Own->DeleteTemporaryFiles(); }

  IHandlingStages* Own = nullptr;
};

TJournalledOwnStages journalledOwnStages;

__attribute__((noinline)) void ProbeRaiser(const char* message) {
  throw EProbeError(message);
}

class TProbeThread final : public TThread {
 protected:
  void Execute() override { ProbeRaiser("raised in a thread"); }
};

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) StartEngineUnits(engine);
  if (reason == DLL_THREAD_DETACH) EngineThreadEnds();
  if (reason == DLL_PROCESS_DETACH) EndEngineUnits();
  return TRUE;
}

// Subscribes the journal to the events and the probe's stages to the sequence.
void ProbeWatch() {
  TEventHandlers& events = EventVariables();
  events.ExceptionNotify = OnExceptionNotify;
  events.HandledExceptionNotify = OnHandledNotify;
  events.ExceptionActionNotify = OnAction;
  events.ExceptionErrorNotify = OnError;
  events.CustomDataRequest = OnCustomData;
  if (TExceptionLogEngine* e = InterceptionEngine()) {
    probeStages.Own = e->Session.OwnStages.get();
    e->Session.Stages = &probeStages;
  }
}

// The engine's own stages (report, log) from here on, with the log file at
// `logFile`.
void ProbeUseEngineStages(const char* logFile) {
  engineStages = true;
  CurrentZuderaDodOptions().SetLogFolder(logFile);
  if (TExceptionLogEngine* e = InterceptionEngine()) {
    journalledOwnStages.Own = e->Session.OwnStages.get();
    e->Session.Stages = &journalledOwnStages;
  }
}

int ProbeEngineActive() {
  const TExceptionLogEngine* e = InterceptionEngine();
  return e && e->Session.EngineActive;
}

int ProbeMainTakesOver() {
  const TExceptionLogEngine* e = InterceptionEngine();
  return e && e->Session.MainTakesOver;
}

void ProbeClearGoOn() {
  clearGoOn = true;
}

void ProbeRaiseInCallback() {
  raiseInCallback = true;
}

void ProbeFailLog(int failures, int retries) {
  logFailuresLeft = failures;
  retriesLeft = retries;
}

// Options by name: TerminateAction, CrashBurstAction, CrashBurstCount,
// CrashBurstMinutes, DialogKind, WriteLogFile, LogFlags, BehaviourFlags,
// FreezeTimeoutSecs, FreezeWatch, WebDelivery, SendFlags, TerminateButtonAfter,
// DialogFlags.
void ProbeSetOption(const char* name, unsigned value) {
  TDovaroModuleOptionsEx& o = CurrentZuderaDodOptions();
  const std::string option = name;
  if (option == "TerminateAction") o.SetTerminateAction(static_cast<std::uint8_t>(value));
  if (option == "CrashBurstAction") o.SetCrashBurstAction(static_cast<std::uint8_t>(value));
  if (option == "CrashBurstCount") o.SetCrashBurstCount(value);
  if (option == "CrashBurstMinutes") o.SetCrashBurstMinutes(value);
  if (option == "DialogKind") o.SetDialogKind(static_cast<std::uint8_t>(value));
  if (option == "WriteLogFile") o.SetWriteLogFile(value != 0);
  if (option == "LogFlags") o.SetLogFlags(static_cast<std::uint8_t>(value));
  if (option == "BehaviourFlags") o.SetBehaviourFlags(static_cast<std::uint16_t>(value));
  if (option == "TerminateButtonAfter") o.SetTerminateButtonAfter(value);
  if (option == "FreezeTimeoutSecs") o.SetFreezeTimeoutSecs(value);
  if (option == "FreezeWatch") o.SetFreezeWatch(value != 0);
  if (option == "WebDelivery") o.SetWebDelivery(static_cast<std::uint8_t>(value));
  if (option == "SendFlags") o.SetSendFlags(static_cast<std::uint16_t>(value));
  if (option == "DialogFlags") o.SetDialogFlags(static_cast<std::uint16_t>(value));
}

// The screenshot, report, log and temporary-file stages become the engine's
// own; the exception's attachments are prepared as the delivery would and
// copied into `folder` (with a final "\") as "handled_<name>".
void ProbeAttachments(const char* folder) {
  attachmentsOut = folder;
  CurrentZuderaDodOptions().SetLogFolder(attachmentsOut + "fault.elf");
}

void ProbeAddFilter(const char* className, int scope, int dialog, int handler, int after,
                    const char* message) {
  TDovaroExceptionFilter filter;
  filter.FilterClassName = className;
  filter.FilterMessage = message ? message : "";
  filter.FilterScope = static_cast<std::uint8_t>(scope);
  filter.FilterDialog = static_cast<std::uint8_t>(dialog);
  filter.FilterHandler = static_cast<std::uint8_t>(handler);
  filter.FilterAfterAction = static_cast<std::uint8_t>(after);
  CurrentZuderaDodOptions().Filters().Add(filter);
}

void ProbeThrowUncaught() {
  ProbeRaiser("nothing catches this");
}

int ProbeThrowCaught() {
  try {
    ProbeRaiser("caught by the probe");
  } catch (const EProbeError&) {
    return 1;
  }
  return 0;
}

void ProbeThrowAbort() {
  throw EAbort("silent");
}

int ProbeThrowInThread() {
  TProbeThread thread;
  if (!thread.Start()) return 0;
  thread.WaitFor();
  return thread.FatalException ? 1 : 0;
}

// Hands an exception object of the caller's to the engine, as a framework
// hook of the caller would.
int ProbeHandOver(const void* object, unsigned address) {
  TExceptionLogEngine* e = InterceptionEngine();
  return e ? ExceptionManager(e->Session, e->Exception, e->Last, object, address, hkPlain, nullptr)
           : -1;
}

unsigned char __stdcall ProbeThrowThroughBoundary() {
  return RunExport("ProbeThrowThroughBoundary",
                   reinterpret_cast<const void*>(&ProbeThrowThroughBoundary),
                   engine.ObserveExportFailure, []() -> unsigned char {
                     ProbeRaiser("left through the boundary");
                     return 1;
                   });
}

}  // extern "C"
