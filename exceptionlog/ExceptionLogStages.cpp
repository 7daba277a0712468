/*
 * Provides a set of handling stages in which most stages write a debug line naming themselves and
 * do nothing else, returning values that let the handling sequence go on. PendingStages hands out
 * one shared instance of it.
 */
#include "exceptionlog/ExceptionLogStages.h"

#include "exceptionlog/ExceptionLogWarnings.h"

namespace {

void NotBuilt(const char* stage) {
  DebugLine(std::string("[ZuderaDod] the ") + stage + " stage is not built yet: nothing done");
}

class TPendingStages final : public IHandlingStages {
 public:
  std::string BugIdentifier(const TEngineSession&, const THandledException&) override {
    NotBuilt("bug identifier");
    return {};
  }
  std::string ReportText(const TEngineSession&, const THandledException&) override {
    NotBuilt("report text");
    return {};
  }
  bool CheckDuplicate(const THandledException&, bool) override {
    NotBuilt("duplicate check");
    return false;
  }
  void TakeScreenshot(const THandledException&) override { NotBuilt("screenshot"); }
  void SaveScreenshot(const TEngineSession&, const THandledException&) override {
    NotBuilt("screenshot file");
  }
  void ReleaseScreenshot() override {}
  bool ShowDialog(TEngineSession&, THandledException&, int, bool, TDialogOutcome&) override {
    NotBuilt("dialog");
    // Returning true keeps the sequence from treating the dialog as failed; the outcome keeps the
    // sequence's defaults, so NextKind 0 ends the dialog loop.
    return true;
  }
  void AskReproduceSteps(TEngineSession&, THandledException&) override {
    NotBuilt("reproduce request");
  }
  void AddCustomInformation(const THandledException&, const std::vector<std::string>&) override {
    NotBuilt("custom information");
  }
  void AddReproduceRequest(const THandledException&, const std::string&) override {
    NotBuilt("reproduce section");
  }
  bool AnswerWeb(const THandledException&) override {
    NotBuilt("web answer");
    return false;
  }
  void CheckLogVersion(const THandledException&) override { NotBuilt("log version check"); }
  // The log events still fire, so BeforeLog and AfterLog handlers run even though nothing is
  // saved.
  void SaveReportToLog(const THandledException&, ILogStageEvents& events) override {
    NotBuilt("log");
    bool execute = true;
    events.BeforeLog(execute);
    events.AfterLog(execute);
  }
  void Deliver(const TEngineSession&, const THandledException&) override { NotBuilt("delivery"); }
  void DeleteTemporaryFiles() override {}
};

}  // namespace

// A function-local static: one instance for the process, created on the first call.
IHandlingStages& PendingStages() {
  static TPendingStages stages;
  return stages;
}
