// The services of the options unit that ask the operating system: variable
// expansion with the process's variables, the engine's settings folder and
// the writable-place fallback, INI access, text files, registry strings,
// file dates, the computer name for file names and the UTC offset. The pure
// text services are in options/ECoreServices.h; the memory readability test
// and the jump follower in core/ECoreMemory.h. None of them may run where
// heap use is forbidden.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "options/ECoreServices.h"

// ExpandVariables with ReadVariable.
std::string ExpandVariables(std::string_view text);
// The environment variable; when empty or missing, "date" and "time" (any
// case) give the current date or time in the user's short format and "cd"
// the current folder; otherwise empty.
std::string ReadVariable(std::string_view name);
// The per-user application data folder followed by "\ZuderaDod" (not created).
std::string EngineFolder();
// `fileName` (variables expanded) when it can be opened there (for reading
// when `readOnly`, else for reading and writing, created and removed again
// when it did not exist); otherwise the same name in EngineFolder (plus a
// folder named after the program when `useSubfolder`), folders created.
// Raises EInOutError when neither place works.
std::string WritableLocation(const std::string& fileName, bool useSubfolder = false,
                             bool readOnly = false);
// Where the settings file `fileName` lives: a name without folder in
// EngineFolder, through WritableLocation (which raises EInOutError when no
// writable place exists). For many values of one file at once.
std::string IniFileLocation(const std::string& fileName);
// Values of "ZuderaDod.ini"-style settings files (a name without folder lives
// in EngineFolder); up to 2048 characters are read. IniWrite raises
// EInOutError when no writable place exists or the system refuses the write.
std::string IniRead(const std::string& fileName, const std::string& section, const std::string& key,
                    const std::string& defaultValue);
void IniWrite(const std::string& fileName, const std::string& section, const std::string& key,
              const std::string& value);
// The lines of a text file: a byte-order mark FF FE (UTF-16 LE), FE FF
// (UTF-16 BE) or EF BB BF (UTF-8) is honoured and the text converted to the
// ANSI code page; without one the bytes are ANSI text. False when the file
// cannot be opened for reading (others may read but not write meanwhile).
bool ReadTextFile(const std::string& fileName, std::vector<std::string>& lines);
// A REG_SZ or REG_EXPAND_SZ value (not expanded), or empty. `root` is an HKEY.
std::string ReadRegistryString(void* root, const std::string& key, const std::string& value);
// The last-write time as a local date-time (days since 30 December 1899), or 0.
double FileDate(const std::string& fileName);
// The computer name with every character outside the file-name set as "_".
std::string ComputerNameForFiles();
// Local time minus UTC, in whole hours (rounded).
int UtcOffsetHours();
// The current local time (days since 30 December 1899).
double LocalDateTimeNow();
