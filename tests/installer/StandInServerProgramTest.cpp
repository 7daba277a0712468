// The stand-in server as the console program users run, with its misbehaviour
// switches, answering the real DLL.
#include <gtest/gtest.h>

#include "tests/support/ChildProcess.h"
#include "tests/support/InstallerDll.h"
#include "tests/support/MessageWindowWatcher.h"
#include "tests/support/NamedEvent.h"
#include "tests/support/TempFolder.h"

TEST(StandInServerProgram, Switches_GiveTheOutcomeTheyPromise) {
  // Without a display the message windows cannot be read, so the test is skipped rather than
  // failed.
  if (!DisplayAvailable())
    GTEST_SKIP() << "needs a display (run under xvfb-run) for the message window";
  struct Row {
    const char* switches;
    // The byte SetParameters must return: 1 for both the share and the refuse rows.
    unsigned char result;
    const char* message;  // empty: no window
    const char* share;    // empty: no file
  } rows[] = {
      {"--share \\\\SRV\\Brisole", 1, "", "\\\\SRV\\Brisole"},
      {"--refuse \"disco pieno\"", 1,
       "Il server non pu\xF2 condividere la cartella di Brisole; motivo:\r\ndisco pieno",
       "!disco pieno"},
      {"--wrong-keyword", 0,
       "Server Brisole non trovato. Assicurarsi che Brisole si aperto sul server.", ""},
      {"--oversize", 0,
       "Impossibile contattare il server: Socket Error # 10040\r\nMessage too long.", ""},
  };
  InstallerDll dll;
  // Window texts pile up across rows, so each row compares against the count taken before its own
  // call.
  MessageWindowWatcher windows(InstallerCaptionOfThisProcess());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.switches);
    TempFolder folder;
    const TNamedEvent bound("stand-in-program", "bound");
    RunningChild server("brisole_server.exe --ready-event " + bound.Name() +
                        " --requests 2 --alias DB1 --connection h:x " + row.switches);
    // Bound, or ended (its port taken by another program): whichever comes first.
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, server.ProcessId());
    const HANDLE events[] = {bound.Handle(), process};
    // Only index 0, the ready event, passes; an ended process or the 60-second timeout fails the
    // row with the program's output.
    const DWORD came = WaitForMultipleObjects(2, events, FALSE, 60000);
    CloseHandle(process);
    ASSERT_EQ(came, WAIT_OBJECT_0) << "the program did not bind its port\n"
                                   << server.Finish(0).output;
    const std::size_t shownBefore = windows.Texts().size();

    const ExportCallResult call = dll.SetParameters("127.0.0.1", folder.Path().c_str());
    const ChildOutcome served = server.Finish(row.result ? 10000 : 0);

    ASSERT_FALSE(call.raised) << call.message;
    EXPECT_EQ(call.result, row.result) << served.output;
    const auto texts = windows.Texts();
    if (*row.message) {
      ASSERT_EQ(texts.size(), shownBefore + 1);
      EXPECT_EQ(texts.back(), row.message);
    } else {
      EXPECT_EQ(texts.size(), shownBefore);
    }
    const std::string ini = ReadFileBytes(folder.Path() + "BrisoleInstaller.ini");
    if (*row.share) {
      // For a refusal the stored share is the reason prefixed with "!".
      EXPECT_NE(ini.find(std::string("Share=") + row.share + "\r\n"), std::string::npos) << ini;
      EXPECT_NE(served.output.find("sent \"BRISOLESHARE_A\""), std::string::npos) << served.output;
    } else {
      EXPECT_EQ(ini, "");
    }
  }
}
