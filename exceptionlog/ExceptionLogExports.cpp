// The exports through which the engines of several modules of one process
// hand each other exceptions, raises, threads and events. Only other copies
// of the engine call them.
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "snapshot/ESnapshotThreads.h"
#include "core/ECoreModules.h"
#include "exceptionlog/ExceptionLogEngine.h"
#include "exceptionlog/ExceptionLogEvents.h"
#include "exceptionlog/ExceptionLogOs.h"
#include "exceptionlog/ExceptionLogProcess.h"
#include "exceptionlog/ExceptionLogRaise.h"
#include "exceptionlog/ExceptionLogThreadBlock.h"

namespace {

// While another module's event runs here: its record is the current one,
// with this module's module list and this module's options of the same owner.
class TForeignRecord {
 public:
  explicit TForeignRecord(const TDovaroExceptionRecord* record) {
    // The caller's record is copied, so handlers here never write into the other module's record;
    // a null record leaves a default one.
    if (record) record_ = *record;
    // With no engine in this module, no current record is swapped and the copy only reaches the
    // handlers.
    if (TExceptionLogEngine* engine = InterceptionEngine()) exception_ = &engine->Exception;
    if (exception_) {
      // The previous current record is kept so nested deliveries each restore the one they
      // replaced.
      saved_ = exception_->Current;
      exception_->Current = &record_;
    }
    // The copy gets this module's module list instead of the caller's.
    record_.ModuleList = &ModulesList();
    TDovaroModuleInfo* owner = nullptr;
    // The owner is looked up by module handle in this module's list; a record without options, or
    // an owner this list lacks, leaves the copy with no options.
    if (record && record->EffectiveOptions)
      owner = ModulesList().Find(record->EffectiveOptions->OwnerModule());
    record_.EffectiveOptions = owner ? owner->Options.get() : nullptr;
  }
  ~TForeignRecord() {
    // Publishing before the restore puts option changes made by this module's handlers into the
    // shared area, where the calling engine's refresh after delivery can read them.
    if (record_.EffectiveOptions) record_.EffectiveOptions->Publish();
    if (exception_) exception_->Current = saved_;
  }
  TForeignRecord(const TForeignRecord&) = delete;
  TForeignRecord& operator=(const TForeignRecord&) = delete;
  const TDovaroExceptionRecord& Record() const { return record_; }

 private:
  TDovaroExceptionRecord record_;
  THandledException* exception_ = nullptr;
  TDovaroExceptionRecord* saved_ = nullptr;
};

// Visits handlers in the same order as the engine's own local delivery, but swallows every throw,
// since the caller is another module's engine.
template <class Member, class... Arguments>
void RunHere(Member member, Arguments&&... arguments) {
  try {
    std::vector<TEventHandlers>& registry = HandlerRegistry();
    for (auto set = registry.rbegin(); set != registry.rend(); ++set) {
      if (auto handler = (*set).*member) handler(arguments...);
    }
    if (auto handler = EventVariables().*member) handler(arguments...);
  } catch (...) {
    // Another module's event never fails its caller.
  }
}

// Each string is rebuilt here from its data and size; handlers edit only this copy, so nothing
// they add reaches the caller's list. A null pointer gives an empty list.
std::vector<std::string> CopyOf(const std::vector<std::string>* lines) {
  std::vector<std::string> copy;
  if (lines) {
    copy.reserve(lines->size());
    for (const std::string& line : *lines) copy.emplace_back(line.data(), line.size());
  }
  return copy;
}

}  // namespace

extern "C" {

BOOL __stdcall ExceptionManager(const void* object, TAddress address, int handlerKind,
                                TModuleHandle module) {
  TExceptionLogEngine* engine = InterceptionEngine();
  // TRUE is returned both when no engine exists and when handling throws; otherwise the result
  // follows the engine's ExceptionManager.
  if (!engine) return TRUE;
  try {
    return ::ExceptionManager(engine->Session, engine->Exception, engine->Last, object, address,
                              handlerKind, module)
               ? TRUE
               : FALSE;
  } catch (...) {
    return TRUE;
  }
}

BOOL __stdcall ZuderaDod_LastDelphiException() {
  const TExceptionLogEngine* engine = InterceptionEngine();
  // False when no engine exists.
  return engine && engine->Last.LastWasLanguageException;
}

void __stdcall ZuderaDod_CallGeneralRaise(DWORD code, DWORD, DWORD count, TAddress stackPointer,
                                          const ULONG_PTR* arguments) {
  TExceptionLogEngine* engine = InterceptionEngine();
  if (!engine || !engine->Session.EngineActive) return;
  // Saved before the code check, so every raise code updates the thread's saved stack pointer
  // while the engine is active.
  if (TThreadBlock* block = CurrentThreadBlock()) block->SavedStackPointer = stackPointer;
  // Only language-exception raises with at least seven arguments are unpacked, and of these only
  // the first six are read.
  if (code != kLanguageExceptionCode || count < 7 || !arguments) return;
  TRaiseFrame frame{};
  // Each argument is narrowed to 32 bits for the frame's register fields.
  frame.ReturnAddress = static_cast<std::uint32_t>(arguments[0]);
  frame.Thrown = reinterpret_cast<void*>(arguments[1]);
  frame.Ebx = static_cast<std::uint32_t>(arguments[2]);
  frame.Esi = static_cast<std::uint32_t>(arguments[3]);
  frame.Edi = static_cast<std::uint32_t>(arguments[4]);
  frame.Ebp = static_cast<std::uint32_t>(arguments[5]);
  try {
    RecordLanguageRaise(engine->Session, engine->Exception, engine->Last, frame, false);
  } catch (...) {
  }
}

const void* __stdcall ZuderaDod_CallExceptObject(const void* osRecord, const void* context,
                                                 BOOL handleNow) {
  TExceptionLogEngine* engine = InterceptionEngine();
  // Returns null when no engine exists or when the conversion throws.
  if (!engine) return nullptr;
  try {
    return ConvertOsException(engine->Session, engine->Exception, engine->Last, osRecord, context,
                              handleNow != FALSE);
  } catch (...) {
    return nullptr;
  }
}

void __stdcall ZuderaDod_CallCreateThread(const TDovaroThreadEntry* entry) {
  TExceptionLogEngine* engine = InterceptionEngine();
  // Ignored while the engine is inactive or when no entry is passed.
  if (!engine || !engine->Session.EngineActive || !entry) return;
  try {
    ThreadsList().Add(*entry);
  } catch (...) {
  }
}

void __stdcall ZuderaDod_CallResumeThread(HANDLE thread, const TDovaroThreadEntry* entry) {
  TExceptionLogEngine* engine = InterceptionEngine();
  const TThreadBlock* block = ExistingThreadBlock();
  // Also ignored when the calling thread is one of the engine's own threads.
  if (!engine || !engine->Session.EngineActive || !entry || (block && block->EngineThread)) return;
  try {
    ThreadsList().UpdateCreatorStack(thread, entry->CreatorThreadId, entry->CreatorStack);
  } catch (...) {
  }
}

void __stdcall ZuderaDod_CallExitThread() {
  try {
    // Unlike the other thread hooks, this one runs even with no engine or an inactive one.
    DeleteCallingThreadEntry();
  } catch (...) {
  }
}

void __stdcall ZuderaDod_ExceptionNotifyEvent(const TDovaroExceptionRecord* record, bool* goOn) {
  const TForeignRecord here(record);
  // With no flag passed, handlers start from true and nothing is written back.
  bool flag = goOn ? *goOn : true;
  RunHere(&TEventHandlers::ExceptionNotify, here.Record(), flag);
  if (goOn) *goOn = flag;
}

void __stdcall ZuderaDod_HandledExceptionNotifyEvent(const TDovaroExceptionRecord* record,
                                                     bool* goOn) {
  const TForeignRecord here(record);
  bool flag = goOn ? *goOn : true;
  RunHere(&TEventHandlers::HandledExceptionNotify, here.Record(), flag);
  if (goOn) *goOn = flag;
}

void __stdcall ZuderaDod_ExceptionActionNotifyEvent(const TDovaroExceptionRecord* record,
                                                    int action, bool* execute) {
  const TForeignRecord here(record);
  bool flag = execute ? *execute : true;
  RunHere(&TEventHandlers::ExceptionActionNotify, here.Record(), action, flag);
  if (execute) *execute = flag;
}

void __stdcall ZuderaDod_ExceptionErrorNotifyEvent(const TDovaroExceptionRecord* record, int action,
                                                   bool* retry) {
  const TForeignRecord here(record);
  // Here a missing flag starts handlers from false rather than true.
  bool flag = retry ? *retry : false;
  RunHere(&TEventHandlers::ExceptionErrorNotify, here.Record(), action, flag);
  if (retry) *retry = flag;
}

void __stdcall ZuderaDod_CustomDataRequestEventEx(const TDovaroExceptionRecord* record,
                                                  const std::vector<std::string>* lines) {
  const TForeignRecord here(record);
  // Handlers get a copy, so lines they add never reach the caller.
  std::vector<std::string> copy = CopyOf(lines);
  RunHere(&TEventHandlers::CustomDataRequest, here.Record(), copy);
}

void __stdcall ZuderaDod_AttachedFilesRequestEvent(const TDovaroExceptionRecord* record,
                                                   const std::vector<std::string>* lines) {
  const TForeignRecord here(record);
  std::vector<std::string> copy = CopyOf(lines);
  RunHere(&TEventHandlers::AttachedFilesRequest, here.Record(), copy);
}

void __stdcall ZuderaDod_CustomWebFieldsRequestEvent(const TDovaroExceptionRecord* record,
                                                     const std::vector<std::string>* lines) {
  const TForeignRecord here(record);
  std::vector<std::string> copy = CopyOf(lines);
  RunHere(&TEventHandlers::CustomWebFieldsRequest, here.Record(), copy);
}

void __stdcall ZuderaDod_CustomButtonClickEvent(const TDovaroExceptionRecord* record, bool* close) {
  const TForeignRecord here(record);
  // A missing flag starts handlers from false, meaning the dialog is not closed.
  bool flag = close ? *close : false;
  RunHere(&TEventHandlers::CustomButtonClick, here.Record(), flag);
  if (close) *close = flag;
}

// The buffer: a length byte and up to `maximum` characters, in and out.
void __stdcall ZuderaDod_PasswordRequestEventEx(const TDovaroExceptionRecord* record,
                                                unsigned char* buffer, int maximum) {
  // A null buffer is rejected before any record is swapped in.
  if (!buffer) return;
  const TForeignRecord here(record);
  // The incoming buffer's contents seed the password, so handlers see any value already there and
  // may keep it.
  std::string password(reinterpret_cast<const char*>(buffer + 1), buffer[0]);
  RunHere(&TEventHandlers::PasswordRequest, here.Record(), password);
  // Capped at 255 because the length is a single byte; for example, a 300-character password with
  // maximum 100 writes a length of 100 and the first 100 characters.
  const std::size_t length = std::min<std::size_t>(password.size(), maximum > 255 ? 255 : maximum);
  buffer[0] = static_cast<unsigned char>(length);
  std::memcpy(buffer + 1, password.data(), length);
}

void __stdcall ZuderaDod_PasswordRequestEvent(unsigned char* buffer, int maximum) {
  // The plain export carries no record, so handlers see a default one.
  ZuderaDod_PasswordRequestEventEx(nullptr, buffer, maximum);
}

}  // extern "C"
