/*
 * Delivers engine events to their subscribers. The first subscriber is the export of the other
 * module that raised the exception, when that module's engine data version is inside the
 * compatibility window. Next come the registered handler sets, from last to first, and then the
 * program's event variables. Each Fire function picks its export name and handler member and runs
 * the whole delivery through RunInRaisingThread, then refreshes the options in effect. In/out
 * flags and lists are passed by reference to each subscriber in turn, so a later one sees, and can
 * override, an earlier one's value. Password requests differ: attempt 0 asks only the module's own
 * export, attempt 1 only the local subscribers.
 */
#include "exceptionlog/ExceptionLogEvents.h"
#include "debuginfo/EDebugModules.h"

#include <windows.h>

#include <cstring>

#include "core/ECoreModules.h"
#include "exceptionlog/EngineSession.h"
#include "exceptionlog/ExceptionLogRaisingThread.h"
#include "exceptionlog/HandledException.h"

namespace {

constexpr int kEventWindowWidth = 100;

// The export subscriber: the module holding the raise address, when it is
// another module whose engine is of a version inside the window.
FARPROC ModuleExport(const TEngineSession& session, const TDovaroExceptionRecord& record,
                     const char* name) {
  // An address that lies in no module yields no export subscriber.
  const auto module = reinterpret_cast<HMODULE>(ModuleHandleOfAddress(record.RaiseAddress));
  if (!module) return nullptr;
  // The session's own module is skipped because its exports run this module's local handlers,
  // which the delivery calls directly anyway; asking it would run them twice.
  if (module == static_cast<HMODULE>(session.Module)) return nullptr;
  if (!InsideEventWindow(EngineDataVersion(module))) return nullptr;
  return GetProcAddress(module, name);
}

template <class Export>
Export ExportOf(const TEngineSession& session, const TDovaroExceptionRecord& record,
                const char* name) {
  return reinterpret_cast<Export>(reinterpret_cast<void*>(ModuleExport(session, record, name)));
}

// Runs the call in the raising thread, then takes up option changes.
void Deliver(TEngineSession& session, THandledException& exception,
             const std::function<void()>& call) {
  RunInRaisingThread(session, exception, call);
  // Done after the call, so option changes made by any subscriber apply to the rest of the
  // handling.
  exception.EffectiveOptions.Refresh();
}

template <class Member, class... Arguments>
void RunLocalHandlers(Member member, Arguments&&... arguments) {
  std::vector<TEventHandlers>& registry = HandlerRegistry();
  for (auto set = registry.rbegin(); set != registry.rend(); ++set) {
    // Every handler gets the same argument objects, so a flag or list changed by one set is what
    // the next set sees.
    if (auto handler = (*set).*member) handler(arguments...);
  }
  // The program's variables run last, after every registered set.
  if (auto handler = EventVariables().*member) handler(arguments...);
}

}  // namespace

TEventHandlers& EventVariables() {
  static TEventHandlers variables;
  return variables;
}

std::vector<TEventHandlers>& HandlerRegistry() {
  static std::vector<TEventHandlers> registry;
  return registry;
}

bool InsideEventWindow(int dataVersion) {
  // Example: with a data version of 6137, first is 6137/100*100 = 6100, so versions 6100 through
  // 6200 pass, both ends included, and 6201 does not.
  const int first = kEngineDataVersion / kEventWindowWidth * kEventWindowWidth;
  return dataVersion >= first && dataVersion <= first + kEventWindowWidth;
}

void FireExceptionNotify(TEngineSession& session, THandledException& exception, bool caught,
                         TDovaroExceptionRecord& record, bool& goOn) {
  // Caught and uncaught exceptions go to different exports and handler members.
  const char* name =
      caught ? "ZuderaDod_HandledExceptionNotifyEvent" : "ZuderaDod_ExceptionNotifyEvent";
  const TNotifyHandler TEventHandlers::*member =
      caught ? &TEventHandlers::HandledExceptionNotify : &TEventHandlers::ExceptionNotify;
  Deliver(session, exception, [&] {
    // The export runs first, so local handlers see goOn as the other module left it.
    if (auto handler = ExportOf<TNotifyExport>(session, record, name)) handler(&record, &goOn);
    RunLocalHandlers(member, record, goOn);
  });
}

// Takes the record by value, so subscribers work on a copy and their changes to it never reach the
// caller's record.
void FireActionNotify(TEngineSession& session, THandledException& exception,
                      TDovaroExceptionRecord record, int action, bool& flag) {
  Deliver(session, exception, [&] {
    if (auto handler =
            ExportOf<TActionExport>(session, record, "ZuderaDod_ExceptionActionNotifyEvent")) {
      handler(&record, action, &flag);
    }
    RunLocalHandlers(&TEventHandlers::ExceptionActionNotify, record, action, flag);
  });
}

void FireErrorNotify(TEngineSession& session, THandledException& exception,
                     TDovaroExceptionRecord record, int action, bool& retry) {
  Deliver(session, exception, [&] {
    if (auto handler =
            ExportOf<TActionExport>(session, record, "ZuderaDod_ExceptionErrorNotifyEvent")) {
      handler(&record, action, &retry);
    }
    RunLocalHandlers(&TEventHandlers::ExceptionErrorNotify, record, action, retry);
  });
}

void FireListEvent(TEngineSession& session, THandledException& exception, TListEvent event,
                   TDovaroExceptionRecord& record, std::vector<std::string>& lines) {
  // Any event other than custom data or attached files goes to the web-fields export and member.
  const char* name = event == TListEvent::kCustomData ? "ZuderaDod_CustomDataRequestEventEx"
                     : event == TListEvent::kAttachedFiles
                         ? "ZuderaDod_AttachedFilesRequestEvent"
                         : "ZuderaDod_CustomWebFieldsRequestEvent";
  const TListHandler TEventHandlers::*member =
      event == TListEvent::kCustomData      ? &TEventHandlers::CustomDataRequest
      : event == TListEvent::kAttachedFiles ? &TEventHandlers::AttachedFilesRequest
                                            : &TEventHandlers::CustomWebFieldsRequest;
  Deliver(session, exception, [&] {
    // Only the list's address is handed over; this module's own export of this kind edits a copy,
    // while the local handlers below edit `lines` itself.
    if (auto handler = ExportOf<TListExport>(session, record, name)) handler(&record, &lines);
    RunLocalHandlers(member, record, lines);
  });
}

void FireCustomButtonClick(TEngineSession& session, THandledException& exception,
                           TDovaroExceptionRecord& record, bool& close) {
  Deliver(session, exception, [&] {
    if (auto handler =
            ExportOf<TCloseExport>(session, record, "ZuderaDod_CustomButtonClickEvent")) {
      handler(&record, &close);
    }
    RunLocalHandlers(&TEventHandlers::CustomButtonClick, record, close);
  });
}

std::string FirePasswordRequest(TEngineSession* session, THandledException* exception,
                                TModuleHandle module, int attempt) {
  TDovaroExceptionRecord empty;
  // With no exception or no current record, subscribers get a default-constructed record.
  const TDovaroExceptionRecord& record =
      exception && exception->Current ? *exception->Current : empty;
  std::string password;
  const auto ask = [&] {
    // Attempt 0 asks only the module whose debug information is enciphered; local handlers are
    // never called for it.
    if (attempt == 0) {
      const auto handle = static_cast<HMODULE>(module);
      // For the session's own module, attempt 0 yields an empty password; its subscribers are
      // reached only with attempt 1.
      if (session && handle == static_cast<HMODULE>(session->Module)) return;
      // Zeroed so that when neither export exists, the length byte is 0 and the password comes out
      // empty.
      unsigned char buffer[256] = {};
      // The extended export, which also receives the record, is preferred over the plain one.
      if (auto extended = reinterpret_cast<TPasswordExport>(reinterpret_cast<void*>(
              GetProcAddress(handle, "ZuderaDod_PasswordRequestEventEx")))) {
        // 255 is the most one length byte can count; the 256-byte buffer holds that byte plus up
        // to 255 characters.
        extended(&record, buffer, 255);
      } else if (auto plain = reinterpret_cast<void(__stdcall*)(unsigned char*, int)>(
                     reinterpret_cast<void*>(
                         GetProcAddress(handle, "ZuderaDod_PasswordRequestEvent")))) {
        plain(buffer, 255);
      }
      // Reads buffer[0] characters after the length byte; for example, a buffer starting 3, 'a',
      // 'b', 'c' gives "abc".
      password.assign(reinterpret_cast<const char*>(buffer + 1), buffer[0]);
      return;
    }
    RunLocalHandlers(&TEventHandlers::PasswordRequest, record, password);
  };
  // Without both a session and an exception, the request runs in the calling thread and any throw
  // is swallowed, returning whatever password was built so far.
  if (session && exception) {
    RunInRaisingThread(*session, *exception, ask);
  } else {
    try {
      ask();
    } catch (...) {
    }
  }
  return password;
}
