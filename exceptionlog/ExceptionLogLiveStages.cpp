// The stages of the sequence: the report (the bug identifier, the text and
// its inserted sections), the log file (the duplicate check, the version
// check, the save), the minidump and the screenshot with the exception's
// temporary folder, the dialogs, and the delivery the module's entry lends
// through the context, and the web answer of a web program.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "dialogs/EDialogs.h"
#include "options/ECoreOptionFlags.h"
#include "core/ECoreModules.h"
#include "core/EngineContext.h"
#include "exceptionlog/ExceptionLogDialogs.h"
#include "exceptionlog/DeliveryJob.h"
#include "exceptionlog/EngineSession.h"
#include "exceptionlog/ExceptionLogReportStage.h"
#include "exceptionlog/ExceptionLogStages.h"
#include "exceptionlog/ExceptionLogWarnings.h"
#include "exceptionlog/ExceptionLogWeb.h"
#include "attachments/EAttachmentFiles.h"
#include "attachments/EAttachmentNames.h"
#include "attachments/EMinidump.h"
#include "log/ELogManagerEngine.h"
#include "log/ELogManagerItems.h"
#include "attachments/EScreenshot.h"

namespace {

class TEngineStages final : public IHandlingStages {
 public:
  explicit TEngineStages(IDeliveryHost& delivery) : delivery_(delivery) {}

  std::string BugIdentifier(const TEngineSession& s, const THandledException& x) override {
    return report_.BugIdentifier(s, x);
  }
  std::string ReportText(const TEngineSession& s, const THandledException& x) override {
    return report_.Build(s, x);
  }
  bool CheckDuplicate(const THandledException& x, bool count) override {
    if (const auto failure = log_.CheckDuplicate(x.EffectiveOptions, x.ExceptionId, count)) {
      Warn(eeLogError, "Log", failure->Message, x.Record.RaiseAddress);
    }
    return log_.Duplicate();
  }
  // In the exception's own folder, with the engine's own threads left out as
  // the report leaves them out. Only when a delivery could carry it.
  void WriteMinidump(TEngineSession& s, const THandledException& x) override {
    if (!s.Minidump) return;
    if (x.EffectiveOptions.MailDelivery() == 0 && x.EffectiveOptions.WebDelivery() == 0) return;
    const std::string& folder = ExceptionFolder(s);
    if (folder.empty()) return;
    TMinidumpRequest request;
    request.FileName = folder + std::string(kMinidumpFileName);
    request.FaultingThreadId = x.Record.RaiseThread;
    request.Record = x.Record.OsRecord;
    request.Context = x.Record.RegisterContext;
    // A copy: the system's library asks while it holds threads suspended,
    // and one of them may be waiting for the session's lock.
    const std::vector<std::uint32_t> engineThreads = s.ExcludedThreadsNow();
    request.LeaveOut = [&engineThreads](std::uint32_t id) {
      return std::find(engineThreads.begin(), engineThreads.end(), id) != engineThreads.end();
    };
    // When the report lists the modules, the dump holds the same ones: the
    // list as the sequence refreshed it before the report, not a library
    // the report loaded since. Without that table the list was not
    // refreshed, and the dump keeps every module.
    std::vector<std::uint64_t> listed;
    if (x.EffectiveOptions.LogFlags() & LogModulesAndProcesses) {
      ModulesList().ForEach([&listed](const TDovaroModuleInfo& module) {
        listed.push_back(reinterpret_cast<std::uintptr_t>(module.Handle));
      });
      request.LeaveOutModule = [&listed](std::uint64_t base) {
        return std::find(listed.begin(), listed.end(), base) == listed.end();
      };
    }
    const TMinidumpOutcome outcome = s.Minidump->Write(request);
    if (outcome != TMinidumpOutcome::Written) DebugLine(MinidumpOutcomeText(outcome));
  }
  // Step 21: the screen as the application showed it, before any dialog.
  void TakeScreenshot(const THandledException& x) override {
    TScreenshotRequest request;
    request.ActiveWindowOnly = x.EffectiveOptions.SendFlags() & ScreenshotActiveWindowOnly;
    request.FocusWindow = x.Facts.Params ? x.Facts.Params->FocusWindow : nullptr;
    screenshot_.Capture(request);
  }
  // Step 23, when the report is going to be sent: "Screenshot.png" in the
  // exception's own folder. A failure leaves the file missing.
  void SaveScreenshot(const TEngineSession& s, const THandledException& x) override {
    if (!(x.EffectiveOptions.SendFlags() & SendScreenshotImage)) return;
    const std::string& folder = ExceptionFolder(s);
    if (!folder.empty()) screenshot_.Save(folder + std::string(kScreenshotFileName));
  }
  void ReleaseScreenshot() override { screenshot_.Release(); }
  void CaptureWorkArea() override { dialogs_.CaptureWorkArea(); }
  bool ShowDialog(TEngineSession& s, THandledException& x, int kind, bool beep,
                  TDialogOutcome& outcome) override {
    return ShowEngineDialog(dialogs_, report_, s, x, kind, beep, outcome);
  }
  void AskReproduceSteps(TEngineSession& s, THandledException& x) override {
    AskEngineReproduceSteps(dialogs_, s, x);
  }
  void AddCustomInformation(const THandledException& x,
                            const std::vector<std::string>& lines) override {
    report_.AddCustomInformation(x, lines);
  }
  void AddReproduceRequest(const THandledException& x, const std::string& note) override {
    report_.AddReproduceRequest(x, note);
  }
  bool AnswerWeb(const THandledException& x, const std::string& content) override {
    return SendWebErrorPage(x.EffectiveOptions, content, x.Record.RaiseAddress,
                            x.Record.RaiseThread);
  }
  void CheckLogVersion(const THandledException& x) override {
    const std::string version = ReportItemValue(x.Record.ReportText, "1.3");
    if (const auto failure = log_.CheckLogVersion(x.EffectiveOptions, version)) {
      Warn(eeLogError, "Log", failure->Message, x.Record.RaiseAddress);
    }
  }
  void SaveReportToLog(const THandledException& x, ILogStageEvents& events) override {
    wholeLog_ = log_.SaveReportToLog(x.EffectiveOptions, x.Record.ReportText, events)
                    .WholeLog.value_or(std::string());
  }
  // Lent by the delivery layer through the context, with the exception's
  // folder and the work area its windows are placed in.
  void Deliver(const TEngineSession& s, const THandledException& x) override {
    const TEngineContext* context = EngineContext();
    // Programs that start the units without the module's entry (tests) may
    // lend no deliverer: nothing is sent then.
    if (!context || !context->DeliverReport) return;
    TDeliveryPlace place;
    place.Folder = ExceptionFolder(s);
    const TDialogRect& area = dialogs_.WorkArea();
    place.Left = area.Left;
    place.Top = area.Top;
    place.Right = area.Right;
    place.Bottom = area.Bottom;
    place.WholeLog = wholeLog_;
    context->DeliverReport(MakeDeliveryJob(s, x, report_.Current(), std::move(place)), delivery_);
  }
  void DeleteTemporaryFiles() override {
    log_.CloseLogFile();
    wholeLog_.clear();
    folder_.Remove();
  }

 private:
  // The folder of the exception being handled, made at its first use.
  const std::string& ExceptionFolder(const TEngineSession& s) {
    if (!folder_.Path().empty()) return folder_.Path();
    return folder_.Prepare(GetCurrentProcessId(), reinterpret_cast<std::uintptr_t>(s.Module));
  }
  IDeliveryHost& delivery_;
  TReportStage report_;
  TLogManager log_;
  TScreenshot screenshot_;
  TAttachmentFolder folder_;
  TExceptionDialogs dialogs_;
  std::string wholeLog_;  // the text to send with SendWholeLog, from the last save
};

}  // namespace

std::unique_ptr<IHandlingStages> MakeEngineStages(IDeliveryHost& delivery) {
  return std::make_unique<TEngineStages>(delivery);
}
