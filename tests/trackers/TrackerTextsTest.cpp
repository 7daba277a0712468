// The texts the senders write and the codes they end with. No Windows: the
// native build runs these too.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "delivery/trackers/EWebToolsTrackersTexts.h"

// A failure names the text by its index.
static void PrintTo(TTextId id, std::ostream* out) {
  *out << "text " << TextIndex(id);
}

namespace {

TEST(TrackerTexts, TitleSearchAndDescription) {
  // The counter in the title starts at 1; BumpedSummary later raises it.
  EXPECT_EQ(TrackerBugTitle("1.0.0.0", "EAccessViolation", "1A2B"),
            "[v1.0.0.0 - 1]: EAccessViolation (1A2B)");
  EXPECT_EQ(TrackerSearchText("EAccessViolation", "1A2B"), "EAccessViolation (1A2B)");
  // An empty second text leaves the description alone; otherwise a CRLF-padded "---" line
  // separates the two.
  EXPECT_EQ(TrackerDescription("Boom.", ""), "Boom.");
  EXPECT_EQ(TrackerDescription("Boom.", "Press Install."),
            "Boom.\r\n\r\n---\r\n\r\nPress Install.");
}

TEST(TrackerTexts, ResultTexts) {
  using enum TTextId;
  // Code 0 has no text. Codes 8 and -1, outside 0 to 7, fall back to the unknown-error text that
  // code 2 also uses.
  const std::pair<int, std::optional<TTextId>> rows[] = {
      {0, std::nullopt},
      {1, BugClosed},
      {2, TrackerUnknownError},
      {3, TrackerInvalidLogin},
      {4, TrackerInvalidSelection},
      {5, TrackerInvalidSearch},
      {6, TrackerInvalidInsert},
      {7, TrackerInvalidModify},
      {8, TrackerUnknownError},
      {-1, TrackerUnknownError},
  };
  for (const auto& [code, text] : rows) {
    SCOPED_TRACE(code);
    EXPECT_EQ(TrackerResultTextId(code), text);
  }
}

TEST(TrackerTexts, CustomFields_FourFixedLinesLastAndReadByName) {
  // The four fixed lines follow the caller's lines even when a caller line uses one of their
  // names. Reading by name must therefore take the last match: EL_OSType gives "Windows XP", not
  // "spoofed".
  const auto lines = TrackerCustomFields({"Customer=Vesk", "EL_OSType=spoofed"}, "T-1",
                                         "Windows XP", "2600", "Click twice");
  EXPECT_EQ(lines, (std::vector<std::string>{"Customer=Vesk", "EL_OSType=spoofed",
                                             "FogBugzTrialID=T-1", "EL_OSType=Windows XP",
                                             "EL_OSBuild=2600", "EL_ReproduceText=Click twice"}));
  EXPECT_EQ(CustomFieldValue(lines, kOsTypeField), "Windows XP");
  EXPECT_EQ(CustomFieldValue(lines, kReproduceTextField), "Click twice");
  EXPECT_EQ(CustomFieldValue(lines, "Missing"), "");
  // Only the first "=" splits name from value.
  EXPECT_EQ(CustomFieldValue({"A=1=2"}, "A"), "1=2");
}

TEST(TrackerTexts, TextUpToQuote) {
  // The marker may include its opening quote; the value ends at the next double quote.
  EXPECT_EQ(TextUpToQuote("x components[0] = \"General\"; y", "components[0] = \""), "General");
  // The marker matches regardless of letter case.
  EXPECT_EQ(TextUpToQuote("action=\"a?SACTIONTOKEN=ab12\">", "sActionToken="), "ab12");
  // Without a closing quote, the value runs to the end of the text.
  EXPECT_EQ(TextUpToQuote("sActionToken=cut", "sActionToken="), "cut");
  // A missing marker gives no value, not an empty one.
  EXPECT_FALSE(TextUpToQuote("no token here", "sActionToken=").has_value());
}

}  // namespace
