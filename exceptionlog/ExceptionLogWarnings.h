// The engine's lines to the debugger output: the warning of a failed stage
// and plain lines.
#pragma once

#include <string>

#include "exceptionlog/ExceptionLogTypes.h"

// The warning of a failed stage: stored as the last warning and written to
// the debugger output as "[WARNING] - Code: ... - Address: ... - Message: ...".
void Warn(TZuderaDodErrorCode code, const std::string& section, const std::string& message,
          TAddress address);
// One line to the debugger output.
void DebugLine(const std::string& text);
