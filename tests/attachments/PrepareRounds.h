// Rounds of preparing an exception's attachments as the engine does: a fresh
// folder, the log copy, the XML copy and the zip package, each checked to
// still hold this process's own text before the folder is removed. Two
// processes run it at once and meet in every round, once each has written
// its copies, so that both hold their files at the same time.
#pragma once

#include <string>

// The two processes' named semaphores: each releases its own and waits for
// the other's.
struct TRoundMeeting {
  std::string Mine;
  std::string Theirs;
};

// Empty when every round found its own files; else what went wrong.
std::string PrepareRounds(int rounds, const std::string& tag, const TRoundMeeting& meeting);
