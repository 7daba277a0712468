/*
 * Keeps the three tracker rows the parameterised tests run over and finds one by name. It also
 * builds what each send needs: an emptied TTrackerStandIn, the report of a first occurrence, and a
 * sender whose connections record their states into the returned outcome.
 */
#include "tests/trackers/TrackerCases.h"

#include <stdexcept>

const std::vector<TTrackerCase>& TrackerCases() {
  // A function-local static is built once on the first call, so the references that TrackerCase
  // returns stay valid for the rest of the program.
  static const std::vector<TTrackerCase> cases = {
      {"Mantis", 6, "VIPC_MANTIS_PORT", "80", "ufile[]", "description", false, "update", ""},
      {"Bugzilla", 4, "VIPC_BUGZILLA_PORT", "RESOLVED", "data", "comment", true, "process",
       "reporter"},
      {"FogBugz", 5, "VIPC_FOGBUGZ_PORT", "closed", "File1", "sEvent", true, "update",
       "Administrator"},
  };
  return cases;
}

const TTrackerCase& TrackerCase(const std::string& name) {
  for (const TTrackerCase& tracker : TrackerCases())
    if (name == tracker.Name) return tracker;
  // An unknown name throws instead of falling back to some row, so a misspelt tracker in a table
  // fails loudly.
  throw std::invalid_argument("no tracker " + name);
}

std::ostream& operator<<(std::ostream& out, const TTrackerCase& tracker) {
  // Only the name is printed, which keeps GoogleTest's failure messages short.
  return out << tracker.Name;
}

TTrackerStandIn FreshStandIn(const TTrackerCase& tracker) {
  TTrackerStandIn standIn(tracker.PortVariable, "tracker");
  // When the standIn is unavailable it is returned untouched, and the caller tests Available() to
  // skip.
  if (standIn.Available()) standIn.Reset();
  return standIn;
}

TTrackerReport FirstOccurrence(const TTrackerStandIn& standIn, const std::string& packagePath) {
  TTrackerReport report;
  report.Version = "1.0.0.0";
  report.ClassName = "EAccessViolation";
  report.Message = kMessage;
  report.BugId = "1A2B";
  // Taking the base address from the standIn sends every request to its port.
  report.BaseAddress = standIn.BaseAddress();
  report.User = "reporter";
  report.Password = "secret";
  report.Project = "Brisole";
  report.Category = "Installer";
  report.AttachedFile = packagePath;
  report.CustomFields = TrackerCustomFields({}, "", "Windows XP", "2600", kReproduceText);
  return report;
}

TConnectionFactory RecordingFactory(TStates* states) {
  // The lambda keeps only the pointer, so the vector must outlive every connection the factory
  // opens.
  return [states](const std::string& base,
                  const std::string& proxy) -> std::unique_ptr<THTTPConnectionBase> {
    return OpenHttpConnection<TRecordingConnection>(base, proxy, states);
  };
}

TSendOutcome SendWith(const TTrackerCase& tracker, const TTrackerReport& report) {
  TSendOutcome outcome;
  // The sender and its connections are destroyed before SendWith returns, so the pointer into
  // outcome.States is used only while outcome is alive.
  auto sender = MakeTrackerSender(tracker.WebDelivery, RecordingFactory(&outcome.States));
  outcome.Result = sender->SendReport(report, outcome.Response);
  return outcome;
}
