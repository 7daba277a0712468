// The engine's lines to the debugger output: the warning of a failed stage
// and plain lines.
#pragma once

#include <string>

#include "exceptionlog/ExceptionLogTypes.h"

// The warning of a failed stage: stored as the last warning and written to
// the debugger output as "[WARNING] - Code: ... - Address: ... - Message: ...".
void Warn(TZuderaDodErrorCode code, const std::string& section, const std::string& message,
          TAddress address);
// The same with a text of its own in place of "[section] message".
void WarnText(TZuderaDodErrorCode code, const std::string& text, TAddress address);
// One line to the debugger output.
void DebugLine(const std::string& text);
