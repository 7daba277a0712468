// SendMailByMapi against the stand-in mail client library, registered for
// the current user as a real client is.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "delivery/mailclient/EMailClient.h"
#include "tests/mailclient/MailClientStandins.h"
#include "tests/support/ChildProcess.h"

namespace {

constexpr char kStandinLibrary[] = "mailclient_standin_mapi.dll";

// Collects every warning of a hand-off in order, so a test can compare the whole list.
struct Warnings {
  std::vector<std::string> texts;
  // The lambda captures this, so the Warnings object must outlive every call made through the
  // sink.
  TWarningSink Sink() {
    return [this](const std::string& text) { texts.push_back(text); };
  }
};

// GetCurrentDirectoryA returns the number of characters it wrote, which sizes the string. When it
// fails it returns 0 and the folder reads as empty.
std::string CurrentFolder() {
  char folder[MAX_PATH];
  return std::string(folder, GetCurrentDirectoryA(MAX_PATH, folder));
}

TMapiMail SimpleMail() {
  TMapiMail mail;
  mail.Recipients = "bugs@brisole.it";
  mail.Subject = "Bug";
  mail.Body = "Body";
  return mail;
}

struct ModeCase {
  const char* mode;
  TMailClientOutcome outcome;
  std::vector<std::string> warnings;
  bool sent;  // MAPISendMail was called
};

TEST(MapiHandOff, ClientAnswers_OutcomeAndWarning) {
  const ModeCase cases[] = {
      {"send", TMailClientOutcome::Sent, {}, true},
      {"abort", TMailClientOutcome::UserAborted, {}, true},
      {"fail", TMailClientOutcome::Failed, {"Cannot send the MAPI message."}, true},
      {"refuse-logon", TMailClientOutcome::Failed, {"Cannot LogOn into the MAPI service."}, false},
  };
  // Each row gets its own session and registration, so no journal line or warning carries over
  // from one mode to the next.
  for (const ModeCase& row : cases) {
    SCOPED_TRACE(row.mode);
    const StandinSession session(row.mode, "record");
    const auto client = RegisteredMailClient::Standin(kStandinLibrary);
    Warnings warnings;
    EXPECT_EQ(SendMailByMapi(SimpleMail(), warnings.Sink()), row.outcome);
    EXPECT_EQ(warnings.texts, row.warnings);
    const TJournalLines journal = session.MapiJournal();
    EXPECT_EQ(JournalValue(journal, "logon.flags"), "1");  // the logon may ask the user
    EXPECT_EQ(JournalValue(journal, "logon.profile"), "(null)");
    // A refused logon never reaches the send, so that row journals no send line.
    EXPECT_EQ(JournalValues(journal, "send.session").size(), row.sent ? 1u : 0u);
    // Logged off exactly when logged on.
    EXPECT_EQ(
        JournalValues(journal, "logoff.session"),
        row.sent ? std::vector<std::string>{std::to_string(0x5E55)} : std::vector<std::string>{});
  }
}

TEST(MapiHandOff, Sent_ClientGetsRecipientsTextsAndExistingFiles) {
  const StandinSession session("send", "record");
  const auto client = RegisteredMailClient::Standin(kStandinLibrary);
  const std::string folder = session.Folder();
  // Two of the three listed files exist. missing.txt is never written, so it must be left out of
  // the message.
  WriteFileBytes(folder + "Report.zip", "zip");
  WriteFileBytes(folder + "shot.png", "png");
  TMapiMail mail;
  // Both ';' and ',' separate addresses, spaces around an address are trimmed and empty entries
  // are dropped, so this text yields the two recipients checked below.
  mail.Recipients = " bugs@brisole.it ;; support@brisole.it, ";
  // The CR LF pair and the tab each become one space in the journalled subject, while the body is
  // passed unchanged.
  mail.Subject = "Bug 1F2A\r\nin\tBrisole";
  mail.Body = "Dear support,\r\nsee the report.\r\n";
  mail.Files = {{folder + "Report.zip", "BugReport.zip"},
                {folder + "missing.txt", "missing.txt"},
                {folder + "shot.png", ""}};
  mail.ShowClientWindow = true;
  // No real window is needed; the value only has to reach the logon and the send, where the
  // journal prints it in decimal (4660).
  mail.ParentWindow = reinterpret_cast<void*>(0x1234);
  const std::string before = CurrentFolder();
  Warnings warnings;

  EXPECT_EQ(SendMailByMapi(mail, warnings.Sink()), TMailClientOutcome::Sent);
  EXPECT_EQ(warnings.texts, std::vector<std::string>{});
  // The client moved the current folder; the program has its own back.
  EXPECT_EQ(CurrentFolder(), before);
  const TJournalLines journal = session.MapiJournal();
  EXPECT_EQ(JournalValue(journal, "logon.parent"), std::to_string(0x1234));
  EXPECT_EQ(JournalValue(journal, "send.parent"), std::to_string(0x1234));
  EXPECT_EQ(JournalValue(journal, "send.flags"), "9");  // logon interface and message window
  EXPECT_EQ(JournalValue(journal, "subject"), "Bug 1F2A in Brisole");
  EXPECT_EQ(JournalValue(journal, "body"), mail.Body);
  EXPECT_EQ(JournalValue(journal, "originator"), "none");
  // Each recipient is journalled with its name and an address made of "SMTP:" plus that name.
  EXPECT_EQ(JournalValues(journal, "recipient"),
            (std::vector<std::string>{"1|bugs@brisole.it|SMTP:bugs@brisole.it",
                                      "1|support@brisole.it|SMTP:support@brisole.it"}));
  // Only the existing files arrive, in list order. shot.png's empty shown name is replaced by its
  // file name. Every position is 4294967295, the same 0xFFFFFFFF that TMapiMessageData gives each
  // file.
  EXPECT_EQ(JournalValues(journal, "file"),
            (std::vector<std::string>{"4294967295|" + folder + "Report.zip|BugReport.zip",
                                      "4294967295|" + folder + "shot.png|shot.png"}));
}

// Without ShowClientWindow the send carries flags 1 instead of 9 and no parent window (0).
TEST(MapiHandOff, WithoutShowClientWindow_NoMessageWindowAndNoFileTable) {
  const StandinSession session("send", "record");
  const auto client = RegisteredMailClient::Standin(kStandinLibrary);
  Warnings warnings;
  EXPECT_EQ(SendMailByMapi(SimpleMail(), warnings.Sink()), TMailClientOutcome::Sent);
  const TJournalLines journal = session.MapiJournal();
  EXPECT_EQ(JournalValue(journal, "send.flags"), "1");
  EXPECT_EQ(JournalValue(journal, "send.parent"), "0");
  EXPECT_EQ(JournalValue(journal, "files"), "0");
}

TEST(MapiHandOff, FortyFiles_FortyAttachments) {
  const StandinSession session("send", "record");
  const auto client = RegisteredMailClient::Standin(kStandinLibrary);
  TMapiMail mail = SimpleMail();
  // Forty real files, each with its own name as the shown name.
  for (int i = 0; i < 40; ++i) {
    const std::string name = "file" + std::to_string(i) + ".txt";
    WriteFileBytes(session.Folder() + name, name);
    mail.Files.push_back({session.Folder() + name, name});
  }
  Warnings warnings;
  EXPECT_EQ(SendMailByMapi(mail, warnings.Sink()), TMailClientOutcome::Sent);
  const std::vector<std::string> files = JournalValues(session.MapiJournal(), "file");
  ASSERT_EQ(files.size(), 40u);
  // The last journal line must be the fortieth file, file39.txt, so none was lost or reordered.
  EXPECT_EQ(files.back(), "4294967295|" + session.Folder() + "file39.txt|file39.txt");
}

TEST(MapiHandOff, AddressTooLong_RefusedBeforeTheClientIsAsked) {
  const StandinSession session("send", "record");
  const auto client = RegisteredMailClient::Standin(kStandinLibrary);
  // 250 'a' characters plus "@b" make 252, one over the limit of 251 that the warning names.
  const std::string address = std::string(250, 'a') + "@b";  // 252 characters
  TMapiMail mail = SimpleMail();
  mail.Recipients = "bugs@brisole.it;" + address;
  Warnings warnings;
  EXPECT_EQ(SendMailByMapi(mail, warnings.Sink()), TMailClientOutcome::Failed);
  EXPECT_EQ(warnings.texts,
            std::vector<std::string>{"Cannot send the MAPI message: the address \"" + address +
                                     "\" is longer than 251 characters."});
  EXPECT_TRUE(session.MapiJournal().empty());
}

TEST(MapiHandOff, LibraryWithoutSendMail_CannotFindTheFunctions) {
  const StandinSession session("send", "record");
  const auto client = RegisteredMailClient::Standin("mailclient_standin_mapi_without_send.dll");
  Warnings warnings;
  EXPECT_EQ(SendMailByMapi(SimpleMail(), warnings.Sink()), TMailClientOutcome::Failed);
  EXPECT_EQ(warnings.texts, std::vector<std::string>{"Cannot found the MAPI functions."});
  EXPECT_TRUE(session.MapiJournal().empty());
}

TEST(MapiHandOff, RegisteredLibraryMissing_FallbackLibraryUsedOrCannotOpen) {
  const StandinSession session("send", "record");
  // The registered path names a file that never exists, so only the library passed as the third
  // argument can be loaded.
  const auto client = RegisteredMailClient::AtPath(session.Folder() + "gone.dll");
  Warnings warnings;
  EXPECT_EQ(SendMailByMapi(SimpleMail(), warnings.Sink(), ProgramFolder() + kStandinLibrary),
            TMailClientOutcome::Sent);
  EXPECT_EQ(JournalValues(session.MapiJournal(), "send.session").size(), 1u);

  // Warnings are shared with the first call, which added none, so the single expected text comes
  // from this call alone.
  EXPECT_EQ(SendMailByMapi(SimpleMail(), warnings.Sink(), session.Folder() + "nothing.dll"),
            TMailClientOutcome::Failed);
  EXPECT_EQ(warnings.texts, std::vector<std::string>{"Cannot open the MAPI dll."});
}

// The scenario of the caller's fallback: a failing client, then "mailto".
TEST(MapiHandOff, ClientFails_MailtoProgramDeliversTheMail) {
  // The client fails the send, as in the "fail" row above, and the same mail then goes through the
  // registered mailto command.
  const StandinSession session("fail", "record");
  const auto client = RegisteredMailClient::Standin(kStandinLibrary);
  const RegisteredMailtoCommand mailto;
  Warnings warnings;
  TShellMail shellMail;
  shellMail.Recipients = "bugs@brisole.it";
  shellMail.Subject = "Bug";
  shellMail.Body = "Body";
  shellMail.ReportText = "Report";
  ASSERT_EQ(SendMailByMapi(SimpleMail(), warnings.Sink()), TMailClientOutcome::Failed);
  EXPECT_TRUE(SendMailByShell(shellMail, warnings.Sink(), {10000, 0}));
  EXPECT_EQ(warnings.texts, std::vector<std::string>{"Cannot send the MAPI message."});
  // The journalled command must contain the encoded address: '@' as %40, '.' as %2E, and three
  // encoded CR LF pairs between the body and the report text.
  EXPECT_NE(
      JournalValue(session.MailtoJournal(), "command")
          .find("\"mailto:bugs%40brisole%2Eit?Subject=Bug&Body=Body%0D%0A%0D%0A%0D%0AReport\""),
      std::string::npos);
}

}  // namespace
