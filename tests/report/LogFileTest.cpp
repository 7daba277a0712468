// The log file on disk and the engine's log operations: real files in
// temporary folders, the edge cases of stored reports, the fallback to the
// engine folder, and saves that fail without harming the stored log.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "options/ECoreOptions.h"
#include "core/ECoreSystemServices.h"
#include "platform/runtime/Exception.h"
#include "platform/runtime/PathText.h"
#include "log/ELogManager.h"
#include "log/ELogManagerEngine.h"
#include "log/ELogManagerFile.h"
#include "log/ELogManagerItems.h"
#include "tests/report/support/LogReports.h"
#include "tests/report/support/LogStageRecorder.h"
#include "tests/support/TempFolder.h"

namespace {

// A host module in a temporary folder whose log is "<folder>\Host.elf".
struct TLogPlace {
  // Declared first because Options and Log are built from Folder.Path(), and members are
  // initialised in declaration order.
  TempFolder Folder;
  TDovaroModuleOptions Options{Folder.Path() + "Host.exe"};
  std::string Log = Folder.Path() + "Host.elf";

  // Opens the log read-only (second argument true) and lists item 2.7 of each report in stored
  // order, for example "0001" for NumberedReport(1).
  std::vector<std::string> StoredIds() const {
    TLogFile log(Log, true);
    std::vector<std::string> ids;
    for (int index = 0; index < log.ReportCount(); ++index)
      ids.push_back(log.ItemValue("2.7", index));
    return ids;
  }
};

// Expected bytes of a log holding these reports in order, built through AppendStoredReport and
// LogFileText, so tests can compare whole files.
std::string StoredFile(const std::vector<std::string>& reports) {
  TStoredReports stored;
  for (const std::string& report : reports) AppendStoredReport(stored, report, -1);
  return LogFileText(stored);
}

// Names in the folder, without "." and ".."; a folder that cannot be searched gives an empty list.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA entry;
  const HANDLE search = FindFirstFileA((folder + "*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = entry.cFileName;
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileA(search, &entry));
  FindClose(search);
  return names;
}

// The engine folder's place for a log of this program (the fallback).
std::string EngineFolderLog(const std::string& fileName) {
  // Example: a program tests.exe gives <engine folder>\tests\<fileName>.
  char program[MAX_PATH];
  GetModuleFileNameA(nullptr, program, MAX_PATH);
  return IncludeTrailingPathDelimiter(EngineFolder()) +
         ChangeFileExt(ExtractFileName(program), "") + "\\" + fileName;
}

}  // namespace

TEST(TLogFile, MissingFile_IsAnEmptyLogThatTheFirstSaveCreates) {
  TLogPlace place;
  TLogFile log(place.Log, false);
  EXPECT_EQ(log.FileName(), place.Log);
  EXPECT_EQ(log.ReportCount(), 0);
  EXPECT_EQ(log.WholeText(), "");
  EXPECT_FALSE(FileExists(place.Log)) << "opening does not create the file";
  // The first save creates the file and holds exactly the one appended report.
  log.Append(NumberedReport(1), 32);
  log.Save();
  EXPECT_EQ(ReadFileBytes(place.Log), StoredFile({NumberedReport(1)}));
}

TEST(TLogFile, EmptyList_SavesAnEmptyFile) {
  TLogPlace place;
  // Text with no report in it: loading finds none, and the save replaces the text with an empty
  // file.
  WriteFileBytes(place.Log, "notes without any report\r\n\r\n\r\n\r\n");
  TLogFile log(place.Log, false);
  EXPECT_EQ(log.ReportCount(), 0);
  log.Save();
  EXPECT_TRUE(FileExists(place.Log));
  EXPECT_EQ(ReadFileBytes(place.Log), "");
}

TEST(TLogFile, EditedOrDamagedFiles_LoadTheirReportsAndSaveClean) {
  const std::string a = NumberedReport(1), b = NumberedReport(2);
  // Every damaged form below must load as these two reports and save back to exactly these bytes.
  const std::string clean = StoredFile({a, b});
  std::string lfOnly;
  for (char c : clean)
    if (c != '\r') lfOnly += c;
  // Four damaged forms of the two-report file: the last 8 bytes (four CR LF pairs) cut off,
  // LF-only line ends, stray text between the reports, and an unfinished third report of 300
  // bytes, which is dropped.
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"without the final CR LF pairs", clean.substr(0, clean.size() - 8)},
      {"with LF-only line ends", lfOnly},
      {"with garbage between reports",
       a + "\r\n\r\n\r\n\r\nleft over by an editor\r\n\r\n\r\n\r\n\r\n" + b + "\r\n\r\n\r\n"},
      {"with a truncated last report", clean + "\r\n" + NumberedReport(3).substr(0, 300)},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    TLogPlace place;
    WriteFileBytes(place.Log, row.bytes);
    TLogFile log(place.Log, false);
    ASSERT_EQ(log.ReportCount(), 2);
    EXPECT_EQ(log.ItemValue("2.7", 0), "0001");
    EXPECT_EQ(log.ItemValue("2.7", 1), "0002");
    log.Save();
    EXPECT_EQ(ReadFileBytes(place.Log), clean);
  }
}

TEST(TLogFile, ItemsOutsideTheList_ReadEmptyAndChangeNothing) {
  TLogPlace place;
  WriteFileBytes(place.Log, StoredFile({NumberedReport(1)}));
  TLogFile log(place.Log, false);
  // An index past the end, or below 0, reads as empty text.
  EXPECT_EQ(log.ItemValue("2.7", 1), "");
  EXPECT_EQ(log.ItemValue("2.7", -1), "");
  // Setting an item in a report that does not exist changes nothing; report 0 keeps its count of
  // 1.
  log.SetItemValue("2.8", "5", 1, "Count");
  EXPECT_EQ(log.ItemValue("2.8", 0), "1");
  // FindReport gives the index of the report whose item matches, or -1.
  EXPECT_EQ(log.FindReport("2.7", "0001"), 0);
  EXPECT_EQ(log.FindReport("2.7", "0002"), -1);
}

TEST(TLogFile, ReadOnlyObject_ReadsButDoesNotSave) {
  TLogPlace place;
  const std::string bytes = StoredFile({NumberedReport(1)});
  WriteFileBytes(place.Log, bytes);
  // Opened read-only: the log loads and takes an Append in memory, but Save throws and the file
  // keeps its bytes.
  TLogFile log(place.Log, true);
  EXPECT_EQ(log.ReportCount(), 1);
  log.Append(NumberedReport(2), -1);
  EXPECT_THROW(log.Save(), EInOutError);
  EXPECT_EQ(ReadFileBytes(place.Log), bytes);

  // A missing file opened read-only is an empty log, as in the writable case.
  TLogFile missing(place.Folder.Path() + "Missing.elf", true);
  EXPECT_EQ(missing.ReportCount(), 0);
}

TEST(TLogFile, FailedSave_LeavesTheStoredLogByteForByte) {
  // A full disk cannot be had under Wine; the same failures of the save are
  // made by what Wine does refuse.
  struct Case {
    const char* name;
    // Makes the save fail after the log was loaded; returns the clean-up.
    std::function<std::function<void()>(const std::string& log)> block;
  } cases[] = {
      {"the temporary file cannot be created (as on a full disk)",
       [](const std::string& log) -> std::function<void()> {
         // The save's temporary file is named after the log plus ".tmp-" and this process id. A
         // folder with that name makes creating the file fail.
         const std::string temporary = log + ".tmp-" + std::to_string(GetCurrentProcessId());
         CreateDirectoryA(temporary.c_str(), nullptr);
         return [temporary] { RemoveDirectoryA(temporary.c_str()); };
       }},
      {"another handle holds the log without sharing",
       [](const std::string& log) -> std::function<void()> {
         // Share mode 0 refuses any other open of the log until this handle is closed.
         const HANDLE held =
             CreateFileA(log.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
         return [held] { CloseHandle(held); };
       }},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    TLogPlace place;
    const std::string before = StoredFile({NumberedReport(1), NumberedReport(2)});
    WriteFileBytes(place.Log, before);
    {
      TLogFile log(place.Log, false);
      log.Append(NumberedReport(3), -1);
      const std::function<void()> unblock = row.block(place.Log);
      EXPECT_THROW(log.Save(), EInOutError);
      // Undone before the listing, so any extra entry it finds must have been left by the failed
      // save.
      unblock();
    }
    EXPECT_EQ(ReadFileBytes(place.Log), before);
    EXPECT_EQ(FilesIn(place.Folder.Path()), std::vector<std::string>{"Host.elf"})
        << "no temporary file is left";
  }
}

TEST(TLogFile, VanishedFolder_FailsTheSaveWithoutMakingItAgain) {
  TLogPlace place;
  // A subfolder that is removed after loading, so the save finds no folder to write into.
  const std::string folder = place.Folder.Path() + "gone\\";
  CreateDirectoryA(folder.c_str(), nullptr);
  WriteFileBytes(folder + "Host.elf", StoredFile({NumberedReport(1)}));
  TLogFile log(folder + "Host.elf", false);
  log.Append(NumberedReport(2), -1);
  DeleteFileA((folder + "Host.elf").c_str());
  ASSERT_TRUE(RemoveDirectoryA(folder.c_str()));
  EXPECT_THROW(log.Save(), EInOutError);
  EXPECT_FALSE(FileExists(folder));
}

TEST(LogLockName, IsTheSameForOneFileWrittenInAnyCase) {
  // Two spellings that differ only in case or slash direction name one file and must give one lock
  // name.
  const std::string name = LogLockName("C:\\Logs\\Host.elf");
  EXPECT_EQ(LogLockName("c:\\LOGS\\host.ELF"), name);
  EXPECT_EQ(LogLockName("C:/Logs/Host.elf"), name);
  EXPECT_NE(LogLockName("C:\\Logs\\Other.elf"), name);
  // Windows reads a backslash in a kernel object's name as a namespace separator, so the lock name
  // must contain none.
  EXPECT_EQ(name.find('\\'), std::string::npos);
  EXPECT_LT(name.size(), 40u);
}

TEST(DeleteLogFile, ReadOnlyFile_IsRemoved) {
  TempFolder folder;
  const std::string file = folder.Path() + "Old.elf";
  WriteFileBytes(file, "x");
  // DeleteFileA refuses read-only files, so this checks that DeleteLogFile removes one anyway.
  SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_TRUE(DeleteLogFile(file));
  EXPECT_FALSE(FileExists(file));
  EXPECT_TRUE(DeleteLogFile(file)) << "a missing file counts as removed";
}

TEST(SaveReportToLog, LimitThree_KeepsTheThreeNewest) {
  TLogPlace place;
  // With a limit of 3, the fourth save drops the oldest report, leaving 0002 to 0004.
  place.Options.SetMaxLoggedErrors(3);
  TLogManager manager;
  for (int n = 1; n <= 4; ++n) {
    TLogStageRecorder events;
    const TLogSaveResult result = manager.SaveReportToLog(place.Options, NumberedReport(n), events);
    EXPECT_TRUE(result.Saved);
    EXPECT_FALSE(result.LastFailure);
    // Each successful save reports only a before event and an after event.
    EXPECT_EQ(events.Calls, (std::vector<std::string>{"before", "after: saved"}));
  }
  EXPECT_EQ(place.StoredIds(), (std::vector<std::string>{"0002", "0003", "0004"}));
  EXPECT_EQ(manager.CurrentLog(), nullptr) << "the log is closed again";
}

TEST(SaveReportToLog, WriteLogFileClear_TouchesNothing) {
  TLogPlace place;
  // With WriteLogFile cleared, SaveReportToLog returns at once: no event fires and no file
  // appears.
  place.Options.SetWriteLogFile(false);
  TLogManager manager;
  TLogStageRecorder events;
  EXPECT_FALSE(manager.SaveReportToLog(place.Options, NumberedReport(1), events).Saved);
  EXPECT_TRUE(events.Calls.empty());
  EXPECT_FALSE(FileExists(place.Log));
}

TEST(SaveReportToLog, BeforeLogHandlerSkipsSaving_TheWholeLogIsStillSent) {
  TLogPlace place;
  const std::string before = StoredFile({NumberedReport(1)});
  WriteFileBytes(place.Log, before);
  // SendWholeLog asks for the log text, new report included, in result.WholeLog even when the
  // handler skips the save.
  place.Options.SetSendFlags(place.Options.SendFlags() | SendWholeLog);
  TLogManager manager;
  TLogStageRecorder events;
  // Makes the before-log handler ask to skip the save.
  events.SkipSaving = true;
  const TLogSaveResult result = manager.SaveReportToLog(place.Options, NumberedReport(2), events);
  EXPECT_FALSE(result.Saved);
  EXPECT_FALSE(result.LastFailure) << "a skipped save is no failure";
  EXPECT_EQ(events.Calls, (std::vector<std::string>{"before", "after: not saved"}));
  EXPECT_EQ(ReadFileBytes(place.Log), before);
  ASSERT_TRUE(result.WholeLog);
  // The sent text ends with report 0002, while the file on disk still holds only report 0001.
  const TStoredReports sent = SplitLogText(*result.WholeLog + "\r\n");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(ReportItemValue(sent[1], "2.7"), "0002");
}

TEST(SaveReportToLog, FailedSave_IsTheLogWarningAndKeepsTheOldFile) {
  TLogPlace place;
  const std::string before = StoredFile({NumberedReport(1)});
  WriteFileBytes(place.Log, before);
  // The temporary file's name is taken, as a full disk would refuse it.
  const std::string temporary = place.Log + ".tmp-" + std::to_string(GetCurrentProcessId());
  // The test fails at once if the blocking folder cannot be made, since the save would then
  // succeed.
  ASSERT_TRUE(CreateDirectoryA(temporary.c_str(), nullptr));
  TLogManager manager;
  TLogStageRecorder events;
  const TLogSaveResult result = manager.SaveReportToLog(place.Options, NumberedReport(2), events);
  // Removed before the checks, so a failing assertion cannot leave the folder behind.
  RemoveDirectoryA(temporary.c_str());
  EXPECT_FALSE(result.Saved);
  ASSERT_TRUE(result.LastFailure);
  // rfind at position 0 checks that the warning starts with this text.
  EXPECT_EQ(
      result.LastFailure->WarningText().rfind("[Log] Cannot create log file \"" + place.Log, 0), 0u)
      << result.LastFailure->WarningText();
  // A failure adds one "failed:" event, carrying the same warning, between before and after.
  ASSERT_EQ(events.Calls.size(), 3u);
  EXPECT_EQ(events.Calls[0], "before");
  EXPECT_EQ(events.Calls[1], "failed: " + result.LastFailure->WarningText());
  EXPECT_EQ(events.Calls[2], "after: not saved");
  EXPECT_EQ(ReadFileBytes(place.Log), before);
}

TEST(SaveReportToLog, RetryAfterAFailedSave_WritesTheReportOnce) {
  TLogPlace place;
  WriteFileBytes(place.Log, StoredFile({NumberedReport(1)}));
  const std::string temporary = place.Log + ".tmp-" + std::to_string(GetCurrentProcessId());
  ASSERT_TRUE(CreateDirectoryA(temporary.c_str(), nullptr));
  TLogManager manager;
  TLogStageRecorder events;
  // One retry is allowed, and OnFailure removes the blocking folder, so the second attempt
  // succeeds.
  events.Retries = 1;
  events.OnFailure = [&] { RemoveDirectoryA(temporary.c_str()); };
  const TLogSaveResult result = manager.SaveReportToLog(place.Options, NumberedReport(2), events);
  EXPECT_TRUE(result.Saved);
  EXPECT_FALSE(result.LastFailure);
  // The events are before, failed and "after: saved". Report 0002 is stored once, not once per
  // attempt.
  ASSERT_EQ(events.Calls.size(), 3u);
  EXPECT_EQ(events.Calls.back(), "after: saved");
  EXPECT_EQ(place.StoredIds(), (std::vector<std::string>{"0001", "0002"}));
}

TEST(TLogFailure, WarningText_NamesTheLogStage) {
  // A failure text gets the "[Log] " prefix; a failure without text gets a general text instead.
  EXPECT_EQ(TLogFailure{"Disk full."}.WarningText(), "[Log] Disk full.");
  EXPECT_EQ(TLogFailure{}.WarningText(), "General 'Log' error.");
}

TEST(CheckDuplicate, RepeatedError_IsCountedInTheStoredReport) {
  struct Case {
    const char* name;
    bool countShown;
  } cases[] = {{"count shown", true}, {"count hidden", false}};
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    TLogPlace place;
    // Without LogSkipDuplicates no duplicate is ever found, as the next test shows.
    place.Options.SetLogFlags(place.Options.LogFlags() | LogSkipDuplicates);
    TSampleReport repeated;
    repeated.Id = "BEEF";
    repeated.CountShown = row.countShown;
    // The repeated report is second in the log (index 1), after an unrelated first report.
    WriteFileBytes(place.Log, StoredFile({NumberedReport(1), SampleReport(repeated)}));
    TLogManager manager;

    // The duplicate shows in Duplicate(), not in this return value.
    EXPECT_FALSE(manager.CheckDuplicate(place.Options, "BEEF", true));
    EXPECT_TRUE(manager.Duplicate());
    EXPECT_EQ(manager.CurrentLog(), nullptr) << "the log is closed again";
    TLogStageRecorder events;
    // Saving the repeat raises the stored report's count (item 2.8) to 2 instead of adding a
    // report.
    EXPECT_TRUE(manager.SaveReportToLog(place.Options, SampleReport(repeated), events).Saved);

    TLogFile log(place.Log, true);
    ASSERT_EQ(log.ReportCount(), 2) << "a duplicate adds no report";
    EXPECT_EQ(log.ItemValue("2.8", 1), "2");
    EXPECT_EQ(log.ItemValue("2.8", 0), "1");
    EXPECT_EQ(log.ItemValue("2.9", 1), "New");
    EXPECT_EQ(log.ItemValue("2.6", 1), repeated.Message);
    TSampleReport counted = repeated;
    counted.Count = "2";
    std::string expected = SampleReport(counted);
    // With the count hidden, the stored report has no count line, so the expected text gets "2.8
    // Count : 2" after the 2.10 Note line.
    if (!row.countShown) {
      const std::size_t note = expected.find("  2.10 Note");
      expected.insert(expected.find("\r\n", note) + 2, "  2.8 Count  : 2\r\n");
    }
    EXPECT_NE(log.Reports()[1].find(expected), std::string::npos) << "only item 2.8 changed:\n"
                                                                  << log.Reports()[1];

    // After a second check of the same identifier the stored count reads 3.
    EXPECT_FALSE(manager.CheckDuplicate(place.Options, "BEEF", true));
    EXPECT_EQ(TLogFile(place.Log, true).ItemValue("2.8", 1), "3");
  }
}

TEST(CheckDuplicate, NewIdentifierOrFlagClear_IsNoDuplicate) {
  TLogPlace place;
  const std::string bytes = StoredFile({NumberedReport(1)});
  WriteFileBytes(place.Log, bytes);
  TLogManager manager;
  place.Options.SetLogFlags(LogSkipDuplicates);
  // An identifier absent from the log is no duplicate.
  EXPECT_FALSE(manager.CheckDuplicate(place.Options, "0002", true));
  EXPECT_FALSE(manager.Duplicate());
  // With the flag cleared even a stored identifier is no duplicate, and neither check touches the
  // file.
  place.Options.SetLogFlags(0);
  EXPECT_FALSE(manager.CheckDuplicate(place.Options, "0001", true));
  EXPECT_FALSE(manager.Duplicate());
  EXPECT_EQ(ReadFileBytes(place.Log), bytes);
}

TEST(CheckLogVersion, ChangedVersion_StartsANewLogWithTheNewReport) {
  TLogPlace place;
  // Both flags are set, so the effect of a version change on a duplicate found before it can be
  // seen.
  place.Options.SetLogFlags(LogVersionCheck | LogSkipDuplicates);
  TSampleReport old;
  old.Version = "1.0.0.0";
  WriteFileBytes(place.Log, StoredFile({NumberedReport(7), SampleReport(old)}));
  TLogManager manager;

  EXPECT_FALSE(manager.CheckLogVersion(place.Options, "1.0.0.0"));
  EXPECT_TRUE(FileExists(place.Log)) << "the same version keeps the log";

  // The new report repeats a stored one, whose count goes with the old log.
  EXPECT_FALSE(manager.CheckDuplicate(place.Options, old.Id, true));
  ASSERT_TRUE(manager.Duplicate());
  // A different version deletes the log file and clears Duplicate().
  EXPECT_FALSE(manager.CheckLogVersion(place.Options, "1.0.0.1"));
  EXPECT_FALSE(FileExists(place.Log));
  EXPECT_FALSE(manager.Duplicate());

  TSampleReport current;
  current.Version = "1.0.0.1";
  TLogStageRecorder events;
  EXPECT_TRUE(manager.SaveReportToLog(place.Options, SampleReport(current), events).Saved);
  // The new log holds only the new report.
  EXPECT_EQ(ReadFileBytes(place.Log), StoredFile({SampleReport(current)}));
}

TEST(CheckLogVersion, FlagClearOrEmptyLog_KeepsTheLog) {
  TLogPlace place;
  WriteFileBytes(place.Log, StoredFile({NumberedReport(1)}));
  TLogManager manager;
  // Without LogVersionCheck another version keeps the log.
  EXPECT_FALSE(manager.CheckLogVersion(place.Options, "2.0"));
  EXPECT_TRUE(FileExists(place.Log));
  place.Options.SetLogFlags(LogVersionCheck);
  // An empty log is kept even with the flag set.
  WriteFileBytes(place.Log, "");
  EXPECT_FALSE(manager.CheckLogVersion(place.Options, "2.0"));
  EXPECT_TRUE(FileExists(place.Log));
}

TEST(SaveReportToLog, UnwritableLogFolder_FallsBackToTheEngineFolder) {
  struct Case {
    const char* name;
    // Makes `folder` unwritable; false when this system cannot.
    std::function<bool(const std::string& folder)> block;
  } cases[] = {
      {"a read-only folder",
       [](const std::string& folder) {
         CreateDirectoryA(folder.c_str(), nullptr);
         SetFileAttributesA(folder.c_str(), FILE_ATTRIBUTE_READONLY);
         // Windows ignores the attribute on folders and Wine maps it to the
         // permission bits, which a root user passes: ask the system.
         const std::string probe = folder + "\\probe";
         // CREATE_NEW with FILE_FLAG_DELETE_ON_CLOSE tries a real write without leaving the probe
         // file behind.
         const HANDLE file = CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                         FILE_FLAG_DELETE_ON_CLOSE, nullptr);
         if (file == INVALID_HANDLE_VALUE) return true;
         CloseHandle(file);
         // The attribute is taken off again when it does not block, so the folder is left as it
         // was found.
         SetFileAttributesA(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
         return false;
       }},
      {"a file where the folder should be",
       [](const std::string& folder) {
         // A file with the folder's name makes it impossible to create the folder or anything
         // inside it.
         WriteFileBytes(folder, "not a folder");
         return true;
       }},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    TLogPlace place;
    const std::string folder = place.Folder.Path() + "logs";
    if (!row.block(folder)) {
      std::printf("[ SKIPPED ROW ] %s: files can still be created there on this system\n",
                  row.name);
      continue;
    }
    // The process id keeps the name apart from other runs, because the engine folder lies outside
    // the temporary folder.
    const std::string name = "Fallback" + std::to_string(GetCurrentProcessId()) + ".elf";
    place.Options.SetLogFolder(folder + "\\" + name);
    const std::string fallback = EngineFolderLog(name);
    // A leftover from an earlier run would let the check below pass without this save.
    DeleteFileA(fallback.c_str());
    TLogManager manager;
    TLogStageRecorder events;
    const TLogSaveResult result = manager.SaveReportToLog(place.Options, NumberedReport(1), events);
    // Cleared before the checks, so the temporary folder can be removed even when one of them
    // fails.
    SetFileAttributesA(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(result.Saved);
    // The report went to the engine folder under the same file name.
    EXPECT_EQ(ReadFileBytes(fallback), StoredFile({NumberedReport(1)}));
    DeleteFileA(fallback.c_str());
  }
}
