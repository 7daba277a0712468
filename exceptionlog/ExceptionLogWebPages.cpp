// The web program's state for the module's life: its kind, the last page it
// sent (replaced by every capture), the page file, the requests an ISAPI
// module is serving, and the mark that keeps the engine's own page out of
// the record. The captures run on the program's threads; the answer on the
// handling's thread.
//
// Choices: a request block belongs to the thread that serves it and is
// forgotten when the extension entry returns (an error page never reaches
// another request's client, nor a block the server has released); the page
// file is written by every capture of a CGI program when it has a name, so
// that the page a CGI report carries is this process's.
#include <windows.h>
#include <httpext.h>

#include <array>
#include <atomic>
#include <cstring>
#include <fstream>

#include "attachments/EAttachmentFiles.h"
#include "exceptionlog/ExceptionLogWeb.h"
#include "exceptionlog/ExceptionLogWebState.h"
#include "hook/EHookCode.h"
#include "hook/EHookImport.h"
#include "options/ECoreOptionFlags.h"
#include "core/ECoreModules.h"

namespace {

constexpr char kPageFileName[] = "LastHTMLPage.html";
// How often a capture or the handling tries the page lock before it gives up.
constexpr int kLockTries = 2000;
// Requests recorded at once; more are served unrecorded.
constexpr std::size_t kRecordedRequests = 64;

using TWriteFile = BOOL(WINAPI*)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
using TExtensionProc = DWORD(WINAPI*)(EXTENSION_CONTROL_BLOCK*);
using TWriteClient = BOOL(WINAPI*)(HCONN, LPVOID, LPDWORD, DWORD);

// A lock taken only by trying: see the header.
class TTryLock {
 public:
  bool Acquire() noexcept {
    for (int i = 0; i < kLockTries; ++i) {
      if (!flag_.test_and_set(std::memory_order_acquire)) return true;
      SwitchToThread();
    }
    return false;
  }
  void Release() noexcept { flag_.clear(std::memory_order_release); }

 private:
  std::atomic_flag flag_ = ATOMIC_FLAG_INIT;
};

class TLockScope {
 public:
  explicit TLockScope(TTryLock& lock) : lock_(lock), held_(lock.Acquire()) {}
  ~TLockScope() {
    if (held_) lock_.Release();
  }
  bool Held() const { return held_; }

 private:
  TTryLock& lock_;
  bool held_;
};

struct TRequestSlot {
  std::uint32_t ThreadId = 0;  // 0: free
  EXTENSION_CONTROL_BLOCK* Block = nullptr;
  TWriteClient Kept = nullptr;
};

struct TWebState {
  TWebProgram Program;
  std::string PageFile;  // empty: the last page is not sent
  TTryLock Lock;         // guards the strings and the request slots
  std::string LastPage;
  std::string ErrorPage;
  std::array<TRequestSlot, kRecordedRequests> Requests{};
  std::atomic<bool> SendingOwnPage{false};
  TWriteFile RealWriteFile = nullptr;
  TExtensionProc RealExtensionProc = nullptr;
  void* ExtensionProcTarget = nullptr;
};

TWebState& State() {
  static TWebState* state = new TWebState;  // used by captures until the process ends
  return *state;
}

// The page as text lines with CR LF ends.
std::string WithCrLfLines(std::string_view page) {
  std::string text;
  text.reserve(page.size() + page.size() / 32);
  std::size_t start = 0;
  while (start < page.size()) {
    std::size_t end = page.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = page.size();
    text.append(page.substr(start, end - start)).append("\r\n");
    if (end < page.size() && page[end] == '\r' && end + 1 < page.size() && page[end + 1] == '\n')
      ++end;
    start = end + 1;
  }
  return text;
}

// `toFile`: a CGI program's page also goes to the page file, which carries
// it to the next process.
void RecordPage(std::string_view page, bool toFile) {
  TWebState& state = State();
  if (state.SendingOwnPage.load()) return;
  TLockScope scope(state.Lock);
  if (!scope.Held()) return;
  state.LastPage.assign(page);
  // Failures ignored: the file is then missing or old.
  if (toFile && !state.PageFile.empty() && !state.LastPage.empty()) {
    SaveWebPageFile(state.PageFile, page);
  }
}

bool IsStandardOutput(HANDLE file) {
  return file && file != INVALID_HANDLE_VALUE && file == GetStdHandle(STD_OUTPUT_HANDLE);
}

BOOL WINAPI CapturedWriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written,
                              LPOVERLAPPED overlapped) {
  if (buffer && IsStandardOutput(file)) {
    RecordPage(std::string_view(static_cast<const char*>(buffer), count), true);
  }
  return State().RealWriteFile(file, buffer, count, written, overlapped);
}

TRequestSlot* SlotOf(HCONN connection) {
  for (TRequestSlot& slot : State().Requests)
    if (slot.ThreadId && slot.Block && slot.Block->ConnID == connection) return &slot;
  return nullptr;
}

BOOL WINAPI CapturedWriteClient(HCONN connection, LPVOID buffer, LPDWORD bytes, DWORD reserved) {
  TWebState& state = State();
  TWriteClient kept = nullptr;
  {
    // The request's slot changes only when its request returns, so it is
    // read even when another thread holds the lock: a busy lock never
    // refuses the program's write.
    const TLockScope scope(state.Lock);
    if (const TRequestSlot* slot = SlotOf(connection)) kept = slot->Kept;
  }
  if (!kept) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (buffer && bytes) {
    // Up to the first zero byte, never past the bytes given.
    const char* text = static_cast<const char*>(buffer);
    RecordPage(std::string_view(text, strnlen(text, *bytes)), false);
  }
  return kept(connection, buffer, bytes, reserved);
}

TRequestSlot* TakeSlot(EXTENSION_CONTROL_BLOCK* block) {
  TWebState& state = State();
  TLockScope scope(state.Lock);
  if (!scope.Held()) return nullptr;
  for (TRequestSlot& slot : state.Requests) {
    if (slot.ThreadId) continue;
    slot.ThreadId = GetCurrentThreadId();
    slot.Block = block;
    slot.Kept = block->WriteClient;
    return &slot;
  }
  return nullptr;  // too many requests at once: this one goes unrecorded
}

void ForgetSlot(TRequestSlot& slot) {
  TWebState& state = State();
  // The slot is this thread's: it is put back even without the lock.
  TLockScope scope(state.Lock);
  slot.Block->WriteClient = slot.Kept;
  slot.Block = nullptr;
  slot.Kept = nullptr;
  slot.ThreadId = 0;
}

DWORD WINAPI CapturedExtensionProc(EXTENSION_CONTROL_BLOCK* block) {
  TWebState& state = State();
  TRequestSlot* slot = block && block->WriteClient ? TakeSlot(block) : nullptr;
  if (slot) block->WriteClient = &CapturedWriteClient;
  const DWORD result = state.RealExtensionProc(block);
  if (slot) ForgetSlot(*slot);
  return result;
}

void HookStandardOutputWrites() {
  // The program's output leaves through the C runtime library; the engine's
  // own through this module's import.
  const std::vector<std::string> modules = {CurrentModuleFileName(), "msvcrt.dll", std::string()};
  void* replaced = nullptr;
  try {
    if (HookImport(modules, "kernel32.dll", true, replaced,
                   reinterpret_cast<void*>(&CapturedWriteFile), "WriteFile") &&
        replaced) {
      State().RealWriteFile = reinterpret_cast<TWriteFile>(replaced);
    }
  } catch (...) {
    // The capture stays absent: the report carries no page.
  }
}

void HookExtensionEntry(void* module) {
  void* entry =
      reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), "HttpExtensionProc"));
  if (!entry) return;
  try {
    State().RealExtensionProc = reinterpret_cast<TExtensionProc>(
        HookProcedure(entry, reinterpret_cast<void*>(&CapturedExtensionProc), "HttpExtensionProc"));
    State().ExtensionProcTarget = entry;
  } catch (...) {
  }
}

}  // namespace

bool SaveWebPageFile(const std::string& fileName, std::string_view page) {
  std::ofstream file(fileName, std::ios::binary | std::ios::trunc);
  file << WithCrLfLines(page);
  file.close();
  return !file.fail();
}

void StartWebProgram(void* module, const std::string& pageFileName, bool captures) {
  TWebState& state = State();
  state.Program = DetectWebProgram(module);
  state.PageFile = pageFileName;
  if (!captures) return;
  if (state.Program.Kind == TWebProgramKind::kCgi) HookStandardOutputWrites();
  if (state.Program.Kind == TWebProgramKind::kIsapi) HookExtensionEntry(module);
}

void StopWebProgram() noexcept {
  TWebState& state = State();
  if (state.ExtensionProcTarget) {
    UnhookProcedure(state.ExtensionProcTarget);
    state.ExtensionProcTarget = nullptr;
  }
  // The import slots are put back by the hook unit's end.
  // What this run kept goes back to the heap now: with leak detection on,
  // the module's heap is still tracked, and the engine's own strings are no
  // leak of the program's.
  const TLockScope scope(state.Lock);
  if (!scope.Held()) return;
  std::string().swap(state.PageFile);
  std::string().swap(state.LastPage);
  std::string().swap(state.ErrorPage);
  std::string().swap(state.Program.OutputFile);
}

void PrepareWebProgramState() noexcept {
  try {
    State();
  } catch (...) {
    // Made at its first use instead.
  }
}

const TWebProgram& CurrentWebProgram() {
  return State().Program;
}

bool IsWebProgram() {
  return State().Program.Kind != TWebProgramKind::kNone;
}

std::string WebPageFileName(const TDovaroModuleOptions& options) {
  if (!(options.SendFlags() & SendLastWebPage)) return std::string();
  const std::string folder = SystemTemporaryFolder();
  return folder.empty() ? std::string() : folder + kPageFileName;
}

std::string TakeReportPage(const TDovaroModuleOptions& options) {
  TWebState& state = State();
  if (state.Program.Kind == TWebProgramKind::kCgi) {
    const std::string file = WebPageFileName(options);
    std::string page;
    if (!file.empty()) {
      std::ifstream in(file, std::ios::binary);
      std::string line;
      while (in && std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        page += line + "\r\n";
      }
    }
    TLockScope scope(state.Lock);
    if (scope.Held()) state.LastPage = page;
    return page;
  }
  TLockScope scope(state.Lock);
  return scope.Held() ? state.LastPage : std::string();
}

std::string LastWebPage() {
  TWebState& state = State();
  TLockScope scope(state.Lock);
  return scope.Held() ? state.LastPage : std::string();
}

std::string WebErrorPage() {
  TWebState& state = State();
  TLockScope scope(state.Lock);
  return scope.Held() ? state.ErrorPage : std::string();
}

void KeepWebErrorPage(const std::string& page) {
  TWebState& state = State();
  TLockScope scope(state.Lock);
  if (scope.Held()) state.ErrorPage = page;
}

std::optional<TIsapiRequest> IsapiRequestOf(std::uint32_t threadId) {
  TWebState& state = State();
  TLockScope scope(state.Lock);
  if (!scope.Held()) return std::nullopt;
  for (const TRequestSlot& slot : state.Requests) {
    if (slot.ThreadId == threadId && slot.Block) return TIsapiRequest{slot.Block};
  }
  return std::nullopt;
}

TOwnPageScope::TOwnPageScope() {
  State().SendingOwnPage = true;
}

TOwnPageScope::~TOwnPageScope() {
  State().SendingOwnPage = false;
}

BOOL WriteStandardOutput(const void* buffer, DWORD count, DWORD& written) {
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  // Through the capture like any other output.
  if (State().RealWriteFile) return CapturedWriteFile(output, buffer, count, &written, nullptr);
  return WriteFile(output, buffer, count, &written, nullptr);
}
