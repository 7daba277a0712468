// The ELDATA container read from blocks built byte by byte: both carriers,
// every layout, the version rules, the password probe, and damaged blocks.
#include <gtest/gtest.h>

#include "options/ECoreEldata.h"
#include "options/ECoreOptionStream.h"
#include "tests/engine/support/StreamFixtures.h"

namespace {

// A current-layout block with all four parts filled: option stream, three symbol entries, a
// password probe and a debug stream.
TBlockFixture CurrentBlock() {
  TBlockFixture block;
  TStreamFixture options;
  options.maxLoggedErrors = 21;
  // The option stream is written for format 6105 and carries maxLoggedErrors 21, which the reads
  // below check to see that the options arrived.
  block.optionStream = WriteOptionStream(6105, options);
  block.symbolTable = SymbolEntry(0, 0x1234, 0x40);
  const auto second = SymbolEntry(11, 0x2000, 0x10);
  // ID 0 appears twice so that the lookup test can show which of the duplicates wins.
  const auto repeated = SymbolEntry(0, 0x9999, 0x1);  // a later entry of the same ID
  block.symbolTable.insert(block.symbolTable.end(), second.begin(), second.end());
  block.symbolTable.insert(block.symbolTable.end(), repeated.begin(), repeated.end());
  // The probe is built from this password; readers match it only when "secret" is supplied.
  block.password = "secret";
  block.debugInfo = {'D', 'E', 'B', 'U', 'G', 0, 1, 2};
  return block;
}

// Settings whose ObtainPassword hands out the given password on the first request (attempt 0) and
// nothing on any later one.
TEldataReadSettings WithPassword(const std::string& password) {
  TEldataReadSettings settings;
  settings.ObtainPassword = [password](int attempt) -> std::optional<std::string> {
    return attempt == 0 ? std::optional<std::string>(password) : std::nullopt;
  };
  return settings;
}

}  // namespace

TEST(EldataResource, CurrentBlock_GivesOptionsSymbolsAndDebugInformation) {
  const TBlockFixture fixture = CurrentBlock();
  TDovaroModuleOptions options;
  TEldataContent content;
  ASSERT_TRUE(
      ReadEldataResource(WriteResourceBlock(fixture), options, content, WithPassword("secret")));
  EXPECT_EQ(options.MaxLoggedErrors(), 21u);
  EXPECT_EQ(content.FormatVersion, 6105);
  // The stamp is not set in CurrentBlock, so 45000.25 comes from the block builder's defaults.
  EXPECT_EQ(content.BuildStamp, 45000.25);
  // All three entries are kept in their stored order, the repeated ID 0 included; duplicates are
  // not removed on reading.
  ASSERT_EQ(content.SymbolTable.size(), 3u);
  EXPECT_EQ(content.SymbolTable[1], (TSymbolTableEntry{11, 0x2000, 0x10}));
  EXPECT_TRUE(content.PasswordValid);
  EXPECT_EQ(content.DebugPassword, "secret");
  ASSERT_TRUE(content.DebugInfo.has_value());
  EXPECT_EQ(*content.DebugInfo, fixture.debugInfo);
}

TEST(EldataResource, SymbolLookup_TakesTheFirstEntryAndYieldsNoneForAMissingId) {
  TDovaroModuleOptions options;
  TEldataContent content;
  ASSERT_TRUE(ReadEldataResource(WriteResourceBlock(CurrentBlock()), options, content,
                                 WithPassword("secret")));
  // IDs 0, 11 and 0 are stored; the first ID 0 entry (0x1234, 0x40) is returned, not the later
  // (0x9999, 0x1).
  const auto first = FindSymbolEntry(content.SymbolTable, 0);
  ASSERT_TRUE(first.has_value());
  // Whole entries compared: a reference to a packed field is misaligned.
  EXPECT_EQ(*first, (TSymbolTableEntry{0, 0x1234, 0x40}));
  // ID 1 is absent from the table, and an empty table finds nothing for any ID.
  EXPECT_FALSE(FindSymbolEntry(content.SymbolTable, 1).has_value());
  EXPECT_FALSE(FindSymbolEntry({}, 0).has_value());
}

TEST(EldataResource, WrongPassword_LeavesThePasswordFlagFalse) {
  TDovaroModuleOptions options;
  TEldataContent content;
  // A wrong password does not fail the read: the options and the debug stream still load, only
  // PasswordValid stays false.
  ASSERT_TRUE(ReadEldataResource(WriteResourceBlock(CurrentBlock()), options, content,
                                 WithPassword("guess")));
  EXPECT_FALSE(content.PasswordValid);
  EXPECT_EQ(options.MaxLoggedErrors(), 21u) << "the options load all the same";
  EXPECT_TRUE(content.DebugInfo.has_value());

  TEldataContent withoutPassword;
  // With no ObtainPassword the reader tries the empty password, which does not match the probe
  // made from "secret".
  ASSERT_TRUE(ReadEldataResource(WriteResourceBlock(CurrentBlock()), options, withoutPassword));
  EXPECT_FALSE(withoutPassword.PasswordValid) << "no request means the empty password";
}

TEST(EldataResource, FailedProbe_AsksASecondTimeOnlyForAnotherModule) {
  std::vector<int> attempts;
  TEldataReadSettings settings;
  settings.ObtainPassword = [&](int attempt) -> std::optional<std::string> {
    attempts.push_back(attempt);
    // Attempt 0 gets the wrong password and any later attempt the right one, so the number of
    // requests decides the outcome.
    return attempt == 0 ? "wrong" : "secret";
  };
  TDovaroModuleOptions options;
  TEldataContent own;
  // Without RetryPassword only attempt 0 is made, so the flag stays false and the recorded
  // attempts are just {0}.
  ASSERT_TRUE(ReadEldataResource(WriteResourceBlock(CurrentBlock()), options, own, settings));
  EXPECT_FALSE(own.PasswordValid);
  EXPECT_EQ(attempts, std::vector<int>{0});

  // With RetryPassword a failed first probe leads to attempt 1, whose "secret" matches and is
  // stored as DebugPassword.
  settings.RetryPassword = true;
  attempts.clear();
  TEldataContent other;
  ASSERT_TRUE(ReadEldataResource(WriteResourceBlock(CurrentBlock()), options, other, settings));
  EXPECT_TRUE(other.PasswordValid);
  EXPECT_EQ(other.DebugPassword, "secret");
  EXPECT_EQ(attempts, (std::vector<int>{0, 1}));
}

TEST(EldataResource, EmptyPasswordProbe_IsValidWithoutARequest) {
  TBlockFixture fixture = CurrentBlock();
  // A probe made from the empty password matches the empty password the reader tries when no
  // request is set up.
  fixture.password = "";
  TDovaroModuleOptions options;
  TEldataContent content;
  ASSERT_TRUE(ReadEldataResource(WriteResourceBlock(fixture), options, content));
  EXPECT_TRUE(content.PasswordValid);
}

TEST(EldataResource, LightRegistration_LoadsOptionsWithoutPasswordOrDebugInformation) {
  TEldataReadSettings settings = WithPassword("guess");
  // Light registration skips the probe check and the debug stream: PasswordValid is true despite
  // "guess", and DebugInfo stays empty.
  settings.LightRegistration = true;
  TDovaroModuleOptions options;
  TEldataContent content;
  ASSERT_TRUE(ReadEldataResource(WriteResourceBlock(CurrentBlock()), options, content, settings));
  EXPECT_EQ(options.MaxLoggedErrors(), 21u);
  EXPECT_TRUE(content.PasswordValid) << "no probe check";
  EXPECT_FALSE(content.DebugInfo.has_value());
}

TEST(EldataResource, FormatVersion601_ReadsAs6001) {
  TBlockFixture fixture = CurrentBlock();
  // Only stored versions 600, 601 and 602 are mapped to 6000, 6001 and 6002; 599 and 603 pass
  // through unchanged.
  fixture.storedVersion = 601;
  TStreamFixture stream;
  stream.firstTab = 3;  // kept as 3: version 6001 is a current stream
  fixture.optionStream = WriteOptionStream(6001, stream);
  TDovaroModuleOptions options;
  TEldataContent content;
  ASSERT_TRUE(
      ReadEldataResource(WriteResourceBlock(fixture), options, content, WithPassword("secret")));
  EXPECT_EQ(content.FormatVersion, 6001);
  EXPECT_EQ(options.FirstTab(), 3);
  EXPECT_EQ(NormaliseFormatVersion(600), 6000);
  EXPECT_EQ(NormaliseFormatVersion(602), 6002);
  EXPECT_EQ(NormaliseFormatVersion(603), 603);
  EXPECT_EQ(NormaliseFormatVersion(599), 599);
}

TEST(EldataResource, FormatVersion6106_IsRejected) {
  TBlockFixture fixture = CurrentBlock();
  // 6106 is one above the 6105 the fixtures write, and the resource reader refuses it before
  // storing any option.
  fixture.storedVersion = 6106;
  TDovaroModuleOptions options;
  TEldataContent content;
  EXPECT_FALSE(
      ReadEldataResource(WriteResourceBlock(fixture), options, content, WithPassword("secret")));
  EXPECT_TRUE(options.SameStoredValues(TDovaroModuleOptions())) << "nothing was read";
}

TEST(EldataResource, BothMagicValuesAreAcceptedAndOthersRejected) {
  // Only the two known magic values load; 0x200FAB10 and zero are refused.
  for (const std::uint32_t magic : {0x100FAB10u, 0x000FAB10u, 0x200FAB10u, 0u}) {
    SCOPED_TRACE(magic);
    TBlockFixture fixture = CurrentBlock();
    fixture.magic = magic;
    TDovaroModuleOptions options;
    TEldataContent content;
    const bool known = magic == 0x100FAB10u || magic == 0x000FAB10u;
    EXPECT_EQ(
        ReadEldataResource(WriteResourceBlock(fixture), options, content, WithPassword("secret")),
        known);
    if (known) {
      EXPECT_TRUE(content.PasswordValid) << "the probe holds the block's own magic";
    }
  }
}

TEST(EldataResource, OldLayouts_HoldOneContentStream) {
  // Versions below 500 hold a single content stream: no symbol table and no probe, so
  // PasswordValid is true even for the password "x".
  for (const int version : {421, 449, 450, 499}) {
    SCOPED_TRACE(version);
    // A fresh fixture rather than CurrentBlock, so only the option stream and the debug bytes are
    // set.
    TBlockFixture fixture;
    fixture.storedVersion = static_cast<std::uint16_t>(version);
    TStreamFixture stream;
    stream.maxLoggedErrors = 33;
    fixture.optionStream = WriteOptionStream(version, stream);
    fixture.debugInfo = {9, 8, 7};
    TDovaroModuleOptions options;
    TEldataContent content;
    ASSERT_TRUE(
        ReadEldataResource(WriteResourceBlock(fixture), options, content, WithPassword("x")));
    EXPECT_EQ(options.MaxLoggedErrors(), 33u);
    EXPECT_EQ(content.FormatVersion, version);
    EXPECT_TRUE(content.SymbolTable.empty());
    EXPECT_TRUE(content.PasswordValid) << "old blocks have no probe";
    EXPECT_EQ(content.DebugInfo, (std::vector<std::uint8_t>{9, 8, 7}));
  }
}

TEST(EldataResource, EveryTruncation_GivesNotLoadedWithoutCrashing) {
  const auto block = WriteResourceBlock(CurrentBlock());
  // Every prefix from length 0 up to one byte short of the whole block must be refused without a
  // crash.
  for (std::size_t length = 0; length < block.size(); ++length) {
    SCOPED_TRACE(length);
    TDovaroModuleOptions options;
    TEldataContent content;
    EXPECT_FALSE(ReadEldataResource(std::span(block).first(length), options, content,
                                    WithPassword("secret")));
  }
}

TEST(EldataResource, DamagedBytes_NeverCrashTheReader) {
  const auto block = WriteResourceBlock(CurrentBlock());
  int loaded = 0;
  for (std::size_t at = 0; at < block.size(); ++at) {
    auto damaged = block;
    // Each byte in turn is flipped by XOR with 0x5A; the read may succeed or fail but must not
    // crash.
    damaged[at] ^= 0x5A;
    TDovaroModuleOptions options;
    TEldataContent content;
    // The bool result adds 0 or 1, so loaded counts how many of the damaged blocks were still
    // accepted.
    loaded += ReadEldataResource(damaged, options, content, WithPassword("secret"));
  }
  // Damage to the magic, the version, the lengths or the zlib streams is
  // noticed; the stamp (8), the header flags (2), the SymbolTable (27) and the
  // probe (4, a wrong probe only clears the password flag) are not checked,
  // nor are a couple of bits of a zlib header.
  EXPECT_LE(loaded, 8 + 2 + 27 + 4 + 2);
}

TEST(EldataResource, EmptyOrCorruptCompressedStreams_AreNotLoaded) {
  TBlockFixture fixture = CurrentBlock();
  fixture.optionStream.clear();  // inflates to nothing
  TDovaroModuleOptions options;
  TEldataContent content;
  // An empty option stream fails the whole read rather than leaving the options at their defaults.
  EXPECT_FALSE(ReadEldataResource(WriteResourceBlock(fixture), options, content));

  auto block = WriteResourceBlock(CurrentBlock());
  block.resize(block.size() - 3);  // the debug stream loses its checksum
  EXPECT_FALSE(ReadEldataResource(block, options, content));
}

TEST(EldataResource, HeaderPeek_GivesTheLeakSettings) {
  // Peeking reads only the header, without inflating any stream, and gives the format version and
  // the leak settings.
  const auto header = PeekEldataHeader(WriteResourceBlock(CurrentBlock()));
  ASSERT_TRUE(header.has_value());
  EXPECT_EQ(header->FormatVersion, 6105);
  EXPECT_TRUE(header->HasHeaderFlags);
  EXPECT_EQ(header->HeaderLeakFlags, 0x1E);
  EXPECT_TRUE(header->HeaderUseMainOptions);
  TBlockFixture old;
  old.storedVersion = 5999;
  old.optionStream = WriteOptionStream(5999, TStreamFixture{});
  // A 5999 block is read without header flags, so HasHeaderFlags is false.
  EXPECT_FALSE(PeekEldataHeader(WriteResourceBlock(old))->HasHeaderFlags);
  // Two bytes are too short for a header, so the peek gives no value instead of failing loudly.
  EXPECT_FALSE(PeekEldataHeader(std::vector<std::uint8_t>{0x10, 0xAB}).has_value());
}

TEST(EldataAppended, BlockAndTrailer_AreRead) {
  TBlockFixture fixture = CurrentBlock();
  fixture.storedVersion = 6105;
  const auto block = WriteAppendedBlock(fixture);
  // The trailer pairs the block length with a magic; AppendedBlockLength gives the length back
  // only when the magic is known.
  const auto trailer = AppendedTrailer(static_cast<std::uint32_t>(block.size()), 0x000FAB10);
  EXPECT_EQ(AppendedBlockLength(trailer), block.size());
  EXPECT_FALSE(AppendedBlockLength(AppendedTrailer(4, 0x12345678)).has_value());

  TDovaroModuleOptions options;
  TEldataContent content;
  ASSERT_TRUE(ReadEldataAppended(block, options, content));
  EXPECT_EQ(options.MaxLoggedErrors(), 21u);
  EXPECT_EQ(content.BuildStamp, 45000.25);
  // The appended block yields no symbols and a valid password flag even though CurrentBlock sets
  // the password "secret".
  EXPECT_TRUE(content.SymbolTable.empty());
  EXPECT_TRUE(content.PasswordValid);
  EXPECT_EQ(content.DebugInfo, fixture.debugInfo);
}

TEST(EldataAppended, VersionIsTakenAsStored) {
  TBlockFixture fixture;
  fixture.storedVersion = 9000;  // not compared with the engine's version
  fixture.optionStream = WriteOptionStream(9000, TStreamFixture{});
  TDovaroModuleOptions options;
  TEldataContent content;
  ASSERT_TRUE(ReadEldataAppended(WriteAppendedBlock(fixture), options, content));
  // The appended reader keeps 9000 as stored, whereas the resource reader refuses 6106.
  EXPECT_EQ(content.FormatVersion, 9000);
  const auto block = WriteAppendedBlock(fixture);
  // One byte short of the full block is still refused.
  EXPECT_FALSE(ReadEldataAppended(std::span(block).first(block.size() - 1), options, content));
}

TEST(EldataWriter, BlocksOfTheWriterReadBack) {
  TDovaroModuleOptions source;
  // Non-default values and a filter make the comparison after reading meaningful.
  source.SetWebDelivery(6);
  source.Filters().Add({true, "EInOutError", "", 2, 3, 1, 0});
  TEldataBlockInput input = EldataInputFor(source);
  input.BuildStamp = 46000.5;
  input.SymbolTable = {{0, 0x10, 0x20}, {17, 0x30, 0x40}};
  input.DebugPassword = "pw";
  input.DebugInfo = {1, 2, 3};
  // EldataInputFor fills the leak flags and the main-options flag from the options, before the
  // test sets the other fields.
  EXPECT_EQ(input.HeaderLeakFlags, 0x1E);
  EXPECT_TRUE(input.HeaderUseMainOptions) << "the default BehaviourFlags hold UseMainModuleOptions";

  TDovaroModuleOptions loaded;
  TEldataContent content;
  ASSERT_TRUE(
      ReadEldataResource(WriteEldataResourceBlock(input), loaded, content, WithPassword("pw")));
  EXPECT_TRUE(loaded.SameStoredValues(source));
  EXPECT_EQ(content.SymbolTable, input.SymbolTable);
  EXPECT_TRUE(content.PasswordValid);
  EXPECT_EQ(content.DebugInfo, input.DebugInfo);

  const auto appended = WriteEldataAppendedBlock(input);
  // The trailer is the block's last kAppendedTrailerSize bytes; the length it gives marks the
  // block as the leading bytes before it.
  const auto length = AppendedBlockLength(std::span(appended).last(kAppendedTrailerSize));
  ASSERT_TRUE(length.has_value());
  TDovaroModuleOptions fromAppended;
  TEldataContent appendedContent;
  ASSERT_TRUE(
      ReadEldataAppended(std::span(appended).first(*length), fromAppended, appendedContent));
  EXPECT_TRUE(fromAppended.SameStoredValues(source));
  EXPECT_EQ(appendedContent.BuildStamp, 46000.5);
}
