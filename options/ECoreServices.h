// The pure text services of the options unit that other parts of the engine
// use: variable expansion with a given reader, version comparison, text
// lines and file-name-safe text. The services that ask the operating system
// (the variables of the process, folders, INI files, the registry, dates)
// live in core/ECoreSystemServices.h. None of them may run where heap use is
// forbidden.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Characters allowed in a %NAME% variable name: letters, digits and "_-.()$#@{}[]!~".
bool IsVariableNameCharacter(char c);
using TVariableReader = std::function<std::string(std::string_view name)>;
// Replaces every %NAME% (a non-empty run of name characters closed by "%")
// with readVariable(NAME), without rescanning the inserted value; a "%" that
// opens no such name stays as it is.
std::string ExpandVariables(std::string_view text, const TVariableReader& readVariable);
// Each dotted part left-padded with "0" to 5 characters (a last part holding a
// blank is padded before the blank), then ".00000" until there are 4 parts.
std::string NormaliseVersionText(std::string_view version);
// True when version `b` is greater than version `a`; false when either is empty.
bool CompareVersions(std::string_view a, std::string_view b);
// Lines split at CR LF, LF or CR; a final line break adds no empty line.
std::vector<std::string> SplitTextLines(std::string_view text);
// Characters of a computer name that may stand in a file name; others become "_".
std::string FileNameSafeText(std::string_view text);
