/*
 * Builds file names beside a module and picks the first of the map, TD32, JDBG and DWARF sources
 * that opens for a module.
 */
#include "debuginfo/EDebugSource.h"

#include "debuginfo/EDebugDwarfSource.h"
#include "debuginfo/EDebugJedy.h"
#include "debuginfo/EDebugMap.h"
#include "debuginfo/EDebugTD32.h"
#include "platform/runtime/PathText.h"

std::string TELDebugInfoSource::SiblingFileName(const char* extension) const {
  const std::string file = access_.ModuleFileName(moduleHandle_);
  const std::string folder = ExtractFilePath(file);
  const std::string name = ExtractFileName(file);
  // Only the file name part is searched for a dot, so a dot in the folder is kept: "prog.v2.exe"
  // with ".map" gives "prog.v2.map", and a name without a dot just gets the extension appended.
  const auto dot = name.rfind('.');
  return folder + (dot == std::string::npos ? name : name.substr(0, dot)) + extension;
}

namespace {
template <class Source>
std::unique_ptr<TELDebugInfoSource> TryOpen(std::uintptr_t handle, const TModuleAccess& access) {
  try {
    auto source = std::make_unique<Source>(handle, access);
    // A source that is built but is not ready counts as absent, the same as one whose constructor
    // throws.
    if (source->IsReady()) return source;
  } catch (...) {
    // A source that cannot open is discarded.
  }
  return nullptr;
}
}  // namespace

std::unique_ptr<TELDebugInfoSource> CreateOtherDebugSource(std::uintptr_t moduleHandle,
                                                           const TModuleAccess& access) {
  if (auto map = TryOpen<TELDebugInfoMap>(moduleHandle, access)) return map;
  if (auto td32 = TryOpen<TELDebugInfoTD32>(moduleHandle, access)) return td32;
  if (auto jdbg = TryOpen<TELDebugInfoJedy>(moduleHandle, access)) return jdbg;
  // DWARF is tried last; when it is not ready either, the result is null.
  return TryOpen<TELDebugInfoDwarf>(moduleHandle, access);
}
