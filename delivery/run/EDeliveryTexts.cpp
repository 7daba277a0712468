/*
 * Holds the pure texts and rules of a delivery run. Outcomes merge with Failed ahead of Withdrawn.
 * The report is appended to a mail body. An upload address is taken from a parsed URL, with
 * non-empty options winning. The upload and tracker warnings are formatted. The kept packages are
 * recognized, pruned and numbered: NumberedName gives the " (N)" form that IsKeptPackageName
 * accepts back.
 */
#include "delivery/run/EDeliveryTexts.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "attachments/EAttachmentNames.h"
#include "delivery/common/EWebToolsUrl.h"

namespace {

constexpr std::string_view kThreeLineBreaks = "\r\n\r\n\r\n";

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

// Failed is tested first, so it outranks Withdrawn: a withdrawn mail step followed by a failed web
// step gives Failed, while Withdrawn with Sent gives Withdrawn.
TDeliveryOutcome CombineOutcomes(TDeliveryOutcome sofar, TDeliveryOutcome step) {
  if (sofar == TDeliveryOutcome::Failed || step == TDeliveryOutcome::Failed) {
    return TDeliveryOutcome::Failed;
  }
  if (sofar == TDeliveryOutcome::Withdrawn || step == TDeliveryOutcome::Withdrawn) {
    return TDeliveryOutcome::Withdrawn;
  }
  return TDeliveryOutcome::Sent;
}

std::string BodyWithReport(std::string_view body, bool reportInBody, std::string_view report) {
  std::string text(body);
  if (reportInBody) text.append(kThreeLineBreaks).append(report);
  return text;
}

TUploadAddress UploadAddressOf(std::string_view webAddress, std::string_view login,
                               std::string_view password, unsigned port) {
  const TUrlParts parts = ParseUrl(webAddress);
  TUploadAddress address;
  address.Host = parts.Host;
  address.Path = parts.BasePath;
  // Each empty option falls back to the value parsed from the address. A nonzero option port wins;
  // port 0 takes whatever ParseUrl gave.
  address.User = login.empty() ? parts.User : std::string(login);
  address.Password = password.empty() ? parts.Password : std::string(password);
  address.Port = port != 0 ? port : parts.Port;
  return address;
}

std::string UploadErrorText(std::string_view road, long code, std::string_view errorText) {
  std::string detail;
  // For -1 the library text replaces any error text. Otherwise ("FTP", 12029, "") gives "FTP error
  // code: 12029" and ("HTTP", 500, "x") gives "HTTP error code: 500 (x)".
  if (code == -1) {
    detail = " - Cannot find the \"wininet.dll\" library.";
  } else if (!errorText.empty()) {
    detail = " (" + std::string(errorText) + ")";
  }
  return std::string(road) + " error code: " + std::to_string(code) + detail;
}

std::string TrackerErrorText(std::string_view resultText, unsigned long errorCode,
                             std::string_view errorMessage) {
  return std::string(resultText) + "\r\n\r\nError Code: " + std::to_string(errorCode) +
         "\r\nError Message: \"" + std::string(errorMessage) + "\"";
}

bool IsKeptPackageName(std::string_view name, std::string_view packageName) {
  const std::string upper = Upper(name);
  const std::string package = Upper(packageName);
  // With no dot, substr(0, npos) makes the whole name the stem and the extension stays empty.
  const std::size_t dot = package.find_last_of('.');
  const std::string stem = package.substr(0, dot);
  const std::string extension = dot == std::string::npos ? std::string() : package.substr(dot);
  // This rejects short names before the middle's length is computed, so that subtraction cannot
  // wrap.
  if (upper.size() < stem.size() + extension.size()) return false;
  if (upper.compare(0, stem.size(), stem) != 0 || !EndsWith(upper, extension)) return false;
  // What lies between the stem and the extension: nothing, the shown-name
  // additions ("__..."), the counter (" (N)"), or the additions and then
  // the counter.
  std::string_view middle(upper);
  middle = middle.substr(stem.size(), upper.size() - stem.size() - extension.size());
  if (EndsWith(middle, ")")) {
    const std::size_t open = middle.rfind(" (");
    if (open == std::string_view::npos) return false;
    // The digits lie between " (" and the final ")": for the middle "__PC1 (2)", open is 5 and the
    // digits are substr(7, 1), "2"; the middle then becomes "__PC1".
    const std::string_view digits = middle.substr(open + 2, middle.size() - open - 3);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) {
          return std::isdigit(static_cast<unsigned char>(c));
        })) {
      return false;
    }
    middle = middle.substr(0, open);
  }
  // For the package "BugReport.zip", "BUGREPORT (2).ZIP" leaves an empty middle and passes, while
  // "BUGREPORTX.ZIP" leaves "X" and fails.
  return middle.empty() || middle.substr(0, 2) == "__";
}

std::vector<std::string> PackagesToPrune(std::vector<std::string> names, std::size_t keep) {
  // File names compare without case, as the file system does.
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return Upper(a) < Upper(b); });
  // When keep is at least the count, nothing goes. With 5 names and keep 3, the first two in name
  // order are returned.
  if (names.size() <= keep) return {};
  names.resize(names.size() - keep);
  return names;
}

std::string NumberedName(std::string_view name, int number) {
  // NumberedName("BugReport.zip", 2) gives "BugReport (2).zip", the form IsKeptPackageName
  // accepts.
  return InsertBeforeExtension(name, " (" + std::to_string(number) + ")");
}
