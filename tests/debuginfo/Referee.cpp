/*
 * Runs the MinGW addr2line and nm tools as child processes over a module file and turns their text
 * output into routine-and-line answers and code symbols by address. RunCommand feeds its input
 * through a temporary file, collects the command's standard output and removes the file, and Lines
 * splits that output for the two parsers. Both parsers rely on the tools' fixed line layout.
 */
#include "tests/debuginfo/Referee.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

// The output of a command given `input` on its standard input.
std::string RunCommand(const std::string& command, const std::string& input) {
  // mkstemp replaces the six X's in place, so this array then holds the real name used for the
  // redirection and for unlink.
  char inputName[] = "/tmp/vipc_referee_XXXXXX";
  const int fd = mkstemp(inputName);
  // An empty output stands for every failure, which callers see as no lines at all.
  if (fd < 0) return {};
  const bool written = write(fd, input.data(), input.size()) == static_cast<ssize_t>(input.size());
  close(fd);
  std::string output;
  // After a short write the command is not run, so the output stays empty.
  FILE* pipe = written ? popen((command + " < " + inputName).c_str(), "r") : nullptr;
  if (pipe) {
    char buffer[65536];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    pclose(pipe);
  }
  unlink(inputName);
  return output;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  // getline drops each newline, and a last line without one is still kept.
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

}  // namespace

std::vector<TAddr2lineAnswer> RunAddr2line(const std::string& module,
                                           const std::vector<std::uint32_t>& addresses) {
  std::string input;
  for (std::uint32_t address : addresses) {
    char text[16];
    // addr2line reads hexadecimal addresses one per line, e.g. 0x401000 becomes "401000\n".
    std::snprintf(text, sizeof text, "%x\n", address);
    input += text;
  }
  const std::vector<std::string> lines =
      Lines(RunCommand("i686-w64-mingw32-addr2line -f -C -e '" + module + "'", input));
  // With -f each address gives two lines, the routine then the location, so any other count cannot
  // be paired up.
  if (lines.size() != 2 * addresses.size()) return {};
  std::vector<TAddr2lineAnswer> answers;
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    // "file:line" or "file:line (discriminator n)"
    const std::string& location = lines[2 * i + 1];
    // rfind takes the last colon before the discriminator note, or before the end when there is
    // none, skipping a drive letter's colon: "C:/src/a.cpp:42 (discriminator 3)" gives "42".
    const std::size_t colon = location.rfind(':', location.find(" (discriminator"));
    const std::size_t end = location.find(' ', colon);
    answers.push_back(
        {lines[2 * i],
         location.substr(colon + 1, end == std::string::npos ? end : end - colon - 1)});
  }
  return answers;
}

std::map<std::uint32_t, std::set<std::string>> CodeSymbolsByNm(const std::string& module) {
  std::map<std::uint32_t, std::set<std::string>> symbols;
  for (const std::string& line :
       Lines(RunCommand("i686-w64-mingw32-nm --defined-only -C '" + module + "'", ""))) {
    // nm prints "00401000 T name": eight hex digits, the type letter at index 9 and the name from
    // index 11; only t and T lines are kept.
    if (line.size() < 12 || (line[9] != 't' && line[9] != 'T')) continue;
    // Names sharing one address collect in the same set.
    symbols[static_cast<std::uint32_t>(std::strtoul(line.substr(0, 8).c_str(), nullptr, 16))]
        .insert(line.substr(11));
  }
  return symbols;
}
