// The services of the options unit: variable expansion, version comparison,
// text files, the writable-place fallback, INI and registry access, dates.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

#include "options/ECoreOptions.h"
#include "core/ECoreSystemServices.h"
#include "platform/runtime/PathText.h"
#include "tests/support/TempFolder.h"

TEST(ExpandVariables, ReplacesClosedNamesOnly) {
  // The reader wraps each name in angle brackets, so every replacement shows in the result. Per
  // the cases, a name holding a blank is left as text, while parentheses are allowed in a name.
  const auto reader = [](std::string_view name) { return "<" + std::string(name) + ">"; };
  struct Case {
    const char* text;
    const char* expanded;
  } cases[] = {
      {"%A%", "<A>"},
      {"x%A%y%B%z", "x<A>y<B>z"},
      {"100%", "100%"},                // a lone percent sign stays
      {"50% off %A%", "50% off <A>"},  // the name stops at the blank
      {"%%", "%%"},                    // an empty name is no variable
      {"%A", "%A"},
      {"%A%%B%", "<A><B>"},
      {"%Program Files%", "%Program Files%"},
      {"%ProgramFiles(x86)%", "<ProgramFiles(x86)>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // In "%A%%B%" the closing sign of A is not reused as an opening sign, so both names expand,
    // giving "<A><B>".
    EXPECT_EQ(ExpandVariables(c.text, reader), c.expanded);
  }
  // The inserted value is not scanned again.
  EXPECT_EQ(ExpandVariables("%A%", [](std::string_view) { return std::string("%A%"); }), "%A%");
}

// ReadVariable is expected to look in the environment first and then fall back to the built-in
// names cd, date and time, matching the name whatever its case.
TEST(ReadVariable, FallsBackToDateTimeAndCurrentFolder) {
  char folder[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, folder);
  EXPECT_EQ(ReadVariable("cd"), folder);
  EXPECT_EQ(ReadVariable("CD"), folder);
  EXPECT_FALSE(ReadVariable("Date").empty());
  EXPECT_FALSE(ReadVariable("time").empty());
  EXPECT_EQ(ReadVariable("_NoSuchVariable_"), "");
  // An environment variable named cd hides the built-in current folder. Setting it to nullptr
  // removes it again, so the later tests see the real folder.
  SetEnvironmentVariableA("cd", "overridden");
  EXPECT_EQ(ReadVariable("cd"), "overridden");
  SetEnvironmentVariableA("cd", nullptr);
}

// CompareVersions gives true only when the second version is strictly greater: equal versions and
// an empty side both give false.
TEST(CompareVersions, TrueWhenTheSecondIsGreater) {
  struct Case {
    const char* a;
    const char* b;
    bool greater;
  } cases[] = {
      {"6.1.05", "6.1.06", true},
      {"6.1.06", "6.1.05", false},
      {"6.1", "6.1.0.1", true},
      {"6.1.0.0", "6.1", false},
      {"6.9", "6.10", true},
      {"", "1.0", false},
      {"1.0", "", false},
      {"6.1.05 RC 6", "6.1.05", true},
      {"6.1.05", "6.1.05 RC 6", false},
      {"1.2.3.4", "1.2.3.4", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " vs " << c.b);
    EXPECT_EQ(CompareVersions(c.a, c.b), c.greater);
  }
  // Each dot-separated number is padded to five digits and the text is filled out to four parts.
  // Here "05 RC 6" becomes "00005 RC 6", and one ".00000" part is appended.
  EXPECT_EQ(NormaliseVersionText("6.1.05 RC 6"), "00006.00001.00005 RC 6.00000");
  // Padding never cuts digits: 123456 keeps all six, and two ".00000" parts bring "123456.7" up to
  // four parts.
  EXPECT_EQ(NormaliseVersionText("123456.7"), "123456.00007.00000.00000");
}

// The ANSI case mixes CRLF and LF line ends and ends in a line break, which must add no empty
// fourth line. The other cases start with the UTF-8, UTF-16 LE and UTF-16 BE byte order marks.
TEST(ReadTextFile, HonoursTheByteOrderMarks) {
  TempFolder folder;
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"ansi", "first\r\nsecond\nthird\r\n"},
      {"utf8",
       "\xEF\xBB\xBF"
       "first\r\nsecond\nthird"},
      {"utf16le", std::string("\xFF\xFE"
                              "f\0i\0r\0s\0t\0\r\0\n\0s\0e\0c\0o\0n\0d\0\n\0t\0h\0i\0r\0d\0",
                              40)},
      {"utf16be",
       std::string("\xFE\xFF\0f\0i\0r\0s\0t\0\r\0\n\0s\0e\0c\0o\0n\0d\0\n\0t\0h\0i\0r\0d", 40)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = folder.Path() + c.name + ".txt";
    WriteFileBytes(file, c.bytes);
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadTextFile(file, lines));
    EXPECT_EQ(lines, (std::vector<std::string>{"first", "second", "third"}));
  }
  // The vector is preset to "stale" to show that a failed read leaves it empty.
  std::vector<std::string> lines{"stale"};
  EXPECT_FALSE(ReadTextFile(folder.Path() + "missing.txt", lines));
  EXPECT_TRUE(lines.empty());
}

TEST(ReadTextFile, Utf8TextBecomesAnsi) {
  TempFolder folder;
  const std::string file = folder.Path() + "accents.txt";
  // After the UTF-8 mark, C3 A9 encodes one accented letter, which Windows-1252 holds as the
  // single byte E9.
  WriteFileBytes(file,
                 "\xEF\xBB\xBF"
                 "perch\xC3\xA9");
  std::vector<std::string> lines;
  ASSERT_TRUE(ReadTextFile(file, lines));
  ASSERT_EQ(lines.size(), 1u);
  // The line count is checked before this skip, so it is tested on every code page; only the byte
  // value depends on Windows-1252.
  if (GetACP() != 1252) GTEST_SKIP() << "the ANSI code page is not Windows-1252";
  EXPECT_EQ(lines[0], "perch\xE9");
}

TEST(WritableLocation, KeepsAWritableNameAndFallsBackToTheEngineFolder) {
  TempFolder folder;
  const std::string writable = folder.Path() + "here.log";
  // A name in a writable folder comes back unchanged, and the file written to test it is deleted
  // afterwards.
  EXPECT_EQ(WritableLocation(writable), writable);
  EXPECT_FALSE(FileExists(writable)) << "the probe file is removed again";

  const std::string unreachable = folder.Path() + "no\\such\\folder\\there.log";
  const std::string fallback = WritableLocation(unreachable);
  // When the folder cannot be written to, only the file name is kept, placed in the engine folder.
  // Passing true adds a subfolder named after the program file without its extension.
  EXPECT_EQ(fallback, IncludeTrailingPathDelimiter(EngineFolder()) + "there.log");
  char program[MAX_PATH];
  GetModuleFileNameA(nullptr, program, MAX_PATH);
  EXPECT_EQ(WritableLocation(unreachable, true), IncludeTrailingPathDelimiter(EngineFolder()) +
                                                     ChangeFileExt(ExtractFileName(program), "") +
                                                     "\\there.log");
}

TEST(WritableLocation, MissingFile_IsProbedWithoutLeavingAnyFileBehind) {
  TempFolder folder;
  EXPECT_EQ(WritableLocation(folder.Path() + "new.elf"), folder.Path() + "new.elf");
  WIN32_FIND_DATAA entry;
  // Every entry left in the folder is collected; names starting with '.' are skipped so that "."
  // and ".." are not counted.
  const HANDLE search = FindFirstFileA((folder.Path() + "*.*").c_str(), &entry);
  std::string left;
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if (entry.cFileName[0] != '.') left += std::string(entry.cFileName) + " ";
    } while (FindNextFileA(search, &entry));
    FindClose(search);
  }
  EXPECT_EQ(left, "");
}

TEST(EngineFolder, IsTheApplicationDataFolderWithZuderaDod) {
  const std::string folder = EngineFolder();
  EXPECT_EQ(ExtractFileName(folder), "ZuderaDod");
  // The length check rules out a bare "ZuderaDod" with no folder path in front of it.
  EXPECT_GT(folder.size(), 10u);
}

TEST(IniFiles, WriteThenReadAFileOfTheEngineFolder) {
  // The process id keeps runs in different processes from sharing one file. The bare name is
  // resolved inside the engine folder, which is why the cleanup deletes it there.
  const std::string name = "EngineTests" + std::to_string(GetCurrentProcessId()) + ".ini";
  IniWrite(name, "Dialog", "Left", "120");
  EXPECT_EQ(IniRead(name, "Dialog", "Left", "0"), "120");
  // With no Top key written, IniRead returns the given default "7".
  EXPECT_EQ(IniRead(name, "Dialog", "Top", "7"), "7");
  DeleteFileA((IncludeTrailingPathDelimiter(EngineFolder()) + name).c_str());
}

TEST(ReadRegistryString, ReadsStringValuesOnly) {
  const char* key = "Software\\VipcEngineTests";
  HKEY opened;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &opened,
                            nullptr),
            ERROR_SUCCESS);
  // The size 6 covers the five letters plus the terminating zero that REG_SZ data carries.
  RegSetValueExA(opened, "Text", 0, REG_SZ, reinterpret_cast<const BYTE*>("value"), 6);
  const DWORD number = 5;
  RegSetValueExA(opened, "Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4);
  RegCloseKey(opened);
  EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, key, "Text"), "value");
  // A DWORD value, a missing value and a missing key all give an empty string rather than a
  // failure.
  EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, key, "Number"), "");
  EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, key, "Missing"), "");
  EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, "Software\\NoSuchKeyHere", "Text"), "");
  RegDeleteKeyA(HKEY_CURRENT_USER, key);
}

TEST(FileDate, IsTheLocalLastWriteTime) {
  TempFolder folder;
  const std::string file = folder.Path() + "dated.txt";
  WriteFileBytes(file, "x");
  SYSTEMTIME now;
  GetLocalTime(&now);
  FILETIME nowFile;
  SystemTimeToFileTime(&now, &nowFile);
  // FILETIME counts 100-nanosecond ticks and 864000000000 ticks make one day, so the quotient is
  // days since 1601. Subtracting 109205 days gives the day count FileDate is expected to return.
  const double nowDays = static_cast<double>(static_cast<ULONGLONG>(nowFile.dwHighDateTime) << 32 |
                                             nowFile.dwLowDateTime) /
                             864000000000.0 -
                         109205.0;
  // The tolerance is 1/24/60 of a day, one minute.
  EXPECT_NEAR(FileDate(file), nowDays, 1.0 / 24 / 60);  // within a minute
  EXPECT_EQ(FileDate(folder.Path() + "missing.txt"), 0);
}

TEST(ComputerNameForFiles, HoldsOnlyFileNameCharacters) {
  const std::string name = ComputerNameForFiles();
  EXPECT_FALSE(name.empty());
  EXPECT_EQ(FileNameSafeText(name), name);
  // Blanks, '/', ':' and '*' each become '_'. The computer name must already be unchanged by that
  // mapping.
  EXPECT_EQ(FileNameSafeText("PC 1/a:b*c"), "PC_1_a_b_c");
}

TEST(UtcOffsetHours, MatchesTheTimeZone) {
  TIME_ZONE_INFORMATION zone;
  const DWORD mode = GetTimeZoneInformation(&zone);
  // Bias is in minutes and UTC equals local time plus bias, so the offset in hours is -bias/60.
  // For example, a bias of -60 gives +1. DaylightBias is added only while daylight time is in
  // force.
  long bias = zone.Bias + (mode == TIME_ZONE_ID_DAYLIGHT ? zone.DaylightBias : 0);
  EXPECT_EQ(UtcOffsetHours(), static_cast<int>(std::lround(-bias / 60.0)));
}

TEST(LogFileName, FollowsTheLogFolderRules) {
  TempFolder folder;
  TDovaroModuleOptions o(folder.Path() + "App.vshost.exe");
  // The module name "App.vshost.exe" yields "App.elf" in the same folder: the ".vshost" part does
  // not reach the log name.
  EXPECT_EQ(o.LogFileName(), folder.Path() + "App.elf");
  EXPECT_EQ(o.LogFileName(folder.Path() + "Other.dll"), folder.Path() + "Other.elf");

  o.SetLogFolder(folder.Path() + "logs\\deeper");
  EXPECT_EQ(o.LogFileName(), folder.Path() + "logs\\deeper\\App.elf");
  EXPECT_TRUE(GetFileAttributesA((folder.Path() + "logs\\deeper").c_str()) &
              FILE_ATTRIBUTE_DIRECTORY)
      << "the folder is created";

  // A log folder setting that ends in .ELF is taken as the whole log file name, not as a folder.
  o.SetLogFolder(folder.Path() + "Fixed.ELF");
  EXPECT_EQ(o.LogFileName(), folder.Path() + "Fixed.ELF");

  SetEnvironmentVariableA("_EngineLogs", (folder.Path() + "expanded").c_str());
  o.SetLogFolder("%_EngineLogs%");
  EXPECT_EQ(o.LogFileName(), folder.Path() + "expanded\\App.elf");
  SetEnvironmentVariableA("_EngineLogs", nullptr);

  // An empty setting returns to the module's own folder. The LogNameWithComputer flag then appends
  // "_" and the file-safe computer name.
  o.SetLogFolder("");
  o.SetLogFlags(LogNameWithComputer);
  EXPECT_EQ(o.LogFileName(), folder.Path() + "App_" + ComputerNameForFiles() + ".elf");
}
