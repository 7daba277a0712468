// The fixed handling sequence: options in effect, filters, call stacks,
// report, events, dialog, log, delivery, the error-burst check and the end
// (continue, terminate or restart). The section code follows the steps; an
// exception escaping the sequence goes to the internal-error report with it.
#include <windows.h>
#include <tlhelp32.h>

#include <chrono>
#include <cstdio>

#include "debuginfo/EDebug.h"
#include "debuginfo/EDebugModules.h"
#include "snapshot/ESnapshotModules.h"
#include "snapshot/ESnapshotProcesses.h"
#include "snapshot/ESnapshotThreads.h"
#include "snapshot/ESnapshotWindows.h"
#include "callstack/EStackLive.h"
#include "callstack/EStackThreads.h"
#include "core/ECoreModules.h"
#include "core/ECoreSystemServices.h"
#include "exceptionlog/EngineGuard.h"
#include "exceptionlog/ExceptionLogClasses.h"
#include "exceptionlog/EngineSession.h"
#include "exceptionlog/ExceptionLogEvents.h"
#include "exceptionlog/ExceptionLogFilters.h"
#include "exceptionlog/ExceptionLogInternalError.h"
#include "exceptionlog/ExceptionLogProcess.h"
#include "exceptionlog/ExceptionLogStages.h"
#include "exceptionlog/ExceptionLogTerminate.h"
#include "exceptionlog/ExceptionLogThreadBlock.h"
#include "exceptionlog/ExceptionLogWarnings.h"
#include "exceptionlog/ExceptionLogWeb.h"
#include "exceptionlog/HandledException.h"
#include "exceptionlog/LastException.h"
#include "platform/memory/ImageReader.h"
#include "platform/memory/LiveMemory.h"
#include "platform/runtime/PathText.h"
#include "report/EReportFactsCache.h"

namespace {

// Subtracted from the return address of a language raise so the handled address is that of the
// 5-byte call itself, not of the instruction after it.
constexpr TAddress kLanguageRaiseCallLength = 5;

TModuleHandle ModuleOfAddress(TAddress address) {
  return reinterpret_cast<TModuleHandle>(ModuleHandleOfAddress(address));
}

TDovaroModuleInfo* EntryOf(TModuleHandle module) {
  return module ? ModuleEntryByHandle(reinterpret_cast<std::uintptr_t>(module)) : nullptr;
}

// A module counts as having debug information when it has its own, or another debug source that
// counts under the chosen options; option choice prefers such modules.
bool HasDebugInformation(const TDovaroModuleInfo* entry) {
  return entry && (entry->DebugInfo || (entry->OtherDebugSource &&
                                        entry->OtherDebugSource->CountsWhenOptionsAreChosen()));
}

// The events around the log's save, as the log stage calls them.
class TLogEvents final : public ILogStageEvents {
 public:
  // Forwards the log stage's callbacks to the engine's notify events; `execute` and `retry` are
  // passed by reference so a handler can cancel the save or ask for another attempt.
  TLogEvents(TEngineSession& session, THandledException& exception, TAddress address)
      : session_(session), exception_(exception), address_(address) {}
  void BeforeLog(bool& execute) override {
    FireActionNotify(session_, exception_, exception_.Record, ActBeforeLog, execute);
  }
  // A failed save is warned about at the handled address, then the error event decides through
  // `retry` whether the stage tries again.
  void LogFailed(const TLogFailure& failure, bool& retry) override {
    Warn(eeLogError, "Log", failure.Message, address_);
    FireErrorNotify(session_, exception_, exception_.Record, ActAfterLog, retry);
  }
  void AfterLog(bool& execute) override {
    FireActionNotify(session_, exception_, exception_.Record, ActAfterLog, execute);
  }

 private:
  TEngineSession& session_;
  THandledException& exception_;
  TAddress address_;
};

// Holds the state of one run of the handling sequence; section_ names the current step so an
// internal error can say where it happened, and paused_ keeps the threads to resume on every exit.
class TSequence {
 public:
  TSequence(TEngineSession& session, THandledException& exception, TLastException& last,
            const TProcessRequest& request, TExceptNotifyParams& params)
      : session_(session),
        exception_(exception),
        last_(last),
        request_(request),
        params_(params),
        stages_(*session.Stages),
        facts_(exception.Facts) {}

  // Any exception from the steps resumes the paused threads before the internal error is reported,
  // so they do not stay suspended; result_ keeps whatever was set before the failure.
  bool Run() {
    try {
      RunSteps();
    } catch (const std::exception& failure) {
      Resume();
      ReportInternalError(last_, section_, &failure, failure.what());
    } catch (...) {
      Resume();
      ReportInternalError(last_, section_, nullptr, "General internal error.");
    }
    return result_;
  }

 private:
  void RunSteps();
  void ChooseOptions();
  void SetVariables();
  void ApplyFilter();
  void BuildStacks();
  void PauseThreads();
  void Resume();
  void Dialogs();
  void LogAndSend();
  void BurstCheck();
  void Finish(bool reported = false);
  // The sequence moves on to the step with this section code.
  void Step(int section) {
    // Each step change also calls GuardProgress, so every section code marks progress for the
    // engine guard.
    section_ = section;
    GuardProgress();
  }
  // Sending needs a mail or web delivery, a report that is not a duplicate, and either the user's
  // agreement or no dialog kind at all.
  bool SendWanted() const {
    const TDovaroModuleOptions& o = exception_.EffectiveOptions;
    return (o.MailDelivery() != 0 || o.WebDelivery() != 0) && !facts_.Duplicate &&
           (userAgreed_ || o.DialogKind() == 0);
  }
  // The web answers in place of the dialog: for the web layer's exceptions,
  // and for the plain points' in a web program.
  bool WebChannel() const {
    return request_.HandlerKind == hkWeb || (request_.HandlerKind == hkPlain && facts_.WebProgram);
  }
  // Background sending makes LogAndSend skip the burst check and makes Finish keep the stack and
  // skip the terminate request.
  bool Background() const {
    return SendWanted() && (exception_.EffectiveOptions.SendFlags() & SendInBackground);
  }

  TEngineSession& session_;
  THandledException& exception_;
  TLastException& last_;
  const TProcessRequest& request_;
  TExceptNotifyParams& params_;
  IHandlingStages& stages_;
  THandlingFacts& facts_;  // the exception's
  int section_ = 0;
  bool result_ = false;
  TAddress address_ = 0;
  int handler_ = 2;  // 0 none, 1 runtime, 2 engine
  // The filter's after action; Finish requests termination for 1 and 2.
  int afterAction_ = 0;
  // The dialog kind to show: 0 none, 1 box, 2 classic, 3 detailed, as the filter table maps them.
  int dialog_ = 0;
  // Set when a filter chose the dialog, so step 11 does not replace it with the options' kind.
  bool dialogByFilter_ = false;
  bool userAgreed_ = false;
  bool screenshotChosen_ = true;  // the dialog's screenshot choice (attached when sending)
  bool clipboardCopy_ = false;    // the dialog's copy choice
  std::vector<std::string> ancestry_;
  // Handles opened with suspend rights; Resume resumes and closes each one.
  std::vector<HANDLE> paused_;
};

// The options come from the module at the raise address when it has debug information, else from
// the given module (the request's, or the session's). Failing that, the other module is tried: the
// main module when the given one is the session's, otherwise the session's. With
// UseMainModuleOptions, the other module's options replace the chosen ones when it has debug
// information.
void TSequence::ChooseOptions() {
  Step(101);
  TDovaroModuleInfo* atAddress = EntryOf(ModuleOfAddress(address_));
  TDovaroModuleInfo* given = EntryOf(request_.Module ? request_.Module : session_.Module);
  const TModuleHandle otherHandle =
      given && given->Handle == session_.Module ? session_.MainModule : session_.Module;
  TDovaroModuleInfo* other = EntryOf(otherHandle);
  TDovaroModuleInfo* chosen = HasDebugInformation(atAddress) ? atAddress : given;
  Step(102);
  if (!HasDebugInformation(chosen) && HasDebugInformation(other)) chosen = other;
  // chosen is dereferenced below, so the session's module entry must be found and carry options.
  if (!chosen || !chosen->Options) chosen = EntryOf(session_.Module);
  TDovaroModuleOptionsEx& effective = exception_.EffectiveOptions;
  effective.Assign(chosen->Options.get());
  // The enabled flag is taken from the module chosen here; the main-module replacement below does
  // not set it again.
  effective.SetEnabled(chosen->Options->Enabled());
  if ((effective.BehaviourFlags() & UseMainModuleOptions) && other && other->Options &&
      HasDebugInformation(other)) {
    effective.Assign(other->Options.get());
    chosen = other;
  }
  Step(103);
  effective.SetOwner(chosen->FileName, chosen->Handle);
}

// Sets process environment variables naming the main module, the module at the handled address,
// the message and the last report text; a module not found gives empty values. It runs twice:
// first with the previous report in _BugReport, then at step 706 after LastReportText took this
// one.
void TSequence::SetVariables() {
  const auto set = [](const char* name, const std::string& value) {
    SetEnvironmentVariableA(name, value.c_str());
  };
  const TDovaroModuleInfo* main = EntryOf(static_cast<TModuleHandle>(GetModuleHandleA(nullptr)));
  const TDovaroModuleInfo* at = EntryOf(ModuleOfAddress(address_));
  set("_MainModuleName", main ? ExtractFileName(main->FileName) : std::string());
  set("_MainModuleDesc", main ? main->Description : std::string());
  set("_MainModuleVer", main ? main->Version : std::string());
  set("_ExceptModuleName", at ? ExtractFileName(at->FileName) : std::string());
  set("_ExceptModuleDesc", at ? at->Description : std::string());
  set("_ExceptModuleVer", at ? at->Version : std::string());
  set("_ExceptMsg", facts_.Message);
  set("_BugReport", last_.LastReportText);
  set("_LineBreak", "\r\n");
}

// Thread wrappers and disabled filtering keep the options' dialog kind and the engine handler (2).
// A matching filter sets the after action, the handler and the dialog kind; FilterDialog 1 means
// the options' kind and 5 or more means none. E.g. FilterDialog 3 maps to 2, the classic dialog.
void TSequence::ApplyFilter() {
  Step(201);
  dialog_ = exception_.EffectiveOptions.DialogKind();
  if (request_.RaiseKind == rkThreadWrapper || !exception_.EffectiveOptions.ApplyFilters()) return;
  const auto index = FindFilter(exception_.EffectiveOptions, ancestry_, request_.CaughtByProgram);
  if (!index) return;
  const TDovaroExceptionFilter& filter = exception_.EffectiveOptions.Filters().Item(*index);
  afterAction_ = filter.FilterAfterAction;
  handler_ = filter.FilterHandler;
  static constexpr int kKinds[] = {0, -1, 1, 2, 3};  // none, DialogKind, box, classic, detailed
  dialog_ = filter.FilterDialog < 5 ? kKinds[filter.FilterDialog] : 0;
  if (dialog_ < 0) dialog_ = exception_.EffectiveOptions.DialogKind();
  dialogByFilter_ = true;
  // A filter message, after its variables are expanded, replaces both the custom message and the
  // shown message.
  if (!filter.FilterMessage.empty()) {
    facts_.CustomMessage = ExpandVariables(filter.FilterMessage);
    facts_.Message = facts_.CustomMessage;
  }
}

// A caller-given stack is used as is and the kept one is dropped. Otherwise the raising thread is
// scanned from WalkStart rounded down to 4 bytes up to 4 below the stack base; e.g. WalkStart
// 0x12FF7B gives StackLow 0x12FF78. The bug identifier is taken before other threads are added.
void TSequence::BuildStacks() {
  Step(4);
  TLiveStackLocator locator;
  if (params_.GivenStack) {
    exception_.KeptStack.reset();  // the caller's list stays the caller's
  } else {
    TStackScanRequest scan;
    scan.FirstAddress = address_;
    scan.StackLow = params_.WalkStart & ~TAddress{3};
    // A base of 4 or less gives 0 instead of wrapping below zero.
    scan.StackHigh = params_.StackBase > 4 ? params_.StackBase - 4 : 0;
    scan.AddCallees = true;
    scan.ThreadId = params_.SourceThread;
    exception_.KeptStack = BuildCallStack(scan, LiveMemory(), locator);
  }
  TDovaroStackList* stack = params_.GivenStack ? params_.GivenStack : exception_.KeptStack.get();
  facts_.Record->StackList = stack;
  exception_.ExceptionId = stages_.BugIdentifier(session_, exception_);
  // Without any stack, no other thread is scanned.
  if (!stack) return;
  TStackScanRequest more;
  more.AddCallees = true;
  if (const auto entry = ThreadsList().FindByThreadId(params_.SourceThread)) {
    ScanCreatorStack(*stack, *entry, more, locator);
  }
  // Leak reports stop after the raising thread and its creator.
  if (request_.LeakReport) return;
  const std::uint8_t flags = exception_.EffectiveOptions.StackFlags();
  for (const TDovaroThreadEntry& entry : ThreadsList().Entries()) {
    // The handling and raising threads are skipped; listed threads are scanned only with
    // StackOwnThreads, and one whose scan succeeds also gets its creator's stack.
    if (entry.ThreadId == GetCurrentThreadId() || entry.ThreadId == params_.SourceThread) continue;
    if (!(flags & StackOwnThreads)) continue;
    if (ScanOtherThread(*stack, entry.ThreadId, entry.StackTop, more, locator)) {
      ScanCreatorStack(*stack, entry, more, locator);
    }
  }
  // Foreign threads are this process's threads that are not in the engine's list and not excluded
  // by the session, found through a Toolhelp snapshot.
  if (!(flags & StackForeignThreads)) return;
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return;
  THREADENTRY32 thread{};
  thread.dwSize = sizeof thread;
  for (BOOL more32 = Thread32First(snapshot, &thread); more32;
       more32 = Thread32Next(snapshot, &thread)) {
    if (thread.th32OwnerProcessID != GetCurrentProcessId()) continue;
    const std::uint32_t id = thread.th32ThreadID;
    if (id == GetCurrentThreadId() || id == params_.SourceThread ||
        ThreadsList().FindByThreadId(id)) {
      continue;
    }
    if (session_.IsExcludedThread(id)) continue;
    ScanOtherThread(*stack, id, 0, more, locator);
  }
  CloseHandle(snapshot);
}

// Suspends listed threads other than this one, the raising one, the engine's own and the excluded
// ones. The main thread is paused unless KeepMainThreadRunning is set, the others only with
// PauseOwnThreads. A failed suspend closes its handle at once, so paused_ holds only threads to
// resume.
void TSequence::PauseThreads() {
  Step(6);
  const std::uint16_t behaviour = exception_.EffectiveOptions.BehaviourFlags();
  const TEngineContext* context = EngineContext();
  for (const TDovaroThreadEntry& entry : ThreadsList().Entries()) {
    const std::uint32_t id = entry.ThreadId;
    if (id == GetCurrentThreadId() || id == params_.SourceThread) continue;
    if (context && context->IsEngineThread && context->IsEngineThread(id)) continue;
    if (session_.IsExcludedThread(id)) continue;
    const bool main = id == session_.MainThreadId;
    const bool wanted = main ? !(behaviour & KeepMainThreadRunning) : (behaviour & PauseOwnThreads);
    if (!wanted) continue;
    if (HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, id)) {
      if (SuspendThread(thread) != static_cast<DWORD>(-1)) {
        paused_.push_back(thread);
      } else {
        CloseHandle(thread);
      }
    }
  }
}

// Clearing the list makes a second call do nothing, as when Finish resumed and Run's handler calls
// again.
void TSequence::Resume() {
  for (HANDLE thread : paused_) {
    ResumeThread(thread);
    CloseHandle(thread);
  }
  paused_.clear();
}

// Before any dialog the user counts as agreeing whenever a delivery is set, and the screenshot
// choice follows the options; a dialog's outcome overrides both. Kind 0 shows nothing but still
// answers a web program with the message.
void TSequence::Dialogs() {
  TDovaroModuleOptions& o = exception_.EffectiveOptions;
  userAgreed_ = o.MailDelivery() != 0 || o.WebDelivery() != 0;
  screenshotChosen_ = o.SendFlags() & SendScreenshotImage;
  clipboardCopy_ = false;
  if (dialog_ == 0) {
    if (facts_.WebProgram) stages_.AnswerWeb(exception_, facts_.Message);
    return;
  }
  Step(12);
  bool goOn = true;
  FireActionNotify(session_, exception_, *facts_.Record, ActBeforeDialog, goOn);
  if (!goOn) return;
  Step(13);
  bool detailedShown = false;
  bool dialogFailed = false;
  if (WebChannel()) {
    stages_.AnswerWeb(exception_, facts_.Record->ReportText);
  } else if (facts_.ConsoleProgram) {
    // A console program gets the intro text and the report on standard output instead of a dialog.
    const std::string text = o.Text(TTextId::ErrorIntro) + "\r\n\r\n" + facts_.Record->ReportText;
    DWORD written = 0;
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (!WriteFile(output, text.data(), static_cast<DWORD>(text.size()), &written, nullptr)) {
      Warn(eeShowError, "Console", std::string(), address_);
    }
  } else {
    // The dialog may switch to another kind, shown in turn (without the beep).
    bool beep = true;
    // Each outcome's NextKind picks the dialog shown next and 0 ends the loop; only the first
    // dialog beeps, and the copy choice stays on once any dialog chose it.
    for (int kind = dialog_; kind != 0; beep = false) {
      TDialogOutcome outcome;
      outcome.SendChosen = userAgreed_;
      outcome.ScreenshotChosen = o.SendFlags() & SendScreenshotImage;
      if (kind == 3) detailedShown = true;
      session_.EngineWindowUp = true;
      bool shown = false;
      {
        const TUserWaitScope reading;  // the user reads it: no stall
        shown = stages_.ShowDialog(session_, exception_, kind, beep, outcome);
      }
      session_.EngineWindowUp = false;
      if (!shown) {  // the stage wrote the "GUI" warning
        dialogFailed = true;
        break;
      }
      userAgreed_ = outcome.SendChosen;
      screenshotChosen_ = outcome.ScreenshotChosen;
      clipboardCopy_ = clipboardCopy_ || outcome.ClipboardCopy;
      kind = outcome.NextKind;
    }
  }
  Step(14);
  bool after = true;
  FireActionNotify(session_, exception_, *facts_.Record, ActAfterDialog, after);
  const bool gui = !WebChannel() && !facts_.ConsoleProgram;
  // Steps to reproduce are asked only after a detailed dialog was actually shown in a GUI program,
  // for a non-duplicate report that will be sent or logged.
  if (detailedShown && !dialogFailed && gui && (o.LogFlags() & LogAddReproduceText) &&
      !facts_.Duplicate && (userAgreed_ || o.WriteLogFile())) {
    const TUserWaitScope request;  // the request waits for the user
    stages_.AskReproduceSteps(session_, exception_);
  }
  // The reproduce note goes into the report whenever the option is set and the note is not empty;
  // RunSteps cleared it at step 104.
  if ((o.LogFlags() & LogAddReproduceText) && !o.ReproduceNote.empty()) {
    stages_.AddReproduceRequest(exception_, o.ReproduceNote);
  }
}

// Logs, copies to the clipboard and sends, in that order; with background sending the burst check
// and the removal of temporary files are skipped here.
void TSequence::LogAndSend() {
  Step(15);
  TDovaroModuleOptions& o = exception_.EffectiveOptions;
  if (o.LogFlags() & LogVersionCheck) stages_.CheckLogVersion(exception_);
  if (o.WriteLogFile()) {
    TLogEvents events(session_, exception_, address_);
    stages_.SaveReportToLog(exception_, events);
  }
  if (clipboardCopy_) CopyTextToClipboard(exception_.Record.ReportText);
  Step(16);
  if (SendWanted()) {
    // The delivery's transfers and its windows have time-outs of their own.
    const TUserWaitScope transfers;
    stages_.Deliver(session_, exception_);
  }
  if (!Background()) BurstCheck();
}

void TSequence::BurstCheck() {
  CheckCrashBurst(session_, exception_);
  stages_.DeleteTemporaryFiles();
}

// Resets the facts, derives the handled address and fills a fresh record before the option choice,
// so later steps and an internal error report read this exception's data.
void TSequence::RunSteps() {
  // 1-3
  facts_ = THandlingFacts();
  // E.g. a language raise returning to 0x401005 is handled at 0x401000.
  address_ =
      request_.LanguageException ? request_.Address - kLanguageRaiseCallLength : request_.Address;
  last_.LastHandledAddress = address_;
  last_.LastHandledObject = request_.Object;
  ancestry_ = ClassAncestry(request_.Object);
  facts_.Record = &exception_.Record;
  facts_.Params = &params_;
  facts_.ClassName = ancestry_.empty() ? std::string() : ancestry_.front();
  facts_.Message = ExceptionMessage(request_.Object).value_or("Unknown error message.");
  facts_.LanguageException = request_.LanguageException;
  facts_.HandlerKind = request_.HandlerKind;
  facts_.Time = LocalDateTimeNow();
  facts_.ConsoleProgram = IsConsoleProgram();
  facts_.WebProgram = IsWebProgram();
  exception_.Record = TDovaroExceptionRecord();
  exception_.Record.RaisedObject = request_.Object;
  exception_.Record.RaiseAddress = address_;
  exception_.Record.RaiseThread = params_.SourceThread;
  // 4-7
  ChooseOptions();
  Step(104);
  exception_.EffectiveOptions.ReproduceNote.clear();
  Step(2);
  SetVariables();
  // 8-10
  ApplyFilter();
  Step(3);
  // Handler 1 ends with result true and no report; handler 0 ends with result_ still false.
  if (handler_ == 1) {
    result_ = true;
    return Finish();
  }
  if (handler_ == 0) return Finish();
  // 11-16
  BuildStacks();
  Step(5);
  // A thread wrapper's raise stops once the stacks are built.
  if (request_.RaiseKind == rkThreadWrapper) return Finish();
  // 17-18
  PauseThreads();
  // Modules and processes are refreshed only when the report lists them, which the report stage
  // relies on.
  if (exception_.EffectiveOptions.LogFlags() & LogModulesAndProcesses) {
    Step(7);
    RefreshModules();
    RefreshProcesses(session_.ReportFacts ? session_.ReportFacts->Processes() : nullptr);
  }
  Step(702);
  TDovaroExceptionRecord& record = exception_.Record;
  record.OsRecord = params_.OsRecordPtr;
  record.RegisterContext = params_.ContextPtr;
  record.EffectiveOptions = &exception_.EffectiveOptions;
  // The report text and the minidump are made while the other threads are still paused.
  record.ReportText = stages_.ReportText(session_, exception_);
  stages_.WriteMinidump(session_, exception_);
  Step(703);
  record.ModuleList = &ModulesList();
  // Current now points at the record, so from here RunInRaisingThread can hand callbacks to a
  // serving raising thread.
  exception_.Current = &exception_.Record;
  Step(705);
  facts_.Duplicate = stages_.CheckDuplicate(
      exception_, exception_.EffectiveOptions.LogFlags() & LogSkipDuplicates);
  Step(706);
  last_.LastReportText = record.ReportText;
  SetVariables();
  exception_.ReportPage = TakeReportPage(exception_.EffectiveOptions);
  // 19-20
  Step(8);
  bool goOn = true;
  // A handler that clears goOn ends the handling as reported, with result true and no dialog, log
  // or delivery.
  FireExceptionNotify(session_, exception_, request_.CaughtByProgram, record, goOn);
  if (!goOn) {
    result_ = true;
    return Finish(true);
  }
  // 21
  Step(9);
  TDovaroModuleOptions& o = exception_.EffectiveOptions;
  stages_.TakeScreenshot(exception_);
  // The crash times keep at most CrashBurstCount entries, oldest dropped first; e.g. with a count
  // of 3 a fourth crash erases the first.
  if (o.CrashBurstAction() != 0) {
    session_.CrashTimes.push_back(LocalDateTimeNow());
    while (session_.CrashTimes.size() > o.CrashBurstCount())
      session_.CrashTimes.erase(session_.CrashTimes.begin());
  }
  std::vector<std::string> customData;
  FireListEvent(session_, exception_, TListEvent::kCustomData, record, customData);
  if (!customData.empty() && GeneralFieldShown(o.GeneralFieldsShown(), FieldCustomData)) {
    stages_.AddCustomInformation(exception_, customData);
  }
  Step(10);
  ++session_.HandledCount;
  Step(11);
  last_.LastExceptionMessage = facts_.Message;
  // Unless a filter chose it, the dialog kind is read again from the options.
  if (!dialogByFilter_) dialog_ = o.DialogKind();
  stages_.CaptureWorkArea();
  // 22-23
  Dialogs();
  // The screenshot is saved only when it will be sent and was chosen, and is released in every
  // case.
  if (SendWanted() && screenshotChosen_) stages_.SaveScreenshot(session_, exception_);
  stages_.ReleaseScreenshot();
  // 24-25
  LogAndSend();
  Finish(true);
}

// Steps 26 and 27.
void TSequence::Finish(bool reported) {
  // Paused threads are resumed first. After a report the kept stack is freed unless sending runs
  // in the background. Termination is requested for after actions 1 and 2 only when the engine
  // handled it and no terminate request is pending; ChainToDefaultHandler forces a true result.
  Step(17);
  Resume();
  if (reported && !Background()) exception_.KeptStack.reset();
  if (!session_.TerminateRequest.load() && handler_ == 2 &&
      (afterAction_ == 1 || afterAction_ == 2)) {
    RequestTermination(session_, exception_, static_cast<std::uint8_t>(afterAction_));
  }
  if (exception_.EffectiveOptions.BehaviourFlags() & ChainToDefaultHandler) result_ = true;
  Step(18);
  // The terminate request is applied last, except for thread wrappers and background sending.
  if (request_.RaiseKind != rkThreadWrapper && !Background())
    ApplyTerminateRequest(session_, exception_);
}

}  // namespace

// Runs the whole sequence once for this exception; the answer is the sequence's result_.
bool RunHandling(TEngineSession& session, THandledException& exception, TLastException& last,
                 const TProcessRequest& request, TExceptNotifyParams& params) {
  return TSequence(session, exception, last, request, params).Run();
}
