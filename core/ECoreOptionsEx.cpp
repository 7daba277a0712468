/*
 * Extends the module option object so it can copy itself into, and reload itself from, the shared
 * options area of its owner module in this process. It also makes changes to the enabled or
 * freeze-watch flag switch the engine's freeze watchdog. Both setters compare the new value with
 * the old one before calling the base setter, then pass that result to SwitchFreezeWatch. Publish
 * and Refresh do nothing for an object without an owner module.
 */
#include "core/ECoreOptionsEx.h"

#include <windows.h>

#include "core/ECoreModules.h"
#include "options/ECoreOptionStream.h"
#include "core/ECoreSharedArea.h"

namespace {

TModuleHandle LoadedModule(const std::string& modulePath) {
  // GetModuleHandleA only finds a module that is already loaded and takes no reference on it; an
  // unloaded module or an empty path gives a null owner.
  return modulePath.empty() ? nullptr : GetModuleHandleA(modulePath.c_str());
}

void SwitchFreezeWatch(const TDovaroModuleOptionsEx& options, bool changed) {
  const TDovaroModuleInfo* current = CurrentModuleInfo();
  const TEngineContext* context = EngineContext();
  const TFreezeWatchControl control = context ? context->ControlFreezeWatch : nullptr;
  // Only the object registered as the current module's options drives the watchdog, and only on a
  // real change; a missing context or control also ends here.
  if (!changed || !control || !current || current->Options.get() != &options) return;
  control(options.Enabled() && options.FreezeWatch());
}

}  // namespace

TDovaroModuleOptionsEx::TDovaroModuleOptionsEx(std::string modulePath)
    : TDovaroModuleOptions(modulePath, LoadedModule(modulePath)) {}

void TDovaroModuleOptionsEx::SetEnabled(bool value) {
  const bool changed = value != Enabled();
  TDovaroModuleOptions::SetEnabled(value);
  SwitchFreezeWatch(*this, changed);
}

void TDovaroModuleOptionsEx::SetFreezeWatch(const bool& value) {
  const bool changed = value != FreezeWatch();
  TDovaroModuleOptions::SetFreezeWatch(value);
  SwitchFreezeWatch(*this, changed);
}

void TDovaroModuleOptionsEx::Publish() {
  if (!OwnerModule()) return;
  TByteWriter payload;
  // The leading 1 tells readers that options follow; a 0 would mean the placeholder area has no
  // options yet.
  payload.WriteU8(1);
  SaveToStream(payload);
  PublishSharedOptionsArea(OwnerModule(), payload.Bytes());
}

void TDovaroModuleOptionsEx::Refresh() {
  if (!OwnerModule()) return;
  const auto payload = ReadSharedOptionsArea(OwnerModule(), GetCurrentProcessId());
  // A leading 0 is the one-byte placeholder that EnsureSharedOptionsArea writes before any options
  // are published.
  if (!payload || payload->empty() || (*payload)[0] == 0) return;
  // Skips the one-byte marker, so both readers below see only the option stream.
  const std::span<const std::uint8_t> stream = std::span(*payload).subspan(1);
  // Read once on the side: a damaged area must not leave half-loaded options.
  try {
    TDovaroModuleOptions trial;
    TByteReader trialReader(stream);
    trial.LoadFromStream(trialReader, kEngineDataVersion);
  } catch (...) {
    return;
  }
  TByteReader reader(stream);
  LoadFromStream(reader);
}
