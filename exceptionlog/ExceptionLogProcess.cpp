/*
 * Runs the handling of an exception the engine was handed. ProcessException starts the stall guard
 * and calls ProcessGuarded, which serialises handling on the session's HandlingLock and fills
 * TExceptNotifyParams from the request and the thread's ThreadBlock. It then runs RunHandling
 * either in the calling thread or in a TExceptionThread while the raising thread waits, serving
 * the session's CallbackSlot and, on the main thread, pumping messages. ExceptionManager builds a
 * request from an object and address, forwarding to the main module's export when that module
 * takes over. EndHandlingUnderWay lets an unloading module wait for, or take over, a handling held
 * by another thread.
 */
#include "exceptionlog/ExceptionLogProcess.h"
#include "debuginfo/EDebugModules.h"

#include <windows.h>

#include <mutex>

#include "snapshot/ESnapshotThreads.h"
#include "core/ECoreModules.h"
#include "exceptionlog/EngineGuard.h"
#include "exceptionlog/ExceptionLogClasses.h"
#include "exceptionlog/EngineSession.h"
#include "exceptionlog/ExceptionLogThreadBlock.h"
#include "exceptionlog/HandledException.h"
#include "exceptionlog/LastException.h"
#include "platform/memory/LiveMemory.h"
#include "platform/runtime/Thread.h"

namespace {

// Messages starting with this prefix make ProcessGuarded return false unless the behaviour flags
// include HandleSafecallExceptions.
constexpr const char* kSafecallPrefix = "[SafeCall Exception]: ";
constexpr int kMessagesPerRound = 11;
// The text buffer is one byte longer and its size is passed to WM_GETTEXT, so at most this many
// characters plus the terminator are read.
constexpr std::size_t kFocusTextLimit = 256;

// The thread that runs the handling sequence while the raising thread waits.
class TExceptionThread final : public TThread {
 public:
  TExceptionThread(TEngineSession& session, THandledException& exception, TLastException& last,
                   const TProcessRequest& request, TExceptNotifyParams& params)
      : session_(session), exception_(exception), last_(last), request_(request), params_(params) {}
  // Read by ProcessGuarded only after WaitFor reports the thread ended; it stays false if Execute
  // never set it.
  bool Result = false;

 protected:
  // Flags the thread as the engine's own and excludes it from the session for the span of
  // RunHandling, then lifts the exclusion; the outcome goes to Result for the waiting thread.
  void Execute() override {
    if (TThreadBlock* block = CurrentThreadBlock()) block->EngineThread = true;
    session_.ExcludeThread(GetCurrentThreadId(), true);
    Result = RunHandling(session_, exception_, last_, request_, params_);
    session_.ExcludeThread(GetCurrentThreadId(), false);
  }

 private:
  TEngineSession& session_;
  THandledException& exception_;
  TLastException& last_;
  const TProcessRequest& request_;
  TExceptNotifyParams& params_;
};

// Keyboard messages, mouse button and wheel messages (mouse moves excluded) and non-client button
// messages count as input, which PumpMessages drops during a handling.
bool IsInputMessage(UINT message) {
  return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
         (message >= WM_LBUTTONDOWN && message <= WM_MOUSELAST && message != WM_MOUSEMOVE) ||
         (message >= WM_NCLBUTTONDOWN && message <= WM_NCXBUTTONDBLCLK);
}

// Up to 11 queued messages: input is dropped with a beep, the rest
// dispatched. False once pumping failed (it stays off for the wait).
bool PumpMessages() {
  try {
    MSG message;
    for (int i = 0; i < kMessagesPerRound && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE);
         ++i) {
      // WM_QUIT is posted again so the program's own loop still receives it after the handling,
      // and the round stops there.
      if (message.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(message.wParam));
        break;
      }
      if (IsInputMessage(message.message)) {
        MessageBeep(0);
        continue;
      }
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    return true;
  } catch (...) {
    return false;
  }
}

// The raising thread's side of the wait: the slot served, messages pumped
// where allowed, until the handling thread ends, or the process ends with
// the exception's code when the handling stalls.
void WaitForHandling(TEngineSession& session, TExceptionThread& thread, bool pumping) {
  constexpr unsigned long kWaitStepMs = 10;
  // Only the main thread pumps, and only while the engine's window is up; a failed round turns
  // pumping off for the rest of this wait.
  const bool mainThread = GetCurrentThreadId() == session.MainThreadId;
  // Each 10 ms step pumps, serves a pending callback and checks the stall guard; the loop ends
  // once the handling thread has finished.
  while (!thread.WaitFor(kWaitStepMs)) {
    if (pumping && mainThread && session.EngineWindowUp.load()) pumping = PumpMessages();
    if (const std::function<void()>* callback = session.CallbackSlot.load()) {
      try {
        (*callback)();
      } catch (...) {
        // An event handler's failure never reaches the engine.
      }
      // Clearing the slot marks the request as served; GuardProgress counts a served callback as
      // progress, so the stall check does not fire while callbacks keep running.
      session.CallbackSlot.store(nullptr);
      GuardProgress();
    }
    EndIfHandlingStalled();
  }
}

// The focused window's class and text, the text withheld from multi-line
// controls and masked in password fields.
void FocusFacts(TExceptNotifyParams& params) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  // With no focused window in any GUI thread, the focus fields stay empty.
  if (!GetGUIThreadInfo(0, &info) || !info.hwndFocus) return;
  char name[256] = {};
  GetClassNameA(info.hwndFocus, name, sizeof name);
  params.FocusClass = name;
  params.FocusWindow = info.hwndFocus;
  // Unicode windows keep only the class and handle; the ANSI text query below is skipped for them.
  if (IsWindowUnicode(info.hwndFocus)) return;
  std::string upper(name);
  CharUpperBuffA(upper.data(), static_cast<DWORD>(upper.size()));
  const LONG style = GetWindowLongA(info.hwndFocus, GWL_STYLE);
  // Matching uses the upper-cased class name, so "Edit" or "Memo" in any case qualifies; such a
  // class with ES_MULTILINE yields no text.
  const bool edit = upper.find("EDIT") != std::string::npos;
  if ((edit || upper.find("MEMO") != std::string::npos) && (style & ES_MULTILINE)) return;
  char text[kFocusTextLimit + 1] = {};
  // The 100 ms timeout with SMTO_ABORTIFHUNG keeps a hung owner from blocking the handling; on
  // failure the length is 0 and the text stays empty.
  const int length = static_cast<int>(SendMessageTimeoutA(info.hwndFocus, WM_GETTEXT, sizeof text,
                                                          reinterpret_cast<LPARAM>(text),
                                                          SMTO_ABORTIFHUNG, 100, nullptr)
                                          ? lstrlenA(text)
                                          : 0);
  params.FocusText.assign(text, length);
  // Only classes containing EDIT are masked, keeping the length: a 5-character password becomes
  // "*****".
  if (edit && (style & ES_PASSWORD)) params.FocusText.assign(params.FocusText.size(), '*');
}

// Restores a thread's engine state whatever way the handling ends.
class THandlingMark {
 public:
  // Set for the whole of ProcessGuarded's handling so a raise during it is turned away at the
  // HandlingInProgress check; the destructor clears it on every return and on an exception.
  explicit THandlingMark(TThreadBlock* block) : block_(block) {
    if (block_) block_->HandlingInProgress = true;
  }
  ~THandlingMark() {
    if (block_) block_->HandlingInProgress = false;
  }
  THandlingMark(const THandlingMark&) = delete;
  THandlingMark& operator=(const THandlingMark&) = delete;

 private:
  TThreadBlock* block_;
};

// Leak reports always run inline; otherwise only a library module, whose handle differs from the
// executable's, runs inline, and only while it initialises or finalises.
bool RunsInCallingThread(const TEngineSession& session, const TProcessRequest& request) {
  if (request.LeakReport) return true;
  const bool library = session.Module != static_cast<TModuleHandle>(GetModuleHandleA(nullptr));
  return library && (session.InitialisationPhase.load() || session.FinalisationPhase.load());
}

}  // namespace

namespace {

bool ProcessGuarded(TEngineSession& session, THandledException& exception, TLastException& last,
                    const TProcessRequest& request);

// The code the process ends with should the handling stall: the system's,
// else the one the runtime gives an exception nothing handles.
std::uint32_t StallExitCode(const TProcessRequest& request) {
  // The request's OS record comes first, then a ThreadBlock record whose code is not the language
  // raise code: an OS record's code is used as is, while a language raise with no OS record gives
  // 1.
  if (request.OsRecord) return request.OsRecord->ExceptionCode;
  const TThreadBlock* block = ExistingThreadBlock();
  if (block && block->HasRecord && block->Record.ExceptionCode != kLanguageExceptionCode) {
    return block->Record.ExceptionCode;
  }
  return 1;
}

}  // namespace

bool ProcessException(TEngineSession& session, THandledException& exception, TLastException& last,
                      const TProcessRequest& request) {
  // Timing starts before anything else; the TEnds destructor ends it on every return of
  // ProcessGuarded, including when it throws.
  GuardHandlingBegins(StallExitCode(request));
  struct TEnds {
    ~TEnds() { GuardHandlingEnds(); }
  } ends;
  return ProcessGuarded(session, exception, last, request);
}

namespace {

bool ProcessGuarded(TEngineSession& session, THandledException& exception, TLastException& last,
                    const TProcessRequest& request) {
  // True leaves the exception to the runtime's own handling when the engine is inactive or the
  // object is an abort exception.
  if (!session.EngineActive || IsAbortException(request.Object)) return true;
  const TDovaroModuleOptions& own = CurrentZuderaDodOptions();
  const std::vector<std::string> ancestry = ClassAncestry(request.Object);
  const bool stackOverflow = InheritsFromName(ancestry, "EStackOverflow");
  const std::uint16_t behaviour = own.BehaviourFlags();
  // Pumping is off for stack overflows, and whenever the engine pauses its own threads without
  // keeping the main thread running.
  const bool pumping =
      !stackOverflow && !((behaviour & PauseOwnThreads) && !(behaviour & KeepMainThreadRunning));

  // One handling at a time per session: a second thread raising meanwhile blocks here until the
  // first is done.
  std::lock_guard lock(session.HandlingLock);
  TThreadBlock* block = CurrentThreadBlock();
  if (block && block->HandlingInProgress) return false;  // raised while this thread handles one
  const THandlingMark mark(block);

  const std::string message = ExceptionMessage(request.Object).value_or(std::string());
  // rfind with position 0 is a prefix test: it is true only when the message starts with the
  // prefix.
  if (!(behaviour & HandleSafecallExceptions) && message.rfind(kSafecallPrefix, 0) == 0) {
    return false;
  }
  if (!own.Enabled()) return true;

  TExceptNotifyParams params;
  params.CaughtByProgram = request.CaughtByProgram;
  params.GivenStack = request.GivenStack;
  // Each pointer takes what the request passes, else the copy that a raise or an OS conversion
  // left in the ThreadBlock, else null.
  params.ContextPtr = request.Context              ? request.Context
                      : block && block->HasContext ? &block->Context
                                                   : nullptr;
  params.OsRecordPtr = request.OsRecord            ? request.OsRecord
                       : block && block->HasRecord ? &block->Record
                                                   : nullptr;
  params.WalkStart = static_cast<std::uint32_t>(request.WalkStart);
  // The walk starts at the request's address, else the context's Esp, else the ThreadBlock's saved
  // stack pointer; it stays 0 when none is known.
  if (params.WalkStart == 0 && params.ContextPtr) params.WalkStart = params.ContextPtr->Esp;
  if (params.WalkStart == 0 && block) {
    params.WalkStart = static_cast<std::uint32_t>(block->SavedStackPointer);
  }
  params.StackBase = request.StackBase ? request.StackBase : CallingThreadStackTop();
  params.SourceThread = request.SourceThread ? request.SourceThread : GetCurrentThreadId();
  FocusFacts(params);
  // Only exceptions the program did not catch are noted as the thread's last class, address and
  // code; the code is 0 without an OS record.
  if (!request.CaughtByProgram && block) {
    block->LastClassName.Assign(ancestry.empty() ? std::string() : ancestry.front());
    block->LastAddress = request.Address;
    block->LastCode = params.OsRecordPtr ? params.OsRecordPtr->ExceptionCode : 0;
  }

  // Event callbacks are served by this thread while the handling runs.
  exception.ServingThread = GetCurrentThreadId();
  bool result = false;
  // If the thread fails to start, the same sequence runs inline instead.
  if (RunsInCallingThread(session, request)) {
    result = RunHandling(session, exception, last, request, params);
  } else {
    TExceptionThread thread(session, exception, last, request, params);
    thread.Priority = THREAD_PRIORITY_HIGHEST;
    if (thread.Start()) {
      // Published so that EndHandlingUnderWay, in an unloading thread, can suspend this thread and
      // rerun the same request and params; they point at locals here and are cleared before this
      // frame returns.
      session.HandlingThread = thread.Handle();
      session.HandlingRequest = &request;
      session.HandlingParams = &params;
      WaitForHandling(session, thread, pumping);
      session.HandlingThread = nullptr;
      session.HandlingRequest = nullptr;
      session.HandlingParams = nullptr;
      result = thread.Result;
    } else {
      result = RunHandling(session, exception, last, request, params);
    }
  }
  // The ThreadBlock copies, the last object and the current exception are cleared so a later
  // exception does not reuse this one's context, record or object.
  if (block) block->ClearCopies();
  last.LastObject = nullptr;
  last.LastAddress = 0;
  exception.Current = nullptr;
  exception.ServingThread = 0;
  return result;
}

}  // namespace

bool ExceptionManager(TEngineSession& session, THandledException& exception, TLastException& last,
                      const void* object, TAddress address, int handlerKind, TModuleHandle module) {
  std::lock_guard lock(session.HandlingLock);
  // When the main module takes over, its exported ExceptionManager gets the call along with this
  // module's handle; if that export is missing, handling goes on here.
  if (session.MainTakesOver && session.MainModule) {
    using TManager = BOOL(__stdcall*)(const void*, TAddress, int, TModuleHandle);
    if (auto forward = reinterpret_cast<TManager>(reinterpret_cast<void*>(
            GetProcAddress(static_cast<HMODULE>(session.MainModule), "ExceptionManager")))) {
      return forward(object, address, handlerKind, session.Module) != 0;
    }
  }
  if (!session.HandlingAllowedHere()) return true;
  const bool objectUsable = IsValidObject(object) && !IsAbortException(object);
  const bool lastUsable = IsValidObject(last.LastObject) && !IsAbortException(last.LastObject);
  // With neither object usable, true leaves the exception to the runtime; an unusable given object
  // is replaced by the last one seen, together with its address.
  if (!objectUsable && !lastUsable) return true;
  if (!objectUsable) {
    object = last.LastObject;
    address = last.LastAddress;
  }
  TThreadBlock* block = CurrentThreadBlock();
  // A stack pointer is saved only when none is, so ProcessGuarded still has a walk start without a
  // context.
  if (block && block->SavedStackPointer == 0) {
    block->SavedStackPointer = AddressOf(__builtin_frame_address(0));
  }
  bool language = last.LastWasLanguageException;
  // The module holding the address may export a flag function; its answer overrides the language
  // flag taken from `last`.
  if (const auto holder = reinterpret_cast<HMODULE>(ModuleHandleOfAddress(address))) {
    using TLastFlag = BOOL(__stdcall*)();
    if (auto flag = reinterpret_cast<TLastFlag>(
            reinterpret_cast<void*>(GetProcAddress(holder, "ZuderaDod_LastDelphiException")))) {
      language = flag() != 0;
    }
  }
  TProcessRequest request;
  request.Object = object;
  request.Address = address;
  request.LanguageException = language;
  request.Module = module;
  request.HandlerKind = handlerKind;
  return ProcessException(session, exception, last, request);
}

void EndHandlingUnderWay(TEngineSession& session, THandledException& exception,
                         TLastException& last) {
  // The other threads are gone when the process exits: nothing can finish.
  if (ProcessExiting()) return;
  constexpr DWORD kWaitStepMs = 10;
  // Polls every 10 ms rather than blocking, so a stalled holder of the lock can still be detected.
  while (!session.HandlingLock.try_lock()) {
    if (GuardMillisecondsSinceProgress() >= kUnloadTakeOverMs) {
      // The handling waits for the loader, which this thread holds: it is
      // finished here, its own thread held where it stands.
      const std::uint32_t code = GuardHandlingCode();
      // Suspending keeps the original handling thread from running the sequence alongside this
      // rerun, whose request and params still point into the waiting raiser's frame.
      if (session.HandlingThread) SuspendThread(static_cast<HANDLE>(session.HandlingThread));
      if (session.HandlingRequest && session.HandlingParams) {
        try {
          RunHandling(session, exception, last, *session.HandlingRequest, *session.HandlingParams);
        } catch (...) {
        }
      }
      // Once the take-over begins, the process always ends here, and a code of 0 becomes 1.
      TerminateProcess(GetCurrentProcess(), code ? code : 1);
    }
    Sleep(kWaitStepMs);
  }
  // Taking the lock and releasing it at once shows that no handling is under way when this
  // returns.
  session.HandlingLock.unlock();
}
