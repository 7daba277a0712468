/*
 * Runs one unit start or end step and turns an exception escaping it into critical-error text for
 * the context's failure reporter, or for the debugger output and a task-modal message box when no
 * reporter is set.
 */
#include "core/EngineUnits.h"

#include <windows.h>

#include <exception>

#include "core/EngineContext.h"

namespace {

void ShowUnitStepFailure(const char*, const std::string& text) {
  OutputDebugStringA(text.c_str());
  MessageBoxA(nullptr, text.c_str(), "Error", MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

// Looked up at each failure, so a reporter wired into the context after the units start is used at
// once.
TUnitStepFailureReporter FailureReporter() {
  const TEngineContext* context = EngineContext();
  return context && context->ReportUnitStepFailure ? context->ReportUnitStepFailure
                                                   : ShowUnitStepFailure;
}

}  // namespace

std::string CriticalErrorText(std::string_view stepName, std::string_view message) {
  return "Critical error at: \"" + std::string(stepName) + "\"\r\nError: \"" +
         std::string(message) + "\".";
}

void RunGuardedUnitStep(const char* stepName, void (*step)()) noexcept {
  std::string message;
  try {
    step();
    return;
  } catch (const std::exception& failure) {
    message = failure.what();
  } catch (...) {
  }
  // Kept in its own try so that a failing reporter or allocation cannot leave the noexcept
  // function.
  try {
    if (message.empty()) message = "General internal error.";
    FailureReporter()(stepName, CriticalErrorText(stepName, message));
  } catch (...) {
    // Nothing is left to tell: the module goes on without the unit.
  }
}
