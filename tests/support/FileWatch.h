// Waits for a file to say something: the file is read again each time its
// folder reports a change (a file made, renamed, removed, written or grown),
// not at intervals, so the test goes on as soon as the writer has written.
#pragma once

#include <functional>
#include <optional>
#include <string>

// The file's text once `holds` is true of it (an absent file reads as
// empty), or nullopt when it was not within `milliseconds`: a bound against a
// writer that never comes.
std::optional<std::string> FileOnceItHolds(const std::string& path,
                                           const std::function<bool(const std::string&)>& holds,
                                           unsigned long milliseconds = 60000);
