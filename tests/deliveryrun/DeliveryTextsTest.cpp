// The delivery run's texts and rules as strings: the warning texts of the
// uploads and trackers, the mail body with the report, the outcome of the
// two steps together, and which of a folder's zips are kept packages.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "delivery/run/EDeliveryTexts.h"

// When the detail is empty only the road and code are named, otherwise the detail follows in
// parentheses; the code -1 gets the fixed library text instead and the detail is dropped.
TEST(DeliveryTexts, UploadErrors_NameTheRoadTheCodeAndWhatIsKnown) {
  EXPECT_EQ(UploadErrorText("HTTP", 404, ""), "HTTP error code: 404");
  EXPECT_EQ(UploadErrorText("HTTPS", 12029, "Cannot connect."),
            "HTTPS error code: 12029 (Cannot connect.)");
  EXPECT_EQ(UploadErrorText("FTP", -1, "ignored"),
            "FTP error code: -1 - Cannot find the \"wininet.dll\" library.");
}

// The tracker's text comes first, then a blank line, then the code and the quoted message on lines
// of their own, all joined by CRLF.
TEST(DeliveryTexts, TrackerRefusal_TextThenCodeAndMessage) {
  EXPECT_EQ(TrackerErrorText("Invalid login request.", 12019, "Bad state"),
            "Invalid login request.\r\n\r\nError Code: 12019\r\nError Message: \"Bad state\"");
}

// The report is appended only when the flag is set, and then after three CRLFs, which leaves two
// empty lines between the text and the report.
TEST(DeliveryTexts, Body_CarriesTheReportAfterThreeLineBreaksOnlyWhenAsked) {
  EXPECT_EQ(BodyWithReport("Hello", true, "REPORT"), "Hello\r\n\r\n\r\nREPORT");
  EXPECT_EQ(BodyWithReport("Hello", false, "REPORT"), "Hello");
}

// A port or login given in the options replaces the address's own: the last row's 2121 and ann
// become 21 and bob.
TEST(DeliveryTexts, UploadAddress_PathWithoutTheFinalSlashPortAndLoginFromTheOptionsFirst) {
  const struct {
    const char* address;
    const char* login;
    const char* password;
    unsigned port;
    TUploadAddress expected;
  } rows[] = {
      {"http://host/upload/recv.php", "", "", 0, {"host", "upload/recv.php", "", "", 0}},
      {"http://host/upload/", "", "", 0, {"host", "upload", "", "", 0}},
      {"https://host:8443/recv.php?key=a1", "", "", 0, {"host", "recv.php?key=a1", "", "", 8443}},
      // No port in the options nor in the address: the road's own, not 80
      // because the scheme is not "https" (an FTP server, an HTTPS one
      // given without a scheme).
      {"ftp://ann:pw@files.example.org/in", "", "", 0, {"files.example.org", "in", "ann", "pw", 0}},
      {"host/upload/recv.php", "", "", 0, {"host", "upload/recv.php", "", "", 0}},
      {"ftp://ann:pw@files.example.org:2121/in",
       "bob",
       "secret",
       21,
       {"files.example.org", "in", "bob", "secret", 21}},
  };
  // Each row is traced by its address, so a failing field names the row it came from.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.address);
    const TUploadAddress address = UploadAddressOf(row.address, row.login, row.password, row.port);
    EXPECT_EQ(address.Host, row.expected.Host);
    EXPECT_EQ(address.Path, row.expected.Path);
    EXPECT_EQ(address.User, row.expected.User);
    EXPECT_EQ(address.Password, row.expected.Password);
    EXPECT_EQ(address.Port, row.expected.Port);
  }
}

// Failed beats everything, and Withdrawn beats Sent: Withdrawn then Failed gives Failed, Sent then
// Withdrawn gives Withdrawn.
TEST(DeliveryTexts, Outcomes_AFailureWinsAWithdrawnMessageIsNoSuccess) {
  using O = TDeliveryOutcome;
  const struct {
    O sofar, step, whole;
  } rows[] = {{O::Sent, O::Sent, O::Sent},          {O::Sent, O::Failed, O::Failed},
              {O::Failed, O::Sent, O::Failed},      {O::Withdrawn, O::Sent, O::Withdrawn},
              {O::Withdrawn, O::Failed, O::Failed}, {O::Sent, O::Withdrawn, O::Withdrawn}};
  for (const auto& row : rows) {
    EXPECT_EQ(CombineOutcomes(row.sofar, row.step), row.whole);
  }
}

// Names are compared without case, and after the stem may come "__" additions, a " (n)" counter
// with digits, or both; an empty or non-numeric counter, another stem or an extra extension is
// refused.
TEST(DeliveryTexts, KeptPackageNames_OursWithAdditionsAndCounterOnly) {
  const struct {
    const char* name;
    bool ours;
  } rows[] = {
      {"BugReport.zip", true},          {"bugreport.ZIP", true},
      {"BugReport (2).zip", true},      {"BugReport__PC1__20081209140503.zip", true},
      {"BugReport__PC1 (3).zip", true}, {"BugReport (x).zip", false},
      {"BugReports.zip", false},        {"Holiday.zip", false},
      {"BugReport.zip.bak", false},     {"BugReport ().zip", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(IsKeptPackageName(row.name, "BugReport.zip"), row.ours);
  }
}

// In byte order "BugReport (10).zip" and "(11)" sort before "(2)" and "BugReport.zip" sorts last,
// so of twelve names exactly those two go. With fewer than ten nothing is pruned.
TEST(DeliveryTexts, Pruning_TheFirstInNameOrderGoUntilTheLastTenRemain) {
  std::vector<std::string> names = {"BugReport.zip"};
  for (int n = 2; n <= 12; ++n) names.push_back("BugReport (" + std::to_string(n) + ").zip");
  const std::vector<std::string> pruned = PackagesToPrune(names, 10);
  EXPECT_EQ(pruned, (std::vector<std::string>{"BugReport (10).zip", "BugReport (11).zip"}));
  EXPECT_TRUE(PackagesToPrune({"a.zip", "b.zip"}, 10).empty());
}

// The counter starts at 2 when the plain name is taken, so the base and "(2)" being taken gives
// "(3)"; a free name comes back unchanged.
TEST(DeliveryTexts, FreeKeptName_CountsUpUntilANameIsFree) {
  const std::set<std::string> taken = {"BugReport.zip", "BugReport (2).zip"};
  const auto isTaken = [&](const std::string& name) { return taken.count(name) == 1; };
  EXPECT_EQ(FreeKeptName("BugReport.zip", isTaken), "BugReport (3).zip");
  EXPECT_EQ(FreeKeptName("Other.zip", isTaken), "Other.zip");
}
