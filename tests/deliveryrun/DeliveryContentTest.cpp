// What the recipients of a handled fault's delivery receive, read by the
// real peers: the mail's subject and body with their variables expanded and
// the extra attachments found through theirs (aiosmtpd), the path an upload
// is posted to (the upload receiver), and the message, title and system
// texts a tracker files (each stand-in tracker's stored fields).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log/ELogManagerItems.h"
#include "report/ESysInfo.h"
#include "tests/deliveryrun/DeliveryScenario.h"
#include "tests/support/TempFolder.h"
#include "tests/trackers/TrackerCases.h"

namespace {

constexpr unsigned long kAccessViolation = 0xC0000005;

std::string SmtpPeer() {
  return "SmtpServerPort = " + PeerPort("VIPC_SMTP_PORT") +
         "\nMailRecipients = \"developer@example.com\"\n";
}

// The web address of the upload receiver (or of its TLS twin) and `path`.
std::string WebAddress(const char* scheme, const char* portVariable, const std::string& path) {
  return "WebAddress = \"" + std::string(scheme) + "://127.0.0.1:" + PeerPort(portVariable) + "/" +
         path + "\"\n";
}

// A line of the mail peer's session journal ("subject: ..."); the text part
// has its line breaks as "\n".
bool SessionHasLine(const std::string& session, const std::string& line) {
  return session.find("\n" + line + "\n") != std::string::npos;
}

std::string SessionValue(const std::string& session, const std::string& key) {
  const std::size_t at = session.find("\n" + key + ": ");
  if (at == std::string::npos) return "<none>";
  const std::size_t start = at + key.size() + 3;
  return session.substr(start, session.find('\n', start) - start);
}

// The log file the run left beside the engine module: its one report.
std::string LoggedReport(const TScenarioRun& run) {
  WIN32_FIND_DATAA found{};
  HANDLE search = FindFirstFileA((run.Folder + "*.elf").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return {};
  FindClose(search);
  return ReadFileBytes(run.Folder + found.cFileName);
}

}  // namespace

TEST(DeliveryContent, MailTexts_SubjectBodyAndExtraAttachmentsHaveTheirVariablesExpanded) {
  TempFolder extra;
  WriteFileBytes(extra.Path() + "extra-notes.txt", "notes of the user");
  TScenario scenario;
  scenario.Name = "mail_variables";
  // The report in the body carries the host's command line, whose "%NAME%"
  // is the program's own text, not a variable of ours.
  scenario.HostMode = "handover %NAME%";
  scenario.Environment = {{"NAME", "Brisole 7"}, {"VIPC_EXTRA_FOLDER", extra.Path()}};
  scenario.Options = "MailDelivery = 2\n" + SmtpPeer() +
                     "MailSubjectText = \"Crash report %NAME%\"\n"
                     "MailBodyText = \"Seen on %NAME%.\"\n"
                     "ReportInMessageBody = true\n"
                     "ExtraAttachments = \" %VIPC_EXTRA_FOLDER%extra-notes.txt ;\"\n"
                     "SendFlags = 0\n";
  const TScenarioRun run = RunScenario(scenario);
  const std::string dump = run.Dump();
  EXPECT_EQ(run.ExitCode, 0u) << dump;
  EXPECT_TRUE(run.Captioned("Error.").empty()) << dump;

  const std::vector<std::string> sessions = PeerEntries("smtp", "session");
  ASSERT_EQ(sessions.size(), 1u) << dump;
  const std::string& session = sessions[0];
  EXPECT_TRUE(SessionHasLine(session, "subject: Crash report Brisole 7")) << session;
  const std::string text = SessionValue(session, "text");
  EXPECT_EQ(text.rfind("Seen on Brisole 7.\\n\\n\\nZuderaDod ", 0), 0u) << text.substr(0, 200);
  EXPECT_NE(text.find("handover %NAME%"), std::string::npos)
      << "the report travels in the body as it was written\n"
      << text.substr(0, 2000);
  // The package holds the extra file found through the expanded path.
  const std::vector<std::string> attachments = PeerEntries("smtp", "attachment");
  ASSERT_EQ(attachments.size(), 1u) << session;
  EXPECT_EQ(attachments[0].substr(0, 2), "PK");
  EXPECT_NE(attachments[0].find("extra-notes.txt"), std::string::npos) << session;
}

TEST(DeliveryContent, UploadPath_ThePostGoesToTheAddressWithoutASlashAdded) {
  struct TRow {
    const char* name;
    std::string options;
    std::string requestPath;
    bool mailToo;
  };
  const std::vector<TRow> rows = {
      {"http_script", "WebDelivery = 1\n" + WebAddress("http", "VIPC_HTTP_PORT", "upload/recv.php"),
       "/upload/recv.php", false},
      {"http_query", "WebDelivery = 1\n" + WebAddress("http", "VIPC_HTTP_PORT", "recv.php?key=a1"),
       "/recv.php?key=a1", false},
      // A final "/" is the address's own: it is not part of the path.
      {"http_folder", "WebDelivery = 1\n" + WebAddress("http", "VIPC_HTTP_PORT", "upload/"),
       "/upload", false},
      {"https_script",
       "WebDelivery = 2\n" + WebAddress("https", "VIPC_HTTPS_PORT", "upload/recv.php"),
       "/upload/recv.php", false},
      {"mail_then_upload",
       "MailDelivery = 2\nWebDelivery = 1\n" + SmtpPeer() +
           WebAddress("http", "VIPC_HTTP_PORT", "upload/recv.php"),
       "/upload/recv.php", true},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.name);
    TScenario scenario;
    scenario.Name = row.name;
    scenario.Options = row.options + "SendFlags = 0\n";
    const TScenarioRun run = RunScenario(scenario);
    const std::string dump = run.Dump();
    EXPECT_EQ(run.ExitCode, 0u) << dump;
    EXPECT_TRUE(run.Captioned("Error.").empty()) << dump;
    const std::vector<std::string> uploads = PeerEntries("http", "upload");
    ASSERT_EQ(uploads.size(), 1u) << dump;
    const std::string requestLine = uploads[0].substr(0, uploads[0].find('\n'));
    EXPECT_EQ(requestLine, "POST " + row.requestPath);
    EXPECT_EQ(PeerEntries("smtp", "message").size(), row.mailToo ? 1u : 0u) << dump;
  }
}

TEST(DeliveryContent, Trackers_FileTheReportsMessageTypeAndSystemTexts) {
  struct TRow {
    const char* tracker;
    bool itemsHidden;  // 2.5, 2.6, 6.1 and 6.2 left out of the report's text
  };
  const TRow rows[] = {
      {"Mantis", false}, {"Bugzilla", false}, {"FogBugz", false}, {"Mantis", true}};
  for (const TRow& row : rows) {
    const TTrackerCase& tracker = TrackerCase(row.tracker);
    SCOPED_TRACE(std::string(row.tracker) + (row.itemsHidden ? " with items hidden" : ""));
    const TTrackerStandIn standIn(tracker.PortVariable, "tracker");
    ASSERT_TRUE(standIn.Available()) << tracker.PortVariable << " is not set (run by the driver)";
    standIn.Reset();
    TScenario scenario;
    scenario.Name = std::string(row.tracker) + (row.itemsHidden ? "_hidden" : "");
    scenario.HostMode = "fault";  // the host writes through a pointer to 00000010
    scenario.Options = "WebDelivery = " + std::to_string(tracker.WebDelivery) +
                       "\nWebAddress = \"http://127.0.0.1/tracker\"\nWebServerPort = " +
                       std::to_string(standIn.Port()) +
                       "\nTrackerLogin = \"reporter\"\nTrackerAuthPassword = \"secret\"\n"
                       "TrackerProjectName = \"Brisole\"\nTrackerCategoryName = \"Installer\"\n"
                       "SendFlags = 0\n";
    if (row.itemsHidden) scenario.Options += "GeneralFieldsShown = 0xFFCFFFFFF3FF\n";
    const TScenarioRun run = RunScenario(scenario);
    const std::string dump = run.Dump();
    EXPECT_EQ(run.ExitCode, kAccessViolation) << dump;
    EXPECT_TRUE(run.Captioned("Error.").empty()) << dump;

    const std::string report = LoggedReport(run);
    ASSERT_FALSE(ReportItemValue(report, "2.7").empty()) << report;
    // The report's message: rebuilt from the system's record, with the
    // module, ending with ".".
    const std::string message = "Access violation at address " + ReportItemValue(report, "2.2") +
                                " in module 'deliveryrun_faults.dll'. Write of address 00000010.";
    if (row.itemsHidden) {
      EXPECT_EQ(ReportItemValue(report, "2.6"), "") << report;
    } else {
      EXPECT_EQ(ReportItemValue(report, "2.6"), message) << report;
    }
    const TStoredState state = standIn.State();
    ASSERT_EQ(state.Bugs.size(), 1u) << dump;
    const TStoredBug& bug = state.Bugs[0];
    EXPECT_EQ(bug.FiledField(tracker.DescriptionField), message);
    EXPECT_EQ(bug.Value("summary"), "[v" + ReportItemValue(report, "1.3") +
                                        " - 1]: EAccessViolation (" +
                                        ReportItemValue(report, "2.7") + ")");
    if (tracker.WebDelivery == 6) {
      // The system's texts as the collectors give them, here as in the host.
      TLiveSystemInfo system;
      EXPECT_EQ(bug.FiledField("os"), system.Value(siOsType));
      EXPECT_EQ(bug.FiledField("os_build"), system.Value(siOsBuild));
      EXPECT_FALSE(system.Value(siOsType).empty());
    }
  }
}
