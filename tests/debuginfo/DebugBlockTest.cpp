/*
 * Checks LocateInDebugBlock against the hand-written blocks of DebugBlockCases.h, one behaviour
 * per test: how each record form moves line and offset, which unit and record own an address, how
 * names are split and deciphered, and how version, password and damaged input change the answer.
 * Most tests go through Locate. It puts a block into a TDebugBlockModule at kHandle, places any
 * given prologue bytes in fabricated memory at kCodeBase plus their offset, and returns the names
 * and lines found, or nullopt when the lookup fails.
 */
#include <gtest/gtest.h>

#include <optional>

#include "DebugBlockCases.h"
#include "DebugBlockWriter.h"
#include "debuginfo/EDebugBlock.h"
#include "debuginfo/EDebugByteCursor.h"
#include "codecs/EBase64.h"
#include "tests/support/FabricatedMemory.h"

namespace {

constexpr std::uintptr_t kHandle = 0x10000000;
// Code offsets in the blocks and in the tests count from this address, both for the prologue bytes
// and for the address looked up.
constexpr std::uintptr_t kCodeBase = kHandle + 0x1000;
constexpr const char* kPassword = kBlockCasePassword;

struct Found {
  std::string Unit, Class, Routine;
  std::int32_t Line = 0, Offset = 0;
};

// Besides returning the names, every successful lookup is checked to be line-precise and to carry
// back the exact address asked for; a failed one gives nullopt, so tests can write EXPECT_FALSE on
// it.
std::optional<Found> Locate(const std::string& block, std::uint32_t offset,
                            std::uint16_t version = 6105, bool passwordValid = true,
                            const CodeBytes& code = {}) {
  TDebugBlockModule module;
  module.Block = AsBytes(block);
  module.Version = version;
  module.Password = kPassword;
  module.PasswordValid = passwordValid;
  module.Handle = kHandle;
  TFabricatedMemory reader;
  // The reader holds bytes only at the given offsets; with an empty map any code read finds
  // nothing, as in the tests that pass no prologues.
  for (const auto& [at, bytes] : code) reader.Put(kCodeBase + at, bytes);
  TCodeLocation location{};
  if (!LocateInDebugBlock(module, kCodeBase + offset, &reader, location)) return std::nullopt;
  EXPECT_EQ(location.Precision, lpLine);
  EXPECT_EQ(location.CodeAddress, kCodeBase + offset);
  return Found{location.SourceUnit.Str(), location.OwnerClass.Str(), location.RoutineName.Str(),
               location.SourceLine, location.RoutineLineOffset};
}

using W = DebugBlockWriter;

}  // namespace

TEST(DebugBlock, EveryRecordForm_ResolvesEachRangeToItsLine) {
  const std::string block = EveryFormBlock();
  struct Row {
    std::uint32_t offset;
    const char* routine;
    const char* ownerClass;
    std::int32_t line, lineOffset;
  } rows[] = {
      {0x100, "Create", "TAlpha", 10, 0},   {0x10F, "Create", "TAlpha", 10, 0},
      {0x110, "Create", "TAlpha", 12, 2},   {0x117, "Create", "TAlpha", 12, 2},
      {0x118, "Destroy", "TAlpha", 15, 0},  {0x17B, "Destroy", "TAlpha", 15, 0},
      {0x17C, "Destroy", "TAlpha", 35, 20}, {0x180, "FreeRoutine", "", 36, 1},
      {0x1FF, "FreeRoutine", "", 36, 1},    {0x200, "FreeRoutine", "", 16, 0},
      {0x23F, "FreeRoutine", "", 16, 0},    {0x240, "FreeRoutine", "", 1016, 981},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "offset 0x" << std::hex << row.offset);
    auto found = Locate(block, row.offset, 6105, true, EveryFormPrologues());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->Unit, "Alpha.cpp");
    EXPECT_EQ(found->Class, row.ownerClass);
    EXPECT_EQ(found->Routine, row.routine);
    EXPECT_EQ(found->Line, row.line);
    EXPECT_EQ(found->Offset, row.lineOffset);
  }
}

// EveryFormBlock's unit covers 0x100 to 0x2FF: the last record answers up to 0x2FF, and one byte
// past either end finds nothing.
TEST(DebugBlock, LastRecord_OwnsUpToTheUnitsLastByteAndNoFurther) {
  const std::string block = EveryFormBlock();
  auto last = Locate(block, 0x2FF);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->Line, 1016);
  EXPECT_FALSE(Locate(block, 0x300));
  EXPECT_FALSE(Locate(block, 0xFF));
}

TEST(DebugBlock, AllOnesFourByteRecord_StartsAProcedureWithoutAdvancing) {
  // The line field 0 - 1 masked to 16 bits is 0xFFFF, and address delta 0 is stored as field 4095,
  // so (0xFFFFFFF << 4) | 8 | 4 | 3 gives 0xFFFFFFFF.
  EXPECT_EQ(W::FourBytes(0, 0, true), std::string(4, '\xFF'));
  auto found = Locate(SameOffsetProceduresBlock(), 0x14);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->Class, "TSecond");
  EXPECT_EQ(found->Routine, "Two");
  EXPECT_EQ(found->Line, 41);
}

TEST(DebugBlock, StretchBeforeTheFirstRecord_TakesFirstLineAndFirstProcedure) {
  // 0x41 lies before the first record's offset, so the unit's first line and the first procedure's
  // names answer it, with offset 0 because that procedure has not started yet.
  auto found = Locate(StretchBeforeFirstRecordBlock(), 0x41);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->Line, 7);
  EXPECT_EQ(found->Routine, "Run");
  EXPECT_EQ(found->Class, "TD");
  EXPECT_EQ(found->Offset, 0);
}

TEST(DebugBlock, NestedUnits_TheInnerUnitWinsInsideItsRange) {
  // 0x1805 lies in Outer.cpp, but Sibling.cpp begins inside Outer's range and holds it, so it
  // wins; 0x2000 is past Outer's last byte and belongs to After.cpp alone.
  const std::string block = NestedUnitsBlock();
  struct Row {
    std::uint32_t offset;
    const char* unit;
    std::int32_t line;
  } rows[] = {{0x1000, "Outer.cpp", 100}, {0x13FF, "Outer.cpp", 100}, {0x1400, "Inner.cpp", 500},
              {0x14FF, "Inner.cpp", 500}, {0x1500, "Outer.cpp", 100}, {0x1805, "Sibling.cpp", 700},
              {0x1FFF, "Outer.cpp", 100}, {0x2000, "After.cpp", 900}};
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "offset 0x" << std::hex << row.offset);
    auto found = Locate(block, row.offset);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->Unit, row.unit);
    EXPECT_EQ(found->Line, row.line);
  }
}

TEST(DebugBlock, ContinuedNames_ReadAsFirstTextDotSecondText) {
  const std::string longClass(100, 'C');
  const std::string longRoutine(120, 'R');
  // Class and routine together are too long for one name field, so they arrive over two continued
  // fields that the reader joins with a dot before splitting them again.
  auto found = Locate(ContinuedNamesBlock(), 0x5);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->Unit, "folder.Unit");  // has a "." already: no extension added
  EXPECT_EQ(found->Class, longClass);
  EXPECT_EQ(found->Routine, longRoutine);
}

TEST(DebugBlock, PasswordNotValid_NamesComeAsQuestionMarkAndBase64) {
  // Names that cannot be deciphered come back as Base64 of the enciphered bytes after the length
  // byte, behind "?" for routines and "?p" for the unit. The routine text is then not split, so
  // the class stays empty.
  W writer(6105, kPassword);
  const std::string unitField = writer.Name("Alpha");
  const std::string routineField = writer.Name("TAlpha.Create");
  writer.AddUnit(unitField, 10, 0, 0x10, W::FourBytes(0, 0, true) + routineField);
  auto found = Locate(writer.Block(), 0x4, 6105, false);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->Unit, "?p" + Base64Encode(unitField.substr(1)));
  EXPECT_EQ(found->Class, "");
  EXPECT_EQ(found->Routine, "?" + Base64Encode(routineField.substr(1)));
  EXPECT_EQ(found->Line, 10);
}

TEST(DebugBlock, OldVersions_XorNamesAndSkipTheLeadingPart) {
  // 404 has no leading part, while 405 and 499 are the two ends of the range that has one. All
  // four versions are below 500, where names are XORed rather than enciphered with the password.
  for (std::uint16_t version : {404, 405, 450, 499}) {
    SCOPED_TRACE(version);
    auto found = Locate(OldVersionBlock(version), 0x25, version);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->Unit, "Old.cpp");
    EXPECT_EQ(found->Class, "TOld");
    EXPECT_EQ(found->Routine, "Method");
  }
}

TEST(DebugBlock, EightByteEscape_IsAFourByteRecordBeforeVersion423) {
  for (std::uint16_t version : {422, 423}) {
    SCOPED_TRACE(version);
    const std::string block = EightByteEscapeBlock(version);
    if (version == 423) {
      auto found = Locate(block, 0x20, version);
      ASSERT_TRUE(found);
      EXPECT_EQ(found->Line, 105);
    } else {
      // One line back and 4095 bytes on; the two words are then read as records.
      auto found = Locate(block, 0xFFF, version);
      ASSERT_TRUE(found);
      EXPECT_EQ(found->Line, 99);
    }
  }
}

TEST(DebugBlock, LinesAtThe32BitLimits_OffsetsNeverNegativeNorBeyond32Bits) {
  const std::string block = LineLimitsBlock();
  struct Row {
    std::uint32_t offset;
    const char* routine;
    std::int32_t line, lineOffset;
  } rows[] = {
      {0x10, "Low", INT32_MIN, 1},              // from the line before the lowest
      {0x2F, "Low", INT32_MAX - 1, INT32_MAX},  // wrapped back: 2^32 - 1 lines on, kept to 32 bits
      {0x30, "High", INT32_MAX, 0},
      {0x37, "High", INT32_MAX, 0},
      {0x38, "High", INT32_MIN + 4, 0},  // wrapped forwards: before its start
      {0x4F, "High", INT32_MIN + 4, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "offset 0x" << std::hex << row.offset);
    auto found = Locate(block, row.offset, 6105, true, LineLimitsPrologues());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->Unit, "Edge.cpp");
    EXPECT_EQ(found->Class, "TEdge");
    EXPECT_EQ(found->Routine, row.routine);
    EXPECT_EQ(found->Line, row.line);
    EXPECT_EQ(found->Offset, row.lineOffset);
  }
}

TEST(DebugBlock, DamagedBlocks_FailWithoutReadingBeyondTheEnd) {
  const std::string block = EveryFormBlock();
  // The unit count and the smallest unit header take at least 21 bytes, so every cut here ends
  // before any line data and no unit can be read.
  for (std::size_t cut : {0u, 3u, 4u, 10u, 20u}) {
    SCOPED_TRACE(cut);
    const std::string damaged = block.substr(0, cut);
    EXPECT_FALSE(Locate(damaged, 0x100));
  }
  // Line data cut short still answers from the records read.
  auto found = Locate(block.substr(0, block.size() - 3), 0x110);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->Line, 12);
}

TEST(DebugBlock, ModulesWithOtherPasswords_UsedAlternately_EachDecodesItsNames) {
  struct Module {
    std::string password, routine, block;
  } modules[] = {{kPassword, "Create", ""}, {"another module's password", "Destroy", ""}};
  for (auto& module : modules) module.block = OneRoutineBlock(module.password, module.routine);
  // The rounds alternate the two passwords, so names deciphered with the key of the previous call
  // would not match.
  for (int round = 0; round < 2; ++round) {
    for (const auto& module : modules) {
      SCOPED_TRACE(testing::Message() << "round " << round << ", " << module.routine);
      TDebugBlockModule view{AsBytes(module.block), 6105, module.password, true, kHandle};
      TCodeLocation location{};
      // No memory reader is given, so only the block's records decide the answer.
      ASSERT_TRUE(LocateInDebugBlock(view, kCodeBase + 0x104, nullptr, location));
      EXPECT_EQ(location.SourceUnit.Str(), "Alpha.cpp");
      EXPECT_EQ(location.OwnerClass.Str(), "TAlpha");
      EXPECT_EQ(location.RoutineName.Str(), module.routine);
    }
  }
}
