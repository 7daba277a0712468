// The mail step through the user's mail program in a real host process: the
// stand-in mail client library registered for the current user (ahead of
// Wine's machine-wide client) and the stand-in "mailto" program registered
// in HKEY_CLASSES_ROOT, each journalling what the engine module handed it.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "delivery/mailclient/EMailClientMailto.h"
#include "tests/deliveryrun/DebugOutput.h"
#include "tests/deliveryrun/DeliveryScenario.h"
#include "tests/mailclient/MailClientStandins.h"
#include "tests/support/TempFolder.h"

namespace {

constexpr char kStandinLibrary[] = "mailclient_standin_mapi.dll";
const std::string kSent = "The message was sent successfully.";
const std::string kMailBody = "The report is attached.";
const std::string kSeparator = "\r\n\r\n\r\n";

// The log file the run left in its folder, or empty.
std::string LogFileIn(const std::string& folder) {
  WIN32_FIND_DATAA found{};
  HANDLE search = FindFirstFileA((folder + "*.elf").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return {};
  FindClose(search);
  return folder + found.cFileName;
}

std::vector<std::string> ErrorTexts(const TScenarioRun& run) {
  std::vector<std::string> texts;
  for (const TSeenWindow* box : run.Captioned("Error."))
    texts.push_back(box->Texts.empty() ? "" : box->Texts[0]);
  return texts;
}

struct TClientCase {
  const char* mapiMode;
  bool reportInBody;
  std::vector<std::string> warnings;
  bool mailtoStarted;
  bool announcedSent;
};

TEST(DeliveryRun, MailClient_TheClientsAnswerDecidesFallbackWarningAndOutcome) {
  const std::vector<TClientCase> cases = {
      {"send", false, {}, false, true},
      {"fail", true, {"Cannot send the MAPI message."}, true, true},
      {"abort", false, {}, false, false},
  };
  for (const TClientCase& row : cases) {
    SCOPED_TRACE(row.mapiMode);
    const StandinSession session(row.mapiMode, "record");
    const auto client = RegisteredMailClient::Standin(kStandinLibrary);
    const RegisteredMailtoCommand mailto;
    // MAPI warnings get no box: the host's debugger output carries them.
    TDebugOutput debugOutput;
    TScenario scenario;
    scenario.Name = std::string("mail_client_") + row.mapiMode;
    scenario.Options = std::string("MailDelivery = 1\n") +
                       "MailRecipients = \"developer@example.com; support@example.com\"\n"
                       "SendFlags = SendReportOutcome\n"
                       "BehaviourFlags = KeepPackageOnSendFailure\n" +
                       (row.reportInBody ? "ReportInMessageBody = true\n" : "");
    const TScenarioRun run = RunScenario(scenario);
    const std::string dump = run.Dump();
    EXPECT_EQ(run.ExitCode, 0u) << dump;

    const TJournalLines mapi = session.MapiJournal();
    EXPECT_EQ(JournalValues(mapi, "send.session").size(), 1u) << dump;
    EXPECT_EQ(JournalValue(mapi, "subject"), "A delivery test");
    EXPECT_EQ(JournalValues(mapi, "recipient"),
              (std::vector<std::string>{"1|developer@example.com|SMTP:developer@example.com",
                                        "1|support@example.com|SMTP:support@example.com"}));
    EXPECT_EQ(ErrorTexts(run), std::vector<std::string>{}) << dump;
    const std::vector<std::string> printed = debugOutput.Stop(run.HostProcessId);
    std::vector<std::string> warnings;
    for (const std::string& line : printed) {
      const std::string start = "[WARNING] - Code: eeEmailMAPIError - Address: ";
      const std::size_t message = line.find(" - Message: \"");
      if (line.rfind(start, 0) == 0 && message != std::string::npos && line.back() == '"')
        warnings.push_back(line.substr(message + 13, line.size() - message - 14));
    }
    EXPECT_EQ(warnings, row.warnings) << dump;
    const auto boxes = run.Captioned("Information.");
    ASSERT_EQ(boxes.size(), row.announcedSent ? 1u : 0u) << dump;
    if (row.announcedSent) {
      EXPECT_NE(std::find(boxes[0]->Texts.begin(), boxes[0]->Texts.end(), kSent),
                boxes[0]->Texts.end())
          << dump;
    }
    EXPECT_FALSE(AnyMatch(run.Folder + "*.zip")) << "nothing is kept\n" << dump;

    const TJournalLines shell = session.MailtoJournal();
    EXPECT_EQ(!shell.empty(), row.mailtoStarted) << dump;

    if (std::string(row.mapiMode) == "send") {
      EXPECT_EQ(JournalValue(mapi, "body"), kMailBody);
      // The package alone, under its shown name: the client only gets the
      // files that exist when the mail is handed over.
      const std::vector<std::string> files = JournalValues(mapi, "file");
      ASSERT_EQ(files.size(), 1u) << dump;
      const std::string file = files[0];
      EXPECT_EQ(file.rfind("4294967295|", 0), 0u) << file;
      EXPECT_NE(file.find("\\BugReport.zip|BugReport.zip"), std::string::npos) << file;
    }
    if (std::string(row.mapiMode) == "fail") {
      // The client had the report in the body: the "mailto" address starts
      // with the same text and, cut to fit, names the log file that stays.
      const std::string body = JournalValue(mapi, "body");
      ASSERT_EQ(body.rfind(kMailBody + kSeparator, 0), 0u) << body;
      const std::string command = JournalValue(shell, "command");
      const std::string address =
          "\"mailto:developer%40example%2Ecom,support%40example%2Ecom"
          "?Subject=A%20delivery%20test&Body=" +
          MailtoEncode(body.substr(0, kMailBody.size() + kSeparator.size() + 200));
      EXPECT_NE(command.find(address), std::string::npos) << command;
      const std::string log = LogFileIn(run.Folder);
      ASSERT_FALSE(log.empty()) << dump;
      EXPECT_NE(command.find(MailtoEncode("\r\n[...] The whole report is in " + log + ".") + "\""),
                std::string::npos)
          << command;
    }
  }
}

}  // namespace
