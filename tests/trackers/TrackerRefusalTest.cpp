// Every page a tracker may refuse: answered with an error page, cut off
// inside the tag the sender looks for, or not answered at all. The sender
// ends with the step's result code and still closes its connection.
#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"
#include "tests/trackers/TrackerCases.h"

namespace {

// Project and Password default to the values FirstOccurrence uses, so only the wrong-password and
// unknown-project rows need to set them.
struct TRefusal {
  const char* Tracker;
  const char* Mode;  // refuse, cut or drop (a control field), or "" for the report's own fault
  const char* Step;
  bool BugExists;  // a bug is filed first, so the sender takes the modify path
  int Expected;
  const char* Project = "Brisole";
  const char* Password = "secret";
};

// Expected codes go by the kind of step, not by its position: 3 for login, 4 for choosing the
// project or product, 5 for the search, 6 for filing a new bug, and 7 for the pages that change an
// existing bug. Bugzilla's enter page, for example, gives 4.
const TRefusal kRefusals[] = {
    {"Mantis", "", "wrong password", false, 3, "Brisole", "wrong"},
    {"Mantis", "refuse", "login", false, 3},
    {"Mantis", "cut", "select_page", false, 3},
    {"Mantis", "refuse", "project", false, 4},
    {"Mantis", "cut", "my_view", false, 4},
    {"Mantis", "", "unknown project", false, 4, "Nowhere"},
    {"Mantis", "refuse", "search", false, 5},
    {"Mantis", "cut", "list", false, 5},
    {"Mantis", "refuse", "report_page", false, 6},
    {"Mantis", "cut", "report_page", false, 6},
    {"Mantis", "refuse", "report", false, 6},
    {"Mantis", "cut", "report", false, 6},
    {"Mantis", "drop", "report", false, 6},
    {"Mantis", "refuse", "update_page", true, 7},
    {"Mantis", "cut", "update_page", true, 7},
    {"Mantis", "refuse", "update", true, 7},
    {"Mantis", "cut", "view", true, 7},
    {"Bugzilla", "", "wrong password", false, 3, "Brisole", "wrong"},
    {"Bugzilla", "refuse", "login", false, 3},
    {"Bugzilla", "cut", "login", false, 3},
    {"Bugzilla", "refuse", "search", false, 5},
    {"Bugzilla", "cut", "search", false, 5},
    {"Bugzilla", "refuse", "enter", false, 4},
    {"Bugzilla", "cut", "enter", false, 4},
    {"Bugzilla", "", "unknown product", false, 4, "Nowhere"},
    {"Bugzilla", "refuse", "post", false, 6},
    {"Bugzilla", "cut", "post", false, 6},
    {"Bugzilla", "refuse", "attach", false, 6},
    {"Bugzilla", "cut", "attach", false, 6},
    {"Bugzilla", "refuse", "show", true, 7},
    {"Bugzilla", "cut", "show", true, 7},
    {"Bugzilla", "refuse", "process", true, 7},
    {"Bugzilla", "cut", "process", true, 7},
    {"FogBugz", "", "wrong password", false, 3, "Brisole", "wrong"},
    {"FogBugz", "refuse", "login", false, 3},
    {"FogBugz", "cut", "login", false, 3},
    {"FogBugz", "refuse", "search", false, 5},
    {"FogBugz", "cut", "search", false, 5},
    {"FogBugz", "refuse", "new", false, 6},
    {"FogBugz", "cut", "new", false, 6},
    {"FogBugz", "refuse", "submit", false, 6},
    {"FogBugz", "cut", "submit", false, 6},
    {"FogBugz", "drop", "submit", false, 6},
    {"FogBugz", "refuse", "edit", true, 7},
    {"FogBugz", "cut", "edit", true, 7},
    {"FogBugz", "refuse", "update", true, 7},
    {"FogBugz", "cut", "update", true, 7},
};

TEST(TrackerRefusal, EachRefusedPage_EndsWithItsCodeAndCloses) {
  TempFolder folder;
  const std::string package = folder.Path() + "report.zip";
  // One small package file is written once and attached by every row.
  WriteFileBytes(package, "PK\x05\x06");
  for (const TRefusal& row : kRefusals) {
    SCOPED_TRACE(std::string(row.Tracker) + ": " + row.Mode + " " + row.Step);
    const TTrackerCase& tracker = TrackerCase(row.Tracker);
    // Each row starts from an emptied tracker, so bugs filed by earlier rows never count.
    TTrackerStandIn standIn = FreshStandIn(tracker);
    // GTEST_SKIP returns from the whole test, so the rows after this one are skipped as well.
    if (!standIn.Available()) GTEST_SKIP() << tracker.PortVariable << " is not set";
    TTrackerReport report = FirstOccurrence(standIn, package);
    if (row.BugExists) {
      // The bug is filed with the unaltered report first, so the failing send that follows finds
      // it and takes the modify path.
      ASSERT_EQ(SendWith(tracker, report).Result, 0);
    }
    // The control is set only after the setup send, so that send is not refused too. An empty mode
    // leaves the failure to the report's own project or password.
    if (*row.Mode) standIn.Control({{row.Mode, row.Step}});
    report.Project = row.Project;
    report.Password = row.Password;

    const TSendOutcome outcome = SendWith(tracker, report);
    EXPECT_EQ(outcome.Result, row.Expected) << outcome.Response.Body;
    // At least two states are needed before the last two can be sliced off.
    ASSERT_GE(outcome.States.size(), 2u);
    EXPECT_EQ(TStates(outcome.States.end() - 2, outcome.States.end()),
              (TStates{TConnectionState::Disconnecting, TConnectionState::Disconnected}));
    // A dropped connection gets no answer and so no status. Refused and cut pages still come back
    // with 200, so the failure lies in the page's content.
    if (std::string(row.Mode) != "drop") {
      EXPECT_EQ(outcome.Response.StatusCode, 200);
    }
    // A refused change leaves the bug as it was (a cut answer comes after the change).
    if (row.BugExists && std::string(row.Mode) == "refuse") {
      const TStoredState state = standIn.State();
      ASSERT_EQ(state.Bugs.size(), 1u);
      // The summary still carries counter 1, so the occurrence was not counted.
      EXPECT_EQ(state.Bugs[0].Value("summary"), kFirstTitle);
    }
  }
}

TEST(TrackerRefusal, NoTrackerListening_LoginRefused) {
  TStates states;
  // The variable is meant to be unset, so the standIn serves only to build the report, and its
  // base address is replaced below.
  TTrackerReport report = FirstOccurrence(TTrackerStandIn("VIPC_NO_SUCH_VARIABLE", "x"), "");
  report.BaseAddress = "http://127.0.0.1/tracker:1";
  THTTPResponse response;
  // The Mantis sender is built directly around a recording factory. Failing to reach the tracker
  // ends at the login code 3, with the transport error left in the response.
  EXPECT_EQ(THTTPMantisSendReport(RecordingFactory(&states)).SendReport(report, response), 3);
  EXPECT_NE(response.ErrorCode, 0u);
  ASSERT_GE(states.size(), 2u);
  // Even when the connection never succeeds, the sender still reports Disconnected last.
  EXPECT_EQ(states.back(), TConnectionState::Disconnected);
}

TEST(TrackerRefusal, ConnectionThatCannotOpen_Raises) {
  TTrackerReport report = FirstOccurrence(TTrackerStandIn("VIPC_NO_SUCH_VARIABLE", "x"), "");
  // Without a host the connection cannot even be opened, so SendReport throws EHTTPConnectionError
  // rather than returning a code.
  report.BaseAddress = "";  // no host
  THTTPResponse response;
  EXPECT_THROW(THTTPBugzillaSendReport().SendReport(report, response), EHTTPConnectionError);
}

}  // namespace
