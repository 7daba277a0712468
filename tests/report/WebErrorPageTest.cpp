// The web error page against pages worked out by hand: the escaping and its
// order, the text mark in any letter case, the title rule, the identifier
// comment, a template without a text mark, hostile messages; and the header
// text before it.
#include <gtest/gtest.h>

#include <string>

#include "options/ECoreOptions.h"
#include "report/EWebErrorPage.h"

namespace {

// The OK button markup that follows the escaped message whenever the button is asked for; each
// expected page below contains it byte for byte, so any change to the button's markup must be made
// here as well.
const std::string kOk =
    "<br><input type=button value=\"Ok\" OnClick=\"history.go(-1)\" "
    "style=\"width:75;height:25;z-index:100;font-style:normal;font-size:10pt;"
    "text-decoration:none;\">";
const std::string kIntro = "An error has occurred during program execution.";
// The identifier comment for the identifier 0x00C0FFEE that every row passes in: eight upper-case
// hex digits.
const std::string kComment = "<!-- ZuderaDod ID: 00C0FFEE -->";

// One row of the golden table: the template handed to the builder, the message, and the whole page
// it must produce.
struct TPageCase {
  const char* Name;
  std::string Template;
  std::string Content;
  std::string Expected;
};

}  // namespace

TEST(WebErrorPage, AnswerPages_GoldenTable) {
  // Wherever a text mark is replaced, the intro is followed by two line breaks before the message.
  const std::string intro = kIntro + "<br>\r\n<br>\r\n";
  // The identifier comment is the last part of each page except in the row without a text mark,
  // where it comes before the OK button. The row with three marks shows that only the first match
  // ignores letter case, so its third mark stays literal.
  const TPageCase cases[] = {
      {"no title: the title element goes in front", "<body><%HTML_TAG%></body>", "Boom",
       "<title>Error occurred</title><body>" + intro + "Boom" + kOk + "</body>" + kComment},
      {"a title in any case is kept", "<HTML><TITLE>Mine</Title><%HTML_TAG%></HTML>", "x",
       "<HTML><TITLE>Mine</Title>" + intro + "x" + kOk + "</HTML>" + kComment},
      {"a closing tag before the opening one is no title", "</title><title><%HTML_TAG%>", "x",
       "<title>Error occurred</title></title><title>" + intro + "x" + kOk + kComment},
      {"no text mark: the page ends with the OK button", "<p>Sorry.</p>", "x",
       "<title>Error occurred</title><p>Sorry.</p>" + kComment + kOk},
      {"the first mark in any case is taken, later ones only when exact",
       "<%html_tag%>|<%HTML_TAG%>|<%Html_Tag%>", "x",
       "<title>Error occurred</title>" + intro + "x" + kOk + "|" + intro + "x" + kOk +
           "|<%Html_Tag%>" + kComment},
      {"a blank template is the default one", " \r\n\t ", "x",
       std::string("<title>Error occurred</title>") +
           [] {
             // The expected page for a blank template is the default template with its mark
             // replaced. 12 is the length of "<%HTML_TAG%>", and the default must hold that exact
             // mark, or find returns npos and replace throws std::out_of_range.
             std::string page = kDefaultWebPageTemplate;
             page.replace(page.find("<%HTML_TAG%>"), 12, kIntro + "<br>\r\n<br>\r\nx" + kOk);
             return page;
           }() +
           kComment},
      {"a hostile message stays text", "<b><%HTML_TAG%></b>",
       "<script>alert('x')</script> & \"q\"\r\nA  B   C \xe9\xff\nD\r",
       "<title>Error occurred</title><b>" + intro +
           "&lt;script&gt;alert(&#039;x&#039;)&lt;/script&gt; &amp; &quot;q&quot;<br>\r\n"
           "A&nbsp;&nbsp;B&nbsp;&nbsp; C \xe9\xff\nD\r" +
           kOk + "</b>" + kComment},
      {"entities in the message are escaped once, ampersand first", "<%HTML_TAG%>",
       "&lt; &amp;&quot;",
       "<title>Error occurred</title>" + intro + "&amp;lt; &amp;amp;&amp;quot;" + kOk + kComment},
  };
  // SCOPED_TRACE attaches the row's name to any failure, so the loop reports which row broke.
  for (const TPageCase& row : cases) {
    SCOPED_TRACE(row.Name);
    const TWebErrorPage page = BuildWebAnswerPage(
        kIntro, row.Content, row.Template, kDefaultWebPageTemplate, "Error occurred", 0x00C0FFEE);
    EXPECT_EQ(page.Page, row.Expected);
    // The identifier comment is returned on its own as well, and it is the same whatever the
    // template.
    EXPECT_EQ(page.IdentifierComment, kComment);
  }
}

TEST(WebErrorPage, IdentifierIsEightUpperCaseDigits_OkButtonOnlyWhenAsked) {
  // The template already has a title, so none is put in front, and false leaves out the OK button,
  // so the page is just the message and the comment.
  const TWebErrorPage page =
      BuildErrorPage("a", false, "<title>t</title><%HTML_TAG%>", "", "unused", 0xABCDEF01);
  EXPECT_EQ(page.Page, "<title>t</title>a<!-- ZuderaDod ID: ABCDEF01 -->");
  EXPECT_EQ(page.IdentifierComment, "<!-- ZuderaDod ID: ABCDEF01 -->");
  // With true, the OK button markup is appended straight after the escaped text.
  EXPECT_EQ(EscapeWebText("a", true), "a" + kOk);
}

TEST(WebErrorPage, HeaderText_StatusLineForCgiOnly_LengthInBytes) {
  // Content-Length is built from size(), which counts bytes, so these three bytes give 3.
  const std::string page = "\xe9t\xe9";  // three bytes whatever the code page
  EXPECT_EQ(WebResponseHeader(true, page.size()),
            "Status: 200 Error\r\nContent-Type: text/html\r\nContent-Length: 3\r\n"
            "Content:\r\n\r\n");
  // Without the CGI flag, the header starts at Content-Type and has no Status line.
  EXPECT_EQ(WebResponseHeader(false, 12345),
            "Content-Type: text/html\r\nContent-Length: 12345\r\nContent:\r\n\r\n");
}
