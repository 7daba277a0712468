// The delivery of a handled fault's report in a real host process under the
// virtual display, against real SMTP and HTTP peers on loopback: what
// arrived, the send progress window as it showed, the outcome and warning
// boxes, the events' threads, the clipboard and the files left behind.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "codecs/EBase64.h"
#include "tests/deliveryrun/DeliveryScenario.h"
#include "tests/support/TempFolder.h"

namespace {

constexpr unsigned long kAccessViolation = 0xC0000005;
const std::string kSent = "The message was sent successfully.";
const std::string kNotSent = "Sorry, sending the message didn't work.";

// An option line pointing the mail sender at the port the driver exported under portVariable.
// PeerPort fails the test when that variable is unset.
std::string SmtpAt(const char* portVariable) {
  return "SmtpServerPort = " + PeerPort(portVariable) + "\n";
}
std::string Recipients(const std::string& address) {
  return "MailRecipients = \"" + address + "\"\n";
}
std::string UploadTo(const std::string& path) {
  return "WebAddress = \"http://127.0.0.1:" + PeerPort("VIPC_HTTP_PORT") + "/" + path + "/\"\n";
}

// The screen area left over by the taskbar, against which the send window's centred or corner
// position is checked.
RECT WorkArea() {
  RECT area{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  return area;
}

// The bytes of the part named `fileName` of a multipart text: base64 in a
// mail, raw in an upload.
std::string PartBytes(const std::string& message, const std::string& fileName, bool base64) {
  // The part is found by its filename header. Its body starts after the blank line that ends the
  // part headers and stops before the next "\r\n--" boundary. If no boundary follows, substr takes
  // the rest of the text.
  const std::size_t name = message.find("filename=\"" + fileName + "\"");
  if (name == std::string::npos) return {};
  const std::size_t start = message.find("\r\n\r\n", name);
  if (start == std::string::npos) return {};
  const std::size_t end = message.find("\r\n--", start + 4);
  std::string body = message.substr(start + 4, end - start - 4);
  if (!base64) return body;
  // A mail's base64 body is broken into lines, so the breaks are removed before decoding.
  std::erase_if(body, [](char c) { return c == '\r' || c == '\n'; });
  return Base64Decode(body);
}

// Only file names are returned, as a set, so the comparisons below do not depend on the listing
// order. The folder must end with a backslash.
std::set<std::string> ZipsIn(const std::string& folder) {
  std::set<std::string> names;
  WIN32_FIND_DATAA found{};
  HANDLE search = FindFirstFileA((folder + "*.zip").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do names.insert(found.cFileName);
  while (FindNextFileA(search, &found));
  FindClose(search);
  return names;
}

// A status line of the send window: one of the progress texts 112 to 122,
// after "Message N/M: " while the mail sender counts its messages.
bool IsProgressText(std::string text) {
  // The status texts the send window may show, without any message counter.
  static const std::set<std::string> texts = {
      "Resolving DNS...",       "Login...",           "Connecting with server...",
      "Connected with server.", "Sending message...", "Message sent.",
      "Select project...",      "Searching...",       "Modifying...",
      "Disconnecting...",       "Disconnected."};
  if (text.rfind("Message ", 0) == 0) {
    // For example, "Message 1/2: Sending message..." is reduced to "Sending message..." before the
    // lookup.
    const std::size_t colon = text.find(": ");
    if (colon == std::string::npos) return false;
    text = text.substr(colon + 2);
  }
  return texts.count(text) == 1;
}

bool HasText(const TSeenWindow& window, const std::string& text) {
  return std::find(window.Texts.begin(), window.Texts.end(), text) != window.Texts.end();
}

// Returns the text after "thread=" on the first journal line that starts with `start`, or "(none)"
// when no line does.
std::string JournalThread(const TScenarioRun& run, const std::string& start) {
  for (const std::string& line : run.Journal) {
    if (line.rfind(start, 0) == 0) return line.substr(line.find("thread=") + 7);
  }
  return "(none)";
}

// Matches the exact line or the line followed by a space and more, so "action 5" matches "action 5
// thread=..." but not "action 50".
bool Journaled(const TScenarioRun& run, const std::string& line) {
  return std::find(run.Journal.begin(), run.Journal.end(), line) != run.Journal.end() ||
         std::any_of(run.Journal.begin(), run.Journal.end(),
                     [&](const std::string& l) { return l.rfind(line + " ", 0) == 0; });
}

// The run's one outcome box ("Information."), showing `text`.
void ExpectOutcomeBox(const TScenarioRun& run, const std::string& text) {
  // The ASSERT returns only from this helper, so the calling test goes on after a failure here.
  const auto boxes = run.Captioned("Information.");
  ASSERT_EQ(boxes.size(), 1u) << run.Dump();
  EXPECT_TRUE(HasText(*boxes[0], text)) << run.Dump();
}

}  // namespace

TEST(DeliveryRun, ForegroundMailAndWeb_OnePackageTravelsBothWaysAndSuccessIsAnnounced) {
  TScenario scenario;
  scenario.Name = "foreground";
  scenario.HostMode = "fault";
  // The peers hold their replies until the watcher has read a status line of the send window, so
  // the window is seen while it is still open.
  scenario.HoldReplies = true;
  scenario.Options = "MailDelivery = 2\nWebDelivery = 1\n" + SmtpAt("VIPC_SMTP_PORT") +
                     Recipients("developer@example.com") + UploadTo("upload") +
                     "SendFlags = SendShowProgress | SendReportOutcome | SendScreenshotImage\n"
                     "BehaviourFlags = ClipboardOnSendFailure\n";
  const TScenarioRun run = RunScenario(scenario);
  const std::string dump = run.Dump();
  // In "fault" mode the host ends with the access violation code even after the delivery
  // succeeded.
  EXPECT_EQ(run.ExitCode, kAccessViolation) << dump;

  const std::vector<std::string> mails = PeerEntries("smtp", "message");
  const std::vector<std::string> uploads = PeerEntries("http", "upload");
  ASSERT_EQ(mails.size(), 1u) << dump;
  ASSERT_EQ(uploads.size(), 1u) << dump;
  EXPECT_NE(mails[0].find("<engine@example.com>"), std::string::npos) << mails[0];
  EXPECT_NE(mails[0].find("Subject: A delivery test"), std::string::npos) << mails[0];
  const std::string mailed = PartBytes(mails[0], "BugReport.zip", true);
  const std::string uploaded = PartBytes(uploads[0], "BugReport.zip", false);
  // The length argument makes the expected value exactly the four bytes of the zip local header
  // signature.
  ASSERT_EQ(mailed.substr(0, 4), std::string("PK\x03\x04", 4)) << mails[0].substr(0, 2000);
  // Packed once for the mail: the upload carries the very same package.
  EXPECT_EQ(mailed, uploaded);

  // The send window of each step, centred in the work area, read live while
  // the peer held its reply.
  const auto sendWindows = run.Captioned("Send.");
  ASSERT_GE(sendWindows.size(), 1u) << dump;
  const RECT area = WorkArea();
  const RECT r = sendWindows[0]->Rect;
  // Centred means left = area.left + (area width - window width) / 2. For example, a work area
  // 1024 wide with a window 400 wide gives 312, using integer division as the engine must.
  EXPECT_EQ(r.left, area.left + (area.right - area.left - (r.right - r.left)) / 2) << dump;
  EXPECT_EQ(r.top, area.top + (area.bottom - area.top - (r.bottom - r.top)) / 2) << dump;
  // The bar's range is read with PBM_GETRANGE when the window is first seen.
  EXPECT_EQ(sendWindows[0]->BarLow, 0);
  EXPECT_EQ(sendWindows[0]->BarHigh, 100);
  EXPECT_FALSE(run.ProgressTexts.empty()) << dump;
  // Every status line the watcher recorded must be a known progress text, with or without a
  // message counter.
  for (const std::string& text : run.ProgressTexts) EXPECT_TRUE(IsProgressText(text)) << dump;

  ExpectOutcomeBox(run, kSent);
  EXPECT_TRUE(run.Captioned("Error.").empty()) << dump;
  // The events ran in the thread that raised the fault.
  const std::string raising = JournalThread(run, "raising");
  // Each of these journal events must name the same thread as the "raising" line.
  for (const char* action : {"action 4", "action 5", "action 6", "action 7"}) {
    EXPECT_EQ(JournalThread(run, action), raising) << action << "\n" << dump;
  }
  EXPECT_TRUE(run.Clipboard.empty()) << "a delivery that worked leaves the clipboard alone";
  // Temporary folders are matched by a name carrying the host's process id, so folders of other
  // runs do not count.
  EXPECT_TRUE(ZipsIn(run.Folder).empty()) << "no package is kept after success";
  EXPECT_FALSE(TemporaryFoldersLeft(run.HostProcessId));
}

// An upload by the background sender, with its window and outcome box; the
// peer holds its reply until the send window was read.
TScenario BackgroundUpload(const char* name, const char* hostMode) {
  TScenario scenario;
  scenario.Name = name;
  scenario.HostMode = hostMode;
  scenario.HoldReplies = true;
  scenario.Options = "MailDelivery = 0\nWebDelivery = 1\n" + UploadTo("upload") +
                     "SendFlags = SendShowProgress | SendReportOutcome | SendInBackground\n";
  return scenario;
}

TEST(DeliveryRun, Background_TheSenderRunsTheEventsAndItsWindowSitsBottomRight) {
  const TScenarioRun run = RunScenario(BackgroundUpload("background", "handover"));
  const std::string dump = run.Dump();
  EXPECT_EQ(run.ExitCode, 0u) << dump;
  ASSERT_EQ(PeerEntries("http", "upload").size(), 1u) << dump;
  // The handling returned before the delivery began; the sender's events did
  // not wait for the raising thread (which no longer serves them).
  const auto handedOver = std::find(run.Journal.begin(), run.Journal.end(), "handed over");
  const auto before = std::find_if(run.Journal.begin(), run.Journal.end(),
                                   [](const auto& l) { return l.rfind("action 6", 0) == 0; });
  EXPECT_LT(handedOver, before) << dump;
  EXPECT_NE(JournalThread(run, "action 6"), JournalThread(run, "raising")) << dump;
  EXPECT_EQ(JournalThread(run, "action 6"), JournalThread(run, "action 7")) << dump;
  // The sender's end must be the host's last journal line, after every event.
  EXPECT_EQ(run.Journal.back(), "delivery over") << dump;

  const auto sendWindows = run.Captioned("Send.");
  ASSERT_EQ(sendWindows.size(), 1u) << dump;
  const RECT area = WorkArea();
  // Bottom right means the window's right and bottom edges lie on the work area's edges.
  EXPECT_EQ(sendWindows[0]->Rect.right, area.right) << dump;
  EXPECT_EQ(sendWindows[0]->Rect.bottom, area.bottom) << dump;
  ExpectOutcomeBox(run, kSent);
  EXPECT_FALSE(TemporaryFoldersLeft(run.HostProcessId));
}

TEST(DeliveryRun, Background_AProgramThatUnloadsTheEngineMeanwhileStillGetsTheReportDelivered) {
  const TScenarioRun run = RunScenario(BackgroundUpload("background_unload", "handover-unload"));
  const std::string dump = run.Dump();
  EXPECT_EQ(run.ExitCode, 0u) << dump;
  ASSERT_EQ(PeerEntries("http", "upload").size(), 1u) << dump;
  ExpectOutcomeBox(run, kSent);
  // The program's FreeLibrary returned at once; the library went only once
  // the sender had ended, after the delivery's last event.
  const auto at = [&](const std::string& start) {
    return std::find_if(run.Journal.begin(), run.Journal.end(),
                        [&](const auto& line) { return line.rfind(start, 0) == 0; });
  };
  ASSERT_NE(at("engine released"), run.Journal.end()) << dump;
  ASSERT_NE(at("action 7"), run.Journal.end()) << dump;
  // The engine left the process only after everything else was journaled.
  EXPECT_EQ(run.Journal.back(), "engine unloaded") << dump;
  EXPECT_LT(at("action 7"), at("engine unloaded")) << dump;
  EXPECT_FALSE(TemporaryFoldersLeft(run.HostProcessId));
}

// One delivery that must fail. warningStart is the expected start of the Error box's first text.
struct TFailureCase {
  const char* name;
  std::string options;
  std::string warningStart;
  bool holdForever = false;  // the peer never answers the message
};

std::string MantisAt(const char* portVariable) {
  return "WebDelivery = 6\nWebAddress = \"http://127.0.0.1/tracker\"\nWebServerPort = " +
         PeerPort(portVariable) +
         "\nTrackerLogin = \"reporter\"\nTrackerAuthPassword = \"secret\"\n"
         "TrackerProjectName = \"Brisole\"\nTrackerCategoryName = \"Installer\"\n";
}

TEST(DeliveryRun, FailedDelivery_WarnsKeepsTheReportAndThePackageAndLeavesNoTemporaryFile) {
  const std::string flags =
      "SendFlags = SendShowProgress | SendReportOutcome\n"
      "BehaviourFlags = ClipboardOnSendFailure | KeepPackageOnSendFailure\n";
  // Each row pairs a delivery setup with the start of the warning it must produce. server_silent
  // reuses the working SMTP peer but never lets it answer.
  const std::vector<TFailureCase> cases = {
      {"server_down",
       "MailDelivery = 2\n" + SmtpAt("VIPC_DOWN_PORT") + Recipients("developer@example.com"),
       "[SMTP]"},
      {"recipient_refused",
       "MailDelivery = 2\n" + SmtpAt("VIPC_SMTP_PORT") + Recipients("refused@example.com"),
       "[SMTP]"},
      {"upload_refused", "WebDelivery = 1\n" + UploadTo("refuse"), "HTTP error code: 500"},
      {"tracker_refusing", MantisAt("VIPC_MANTIS_REFUSING_PORT"), "Invalid login request."},
      {"server_silent",
       "MailDelivery = 2\n" + SmtpAt("VIPC_SMTP_PORT") + Recipients("developer@example.com"),
       "[SMTP]", true},
  };
  for (const TFailureCase& row : cases) {
    SCOPED_TRACE(row.name);
    TScenario scenario;
    scenario.Name = row.name;
    scenario.Options = row.options + flags;
    // A held row keeps the hold file until RunScenario deletes it after the host has ended; the
    // other rows neither hold nor release.
    scenario.HoldReplies = row.holdForever;
    scenario.ReleaseHold = !row.holdForever;
    const TScenarioRun run = RunScenario(scenario);
    const std::string dump = run.Dump();
    EXPECT_EQ(run.ExitCode, 0u) << dump;
    const auto errors = run.Captioned("Error.");
    ASSERT_EQ(errors.size(), 1u) << dump;
    ASSERT_FALSE(errors[0]->Texts.empty()) << dump;
    EXPECT_EQ(errors[0]->Texts[0].rfind(row.warningStart, 0), 0u) << dump;
    ExpectOutcomeBox(run, kNotSent);
    // The clipboard must hold the report text (ClipboardOnSendFailure), which carries the host's
    // hand-over message.
    EXPECT_NE(run.Clipboard.find("The host handed this fault over."), std::string::npos)
        << run.Clipboard;
    // The run folder starts without zips, so the one kept package must be exactly BugReport.zip.
    EXPECT_EQ(ZipsIn(run.Folder), std::set<std::string>{"BugReport.zip"}) << dump;
    EXPECT_EQ(ReadFileBytes(run.Folder + "BugReport.zip").substr(0, 2), "PK");
    EXPECT_FALSE(TemporaryFoldersLeft(run.HostProcessId));
  }
}

// The options are dumped from the engine module itself. The watcher clicks the classic dialog's
// send button because AnswerDialog is "send".
TEST(DeliveryRun, TheModulesOwnOptions_MantisWithoutAddressIsAWarningNotAFailureOfTheHandling) {
  TScenario scenario;
  scenario.Name = "own_options";
  scenario.UseBuiltOptions = true;
  scenario.HostMode = "fault";
  scenario.AnswerDialog = "send";
  const TScenarioRun run = RunScenario(scenario);
  const std::string dump = run.Dump();
  EXPECT_EQ(run.ExitCode, kAccessViolation) << dump;
  const auto errors = run.Captioned("Error.");
  ASSERT_EQ(errors.size(), 1u) << dump;
  ASSERT_FALSE(errors[0]->Texts.empty()) << dump;
  // The tracker's refusal, with the connection's code and text: a warning,
  // and the handling went on to its end.
  const std::string& warning = errors[0]->Texts[0];
  EXPECT_NE(warning.find("Cannot create an HTTP connection"), std::string::npos) << dump;
  EXPECT_NE(warning.find("\r\n\r\nError Code: "), std::string::npos) << dump;
  EXPECT_NE(warning.find("\r\nError Message: \""), std::string::npos) << dump;
  EXPECT_TRUE(run.Captioned("Information.").empty()) << "SendReportOutcome is off\n" << dump;
  EXPECT_NE(run.Clipboard.find("EAccessViolation"), std::string::npos) << run.Clipboard;
  EXPECT_FALSE(TemporaryFoldersLeft(run.HostProcessId));
}

// A bug filed into the stand-in Mantis, announced, kept on failure.
TScenario MantisFiling(const char* name) {
  TScenario scenario;
  scenario.Name = name;
  scenario.Options = MantisAt("VIPC_MANTIS_PORT") +
                     "SendFlags = SendShowProgress | SendReportOutcome\n"
                     "BehaviourFlags = ClipboardOnSendFailure | KeepPackageOnSendFailure\n";
  return scenario;
}

TEST(DeliveryRun, Mantis_FilesTheBugWithThePackageAndAnnouncesSuccess) {
  const TScenario scenario = MantisFiling("mantis");
  const TScenarioRun run = RunScenario(scenario);
  const std::string dump = run.Dump();
  EXPECT_EQ(run.ExitCode, 0u) << dump;
  EXPECT_TRUE(run.Captioned("Error.").empty()) << dump;
  ExpectOutcomeBox(run, kSent);
  const std::string bugs = PeerFile("mantis.json");
  EXPECT_NE(bugs.find("\"project\": \"Brisole\""), std::string::npos) << bugs;
  EXPECT_NE(bugs.find("BugReport.zip"), std::string::npos) << bugs;
  EXPECT_NE(bugs.find("EDeliveryProbeFault"), std::string::npos) << bugs;
  EXPECT_TRUE(ZipsIn(run.Folder).empty()) << dump;
  EXPECT_FALSE(TemporaryFoldersLeft(run.HostProcessId));
}

TEST(DeliveryRun, MantisBugClosed_TheClosedBugTextInsteadOfTheOutcomeAndCountsAsSent) {
  TScenario scenario = MantisFiling("mantis_first");
  const TScenarioRun first = RunScenario(scenario);
  ASSERT_EQ(first.Captioned("Error.").size(), 0u) << first.Dump();
  // The stand-in closes the bug; the same fault again finds it closed.
  ASSERT_TRUE(RequestPeer("close-bugs")) << "the stand-in did not close its bugs";
  // Only the name changes, so the second run gets its own folder but repeats the same fault and
  // options.
  scenario.Name = "mantis_closed";
  const TScenarioRun run = RunScenario(scenario);
  const std::string dump = run.Dump();
  EXPECT_EQ(run.ExitCode, 0u) << dump;
  EXPECT_TRUE(run.Captioned("Error.").empty()) << dump;
  ExpectOutcomeBox(run,
                   "These BUG is just closed.\r\nContact the program support to obtain an "
                   "update.");
  // An empty clipboard shows that ClipboardOnSendFailure did not fire.
  EXPECT_TRUE(run.Clipboard.empty()) << "a closed bug is no failure";
  EXPECT_TRUE(ZipsIn(run.Folder).empty()) << dump;
}

TEST(DeliveryRun, ActBeforeMailCleared_NothingIsMailedButTheWebStepRuns) {
  TScenario scenario;
  scenario.Name = "skip_mail";
  // Set for the run in this process's environment; RunScenario removes or restores it afterwards.
  scenario.Environment = {{"VIPC_DELIVERY_SKIP_MAIL", "1"}};
  scenario.Options = "MailDelivery = 2\nWebDelivery = 1\n" + SmtpAt("VIPC_SMTP_PORT") +
                     Recipients("developer@example.com") + UploadTo("upload") +
                     "SendFlags = SendReportOutcome\n";
  const TScenarioRun run = RunScenario(scenario);
  const std::string dump = run.Dump();
  EXPECT_EQ(run.ExitCode, 0u) << dump;
  EXPECT_TRUE(PeerEntries("smtp", "message").empty()) << dump;
  EXPECT_EQ(PeerEntries("http", "upload").size(), 1u) << dump;
  EXPECT_FALSE(Journaled(run, "action 5")) << dump;
  EXPECT_TRUE(Journaled(run, "action 7")) << dump;
  // The upload arrived, yet the outcome shown is kNotSent.
  ExpectOutcomeBox(run, kNotSent);  // the mail outcome stays false
}

TEST(DeliveryRun, RetrySubscriber_TheFailedMailStepRunsAgain) {
  TScenario scenario;
  scenario.Name = "retry";
  scenario.Environment = {{"VIPC_DELIVERY_RETRIES", "1"}};
  scenario.Options = "MailDelivery = 2\n" + SmtpAt("VIPC_DOWN_PORT") +
                     Recipients("developer@example.com") + "SendFlags = SendShowProgress\n";
  const TScenarioRun run = RunScenario(scenario);
  const std::string dump = run.Dump();
  EXPECT_EQ(run.ExitCode, 0u) << dump;
  // Two Error boxes appear, one for the first attempt and one for the retry, and the journal shows
  // the retry offered and then refused.
  EXPECT_EQ(run.Captioned("Error.").size(), 2u) << dump;
  EXPECT_TRUE(Journaled(run, "error 5 retry=yes")) << dump;
  EXPECT_TRUE(Journaled(run, "error 5 retry=no")) << dump;
  EXPECT_TRUE(run.Captioned("Information.").empty()) << "no outcome box was asked for\n" << dump;
}

// Before the run there are eleven of ours (BugReport.zip and "BugReport (2)" to "(11)") plus a
// foreign Holiday.zip.
TEST(DeliveryRun, KeptPackages_OnlyTheTenLastOfOursStayAndNoneIsReplaced) {
  TScenario scenario;
  scenario.Name = "kept";
  scenario.KeptZipsBefore = {"BugReport.zip", "Holiday.zip"};
  for (int n = 2; n <= 11; ++n) {
    scenario.KeptZipsBefore.push_back("BugReport (" + std::to_string(n) + ").zip");
  }
  scenario.Options = "MailDelivery = 2\n" + SmtpAt("VIPC_DOWN_PORT") +
                     Recipients("developer@example.com") +
                     "SendFlags = 0\nBehaviourFlags = KeepPackageOnSendFailure\n";
  const TScenarioRun run = RunScenario(scenario);
  const std::string dump = run.Dump();
  EXPECT_EQ(run.ExitCode, 0u) << dump;
  // Twelve of ours with the new one ("BugReport (12).zip"); the two first in
  // name order go; the foreign zip stays.
  std::set<std::string> expected = {"BugReport.zip", "Holiday.zip", "BugReport (12).zip"};
  for (int n = 2; n <= 9; ++n) expected.insert("BugReport (" + std::to_string(n) + ").zip");
  EXPECT_EQ(ZipsIn(run.Folder), expected) << dump;
  EXPECT_EQ(ReadFileBytes(run.Folder + "BugReport (12).zip").substr(0, 2), "PK");
  // The old BugReport.zip still holds its placeholder bytes, so the new package took the next free
  // name instead of replacing it.
  EXPECT_EQ(ReadFileBytes(run.Folder + "BugReport.zip"), "an older package");
}
