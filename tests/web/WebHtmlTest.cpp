// Reading tracker pages: tags, attribute values, entities, option texts,
// text areas with their line breaks, link markers and the title counter.
#include <gtest/gtest.h>

#include "delivery/web/EWebToolsHtml.h"

// Named and numeric entities are decoded in a single left-to-right pass.
TEST(WebEntities, DecodedInOnePass) {
  struct TRow {
    const char* text;
    bool utf8;
    const char* decoded;
  };
  // Rows: decoded text is never decoded again, so "&amp;lt;" ends as "&lt;". A numeric code below
  // 256 becomes that byte on a non-UTF-8 page and a "?" above it, while UTF-8 pages get UTF-8
  // bytes. &nbsp; becomes a space, and malformed or unknown entities and a lone "&" stay as
  // written.
  const TRow rows[] = {
      {"a &amp; b &quot;c&quot; &lt;d&gt;&nbsp;&apos;e&apos;", false, "a & b \"c\" <d> 'e'"},
      {"&amp;lt;b&amp;gt;", false, "&lt;b&gt;"},  // no second decoding
      {"&amp;#65;", false, "&#65;"},
      {"&#65;&#x42;&#233;", false, "AB\xE9"},
      {"&#233;&#8364;", true, "\xC3\xA9\xE2\x82\xAC"},
      {"&#8364; &#x1F600;", false, "? ?"},
      {"&#x1F600;", true, "\xF0\x9F\x98\x80"},
      {"&#; &#12 &unknown; & alone", false, "&#; &#12 &unknown; & alone"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(DecodeEntities(row.text, row.utf8), row.decoded);
  }
}

TEST(WebEntities, Utf8PagesByHeaderOrMeta) {
  // A charset in the response header overrides a meta tag; the body's meta counts only when the
  // header names no charset.
  EXPECT_TRUE(PageIsUtf8("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=UTF-8\r\n", ""));
  EXPECT_FALSE(
      PageIsUtf8("Content-Type: text/html; charset=iso-8859-1\r\n", "<meta charset=\"utf-8\">"));
  EXPECT_TRUE(PageIsUtf8("Content-Type: text/html\r\n", "<head><meta charset=\"utf-8\">"));
  EXPECT_TRUE(PageIsUtf8("",
                         "<META http-equiv=\"Content-Type\" content=\"text/html; "
                         "charset=utf-8\">"));
  // A charset counts only inside a meta tag, not in page text.
  EXPECT_FALSE(PageIsUtf8("", "<p>charset=utf-8 is only text here</p>"));
}

TEST(WebScanTag, QuotesHideEndMarksUntilTheTagCloses) {
  // The tag name matches in any letter case, spaces around "=" are dropped from Text, and the
  // quoted "x > y" does not end the tag.
  const std::string page =
      "<INPUT name = \"a\" value=\"x > y\" /> <input name='b' value='it''s'> tail";
  std::size_t position = 0;
  // Position is left at the end mark found, here "/>", so the next call resumes after this tag.
  const auto first = ScanTag(page, "<input ", {">", "/>"}, position);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->Text, "name=\"a\" value=\"x > y\"");
  EXPECT_EQ(page.substr(position, 2), "/>");
  const auto second = ScanTag(page, "<input ", {">", "/>"}, position);
  ASSERT_TRUE(second);
  // The text comes back as written, doubled quote included.
  EXPECT_EQ(second->Text, "name='b' value='it''s'");
  // Without a further tag, the scan returns no value.
  EXPECT_FALSE(ScanTag(page, "<input ", {">", "/>"}, position));
}

TEST(WebScanTag, AttributeValues) {
  struct TRow {
    const char* tag;
    const char* attribute;
    const char* value;
  };
  // Rows: values may be double-quoted, single-quoted or unquoted. An unquoted value ends at a
  // space or ">" and may contain a quote. Names match in any letter case, and an empty quoted
  // value is an empty string, not absent.
  const TRow rows[] = {
      {"name=\"summary\" value=\"[v1 - 2]: E (AB)\"", "value", "[v1 - 2]: E (AB)"},
      {"type=text name=bug_id value=42", "name", "bug_id"},
      {"name='x' value=''", "value", ""},
      {"NAME=x>", "name", "x"},
      {"value=O'Brien name=n", "value", "O'Brien"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.tag);
    EXPECT_EQ(AttributeValue(row.tag, row.attribute).value_or("<none>"), row.value);
  }
  // An absent attribute gives no value, unlike the empty value above.
  EXPECT_FALSE(AttributeValue("name=x", "value"));
}

TEST(WebScanTag, OptionTextsAndSelection) {
  // The text after ">" loses its entities and surrounding spaces, so leading &nbsp; runs vanish.
  EXPECT_EQ(OptionText("value=\"3\">  &nbsp;&nbsp; Project A "), "Project A");
  // The unknown "&D" is dropped up to the following space.
  EXPECT_EQ(OptionText("value=\"3\">R&D dept"), "R dept");
  // The selected mark matches in any letter case.
  EXPECT_TRUE(OptionSelected("value=2 SELECTED>bob"));
  EXPECT_FALSE(OptionSelected("value=1>ann"));
}

const char kPage[] =
    "<form><input type=\"hidden\" name=\"bug_id\" value=\"42\"/>\r\n"
    "<input name=\"summary\" value=\"[v1.0 - 7]: EAccessViolation (0A1B)\">\r\n"
    "<input name=\"note\" value=\"say &quot;hi&quot; &amp;lt;b&amp;gt;\">\r\n"
    "<textarea name=\"description\" rows=\"4\">\r\nFirst line\r\n  a = b &amp; c\r\nlast "
    "</textarea>\r\n"
    "<textarea name=\"notes\">a line<br/>and <img src=x /> more</textarea>\r\n"
    "<textarea name=\"closed\" />\r\n"
    "<select name=\"handler_id\"><option value=\"1\">ann</option>\r\n"
    "<option value=\"2\" selected=\"selected\">bob</option></select>\r\n"
    "<select name=\"priority\"><option value=\"10\">low</option>"
    "<option value=\"30\">&nbsp;High</option></select>\r\n"
    "<select name=\"empty\"><option value=\"\" selected>(none)</option></select>\r\n"
    "<select name=\"unset\"><option value=\"5\">five</option></select>\r\n"
    "</form>";

TEST(WebFormValues, InputsTextAreasAndSelects) {
  const std::string raw = kPage;
  // CR is removed and the helpers read the flattened body; TextAreaValue also takes the raw page
  // so it can keep line breaks.
  const std::string body = FlattenBody(raw);
  ASSERT_EQ(body.find('\r'), std::string::npos);
  EXPECT_EQ(InputValue(body, "bug_id").value_or("<none>"), "42");
  EXPECT_EQ(InputValue(body, "summary").value_or("<none>"), "[v1.0 - 7]: EAccessViolation (0A1B)");
  // The value is decoded once, so "&amp;lt;" in the page arrives as "&lt;".
  EXPECT_EQ(InputValue(body, "note").value_or("<none>"), "say \"hi\" &lt;b&gt;");
  EXPECT_FALSE(InputValue(body, "missing"));
  // The text area keeps its line breaks and its spaces around "=".
  EXPECT_EQ(TextAreaValue(body, raw, "description").value_or("<none>"),
            "First line\r\n  a = b & c\r\nlast");
  // Markup quoted in a text area is its text, not its end.
  EXPECT_EQ(TextAreaValue(body, raw, "notes").value_or("<none>"),
            "a line<br/>and <img src=x /> more");
  // A self-closed text area gives an empty value, not none.
  EXPECT_EQ(TextAreaValue(body, raw, "closed").value_or("<none>"), "");
  // The option marked selected wins over the first one.
  EXPECT_EQ(SelectedOptionValue(body, "handler_id").value_or("<none>"), "2");
  EXPECT_EQ(SelectedOptionValue(body, "empty").value_or("<none>"), "");
  // A select with no selected option gives no value, while a selected empty value above gives "".
  EXPECT_FALSE(SelectedOptionValue(body, "unset"));
  EXPECT_FALSE(SelectedOptionValue(body, "missing"));
  // Option text matches in any letter case after entity decoding, so "&nbsp;High" is found as
  // "HIGH".
  EXPECT_EQ(OptionValueByText(body, "priority", "HIGH").value_or("<none>"), "30");
  // A text with no match falls back to the selected option's value; the select without a selection
  // below gives none.
  EXPECT_EQ(OptionValueByText(body, "handler_id", "carl").value_or("<none>"), "2");
  EXPECT_FALSE(OptionValueByText(body, "unset", "six"));
}

TEST(WebFormValues, TextAfterMarker) {
  const std::string body =
      "<a href=\"view.php?id=1\">x</a> <a href=\"VIEW.PHP?id=77&x\">y</a> view.php?id=9";
  // The count is 1-based and the marker matches in any letter case. In these rows the value ends
  // at a quote, "&" or the end of the text, and a count past the last match gives "".
  EXPECT_EQ(TextAfterMarker(body, "view.php?id=", 1), "1");
  EXPECT_EQ(TextAfterMarker(body, "view.php?id=", 2), "77");
  EXPECT_EQ(TextAfterMarker(body, "view.php?id=", 3), "9");
  EXPECT_EQ(TextAfterMarker(body, "view.php?id=", 4), "");
  EXPECT_EQ(TextAfterMarker("ixBug=12'", "ixbug=", 1), "12");
}

TEST(WebFormValues, OccurrenceCounterOfATitle) {
  struct TRow {
    const char* title;
    const char* bumped;  // nullptr: at the limit
  };
  // Rows: the number after " - " goes up by one only while the result stays at most 9999, and
  // leading zeros are dropped, so "0000009999" is still refused. A non-number or a missing counter
  // returns the title unchanged rather than none.
  const TRow rows[] = {
      {"[v1.0 - 1]: EAccessViolation (0A1B)", "[v1.0 - 2]: EAccessViolation (0A1B)"},
      {"[v1.0 - 9998]: E (1)", "[v1.0 - 9999]: E (1)"},
      {"[v1.0 - 9999]: E (1)", nullptr},
      {"[v1.0 - 123456789012]: E (1)", nullptr},
      {"[v1.0 - 00012]: E (1)", "[v1.0 - 13]: E (1)"},
      {"[v1.0 - 0000009999]: E (1)", nullptr},
      {"[v1.0 - x]: E (1)", "[v1.0 - x]: E (1)"},
      {"no counter here", "no counter here"},
      {"", ""},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.title);
    const auto bumped = BumpedSummary(row.title);
    if (row.bumped) {
      ASSERT_TRUE(bumped);
      EXPECT_EQ(*bumped, row.bumped);
    } else {
      EXPECT_FALSE(bumped);
    }
  }
}
