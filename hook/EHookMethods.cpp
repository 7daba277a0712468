/*
 * Keeps the method-slot hooks of the process: Hook reads a slot, writes the new method with
 * WriteSlot and records the first value it replaced; Unhook writes that value back and drops the
 * record; the destructor undoes what remains, last first. All three hold the list's mutex, and the
 * free functions go through the list ActiveHookedMethods gives.
 */
#include "hook/EHookMethods.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/ECoreMemory.h"
#include "hook/EHookCodeWriter.h"
#include "hook/EHookErrors.h"
#include "hook/EHookPlatform.h"
#include "hook/EHookUnit.h"

namespace {

// The name a failed method hook reports: "slot <n> of method table <address>".
std::string MethodHookName(TMethodTable methodTable, std::ptrdiff_t slot) {
  char text[64];
  // The table prints as eight hex digits of its low 32 bits: table 0x00401A20, slot 3 gives "slot
  // 3 of method table 00401A20".
  std::snprintf(text, sizeof text, "slot %d of method table %08X", static_cast<int>(slot),
                static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(methodTable)));
  return text;
}

void** SlotAddress(TMethodTable methodTable, std::ptrdiff_t slot) {
  // Arithmetic counts slots, not bytes: slot 3 lies 3 * sizeof(void*) bytes past the table.
  return const_cast<void**>(methodTable + slot);
}

}  // namespace

THookedMethodsList::~THookedMethodsList() {
  std::lock_guard guard(lock_);
  while (!records_.empty()) {
    const TRecord& record = records_.back();
    // A refused write is ignored; the record is dropped either way.
    WriteSlot(SlotAddress(record.methodTable, record.slot), record.replaced);
    records_.pop_back();
  }
}

std::vector<THookedMethodsList::TRecord>::iterator THookedMethodsList::Find(
    TMethodTable methodTable, std::ptrdiff_t slot) {
  return std::find_if(records_.begin(), records_.end(), [&](const TRecord& record) {
    return record.methodTable == methodTable && record.slot == slot;
  });
}

void* THookedMethodsList::Hook(TMethodTable methodTable, std::ptrdiff_t slot, void* method) {
  std::lock_guard guard(lock_);
  void** address = SlotAddress(methodTable, slot);
  void* current = nullptr;
  if (!LiveMemory().ReadRecord(AddressOf(address), current)) {
    throw EHookingError(MethodHookName(methodTable, slot));
  }
  // Re-hooking with the method already there writes nothing and reports the first recorded value.
  if (current == method) {
    const auto record = Find(methodTable, slot);
    return record != records_.end() ? record->replaced : nullptr;
  }
  // Checked after the read, so an unreadable slot raises while a readable one outside every module
  // returns nullptr unrecorded.
  if (!ContainingModule(address)) return nullptr;
  // A slot hooked again keeps the record of its first value: that is what
  // unhooking must write back.
  const bool recorded = Find(methodTable, slot) != records_.end();
  // Reserving before the write lets the later push_back not throw, so a slot is never changed
  // without its record.
  if (!recorded) records_.reserve(records_.size() + 1);
  if (!WriteSlot(address, method)) {
    throw EHookingError(MethodHookName(methodTable, slot));
  }
  if (!recorded) records_.push_back({methodTable, current, slot});
  return current;
}

bool THookedMethodsList::Unhook(TMethodTable methodTable, std::ptrdiff_t slot) noexcept {
  std::lock_guard guard(lock_);
  const auto record = Find(methodTable, slot);
  if (record == records_.end()) return false;
  WriteSlot(SlotAddress(methodTable, slot), record->replaced);
  records_.erase(record);
  return true;
}

void* HookVirtualMethod(TMethodTable methodTable, std::ptrdiff_t slot, void* method) {
  THookedMethodsList* methods = ActiveHookedMethods();
  if (!methods) throw EHookingError(MethodHookName(methodTable, slot));
  return methods->Hook(methodTable, slot, method);
}

bool UnhookVirtualMethod(TMethodTable methodTable, std::ptrdiff_t slot) noexcept {
  THookedMethodsList* methods = ActiveHookedMethods();
  return methods && methods->Unhook(methodTable, slot);
}
