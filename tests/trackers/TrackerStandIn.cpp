#include "tests/trackers/TrackerStandIn.h"

#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "delivery/web/EWebTools.h"
#include "delivery/common/EWebToolsUrl.h"

std::string TStoredBug::Value(const std::string& name) const {
  const auto found = Values.find(name);
  return found == Values.end() ? "<none>" : found->second;
}

// Filed keeps lines in order with repeats, so this scan returns the first value filed under the
// name.
std::string TStoredBug::FiledField(const std::string& name) const {
  for (const auto& [key, value] : Filed)
    if (key == name) return value;
  return "<none>";
}

int TStoredState::HitsOf(const std::string& step) const {
  const auto found = Hits.find(step);
  return found == Hits.end() ? 0 : found->second;
}

// Without the variable, port_ keeps its declared value; a non-numeric value parses as 0.
TTrackerStandIn::TTrackerStandIn(const std::string& portVariable, const std::string& folder)
    : folder_(folder) {
  if (const char* port = std::getenv(portVariable.c_str())) port_ = std::strtoul(port, nullptr, 10);
}

std::string TTrackerStandIn::BaseAddress() const {
  return BuildUrl("http://127.0.0.1/" + folder_, "", "", port_);
}

namespace {

// A GET of a stand-in's own page (not a tracker page) through the request engine.
std::string Fetch(unsigned port, const std::string& page, const TFieldList& fields) {
  // Each fetch opens its own connection to the bare host, so the page name carries the whole path.
  auto connection =
      OpenHttpConnection<THTTPConnectionBase>(BuildUrl("http://127.0.0.1", "", "", port), "");
  connection->SetRequest(page, hmGet);
  for (const auto& [name, value] : fields) connection->AddField(name, value);
  // A transport failure or any status other than 200 throws, and the message carries both the
  // error and the status text.
  if (!connection->ExecuteRequest(false) || connection->Response().StatusCode != 200)
    throw std::runtime_error("stand-in page " + page + " failed: " +
                             connection->Response().ErrorText + connection->Response().StatusText);
  return connection->Response().RawBody;
}

}  // namespace

void TTrackerStandIn::Control(const TFieldList& fields) const {
  Fetch(port_, "control", fields);
}

TStoredState TTrackerStandIn::State() const {
  TStoredState state;
  // Each line holds kind, index, name and value, each column URL-decoded on its own.
  std::istringstream lines(Fetch(port_, "bugs.txt", {}));
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> columns;
    // Splitting at every tab, with npos standing for the last one, gives one more column than
    // tabs: "a\tb\t" gives "a", "b" and "".
    for (std::size_t begin = 0;;) {  // the last column may be empty
      const std::size_t tab = line.find('\t', begin);
      columns.push_back(UrlDecode(line.substr(begin, tab - begin)));
      if (tab == std::string::npos) break;
      begin = tab + 1;
    }
    // Lines with any other column count are skipped rather than misread.
    if (columns.size() != 4) continue;
    const std::string& kind = columns[0];
    if (kind == "hits") {
      // Hit lines ignore the index column: the name column is the step and the value its count.
      state.Hits[columns[2]] = std::atoi(columns[3].c_str());
      continue;
    }
    // Indexes are 1-based; 0 or an unparsable index is skipped. Bugs grows to fit, so a lone index
    // 3 creates bugs 1 to 3.
    const std::size_t index = std::strtoul(columns[1].c_str(), nullptr, 10);
    if (index == 0) continue;
    if (state.Bugs.size() < index) state.Bugs.resize(index);
    TStoredBug& bug = state.Bugs[index - 1];
    if (kind == "bug") {
      bug.Values[columns[2]] = columns[3];
    } else if (kind == "filed") {
      bug.Filed.emplace_back(columns[2], columns[3]);
    } else if (kind.rfind("update.", 0) == 0) {
      const std::size_t update = std::strtoul(kind.c_str() + 7, nullptr, 10);
      if (bug.Updates.size() < update) bug.Updates.resize(update);
      bug.Updates[update - 1].emplace_back(columns[2], columns[3]);
    } else if (kind == "file") {
      // The name column is field/filename: "attached/r.zip" splits into "attached" and "r.zip".
      const std::size_t slash = columns[2].find('/');
      bug.Files.push_back({columns[2].substr(0, slash), columns[2].substr(slash + 1), columns[3]});
    }
  }
  return state;
}
