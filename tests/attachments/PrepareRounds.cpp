/*
 * Runs the rounds for one of two processes: each round has TAttachmentFolder prepare a folder for
 * this process and module, writes the log and XML copies of a report naming the tag and round,
 * meets the other process, then zips both copies and rereads them. The first failing step returns
 * a message naming its round; only after every round has passed is the folder removed.
 */
#include "tests/attachments/PrepareRounds.h"

#include <windows.h>

#include "attachments/EAttachmentFiles.h"
#include "attachments/EAttachmentList.h"
#include "attachments/EZip.h"
#include "tests/support/TempFolder.h"

namespace {

// Bound on each wait for the other process; running past it fails the round.
constexpr DWORD kMeetingBoundMilliseconds = 60000;

class TSemaphore {
 public:
  // Opens an existing named semaphore; Handle is null when that fails.
  explicit TSemaphore(const std::string& name)
      : handle_(OpenSemaphoreA(SEMAPHORE_MODIFY_STATE | SYNCHRONIZE, FALSE, name.c_str())) {}
  ~TSemaphore() {
    if (handle_) CloseHandle(handle_);
  }
  TSemaphore(const TSemaphore&) = delete;
  TSemaphore& operator=(const TSemaphore&) = delete;
  HANDLE Handle() const { return handle_; }

 private:
  HANDLE handle_;
};

}  // namespace

std::string PrepareRounds(int rounds, const std::string& tag, const TRoundMeeting& meeting) {
  const TSemaphore mine(meeting.Mine), theirs(meeting.Theirs);
  if (!mine.Handle() || !theirs.Handle()) return "the meeting's semaphores cannot be opened";
  TAttachmentFolder folder;
  for (int round = 1; round <= rounds; ++round) {
    const std::string& path = folder.Prepare(
        GetCurrentProcessId(), reinterpret_cast<std::uintptr_t>(GetModuleHandleA(nullptr)));
    if (path.empty()) return "round " + std::to_string(round) + ": no folder";
    const std::string report = "ZuderaDod 6.1.05 RC 6\r\n\r\nreport of " + tag + " round " +
                               std::to_string(round) + "\r\n";
    const std::string log = LogCopyFileName(path, "C:\\Logs\\app.elf");
    const std::string xml = XmlCopyFileName(path, "C:\\Logs\\app.elf", 0x0008);
    if (!WriteLogCopy(log, report) || !WriteXmlCopy(xml, log, report, ""))
      return "round " + std::to_string(round) + ": copies not written";
    // Releasing before waiting lets both pass; had each waited first, neither would ever release.
    ReleaseSemaphore(mine.Handle(), 1, nullptr);
    if (WaitForSingleObject(theirs.Handle(), kMeetingBoundMilliseconds) != WAIT_OBJECT_0)
      return "round " + std::to_string(round) + ": the other process did not come";
    const TZipPackageResult zip = MakeZipPackage(ZipPackageFileName(path), "", {log, xml});
    if (!zip.Written || zip.Entries.size() != 2)
      return "round " + std::to_string(round) + ": package incomplete";
    // The log copy must still hold this round's report as LogCopyText pads it.
    if (ReadFileBytes(log) != LogCopyText(report))
      return "round " + std::to_string(round) + ": the log copy changed under us";
    if (!FileExists(ZipPackageFileName(path)))
      return "round " + std::to_string(round) + ": the package vanished";
  }
  folder.Remove();
  return {};
}
