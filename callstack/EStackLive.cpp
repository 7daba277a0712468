/*
 * Implements the stack locator for this process over its loaded modules, and the live entry points
 * built on it: the caption of a single address and the compact stack text of a range of the
 * calling thread's stack. The text entry points pair a fresh TLiveStackLocator with the live
 * memory reader and hand both to the generic scan.
 */
#include "callstack/EStackLive.h"

#include <windows.h>

#include "debuginfo/EDebugModules.h"
#include "snapshot/ESnapshotObjectClass.h"
#include "snapshot/ESnapshotThreads.h"
#include "disasm/EDisAsmListing.h"
#include "core/ECoreMemory.h"
#include "core/ECoreModules.h"

namespace {}  // namespace

void TLiveStackLocator::Locate(TAddress address, std::uint32_t threadId, TCodeLocation& location,
                               bool isExceptionAddress, bool stackOrigin) {
  // The builder learns of the modules its stacks run through, as the
  // snapshot does; the lookup itself only reads.
  ModuleEntryByHandle(ModuleHandleOfAddress(address));
  LocateAddress(address, threadId, location, isExceptionAddress, stackOrigin);
}

std::uintptr_t TLiveStackLocator::ModuleHandleOf(TAddress address) {
  return ModuleHandleOfAddress(address);
}

std::string TLiveStackLocator::ModuleFileName(std::uintptr_t handle) {
  if (handle == 0) return {};
  char name[MAX_PATH + 1] = {};
  // At most MAX_PATH characters go into the zeroed buffer; a failed call returns length 0 and so
  // gives an empty string.
  const DWORD length = GetModuleFileNameA(reinterpret_cast<HMODULE>(handle), name, MAX_PATH);
  return std::string(name, length);
}

bool InsideLoadedImage(TAddress address) {
  return ModuleHandleOfAddress(address) != 0;
}

std::optional<std::string> AddressCaption(TAddress address) {
  // The lookup follows an import stub to its target, while the object check below reads the
  // original address.
  const TAddress target = FollowJump(LiveMemory(), address);
  TCodeLocation location{};
  LocateAddress(target, 0, location, false, false);
  if (location.Precision >= lpRoutine && location.Precision <= lpLine) {
    std::string caption = ListingRoutineName(
        {location.SourceUnit.Str(), location.OwnerClass.Str(), location.RoutineName.Str(), 0, 0});
    // An offset of 0 or 1 adds no line suffix.
    if (location.RoutineLineOffset > 1) {
      caption += " (Line=" + std::to_string(location.SourceLine) + ")";
    }
    return caption;
  }
  if (const auto object = ReadObjectClass(LiveMemory(), address, InsideLoadedImage)) {
    return object->Name;
  }
  return std::nullopt;
}

std::string CallStackAsText(TAddress stackLow, TAddress stackHigh,
                            bool insideDevelopmentEnvironment) {
  TLiveStackLocator locator;
  return CallStackAsText(stackLow, stackHigh, insideDevelopmentEnvironment, LiveMemory(), locator);
}

std::string CallStackAsTextHere() {
  // The range starts at this function's frame address rounded down to a word and ends at the last
  // word below the stack base.
  const auto here = reinterpret_cast<TAddress>(__builtin_frame_address(0)) & ~TAddress{3};
  return CallStackAsText(here, CallingThreadStackTop() - 4, false);
}
