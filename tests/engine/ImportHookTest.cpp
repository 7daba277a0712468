// Import hooks on a real DLL: hook_import_probe.dll calls kernel32's
// GetTickCount through its import table.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "hook/EHook.h"
#include "tests/engine/support/HookUnitScope.h"
#include "tests/engine/support/ProbeDll.h"

namespace {

// A value the real GetTickCount is unlikely to return, so a match shows the replacement was
// called.
constexpr DWORD kFakeTickCount = 0x12345678;
// Counts replacement calls; each test resets it, since hooks must go through the replacement
// exactly once per call.
int replacementCalls = 0;

DWORD WINAPI FakeTickCount() {
  ++replacementCalls;
  return kFakeTickCount;
}

// Restricts hooking to the probe DLL, so the test program's own import of GetTickCount stays
// untouched.
const std::vector<std::string> kProbeOnly = {"hook_import_probe.dll"};

// The address of kernel32's GetTickCount export, to compare with what HookImport reports as
// replaced.
void* RealTickCount() {
  return reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetTickCount"));
}

}  // namespace

TEST(ImportHook, KernelRoutineImportedByADll_GoesToTheReplacementUntilUndone) {
  TProbeDll probe;
  THookUnitScope unit;
  void* replaced = nullptr;
  replacementCalls = 0;

  // With false as the third argument, a failure to patch would raise EHookingError instead of
  // returning false.
  EXPECT_TRUE(HookImport(kProbeOnly, "kernel32.dll", false, replaced,
                         reinterpret_cast<void*>(&FakeTickCount), "GetTickCount"));
  EXPECT_EQ(replaced, RealTickCount()) << "the replaced address is the real routine";
  EXPECT_EQ(probe.TickCount(), kFakeTickCount);
  EXPECT_EQ(replacementCalls, 1);
  // The test program's own import slot still calls the real routine.
  EXPECT_NE(GetTickCount(), kFakeTickCount) << "the test program's own import is not in the list";

  // Undoing restores the probe's slot, so its next call no longer reaches the replacement and the
  // count stays 1.
  UndoImportHooks();
  EXPECT_NE(probe.TickCount(), kFakeTickCount);
  EXPECT_EQ(replacementCalls, 1);
  EXPECT_TRUE(HookImport(kProbeOnly, "KERNEL32.DLL", true, replaced,
                         reinterpret_cast<void*>(&FakeTickCount), "GetTickCount"))
      << "the slot holds the real routine again; module names compare without case";
}

TEST(ImportHook, UnitEnd_WritesTheReplacedRoutineBack) {
  TProbeDll probe;
  {
    // Ending the scope ends the hook unit, which writes the real routine back into the probe's
    // slot.
    THookUnitScope unit;
    void* replaced = nullptr;
    ASSERT_TRUE(HookImport(kProbeOnly, "kernel32.dll", true, replaced,
                           reinterpret_cast<void*>(&FakeTickCount), "GetTickCount"));
    ASSERT_EQ(probe.TickCount(), kFakeTickCount);
  }
  EXPECT_NE(probe.TickCount(), kFakeTickCount);
}

TEST(ImportHook, RoutineTheModuleDoesNotImport_IsFalseSilentlyAndAnErrorOtherwise) {
  TProbeDll probe;
  THookUnitScope unit;
  void* replaced = nullptr;
  // Beep is not imported by the probe: with true the call returns false, yet replaced still
  // receives Beep's real address.
  EXPECT_FALSE(HookImport(kProbeOnly, "kernel32.dll", true, replaced,
                          reinterpret_cast<void*>(&FakeTickCount), "Beep"));
  EXPECT_EQ(replaced, GetProcAddress(GetModuleHandleA("kernel32.dll"), "Beep"));
  try {
    // With false the same failure raises EHookingError naming the module and the routine.
    HookImport(kProbeOnly, "kernel32.dll", false, replaced, reinterpret_cast<void*>(&FakeTickCount),
               "Beep");
    ADD_FAILURE() << "nothing was patched, yet no error";
  } catch (const EHookingError& failure) {
    EXPECT_STREQ(failure.what(), "Cannot hook the procedure \"kernel32.dll.Beep\".");
  }
}

TEST(ImportHook, EmptyAndUnloadedModuleNames_AreSkipped) {
  TProbeDll probe;
  THookUnitScope unit;
  void* replaced = nullptr;
  // The empty name and the unloaded module are skipped; the loaded probe DLL alone makes the call
  // succeed.
  const std::vector<std::string> modules = {"", "not_loaded_anywhere.dll", "hook_import_probe.dll"};
  EXPECT_TRUE(HookImport(modules, "kernel32.dll", true, replaced,
                         reinterpret_cast<void*>(&FakeTickCount), "GetTickCount"));
  EXPECT_EQ(probe.TickCount(), kFakeTickCount);
  const std::vector<std::string> none = {"", "not_loaded_anywhere.dll"};
  // When every name is skipped nothing is patched, so the silent form returns false.
  EXPECT_FALSE(HookImport(none, "kernel32.dll", true, replaced,
                          reinterpret_cast<void*>(&FakeTickCount), "GetTickCount"));
}
