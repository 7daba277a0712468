/*
 * Reads report files from disk for the web requests: either the whole content, for a multipart
 * body, or only the size. Each comes back as an empty optional when the file cannot be opened.
 */
#include "delivery/web/EWebToolsFiles.h"

#include <fstream>
#include <iterator>

std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  // Binary mode keeps the bytes as they are, with no line-end translation.
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::optional<std::uint64_t> FileSizeOf(const std::string& path) {
  // The file is opened at its end (ate), so tellg gives the size without reading.
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) return std::nullopt;
  const auto size = file.tellg();
  if (size < 0) return std::nullopt;
  return static_cast<std::uint64_t>(size);
}
