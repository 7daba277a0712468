/*
 * Keeps the process's code hooks. HookProcedure follows thunks, rejects null and shared-area
 * targets, and passes the target to the active TCodeHookList. The list plans a trampoline from the
 * target's first bytes, builds it in an executable private heap, then writes the jump, moving any
 * thread that stands in the covered bytes. Each record owns its trampoline and the saved bytes;
 * unhooking writes those bytes back, moves threads out of the trampoline and frees it. Every
 * change to the list is made under its mutex.
 */
#include "hook/EHookCode.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/ECoreMemory.h"
#include "hook/EHookCodeWriter.h"
#include "hook/EHookErrors.h"
#include "x86/EHookProcedureLength.h"
#include "hook/EHookPlatform.h"
#include "hook/EHookThreadMoves.h"
#include "hook/EHookTrampoline.h"
#include "hook/EHookUnit.h"

namespace {

// Enough for the longest block the jump can cover (4 + 15 bytes) and the
// padding check after an early return.
constexpr std::size_t kTargetPeek = 32;

std::uint32_t AddressValue(const void* address) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address));
}

}  // namespace

struct TCodeHookList::TRecord {
  struct TTrampolineDeleter {
    HANDLE heap;
    void operator()(std::uint8_t* trampoline) const noexcept { HeapFree(heap, 0, trampoline); }
  };

  std::uint8_t* target = nullptr;
  // Erasing a record frees its trampoline back into the list's heap.
  std::unique_ptr<std::uint8_t, TTrampolineDeleter> trampoline;
  std::size_t trampolineSize = 0;
  std::vector<std::uint8_t> savedBytes;   // the covered bytes as they were
  std::vector<TThreadMove> leavingMoves;  // out of the trampoline, for the restore
};

void TCodeHookList::THeapDeleter::operator()(void* heap) const noexcept {
  HeapDestroy(heap);
}

// A failed heap creation leaves heap_ null, and every later Hook then raises.
TCodeHookList::TCodeHookList() : heap_(HeapCreate(HEAP_CREATE_ENABLE_EXECUTE, 0, 0)) {}

TCodeHookList::~TCodeHookList() {
  // records_ is emptied here, and it is destroyed before heap_ in any case, so every trampoline is
  // freed before its heap is destroyed.
  UnhookAll();
}

void* TCodeHookList::Hook(void* target, void* replacement, const std::string& name) {
  std::lock_guard guard(lock_);
  const auto existing = std::find_if(records_.begin(), records_.end(),
                                     [&](const auto& record) { return record->target == target; });
  // The second replacement is ignored and the first hook's trampoline is returned.
  if (existing != records_.end()) return (*existing)->trampoline.get();
  if (!heap_ || !replacement) throw EHookingError(name);

  std::uint8_t peek[kTargetPeek];
  // Near the end of readable memory fewer than 32 bytes may come back; PlanTrampoline decides
  // whether `available` is enough.
  const std::size_t available = LiveMemory().Read(AddressOf(target), peek, sizeof peek);
  const TTrampolinePlan plan = PlanTrampoline(peek, available);
  if (plan.Error != TTrampolineError::kNone) throw EHookingError(name);

  auto record = std::make_unique<TRecord>();
  record->target = static_cast<std::uint8_t*>(target);
  record->trampolineSize = plan.Size();
  record->savedBytes.assign(peek, peek + plan.CoveredBytes);
  record->trampoline = {static_cast<std::uint8_t*>(HeapAlloc(heap_.get(), 0, plan.Size())),
                        {heap_.get()}};
  if (!record->trampoline) throw EHookingError(name);
  std::uint8_t* trampoline = record->trampoline.get();
  // Both addresses are passed so that the copied instructions are laid out for their new place.
  const std::vector<std::uint8_t> bytes =
      BuildTrampoline(peek, plan, AddressValue(target), AddressValue(trampoline));
  std::memcpy(trampoline, bytes.data(), bytes.size());
  // The trampoline is complete and flushed before any jump can lead a thread into it.
  FlushInstructionCache(GetCurrentProcess(), trampoline, bytes.size());
  // The moves are computed before the patch; the leaving moves are kept for Restore.
  const std::vector<TThreadMove> enteringMoves =
      MovesIntoTrampoline(peek, plan, AddressValue(target), AddressValue(trampoline));
  record->leavingMoves =
      MovesOutOfTrampoline(peek, plan, AddressValue(target), AddressValue(trampoline));
  records_.reserve(records_.size() + 1);  // recording must not fail once the jump is in place
  // On failure the record is dropped here, and its deleter frees the trampoline.
  if (!WriteJump(target, replacement, enteringMoves)) throw EHookingError(name);
  records_.push_back(std::move(record));
  return trampoline;
}

void TCodeHookList::Restore(TRecord& record) noexcept {
  WriteCode(record.target, record.savedBytes.data(), record.savedBytes.size(), record.leavingMoves);
}

bool TCodeHookList::Unhook(void* address) noexcept {
  std::lock_guard guard(lock_);
  bool found = false;
  for (auto it = records_.begin(); it != records_.end();) {
    // The target and the trampoline both match, and the loop goes on, so every matching record is
    // restored.
    if ((*it)->target == address || (*it)->trampoline.get() == address) {
      Restore(**it);
      it = records_.erase(it);
      found = true;
    } else {
      ++it;
    }
  }
  return found;
}

void TCodeHookList::UnhookAll() noexcept {
  std::lock_guard guard(lock_);
  while (!records_.empty()) {
    // The newest first: hooks made as A then B are undone as B then A.
    Restore(*records_.back());
    records_.pop_back();
  }
}

void* HookProcedure(void* target, void* replacement, const std::string& name) {
  target = FollowJump(target);
  replacement = FollowJump(replacement);
  if (!target) throw EProcNull(name);
  CheckOutsideSharedArea(target);
  // EProcNull and ESharedArea are raised before the try and pass unchanged; anything raised inside
  // becomes EHookingError.
  try {
    TCodeHookList* hooks = ActiveCodeHooks();
    if (!hooks) throw EHookingError(name);
    return hooks->Hook(target, replacement, name);
  } catch (...) {
    throw EHookingError(name);
  }
}

bool UnhookProcedure(const void* address) noexcept {
  TCodeHookList* hooks = ActiveCodeHooks();
  if (!hooks || !address) return false;
  void* exact = const_cast<void*>(address);
  if (hooks->Unhook(exact)) return true;
  // The thunk is tried only when following it leads somewhere else.
  void* followed = FollowJump(exact);
  return followed != exact && hooks->Unhook(followed);
}

std::size_t ProcedureLength(const void* address, std::size_t limit) noexcept {
  return MeasureProcedureLength(LiveMemory(), AddressOf(address), limit);
}
