/*
 * Records a terminate or restart request in the session and in the options in effect, and carries
 * it out later, with a restart starting a new process before this one ends with exit code 1. The
 * crash-burst check requests its configured action when the recorded crash times fill the
 * configured count within the configured span.
 */
#include "exceptionlog/ExceptionLogTerminate.h"

#include <windows.h>

#include "core/ECoreModules.h"
#include "exceptionlog/EngineSession.h"
#include "exceptionlog/HandledException.h"

namespace {
constexpr DWORD kRestartFlags = NORMAL_PRIORITY_CLASS | CREATE_NEW_PROCESS_GROUP;  // 0x220

void Restart(const TEngineSession& session) {
  STARTUPINFOA startup{};
  GetStartupInfoA(&startup);
  startup.cb = sizeof startup;
  std::string commandLine = GetCommandLineA();
  PROCESS_INFORMATION process{};
  // An empty StartFolder passes null, so the new process starts in this process's current folder.
  const char* folder = session.StartFolder.empty() ? nullptr : session.StartFolder.c_str();
  // The handles are closed at once because only the launch matters. A failed launch leaves nothing
  // to close.
  if (CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, kRestartFlags, nullptr,
                     folder, &startup, &process)) {
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
}
}  // namespace

void RequestTermination(TEngineSession& session, THandledException& exception,
                        std::uint8_t action) {
  // With the engine inactive the request is dropped and nothing is set.
  if (!session.EngineActive) return;
  session.TerminateRequest = true;
  TDovaroModuleOptions& options =
      exception.Current ? static_cast<TDovaroModuleOptions&>(exception.EffectiveOptions)
                        : static_cast<TDovaroModuleOptions&>(CurrentZuderaDodOptions());
  options.SetTerminateAction(action);
  options.RequestedTerminateAction = action;
}

void ApplyTerminateRequest(const TEngineSession& session, const THandledException& exception) {
  if (!session.TerminateRequest.load()) return;
  // The restart is attempted first, but a failed CreateProcessA still ends the process.
  if (exception.EffectiveOptions.TerminateAction() == 2) Restart(session);
  TerminateProcess(GetCurrentProcess(), 1);
}

void CheckCrashBurst(TEngineSession& session, THandledException& exception) {
  const TDovaroModuleOptions& o = exception.EffectiveOptions;
  const auto& times = session.CrashTimes;
  // The times are compared in days. For example, count 3 and 5 minutes gives 5/1440 ≈ 0.00347, so
  // three crashes 4 minutes apart (0.00278) request the action. The size must equal the count
  // exactly.
  if (o.CrashBurstAction() != 0 && o.CrashBurstCount() > 0 && times.size() == o.CrashBurstCount() &&
      times.back() - times.front() <= o.CrashBurstMinutes() / 1440.0) {
    RequestTermination(session, exception, o.CrashBurstAction());
  }
}
