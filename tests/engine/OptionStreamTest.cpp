// The option stream: the current writer, the reader for every older data
// version, the scrambled strings and their line-break rule.
#include <gtest/gtest.h>

#include "options/ECoreOptionStream.h"
#include "platform/runtime/Exception.h"
#include "tests/engine/support/StreamFixtures.h"

namespace {

// Wraps the bytes in a TByteReader, loads them at the given data version and then checks that no
// byte is left over, so a loader that reads too few bytes for some version fails here even when
// every field it did read looks right.
void Load(TDovaroModuleOptions& options, const std::vector<std::uint8_t>& stream, int version) {
  TByteReader reader(stream);
  options.LoadFromStream(reader, version);
  EXPECT_EQ(reader.Remaining(), 0u) << "the reader must consume the whole stream";
}

// Every stored field set to something other than its default.
void ChangeEverything(TDovaroModuleOptions& o) {
  o.SetBuildFlag(true);
  o.SetApplyFilters(false);
  o.SetLogFlags(0x3F);
  o.SetReportInMessageBody(true);
  o.SetWriteLogFile(false);
  o.SetFirstTab(4);
  o.SetFreezeWatch(true);
  o.SetFreezeTimeoutSecs(17);
  o.SetSmtpSender("me@example.org");
  o.SetSmtpServer("smtp.example.org");
  o.SetSmtpServerPort(587);
  o.SetSmtpLogin("user");
  o.SetSmtpAuthPassword("pass");
  o.SetTerminateAction(1);
  // Any nonzero count works here, because a count of zero is stored as one and would not be a
  // value the loader can give back.
  o.SetMaxLoggedErrors(5);
  o.SetTerminateButtonAfter(0);
  o.SetMailRecipients("a@example.org;b@example.org");
  o.SetMailSubjectText("Bug");
  o.SetMailDelivery(3);
  // The mask keeps the pattern inside the 48 items, since the setter drops any higher bits and the
  // value read back would then differ from the one set.
  o.SetGeneralFieldsShown(0x0000A5A5A5A5A5A5 & kAllGeneralFieldsShown);
  o.SetLogFolder("%TEMP%\\logs");
  o.SetWebDelivery(6);
  o.SetWebAddress("http://tracker.example.org/");
  o.SetWebLogin("w");
  o.SetWebAuthPassword("wp");
  o.SetWebServerPort(8080);
  o.SetExtraAttachments("x.txt; y.txt");
  o.SetSendFlags(0x03FF);
  o.SetDialogFlags(0x0250);
  o.SetDialogAutoCloseSecs(90);
  o.SetSupportPageAddress("http://support.example.org/");
  o.SetWebPageTemplate("<b>%s</b>");
  o.SetStackFlags(0x13);
  o.SetBehaviourFlags(0x01FF);
  o.SetLeakFlags(0x81);
  o.SetCrashBurstAction(0);
  o.SetCrashBurstCount(99);
  o.SetCrashBurstMinutes(15);
  o.SetOutputFileFlags(0xF0);
  o.SetDialogKind(3);
  o.SetProxyServer("proxy.example.org");
  o.SetProxyLogin("pl");
  o.SetProxyAuthPassword("pp");
  o.SetProxyServerPort(3128);
  o.SetTrackerLogin("tl");
  o.SetTrackerAuthPassword("tp");
  o.SetTrackerAssignee("ta");
  o.SetTrackerProjectName("project");
  o.SetTrackerCategoryName("category");
  o.SetTrackerTrialAccount("trial");
  o.SetArchivePassword("zip");
  // The CR LF sits in the middle, so the rule that trims a final line break does not apply and the
  // text must come back unchanged.
  o.SetMailBodyText("Hello\r\nthere");
  // Two filters with different settings, so the round trip has to keep their order and every
  // member of each one.
  o.Filters().Add({false, "EAccessViolation", "Bad address", 1, 4, 2, 2});
  o.Filters().Add({true, "EAbort", "", 0, 0, 0, 0});
  // Each customized text gets its own index in its value, so a text written or read at the wrong
  // index shows up as a mismatch.
  for (int i = 0; i < kCustomizedTextCount; ++i)
    o.SetText(TTextId(i), "Custom text " + std::to_string(i));
  o.SetTextsLanguage("Italiano");
}

}  // namespace

// The round trip runs at kEngineDataVersion, the version the writer uses, so none of the
// old-version conversions take part.
TEST(OptionStream, SaveThenLoad_ReproducesEveryStoredField) {
  TDovaroModuleOptions saved;
  ChangeEverything(saved);
  TDovaroModuleOptions defaults;
  // Guards the fixture: if ChangeEverything stopped changing anything, the round trip below would
  // pass even with a writer that writes nothing.
  ASSERT_FALSE(saved.Values() == defaults.Values()) << "the fixture must change the fields";
  // Every scalar field differs from its default, so a field the writer skips shows.
#define DOVARO_OPTION(type, name, initial, form, setter) \
  EXPECT_NE(saved.name(), defaults.name()) << #name;
#include "options/ECoreOptionFields.inc"
#undef DOVARO_OPTION

  TDovaroModuleOptions loaded;
  Load(loaded, SaveOptionsToBytes(saved), kEngineDataVersion);
  // SameStoredValues compares everything at once, including filters and texts; the field-by-field
  // loop below then names the scalar field that differs.
  EXPECT_TRUE(loaded.SameStoredValues(saved));
#define DOVARO_OPTION(type, name, initial, form, setter) \
  EXPECT_EQ(loaded.name(), saved.name()) << #name;
#include "options/ECoreOptionFields.inc"
#undef DOVARO_OPTION
}

// ReproduceNote, RequestedTerminateAction, PreBuildCommand and the enabled state are set on the
// saved object, yet the loaded object must show only its own starting values for them.
TEST(OptionStream, SaveThenLoad_LeavesTheUnstoredFieldsAlone) {
  TDovaroModuleOptions saved;
  saved.SetEnabled(false);
  saved.ReproduceNote = "clicked twice";
  saved.RequestedTerminateAction = 2;
  saved.PreBuildCommand = "prebuild.bat";
  TDovaroModuleOptions loaded;
  Load(loaded, SaveOptionsToBytes(saved), kEngineDataVersion);
  // loaded is a new object, so these are its defaults; none of the values set on saved crosses the
  // stream.
  EXPECT_TRUE(loaded.Enabled());
  EXPECT_EQ(loaded.ReproduceNote, "");
  EXPECT_EQ(loaded.RequestedTerminateAction, 0);
  EXPECT_EQ(loaded.PreBuildCommand, "");
}

// Two old filters go in and one comes out: the load clears the list before reading, instead of
// appending to it.
TEST(OptionStream, Load_ReplacesTheFiltersInsteadOfAddingToThem) {
  TDovaroModuleOptions saved;
  saved.Filters().Add({true, "EOne", "", 2, 3, 1, 0});
  TDovaroModuleOptions loaded;
  loaded.Filters().Add({true, "EOld", "", 0, 0, 0, 0});
  loaded.Filters().Add({true, "EOlder", "", 0, 0, 0, 0});
  Load(loaded, SaveOptionsToBytes(saved), kEngineDataVersion);
  ASSERT_EQ(loaded.Filters().Count(), 1);
  EXPECT_EQ(loaded.Filters().Item(0).FilterClassName, "EOne");
}

// A string is written as a four-byte length, low byte first, and then each character XORed with
// kScrambleKey; with 11 bytes of fields before it, "AB" fills bytes 11 to 16.
TEST(OptionStream, Strings_AreStoredScrambledWithTheirLength) {
  TDovaroModuleOptions options;
  options.SetSmtpSender("AB");
  const auto bytes = SaveOptionsToBytes(options);
  // BuildFlag, ApplyFilters, LogFlags, ReportInMessageBody, WriteLogFile,
  // FirstTab, FreezeWatch, FreezeTimeoutSecs (4): SmtpSender at 11.
  ASSERT_GT(bytes.size(), 17u);
  // Length 2 as {2, 0, 0, 0}, then the two scrambled characters, six bytes in all.
  const std::vector<std::uint8_t> expected = {2, 0, 0, 0, 'A' ^ kScrambleKey, 'B' ^ kScrambleKey};
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 11, bytes.begin() + 17), expected);
}

// A final CR LF is dropped only when it is the first CR LF in the text; a lone character, a CR LF
// in the middle or a reversed LF CR is left as it is.
TEST(OptionStream, FinalLineBreak_IsTrimmedOnlyWhenItIsTheFirstOne) {
  struct Case {
    const char* stored;
    const char* loaded;
  } cases[] = {
      {"abc\r\n", "abc"},                // three letters and CR LF: stored as 3 bytes
      {"\r\n", ""},                      // just CR LF: stored empty
      {"a", "a"},                        // one character: unchanged
      {"\n", "\n"},                      // one character, even a line feed
      {"ab\r\ncd", "ab\r\ncd"},          // CR LF in the middle stays
      {"ab\r\ncd\r\n", "ab\r\ncd\r\n"},  // the first CR LF is not at the end: kept
      {"ab\n\r", "ab\n\r"},              // LF CR is no CR LF
      {"", ""},
  };
  // Each case goes through a save and load and also through TrimFinalLineBreak directly, so the
  // stream and the helper must apply the same rule.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.stored)));
    TDovaroModuleOptions saved;
    saved.SetMailBodyText(c.stored);
    TDovaroModuleOptions loaded;
    Load(loaded, SaveOptionsToBytes(saved), kEngineDataVersion);
    EXPECT_EQ(loaded.MailBodyText(), c.loaded);
    EXPECT_EQ(TrimFinalLineBreak(c.stored), c.loaded);
  }
}

// A stream written at version 6105 that holds zero loads as one, the same rule the setter keeps.
TEST(OptionStream, MaxLoggedErrorsZero_LoadsAsOne) {
  TStreamFixture fixture;
  fixture.maxLoggedErrors = 0;
  TDovaroModuleOptions options;
  Load(options, WriteOptionStream(6105, fixture), 6105);
  EXPECT_EQ(options.MaxLoggedErrors(), 1u);
}

// Reads a fixture stream at 6105 and checks one value from each group: scalars, the 48-bit item
// set, the flag words, the filters and the texts.
TEST(OptionStream, CurrentFixture_ReadsEveryField) {
  TStreamFixture fixture;
  fixture.generalFields = 0x123456789ABC;
  fixture.filters = {{false, "EFixture", "Message", 1, 4, 2, 1}};
  // Only indexes 0 and 157 are given; the fixture writes every other text as "Text " followed by
  // its index, which the check on text 68 depends on.
  fixture.texts = {{0, "First"}, {157, "Last"}};
  TDovaroModuleOptions o;
  Load(o, WriteOptionStream(6105, fixture), 6105);
  EXPECT_TRUE(o.BuildFlag());
  EXPECT_FALSE(o.ApplyFilters());
  EXPECT_EQ(o.FirstTab(), 4);
  EXPECT_EQ(o.FreezeTimeoutSecs(), 45u);
  EXPECT_EQ(o.SmtpServerPort(), 2525);
  EXPECT_EQ(o.TerminateAction(), 1);
  EXPECT_EQ(o.MailDelivery(), 3);
  // At 6105 the 48 item bits are read as stored, with no widening.
  EXPECT_EQ(o.GeneralFieldsShown(), 0x123456789ABCu);
  EXPECT_EQ(o.LogFolder(), "C:\\Fixture\\Logs");
  EXPECT_EQ(o.SendFlags(), 0x03FF);
  EXPECT_EQ(o.DialogFlags(), 0x02A5);
  EXPECT_EQ(o.StackFlags(), 0x05);
  EXPECT_EQ(o.BehaviourFlags(), 0x01A1);
  EXPECT_EQ(o.LeakFlags(), 0x03);
  EXPECT_EQ(o.DialogKind(), 3);
  EXPECT_EQ(o.ProxyServerPort(), 3128);
  EXPECT_EQ(o.ArchivePassword(), "zip");
  ASSERT_EQ(o.Filters().Count(), 1);
  EXPECT_EQ(o.Filters().Item(0),
            (TDovaroExceptionFilter{false, "EFixture", "Message", 1, 4, 2, 1}));
  EXPECT_EQ(o.MailBodyText(), "Body");
  EXPECT_EQ(o.StoredText(TTextId::InformationCaption), "First");
  EXPECT_EQ(o.StoredText(TTextId::TotalMemoryLabel), "Text 68");
  EXPECT_EQ(o.StoredText(TTextId::InvalidEmail), "Last");
  EXPECT_EQ(o.TextsLanguage(), "Fixture");
}

// A version-5999 stream maps tab 3 to 5 and leaves the others alone; the same bytes at 6000 keep
// 3, so the mapping ends at 6000.
TEST(OptionStream, Version5999_FirstTabOfThreeBecomesFive) {
  for (const int tab : {3, 2, 5}) {
    SCOPED_TRACE(tab);
    TStreamFixture fixture;
    fixture.firstTab = static_cast<std::uint8_t>(tab);
    TDovaroModuleOptions options;
    Load(options, WriteOptionStream(5999, fixture), 5999);
    EXPECT_EQ(options.FirstTab(), tab == 3 ? 5 : tab);
    TDovaroModuleOptions current;
    Load(current, WriteOptionStream(6000, fixture), 6000);
    EXPECT_EQ(current.FirstTab(), tab);
  }
}

// Up to version 421 the timeout is stored in milliseconds and divided by 1000: 5000 loads as 5
// seconds. From 422 the same 5000 is already seconds.
TEST(OptionStream, Version421_FreezeTimeoutInMillisecondsBecomesSeconds) {
  TStreamFixture fixture;
  fixture.freezeTimeout = 5000;
  TDovaroModuleOptions old;
  Load(old, WriteOptionStream(421, fixture), 421);
  EXPECT_EQ(old.FreezeTimeoutSecs(), 5u);
  TDovaroModuleOptions newer;
  Load(newer, WriteOptionStream(422, fixture), 422);
  EXPECT_EQ(newer.FreezeTimeoutSecs(), 5000u);
}

// A version-400 stream does not hold these fields, so each keeps the new object's value; 7 differs
// from the default of 32, which shows that value came from the stream.
TEST(OptionStream, Version400_LacksEverythingFromWriteLogFileToTheSmtpFields) {
  TStreamFixture fixture;
  TDovaroModuleOptions o;
  Load(o, WriteOptionStream(400, fixture), 400);
  EXPECT_TRUE(o.WriteLogFile());  // default kept
  EXPECT_EQ(o.FirstTab(), 0);
  EXPECT_FALSE(o.FreezeWatch());
  EXPECT_EQ(o.SmtpServer(), "");
  EXPECT_EQ(o.SmtpSender(), kDefaultSmtpSender);
  EXPECT_EQ(o.MaxLoggedErrors(), 7u);       // present in every version
  EXPECT_EQ(o.WebDelivery(), 0);            // from 500
  EXPECT_EQ(o.TextsLanguage(), "English");  // from 6000
}

// Below 500 a separate dialog byte sets DialogKind, to 0 for no dialog or 2. Below 450 the byte is
// inverted: 449 with 1 gives 0. From 450, 1 gives 2 and 0 gives 0.
TEST(OptionStream, OldStreams_FoldTheirExtraBytesIntoTheCurrentFields) {
  struct Case {
    int version;
    std::uint8_t showDialog;
    bool dialogKindZero;
  } cases[] = {
      {449, 1, true},  // below 450 the byte is inverted: 1 means no dialog
      {449, 0, false}, {450, 0, true}, {450, 1, false}, {499, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    TStreamFixture fixture;
    fixture.oldShowDialog = c.showDialog;
    TDovaroModuleOptions o;
    Load(o, WriteOptionStream(c.version, fixture), c.version);
    EXPECT_EQ(o.DialogKind(), c.dialogKindZero ? 0 : 2);
  }
}

// Between 450 and 499 three bytes set the send bits one by one: the default 0x0051 loses the two
// default-on bits and gains SendWholeLog, leaving 0x0040 | SendWholeLog.
TEST(OptionStream, Versions450To499_SetTheSendFlagsFromThreeBytes) {
  TStreamFixture fixture;
  fixture.oldSendBits[0] = 1;  // SendWholeLog on
  fixture.oldSendBits[1] = 0;  // SendScreenshotImage off (default on)
  fixture.oldSendBits[2] = 0;  // SendShowProgress off (default on)
  fixture.oldOwnLook = 1;
  TDovaroModuleOptions o;
  Load(o, WriteOptionStream(480, fixture), 480);
  EXPECT_EQ(o.SendFlags(), 0x0040 | SendWholeLog);
  EXPECT_EQ(o.DialogFlags(), 0x018F | DlgOwnLook);
  // The second load starts with DlgOwnLook already set; a zero byte must clear it, so the byte
  // replaces the bit rather than only adding it.
  fixture.oldOwnLook = 0;
  TDovaroModuleOptions withoutOwnLook;
  withoutOwnLook.SetDialogFlags(0x018F | DlgOwnLook);
  Load(withoutOwnLook, WriteOptionStream(480, fixture), 480);
  EXPECT_EQ(withoutOwnLook.DialogFlags(), 0x018F);
}

// Below 6000 a keep byte of zero sets TerminateAction to 0 and also clears
// RequestedTerminateAction, a field the stream does not otherwise touch.
TEST(OptionStream, Below6000_TerminateByteZeroClearsTheTerminateActions) {
  TStreamFixture fixture;
  fixture.terminateAction = 2;
  fixture.oldTerminateKeep = 0;
  TDovaroModuleOptions o;
  o.RequestedTerminateAction = 1;
  Load(o, WriteOptionStream(5000, fixture), 5000);
  EXPECT_EQ(o.TerminateAction(), 0);
  EXPECT_EQ(o.RequestedTerminateAction, 0);
  // Same object loaded again, now with the keep byte set: the stored action 2 is used as it
  // stands.
  fixture.oldTerminateKeep = 1;
  Load(o, WriteOptionStream(5000, fixture), 5000);
  EXPECT_EQ(o.TerminateAction(), 2);
}

// Below 450 a stored 0 stays 0, and any other value becomes 2 when an SMTP server is given and 1
// when it is empty: {3, "", 1} shows the last case.
TEST(OptionStream, Below450_MailDeliveryFollowsTheSmtpServer) {
  struct Case {
    std::uint8_t stored;
    const char* server;
    int expected;
  } cases[] = {{0, "smtp", 0}, {3, "smtp", 2}, {1, "smtp", 2}, {3, "", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.stored} << " " << c.server);
    TStreamFixture fixture;
    fixture.mailDelivery = c.stored;
    fixture.smtpServer = c.server;
    TDovaroModuleOptions o;
    Load(o, WriteOptionStream(430, fixture), 430);
    EXPECT_EQ(o.MailDelivery(), c.expected);
  }
}

// Before 6000 the dialog and behaviour flags are one byte each, so 0x02A5 loads as 0xA5. The send
// flags lose bit 0x0200 (0x03FF becomes 0x01FF) and the stack flags gain StackNoRoutineNames.
TEST(OptionStream, Below6000_NarrowSetsAndMissingFields) {
  TStreamFixture fixture;
  fixture.sendFlags = 0x03FF;
  fixture.dialogFlags = 0x02A5;     // one byte stored: 0xA5
  fixture.behaviourFlags = 0x01A1;  // one byte stored: 0xA1
  fixture.stackFlags = 0x05;
  TDovaroModuleOptions o;
  Load(o, WriteOptionStream(5500, fixture), 5500);
  EXPECT_EQ(o.SendFlags(), 0x01FF);  // FileNameWithComputer cleared
  EXPECT_EQ(o.DialogFlags(), 0x00A5);
  EXPECT_EQ(o.BehaviourFlags(), 0x00A1);
  EXPECT_EQ(o.StackFlags(), 0x05 | StackNoRoutineNames);
  // These four equal the defaults of a new object, because the stream does not yet hold them.
  EXPECT_EQ(o.LeakFlags(), 0x1E);  // not stored before 6000
  EXPECT_EQ(o.DialogKind(), 2);    // from 6000
  EXPECT_EQ(o.ProxyServerPort(), 8080);
  EXPECT_EQ(o.ArchivePassword(), "");
}

// Before 6000 a filter is only a class name and a message. The stored false is ignored: each loads
// as enabled, with second setting 2 when the message is not empty and 0 when it is.
TEST(OptionStream, Below6000_FiltersAreTwoStringsWithFixedSettings) {
  TStreamFixture fixture;
  fixture.filters = {{false, "EWithMessage", "Shown instead", 0, 0, 0, 0},
                     {false, "ESilent", "", 0, 0, 0, 0}};
  TDovaroModuleOptions o;
  Load(o, WriteOptionStream(5999, fixture), 5999);
  ASSERT_EQ(o.Filters().Count(), 2);
  EXPECT_EQ(o.Filters().Item(0),
            (TDovaroExceptionFilter{true, "EWithMessage", "Shown instead", 2, 2, 0, 0}));
  EXPECT_EQ(o.Filters().Item(1), (TDovaroExceptionFilter{true, "ESilent", "", 2, 0, 0, 0}));
}

// Before 6000 a separate frozen text fills ApplicationFrozen only when it is not empty. The
// dropped text is read and then discarded, so text 68 keeps the "Text 68" the fixture wrote for
// it.
TEST(OptionStream, Below6000_FrozenTextAndTheDroppedText) {
  TStreamFixture fixture;
  fixture.oldFrozenText = "Frozen!";
  fixture.oldDroppedText = "dropped";
  TDovaroModuleOptions o;
  Load(o, WriteOptionStream(5999, fixture), 5999);
  EXPECT_EQ(o.StoredText(TTextId::ApplicationFrozen), "Frozen!");
  EXPECT_EQ(o.StoredText(TTextId::TotalMemoryLabel), "Text 68");
  fixture.oldFrozenText = "";
  TDovaroModuleOptions withoutFrozenText;
  Load(withoutFrozenText, WriteOptionStream(5999, fixture), 5999);
  EXPECT_EQ(withoutFrozenText.StoredText(TTextId::ApplicationFrozen),
            "The application seems to be frozen.");
}

// Texts join the stream in steps (420, 421, 450, 500, 6000), and text 17 is present up to 499 and
// gone from 500. A text absent from a version keeps its kDefaultCustomizedTexts entry.
TEST(OptionStream, TextsAbsentInAVersion_KeepTheirDefaults) {
  struct Case {
    int index;
    int version;
    bool present;
  } cases[] = {
      {20, 419, false},   {20, 420, true},   {19, 420, false},  {19, 421, true},  {9, 449, false},
      {9, 450, true},     {47, 449, false},  {110, 449, false}, {110, 450, true}, {25, 499, false},
      {25, 500, true},    {75, 499, false},  {41, 5999, false}, {41, 6000, true}, {17, 499, true},
      {17, 500, false},   {18, 5999, false}, {18, 6000, true},  {2, 5999, false}, {30, 5999, false},
      {157, 5999, false}, {157, 6000, true}, {0, 400, true},    {68, 449, false}, {68, 450, true},
      {153, 6105, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "text " << c.index << " in version " << c.version);
    EXPECT_EQ(TextExistsInVersion(c.index, c.version), c.present);
    TDovaroModuleOptions o;
    Load(o, WriteOptionStream(c.version, TStreamFixture{}), c.version);
    EXPECT_EQ(o.StoredText(TTextId(c.index)),
              c.present ? "Text " + std::to_string(c.index) : kDefaultCustomizedTexts[c.index]);
  }
}

// Items added after a stream's version are switched on. The stored bits fill the remaining items
// in order, so a stored 0 gives exactly the mask of new items.
TEST(OptionStream, GeneralFieldsShown_OldWidthsAreWidenedToTheCurrentItems) {
  // Below 500: items 4, 5, 9, 12-15, 22-25, 30-35, 41-47 are new; 24 stored bits fill the rest.
  EXPECT_EQ(WidenGeneralFieldsShown(0, 499), 0xFE0FC3C0F230ull);
  // All 24 stored bits set, together with the 24 new items, give all 48 items.
  EXPECT_EQ(WidenGeneralFieldsShown(0xFFFFFF, 499), kAllGeneralFieldsShown);
  // Stored bit 0 is item 0, bit 4 is item 6 (items 4 and 5 are new), bit 23 item 40.
  EXPECT_EQ(WidenGeneralFieldsShown(1u << 4, 499) & ~WidenGeneralFieldsShown(0, 499), 1ull << 6);
  EXPECT_EQ(WidenGeneralFieldsShown(1u << 23, 499) & ~WidenGeneralFieldsShown(0, 499), 1ull << 40);
  // 500 to 5999: items 5, 9, 12-15, 22-25, 33-35, 40, 47 are new; 33 stored bits fill the rest.
  EXPECT_EQ(WidenGeneralFieldsShown(0, 500), 0x810E03C0F220ull);
  // 33 stored bits plus 15 new items give all 48.
  EXPECT_EQ(WidenGeneralFieldsShown(0x1FFFFFFFF, 5999), kAllGeneralFieldsShown);
  EXPECT_EQ(WidenGeneralFieldsShown(1ull << 32, 5999) & ~WidenGeneralFieldsShown(0, 5999),
            1ull << 46);
  // From 6000 the 48 bits are stored as they are.
  EXPECT_EQ(WidenGeneralFieldsShown(0x123, 6000), 0x123u);

  // The loader applies the same widening: a stored 0 at 5000 gives the 500-to-5999 new-item mask.
  TStreamFixture fixture;
  fixture.generalFields = 0;
  TDovaroModuleOptions o;
  Load(o, WriteOptionStream(5000, fixture), 5000);
  EXPECT_EQ(o.GeneralFieldsShown(), 0x810E03C0F220ull);
}

// Cuts at 0, 1, 12 and one byte short of the end each throw EReadError, and the update depth is
// back at 0 after the failure.
TEST(OptionStream, TruncatedStream_RaisesAReadErrorAndPublishesNothing) {
  const auto stream = SaveOptionsToBytes(TDovaroModuleOptions());
  for (const std::size_t length :
       {std::size_t{0}, std::size_t{1}, std::size_t{12}, stream.size() - 1}) {
    SCOPED_TRACE(length);
    TDovaroModuleOptions o;
    TByteReader reader(std::span<const std::uint8_t>(stream).first(length));
    EXPECT_THROW(o.LoadFromStream(reader, kEngineDataVersion), EReadError);
    EXPECT_EQ(o.UpdateDepth(), 0);
  }
}

// The reader carries version 5999, and the load without a version uses it: tab 3 becomes 5, which
// only the 5999 rule does.
TEST(OptionStream, LoadWithoutVersion_UsesTheVersionTheStreamCarries) {
  TStreamFixture fixture;
  fixture.firstTab = 3;
  const auto stream = WriteOptionStream(5999, fixture);
  TDovaroModuleOptions o;
  TByteReader reader(stream, 5999);
  o.LoadFromStream(reader);
  EXPECT_EQ(o.FirstTab(), 5);
}
