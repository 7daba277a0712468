/*
 * Swaps an object's published event handler, handing the old one back.
 */
#include "hook/EHookProperty.h"

bool HookProperty(TPublishedObject* object, std::string_view name, TMethod handler,
                  TMethod& previous) noexcept {
  if (!object) return false;
  TMethod* slot = FindPublishedEvent(*object, name);
  if (!slot) return false;
  // Same code, whatever its data: nothing is written and previous keeps its value.
  if (slot->Code == handler.Code) return true;
  previous = *slot;
  *slot = handler;
  return true;
}
