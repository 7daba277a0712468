// The hand-off of a call stack row to the development environment: one
// 376-byte message written to the mailslot "\\.\mailslot\ZuderaDod<id>",
// where <id> is the process id of the development environment that started
// this process, or 0. How the environment takes it is its own business.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dialogs/detailed/EListViewItems.h"

inline constexpr std::size_t kHandOffTextSize = 90;

// Four zero-terminated text fields (the first stays empty), then the line,
// the line's offset from its routine's first line (-1 when unknown) and the
// two 32-bit halves of the row's module's build stamp (0 when unknown).
struct TDevelopmentMessage {
  char Reserved[kHandOffTextSize];
  char Unit[kHandOffTextSize];
  char Class[kHandOffTextSize];
  char Procedure[kHandOffTextSize];
  std::int32_t Line;
  std::int32_t LineOffset;
  std::uint32_t BuildLow;
  std::uint32_t BuildHigh;
};
static_assert(sizeof(TDevelopmentMessage) == 376);
static_assert(offsetof(TDevelopmentMessage, Unit) == 90);
static_assert(offsetof(TDevelopmentMessage, Class) == 180);
static_assert(offsetof(TDevelopmentMessage, Procedure) == 270);
static_assert(offsetof(TDevelopmentMessage, Line) == 360);
static_assert(offsetof(TDevelopmentMessage, LineOffset) == 364);
static_assert(offsetof(TDevelopmentMessage, BuildLow) == 368);
static_assert(offsetof(TDevelopmentMessage, BuildHigh) == 372);

// The message for a row whose line column reads `lineText` ("120[4]": line
// 120, offset 4; texts longer than 89 characters are cut). Pure.
TDevelopmentMessage DevelopmentMessage(const TRowLocation& location, std::string_view lineText);
// "\\.\mailslot\ZuderaDod" followed by the decimal `processId`. Pure.
std::string DevelopmentMailslotName(std::uint32_t processId);

// `processId` when that process owns a top-level window of class
// "TAppBuilder" (the development environment), else 0.
std::uint32_t DevelopmentEnvironmentOf(std::uint32_t processId);
// Writes the row's message to the mailslot of the development environment
// that started this process (letting it take the foreground), or to the one
// of id 0. False when no mailslot took it.
bool HandOffToDevelopment(const TRowLocation& location, std::string_view lineText);
