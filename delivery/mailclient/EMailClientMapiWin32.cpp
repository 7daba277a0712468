// The hand-off to the registered mail client through Simple MAPI.
#include <windows.h>
#include <mapi.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "delivery/mailclient/EMailClient.h"
#include "delivery/mailclient/EMailClientMapiMessage.h"
#include "delivery/common/ESocketsMail.h"
#include "core/ECoreSystemServices.h"

// Our records are the system's, byte for byte.
static_assert(sizeof(TMapiRecipient) == sizeof(MapiRecipDesc));
// Each check pins a mirrored field to its offset in the Simple MAPI structure, so a TMapiMessage
// built by TMapiMessageData can go straight to MAPISendMail. A layout change then fails the build
// instead of the call.
static_assert(offsetof(TMapiRecipient, Address) == offsetof(MapiRecipDesc, lpszAddress));
static_assert(offsetof(TMapiRecipient, EntryId) == offsetof(MapiRecipDesc, lpEntryID));
static_assert(sizeof(TMapiFile) == sizeof(MapiFileDesc));
static_assert(offsetof(TMapiFile, PathName) == offsetof(MapiFileDesc, lpszPathName));
static_assert(offsetof(TMapiFile, FileType) == offsetof(MapiFileDesc, lpFileType));
static_assert(sizeof(TMapiMessage) == sizeof(MapiMessage));
static_assert(offsetof(TMapiMessage, Flags) == offsetof(MapiMessage, flFlags));
static_assert(offsetof(TMapiMessage, RecipientCount) == offsetof(MapiMessage, nRecipCount));
static_assert(offsetof(TMapiMessage, Files) == offsetof(MapiMessage, lpFiles));
// The shared constants are checked against the mapi.h names they stand for, so code that uses only
// the mirrored headers passes the right flags and compares the right results.
static_assert(kMapiTo == MAPI_TO && kMapiLogonUi == MAPI_LOGON_UI && kMapiDialog == MAPI_DIALOG);
static_assert(kMapiSuccess == SUCCESS_SUCCESS && kMapiUserAbort == MAPI_USER_ABORT);

namespace {

// Under this key the default value names the chosen client, and each client's subkey holds its
// "DLLPath".
constexpr char kMailClientsKey[] = "SOFTWARE\\Clients\\Mail";

using TMapiLogon = ULONG(WINAPI*)(ULONG_PTR, LPSTR, LPSTR, FLAGS, ULONG, LPLHANDLE);
using TMapiLogoff = ULONG(WINAPI*)(LHANDLE, ULONG_PTR, FLAGS, ULONG);
using TMapiSendMail = ULONG(WINAPI*)(LHANDLE, ULONG_PTR, TMapiMessage*, FLAGS, ULONG);

// Mail clients change the current folder; the program gets its own back.
class TCurrentFolderKept {
 public:
  // The first call returns the size including the terminator; the second returns the length
  // without it, so the resize drops the terminator. If either call fails the folder stays empty
  // and the destructor changes nothing.
  TCurrentFolderKept() {
    const DWORD size = GetCurrentDirectoryA(0, nullptr);
    folder_.resize(size);
    folder_.resize(size ? GetCurrentDirectoryA(size, folder_.data()) : 0);
  }
  ~TCurrentFolderKept() {
    if (!folder_.empty()) SetCurrentDirectoryA(folder_.c_str());
  }
  TCurrentFolderKept(const TCurrentFolderKept&) = delete;
  TCurrentFolderKept& operator=(const TCurrentFolderKept&) = delete;

 private:
  std::string folder_;
};

// The deleter lets TLibrary free the module on every return path of SendMailByMapi.
struct TLibraryRelease {
  void operator()(HMODULE module) const { FreeLibrary(module); }
};
using TLibrary = std::unique_ptr<std::remove_pointer_t<HMODULE>, TLibraryRelease>;

// The "DLLPath" of the registered mail client, variables expanded, or empty.
// The client is named under the current user, else under the machine; its
// key is looked for under both, the user's first (a client registered for
// the machine keeps its key there even when the user chose it).
std::string RegisteredMailLibrary() {
  // Example: the user names "A" and the machine names "B". The keys are then tried in this order:
  // HKCU A, HKLM A, HKCU B, HKLM B, and the first non-empty DLLPath wins. When both roots name the
  // same client, its keys are simply tried twice.
  const HKEY roots[] = {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE};
  std::vector<std::string> clients;
  for (const HKEY root : roots) {
    const std::string client = ReadRegistryString(root, kMailClientsKey, "");
    if (!client.empty()) clients.push_back(client);
  }
  for (const std::string& client : clients)
    for (const HKEY root : roots) {
      const std::string path =
          ReadRegistryString(root, std::string(kMailClientsKey) + "\\" + client, "DLLPath");
      if (!path.empty()) return ExpandVariables(path);
    }
  return {};
}

// A registered path that is empty or fails to load falls back to `fallbackLibrary`, so a broken
// registration still reaches the system's MAPI library.
TLibrary LoadMailLibrary(const std::string& fallbackLibrary) {
  const std::string registered = RegisteredMailLibrary();
  if (!registered.empty())
    if (TLibrary library{LoadLibraryA(registered.c_str())}) return library;
  return TLibrary{LoadLibraryA(fallbackLibrary.c_str())};
}

// GetProcAddress returns a generic FARPROC, which goes through void* to the typed pointer. A
// missing export gives null, which SendMailByMapi checks before any call.
template <typename Function>
Function MapiFunction(HMODULE library, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

// The files that exist, with their full paths.
std::vector<TDeliveryFile> ExistingFiles(const std::vector<TDeliveryFile>& files) {
  std::vector<TDeliveryFile> existing;
  for (const TDeliveryFile& file : files) {
    const DWORD attributes = GetFileAttributesA(file.Path.c_str());
    // Missing paths and folders are left out silently rather than failing the whole send.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    // The first try uses MAX_PATH. When the path does not fit, GetFullPathNameA returns the size
    // it needs including the terminator, and the second call fills the grown buffer. Example: a
    // 300-character full path returns 301, then 300. A failure (0) or a second miss leaves `full`
    // empty, and the path as given is used.
    std::string full(MAX_PATH, '\0');
    DWORD length = GetFullPathNameA(file.Path.c_str(), full.size(), full.data(), nullptr);
    if (length >= full.size()) {
      full.resize(length);
      length = GetFullPathNameA(file.Path.c_str(), full.size(), full.data(), nullptr);
    }
    full.resize(length && length < full.size() ? length : 0);
    existing.push_back({full.empty() ? file.Path : full, file.ShownName});
  }
  return existing;
}

}  // namespace

// "mapi32.dll" is used only when no registered client library loads.
TMailClientOutcome SendMailByMapi(const TMapiMail& mail, const TWarningSink& warn) {
  return SendMailByMapi(mail, warn, "mapi32.dll");
}

TMailClientOutcome SendMailByMapi(const TMapiMail& mail, const TWarningSink& warn,
                                  const std::string& fallbackLibrary) {
  // Declared first, so it is destroyed last: the folder is restored after the library is freed, on
  // every return.
  const TCurrentFolderKept currentFolder;
  const std::vector<std::string> recipients = SplitRecipients(mail.Recipients);
  // The address length is checked before any library is loaded, so an over-long address fails
  // without starting the client.
  if (const auto tooLong = RecipientTooLongForMapi(recipients)) {
    warn("Cannot send the MAPI message: the address \"" + *tooLong + "\" is longer than " +
         std::to_string(kMapiLongestAddress) + " characters.");
    return TMailClientOutcome::Failed;
  }
  const TLibrary library = LoadMailLibrary(fallbackLibrary);
  if (!library) {
    warn("Cannot open the MAPI dll.");
    return TMailClientOutcome::Failed;
  }
  const auto logon = MapiFunction<TMapiLogon>(library.get(), "MAPILogon");
  const auto logoff = MapiFunction<TMapiLogoff>(library.get(), "MAPILogoff");
  const auto sendMail = MapiFunction<TMapiSendMail>(library.get(), "MAPISendMail");
  if (!logon || !logoff || !sendMail) {
    warn("Cannot found the MAPI functions.");
    return TMailClientOutcome::Failed;
  }
  const auto parent = reinterpret_cast<ULONG_PTR>(mail.ParentWindow);
  LHANDLE session = 0;
  // MAPI_LOGON_UI lets the client show its own logon dialog. The session it returns is used by
  // both the send and the logoff.
  if (logon(parent, nullptr, nullptr, MAPI_LOGON_UI, 0, &session) != SUCCESS_SUCCESS) {
    warn("Cannot LogOn into the MAPI service.");
    return TMailClientOutcome::Failed;
  }
  TMapiMessageData message(recipients, mail.Subject, mail.Body, ExistingFiles(mail.Files));
  // MAPI_DIALOG opens the client's compose window for the user instead of sending silently.
  const FLAGS flags = MAPI_LOGON_UI | (mail.ShowClientWindow ? MAPI_DIALOG : 0);
  const ULONG result = sendMail(session, parent, message.Message(), flags, 0);
  // The logoff runs whatever the send returned, and before that result is mapped.
  logoff(session, parent, 0, 0);
  if (result == SUCCESS_SUCCESS) return TMailClientOutcome::Sent;
  // A cancel in the client is reported on its own, so the caller can withdraw the delivery instead
  // of trying the "mailto" hand-off.
  if (result == MAPI_USER_ABORT) return TMailClientOutcome::UserAborted;
  warn("Cannot send the MAPI message.");
  return TMailClientOutcome::Failed;
}
