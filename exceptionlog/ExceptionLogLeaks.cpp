/*
 * Connects the engine to the tracking allocator: ConnectLeakDetection lends it callbacks, and the
 * allocator drives the report stage through StartReportStage, one AddLeak per leak and ShowLeaks.
 * The stage's list and totals live in one function-local static shared by these calls.
 * StartReportStage restarts the engine units with the options saved at shutdown, AddLeak locates
 * each leak's stack and appends it, and ShowLeaks reports the whole as one EMemoryLeak before
 * ending the units. Double frees and overruns are reported at once as uncaught exceptions. Every
 * stage step catches its own failures and sends them to the internal-error report.
 */
#include "exceptionlog/ExceptionLogLeaks.h"

#include <windows.h>

#include <cstdio>
#include <memory>

#include "callstack/EStackList.h"
#include "core/ECoreModules.h"
#include "debuginfo/EDebug.h"
#include "debuginfo/EDebugModules.h"
#include "exceptionlog/EngineStartup.h"
#include "exceptionlog/ExceptionLogEngine.h"
#include "exceptionlog/ExceptionLogProcess.h"
#include "leaks/TrackingAllocator.h"
#include "options/ECoreOptionFlags.h"
#include "options/ECoreTexts.h"
#include "report/EInternalError.h"

namespace {

// What the report collects between its start and its show.
struct TLeakReportStage {
  // Without it StartReportStage does nothing, so no list exists and AddLeak and ShowLeaks return
  // at once.
  TEngineContext* Context = nullptr;
  // Made by StartReportStage and released at the end of ShowLeaks.
  std::unique_ptr<TDovaroStackList> Stack;
  std::uint32_t TotalSize = 0;
  std::uint32_t TotalCount = 0;
  // Counts the leaks accepted, so the first one can set SharedAddress.
  std::uint32_t Leaks = 0;
  TAddress SharedAddress = 0;
};

// Made at the first call; PrepareLeakReportStage calls it early only to build it.
TLeakReportStage& Stage() {
  static TLeakReportStage stage;
  return stage;
}

void ShowError(const char* text) {
  MessageBoxA(nullptr, text, "Error", MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

// A failure of the report stage goes to the internal-error report with the
// stage's section.
void ReportStageFailure(const char* section, const std::exception* failure) noexcept {
  try {
    TInternalFailure report;
    report.Section = section;
    report.IsException = failure != nullptr;
    report.Message = failure ? failure->what() : "General internal error.";
    ReportInternalErrorHere(std::move(report));
  } catch (...) {
  }
}

template <class Step>
void RunStageStep(const char* section, Step step) noexcept {
  // Any exception ends the step and is reported with the section; nothing leaves the callback.
  try {
    step();
  } catch (const std::exception& failure) {
    ReportStageFailure(section, &failure);
  } catch (...) {
    ReportStageFailure(section, nullptr);
  }
}

// A block error is handled like any exception the program does not catch;
// the program then goes on (a delete never throws).
template <class Error>
void HandBlockError(TTextId text, TAddress caller) {
  TExceptionLogEngine* engine = InterceptionEngine();
  // With no engine, or an inactive one, the error goes unreported.
  if (!engine || !engine->Session.EngineActive) return;
  try {
    Error error(CurrentZuderaDodOptions().Text(text));
    TProcessRequest request;
    request.Object = &error;
    request.Address = caller;
    request.Module = engine->Session.Module;
    request.HandlerKind = hkPlain;
    ProcessException(engine->Session, engine->Exception, engine->Last, request);
  } catch (...) {
  }
}

void MultiFree(TAddress caller) {
  HandBlockError<EMultiFree>(TTextId::MultiFreeLeak, caller);
}

void Overrun(TAddress caller) {
  HandBlockError<EMemoryOverrun>(TTextId::OverrunLeak, caller);
}

void StartReportStage() {
  TLeakReportStage& stage = Stage();
  RunStageStep("Internal_ResetLeaks", [&] {
    if (!stage.Context) return;
    StartEngineUnits(*stage.Context, stage.Context->DeliverReport);
    const std::string saved = SavedLeakOptionsFile();
    // The saved options are loaded only when the file exists; otherwise the options in effect
    // stay.
    if (GetFileAttributesA(saved.c_str()) != INVALID_FILE_ATTRIBUTES) {
      CurrentZuderaDodOptions().LoadFromFile(saved);
    }
    stage.Stack = std::make_unique<TDovaroStackList>();
    // Totals restart, so a second report stage does not add to the first.
    stage.TotalSize = stage.TotalCount = stage.Leaks = 0;
    stage.SharedAddress = 0;
  });
}

void AddLeak(const char* typeName, std::uint32_t size, std::uint32_t count,
             const std::uint32_t* stack) {
  TLeakReportStage& stage = Stage();
  RunStageStep("Internal_AddLeak", [&] {
    if (!stage.Stack) return;
    std::vector<std::unique_ptr<TCodeLocation>> kept;
    // Reads up to kLeakStackWords addresses, stopping at the first zero.
    for (std::size_t i = 0; i < kLeakStackWords && stack[i]; ++i) {
      auto item = TDovaroStackList::NewItem();
      // A library the engine has not met yet is registered now.
      if (const std::uintptr_t module = ModuleHandleOfAddress(stack[i]))
        ModuleEntryByHandle(module);
      LocateAddress(stack[i], GetCurrentThreadId(), *item, false, false);
      // Only places located at least to lpRoutine are kept.
      if (item->Precision >= lpRoutine) kept.push_back(std::move(item));
    }
    // A leak whose nearest known place has no line is not one of the program's.
    if (kept.empty() || kept.front()->Precision < lpLine) return;
    // Each leak's first place opens its block of the list.
    kept.front()->IsExceptionAddress = 1;
    for (auto& item : kept) {
      item->IsLeakEntry = 1;
      item->LeakTypeName.Assign(typeName);
      item->LeakTotalSize = size;
      item->LeakCount = count;
      // Items past the list's capacity are dropped, yet the leak still counts in the totals below.
      if (stage.Stack->CanAdd()) stage.Stack->Append(std::move(item));
    }
    stage.TotalSize += size;
    stage.TotalCount += count;
    // The report's address: the place all leaks share, or none.
    if (stage.Leaks++ == 0) {
      stage.SharedAddress = stack[0];
    } else if (stage.SharedAddress != stack[0]) {
      stage.SharedAddress = 0;
    }
  });
}

void ShowLeaks() {
  TLeakReportStage& stage = Stage();
  RunStageStep("Internal_ShowLeaks", [&] {
    TExceptionLogEngine* engine = InterceptionEngine();
    // Nothing is shown for no engine, a zero total size or an empty list; the finalization below
    // still runs.
    if (!engine || !stage.TotalSize || !stage.Stack || stage.Stack->Empty()) return;
    TDovaroModuleOptionsEx& options = CurrentZuderaDodOptions();
    // Assembler and CPU sections are left out of the leak report.
    options.SetLogFlags(options.LogFlags() & ~LogAssemblerAndCpu);
    char message[512];
    // Gives "<MemoryLeak text>: <size label>=120 - <count label>=3" for 120 bytes in 3 blocks;
    // longer texts are cut at 511 characters.
    std::snprintf(
        message, sizeof message, "%s: %s=%d - %s=%d", options.Text(TTextId::MemoryLeak).c_str(),
        options.Text(TTextId::LeakTotalSizeLabel).c_str(), static_cast<int>(stage.TotalSize),
        options.Text(TTextId::LeakCountLabel).c_str(), static_cast<int>(stage.TotalCount));
    EMemoryLeak leak(message);
    TProcessRequest request;
    request.Object = &leak;
    request.Address = stage.SharedAddress;
    request.GivenStack = stage.Stack.get();
    request.CaughtByProgram = false;
    request.Module = engine->Session.Module;
    request.HandlerKind = hkPlain;
    request.LeakReport = true;
    ProcessException(engine->Session, engine->Exception, engine->Last, request);
  });
  // Runs whether or not the step above succeeded; a failure here is only shown in a message box.
  try {
    stage.Stack.reset();
    EndEngineUnits();
  } catch (...) {
    ShowError("Error in Internal_ShowLeaks Finalization.");
  }
}

void DeleteSavedOptions() {
  // The result is ignored, so a missing file is no error.
  DeleteFileA(SavedLeakOptionsFile().c_str());
}

}  // namespace

std::string SavedLeakOptionsFile() {
  char folder[MAX_PATH + 1] = {};
  // If GetTempPathA fails the buffer stays empty and the name alone is returned.
  GetTempPathA(sizeof folder, folder);
  char name[32];
  // Process 0x1A4 with module 0x400000 gives "000001A400400000.bin".
  std::snprintf(
      name, sizeof name, "%08lX%08lX.bin", GetCurrentProcessId(),
      static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(CurrentModuleHandle())));
  return std::string(folder) + name;
}

void ConnectLeakDetection(TEngineContext& context) noexcept {
  // With tracking off no callbacks are lent and the stage keeps no context.
  if (!LeakTrackingOn()) return;
  Stage().Context = &context;
  TLeakCallbacks callbacks;
  callbacks.MultiFree = &MultiFree;
  callbacks.Overrun = &Overrun;
  callbacks.StartReportStage = &StartReportStage;
  callbacks.AddLeak = &AddLeak;
  callbacks.ShowLeaks = &ShowLeaks;
  callbacks.DeleteSavedOptions = &DeleteSavedOptions;
  SetLeakCallbacks(callbacks);
}

void SaveOptionsForLeakReport() noexcept {
  if (!LeakTrackingOn()) return;
  try {
    // A failed save is ignored; StartReportStage then finds no file and keeps the options it has.
    CurrentZuderaDodOptions().SaveToFile(SavedLeakOptionsFile());
  } catch (...) {
  }
}

void PrepareLeakReportStage() noexcept {
  Stage();
}
