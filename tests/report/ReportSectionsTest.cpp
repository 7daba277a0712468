// The values from the exception, the sections inserted later, the e-mail
// patch and the CPU block without readable memory.
#include <gtest/gtest.h>

#include "options/ECoreOptionFlags.h"
#include "report/EReportSections.h"
#include "report/EReportText.h"
#include "report/EReportValues.h"
#include "tests/report/ReportFixture.h"

namespace {

// Builds the message from the exception, the fixture's memory (for the system's record) and its
// address ranges (for the module name).
std::string Message(TReportFixture& fixture) {
  return ExceptionMessageText(fixture.Exception, fixture.Memory, fixture.AddressModules);
}

// What lies between the general sections and the call stack block.
std::string AfterGeneralSections(const std::string& text) {
  // Takes the text after the line of item 7.6, the last general item, up to the call stack title;
  // the +2 skips that line's CRLF, so the result starts with the blank line before the next
  // section.
  const auto stack = text.find("Call Stack Information:");
  const auto network = text.find("  7.6 DHCP");
  const auto end = text.find("\r\n", network) + 2;
  return text.substr(end, stack - end);
}

}  // namespace

TEST(ReportValues, Message_FullStopAddedCustomMessageFirstPlaceholderWithoutAnException) {
  struct TRow {
    const char* Case;
    bool Valid, IsException;
    const char* Message;
    const char* Custom;
    const char* Expected;
  };
  // A full stop is added unless already present, and never to an empty message. Without a valid
  // object or the Exception flag the placeholder is used. A custom message wins in every case,
  // even with neither.
  const TRow rows[] = {
      {"plain", true, true, "Disk full", "", "Disk full."},
      {"ends with a full stop", true, true, "Disk full.", "", "Disk full."},
      {"empty", true, true, "", "", ""},
      {"no Exception", true, false, "ignored", "", "Unknown error message."},
      {"no valid object", false, true, "ignored", "", "Unknown error message."},
      {"filter's message", true, true, "Disk full", "Archive locked", "Archive locked."},
      {"filter's message, no object", false, false, "", "Archive locked", "Archive locked."},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Case);
    TReportFixture fixture;
    fixture.Exception.ValidObject = row.Valid;
    fixture.Exception.IsException = row.IsException;
    fixture.Exception.Message = row.Message;
    fixture.Exception.CustomMessage = row.Custom;
    EXPECT_EQ(Message(fixture), row.Expected);
  }
}

TEST(ReportValues, Type_ClassNameTypeTextOrPlaceholder) {
  // ClassName by default, TypeText once set, and the placeholder when the object is invalid even
  // though TypeText is still set.
  TReportFixture fixture;
  EXPECT_EQ(ExceptionTypeText(fixture.Exception), "EInOutError");
  fixture.Exception.TypeText = "Automation error";
  EXPECT_EQ(ExceptionTypeText(fixture.Exception), "Automation error");
  fixture.Exception.ValidObject = false;
  EXPECT_EQ(ExceptionTypeText(fixture.Exception), "Unknown exception type");
}

TEST(ReportValues, AccessViolation_RebuiltFromTheRecordWithAndWithoutAModule) {
  struct TRow {
    const char* Case;
    std::uint32_t Address, Write, Target;
    const char* Message;
    const char* Expected;
  };
  // A message of another form gets the module's short system file name, while one already in the
  // runtime's own form is rebuilt with the file name of the long path. An address outside all
  // three fixture ranges drops the module part, and every rebuilt message ends with a full stop.
  const TRow rows[] = {
      {"read in the program, other message", kFaultAddress, 0, 0x00000004, "Access violation",
       "Access violation at address 0040100D in module 'BRISOL~1.EXE'. Read of address 00000004."},
      {"the runtime's own message: the long name", kFaultAddress, 1, 0x00000010,
       "Access violation at address 0040100D in module 'BRISOL~1.EXE'. Write of address 00000010",
       "Access violation at address 0040100D in module 'Brisole.exe'. Write of address 00000010."},
      {"outside every module", 0x00A00000, 0, 0x00A00000, "Access violation",
       "Access violation at address 00A00000. Read of address 00A00000."},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Case);
    TReportFixture fixture;
    fixture.Exception.Message = row.Message;
    fixture.PutAccessViolation(row.Address, row.Write != 0, row.Target);
    EXPECT_EQ(Message(fixture), row.Expected);
  }
}

TEST(ReportValues, KeptWithTheReport_TheRebuiltMessageAndTheValuesOfHiddenItems) {
  TReportFixture fixture;
  fixture.Exception.ClassName = "EAccessViolation";
  // The system's own text, without the module.
  fixture.Exception.Message = "Access violation at address 0040100D. Write of address 00000010";
  fixture.PutAccessViolation(kFaultAddress, true, 0x00000010);
  fixture.System.Values[siApplicationVersion] = "1.0.0.0";
  fixture.System.Values[siOsType] = "Microsoft Windows XP";
  fixture.System.Values[siOsBuild] = "2600";
  const TBugReport shown = BuildBugReport(fixture.Exception, fixture.Sources());
  // 1.3, 2.5, 2.6, 6.1 and 6.2 left out of the text.
  std::uint64_t hiddenBits = 0;
  // Clearing only these bits from kAllGeneralFieldsShown keeps every other item shown.
  for (const int bit : {2, 10, 11, 36, 37}) hiddenBits |= std::uint64_t{1} << bit;
  fixture.Options.SetGeneralFieldsShown(kAllGeneralFieldsShown & ~hiddenBits);
  const TBugReport hidden = BuildBugReport(fixture.Exception, fixture.Sources());
  EXPECT_EQ(hidden.Text.find("  2.6 "), std::string::npos);
  for (const TBugReport* report : {&shown, &hidden}) {
    SCOPED_TRACE(report == &shown ? "shown" : "hidden");
    // Both reports keep the message rebuilt from the record, naming the module by its short system
    // file name and ending with a full stop, whether or not the text shows it.
    EXPECT_EQ(report->ExceptionMessage,
              "Access violation at address 0040100D in module 'BRISOL~1.EXE'. Write of address "
              "00000010.");
    EXPECT_EQ(report->ExceptionType, "EAccessViolation");
    EXPECT_EQ(report->Version, "1.0.0.0");
    EXPECT_EQ(report->OsType, "Microsoft Windows XP");
    EXPECT_EQ(report->OsBuild, "2600");
  }
  // The value the text shows is the same one.
  EXPECT_NE(shown.Text.find("2.6 Message"), std::string::npos);
  // The shown text carries that exact value after its label, ended by CRLF.
  EXPECT_NE(shown.Text.find(": " + shown.ExceptionMessage + "\r\n"), std::string::npos)
      << shown.GeneralText;
}

TEST(ReportValues, AccessViolation_UnreadableRecordKeepsTheExceptionsMessage) {
  TReportFixture fixture;
  fixture.Exception.IsAccessViolation = true;
  fixture.Exception.Message = "Access violation somewhere";
  fixture.Exception.OsRecordAddress = 0x00700000;  // nothing there
  EXPECT_EQ(Message(fixture), "Access violation somewhere.");
  // Address 0 means no record at all; in both cases the exception's own message is kept, with a
  // full stop.
  fixture.Exception.OsRecordAddress = 0;
  EXPECT_EQ(Message(fixture), "Access violation somewhere.");
}

TEST(ReportInsertions, CustomInformationThenRequest_BothNumberedEightInThatOrder) {
  TReportFixture fixture;
  // The request section is added only with LogAddReproduceText set.
  fixture.Options.SetLogFlags(fixture.Options.LogFlags() | LogAddReproduceText);
  TBugReport report = BuildBugReport(fixture.Exception, fixture.Sources());
  const std::string generalBefore = report.GeneralText;
  // Each pair is split at the equals sign and trimmed, and labels are padded to the longest:
  // Branch has six characters, so Seat gets two spaces before its colon.
  EXPECT_TRUE(AddCustomInformation(report, fixture.Options, {" Branch = Milano ", "Seat=4"}));
  // Lines after the first of the request are indented under the first value.
  EXPECT_TRUE(AddReproduceRequest(report, fixture.Options, "Open the archive\r\nthen save"));
  const std::string inserted =
      "\r\n"
      "Custom Information:\r\n"
      "--------------------\r\n"
      "  8.1 Branch: Milano\r\n"
      "  8.2 Seat  : 4\r\n"
      "\r\n"
      "Request:\r\n"
      "------------------------\r\n"
      "  8.1 : Open the archive\r\n"
      "        then save\r\n"
      "\r\n";
  EXPECT_EQ(AfterGeneralSections(report.Text), inserted);
  EXPECT_EQ(AfterGeneralSections(report.SendingText), inserted);
  // The general text now ends with the inserted sections.
  EXPECT_EQ(report.GeneralText, generalBefore + inserted.substr(0, inserted.size() - 2));
  EXPECT_EQ(report.Text.substr(0, report.GeneralText.size() + 2), report.GeneralText + "\r\n");
}

TEST(ReportInsertions, Skipped_WithoutTheirBitFlagOrData) {
  TReportFixture fixture;
  TBugReport report = BuildBugReport(fixture.Exception, fixture.Sources());
  const std::string before = report.Text;
  // Each call fails and changes nothing: no reproduce flag, an empty list, general bit 47 cleared,
  // then an empty request with the flag set.
  EXPECT_FALSE(AddReproduceRequest(report, fixture.Options, "steps"));  // no LogAddReproduceText
  EXPECT_FALSE(AddCustomInformation(report, fixture.Options, {}));
  fixture.Options.SetGeneralFieldsShown(kAllGeneralFieldsShown & ~(std::uint64_t{1} << 47));
  EXPECT_FALSE(AddCustomInformation(report, fixture.Options, {"a=b"}));
  fixture.Options.SetLogFlags(LogAddReproduceText);
  EXPECT_FALSE(AddReproduceRequest(report, fixture.Options, ""));
  EXPECT_EQ(report.Text, before);
}

TEST(ReportUserEmail, WrittenIntoItem33OfEveryText_UnchangedWhenHidden) {
  TReportFixture fixture;
  fixture.Exception.UserEmail = "old@example.com";
  TBugReport report = BuildBugReport(fixture.Exception, fixture.Sources());
  // The new value replaces item 3.3 in all three texts, and nothing of the old value remains.
  SetReportUserEmail(report, "mario.rossi@example.com");
  for (const std::string* text : {&report.GeneralText, &report.Text, &report.SendingText}) {
    EXPECT_NE(text->find("\r\n  3.3 Email     : mario.rossi@example.com\r\n  3.4 Company"),
              std::string::npos);
    EXPECT_EQ(text->find("old@example.com"), std::string::npos);
  }
  // With bit 18 cleared, item 3.3 is absent from the text, so setting the value leaves the text as
  // it was.
  fixture.Options.SetGeneralFieldsShown(kAllGeneralFieldsShown & ~(std::uint64_t{1} << 18));
  TBugReport hidden = BuildBugReport(fixture.Exception, fixture.Sources());
  const std::string before = hidden.Text;
  SetReportUserEmail(hidden, "mario.rossi@example.com");
  EXPECT_EQ(hidden.Text, before);
}

TEST(ReportCpu, WithoutContextOrReadableStack_RegistersUnknownAndNoDump) {
  TReportFixture fixture;
  fixture.Exception.ContextAddress = 0;
  fixture.Exception.StackPointer = 0x00700000;  // unreadable
  EXPECT_EQ(CpuBlock(fixture.Exception, fixture.Options, fixture.Memory),
            "Registers:\r\n"
            "-----------------------------\r\n"
            "EAX: ????       EDI: ????    \r\n"
            "EBX: ????       ESI: ????    \r\n"
            "ECX: ????       ESP: ????    \r\n"
            "EDX: ????       EIP: ????    \r\n"
            "\r\n"
            "Stack:               Memory Dump:\r\n"
            "------------------   "
            "---------------------------------------------------------------------------\r\n");
}

TEST(ReportCpu, ContextShorterThanItsHead_CountsAsNoContext) {
  TReportFixture fixture;
  // Removing 4 bytes at offset 200 leaves the context partly unreadable, and the registers show as
  // if there were none.
  fixture.Memory.Remove(kContextAddress + 200, 4);  // SegSs unreadable
  const std::string block = CpuBlock(fixture.Exception, fixture.Options, fixture.Memory);
  EXPECT_NE(block.find("EAX: ????       EDI: ????    \r\n"), std::string::npos);
  // The dump does not depend on the context.
  EXPECT_NE(block.find("0012FF00: 00402010 0040100D: E8 EE 0F 00 00 C9 C3 CC"), std::string::npos);
}

TEST(ReportCpu, DumpLines_Are96CharactersEach) {
  TReportFixture fixture;
  const std::string block = CpuBlock(fixture.Exception, fixture.Options, fixture.Memory);
  const std::string rule =
      "------------------   "
      "---------------------------------------------------------------------------\r\n";
  const std::string dump = block.substr(block.find(rule) + rule.size());
  // One 96-character line per stack word written by the fixture, 16 in all, each ending in CRLF at
  // positions 94 and 95.
  ASSERT_EQ(dump.size(), 16u * 96);
  for (std::size_t line = 0; line < 16; ++line) {
    SCOPED_TRACE(line);
    EXPECT_EQ(dump.substr(line * 96 + 94, 2), "\r\n");
  }
}
