// Virtual-method hooks on C++ classes: the method table's slot is replaced,
// so calls through every object of the class reach the replacement.
#include <gtest/gtest.h>

#include "hook/EHook.h"
#include "tests/engine/support/HookUnitScope.h"
#include "tests/engine/support/VirtualCounter.h"

namespace {

using TValueMethod = int(__attribute__((thiscall)) *)(const TCounter*);
// Holds what the slot held before ValuePlusForty was hooked in. It must be set before any call
// reaches the replacement, which calls through it.
TValueMethod originalValue = nullptr;

// thiscall matches the method's convention, so `self` arrives as the called object. With the class
// method returning 1, as the unhook checks show, calls give 41.
int __attribute__((thiscall)) ValuePlusForty(const TCounter* self) {
  return 40 + originalValue(self);
}

int __attribute__((thiscall)) ValueNinetyNine(const TCounter*) {
  return 99;
}

}  // namespace

// Slot numbers count pointer-sized entries of the method table: Value is at 2 and Scaled at 3.
TEST(MethodHook, ValueSlot_IsFoundFromThePointerToMember) {
  // Two destructor entries come first in the Itanium ABI's table.
  EXPECT_EQ(VirtualMethodSlot(&TCounter::Value), 2);
  EXPECT_EQ(VirtualMethodSlot(&TCounter::Scaled), 3);
}

TEST(MethodHook, CallsThroughObjects_GoToTheReplacementUntilUnhooked) {
  THookUnitScope unit;
  // Only `first`'s table is hooked, yet `second` shares it as an object of the same class.
  // TOtherCounter's table is separate.
  const TCounter first, second;
  const TOtherCounter other;
  const TMethodTable table = MethodTableOf(first);
  const std::ptrdiff_t slot = VirtualMethodSlot(&TCounter::Value);

  originalValue = reinterpret_cast<TValueMethod>(
      HookVirtualMethod(table, slot, reinterpret_cast<void*>(&ValuePlusForty)));
  ASSERT_NE(originalValue, nullptr);
  EXPECT_EQ(CallValue(first), 41);
  EXPECT_EQ(CallValue(second), 41);
  // 82 is 2 × 41: Scaled's call to Value also goes through the hooked slot.
  EXPECT_EQ(CallScaled(first, 2), 82) << "calls from inside the class too";
  EXPECT_EQ(CallValue(other), 2) << "another class has its own table";

  EXPECT_TRUE(UnhookVirtualMethod(table, slot));
  EXPECT_EQ(CallValue(first), 1);
  // The first unhook removed the slot's record, so a second one finds nothing.
  EXPECT_FALSE(UnhookVirtualMethod(table, slot));
}

TEST(MethodHook, HookingAgainWithTheSameMethod_ReturnsTheRecordedOriginal) {
  THookUnitScope unit;
  const TCounter counter;
  const TMethodTable table = MethodTableOf(counter);
  const std::ptrdiff_t slot = VirtualMethodSlot(&TCounter::Value);
  void* const replacement = reinterpret_cast<void*>(&ValueNinetyNine);

  void* original = HookVirtualMethod(table, slot, replacement);
  // A repeat hook returns the original recorded at the first hook, not the replacement now in the
  // slot, so calling through it cannot loop back.
  EXPECT_EQ(HookVirtualMethod(table, slot, replacement), original);
  EXPECT_EQ(CallValue(counter), 99);
}

TEST(MethodHook, SlotHookedAgainWithAnotherMethod_UnhooksToTheClassMethod) {
  const TCounter counter;
  const TMethodTable table = MethodTableOf(counter);
  const std::ptrdiff_t slot = VirtualMethodSlot(&TCounter::Value);
  {
    THookUnitScope unit;
    originalValue = reinterpret_cast<TValueMethod>(
        HookVirtualMethod(table, slot, reinterpret_cast<void*>(&ValuePlusForty)));
    // The return is whatever the slot held, yet unhooking below restores the class method, because
    // the record kept from the first hook holds the original.
    EXPECT_EQ(HookVirtualMethod(table, slot, reinterpret_cast<void*>(&ValueNinetyNine)),
              reinterpret_cast<void*>(&ValuePlusForty))
        << "the method it replaced";
    EXPECT_EQ(CallValue(counter), 99);
    EXPECT_TRUE(UnhookVirtualMethod(table, slot));
    EXPECT_EQ(CallValue(counter), 1);
    EXPECT_FALSE(UnhookVirtualMethod(table, slot)) << "one record per slot";
    // Hooked again after the unhook; only the scope's end undoes it.
    HookVirtualMethod(table, slot, reinterpret_cast<void*>(&ValueNinetyNine));
  }
  EXPECT_EQ(CallValue(counter), 1) << "the unit's end restores the class method";
}

TEST(MethodHook, UnitEnd_RestoresEveryMethodHook) {
  const TCounter counter;
  const TOtherCounter other;
  {
    THookUnitScope unit;
    const std::ptrdiff_t slot = VirtualMethodSlot(&TCounter::Value);
    HookVirtualMethod(MethodTableOf(counter), slot, reinterpret_cast<void*>(&ValueNinetyNine));
    HookVirtualMethod(MethodTableOf(other), slot, reinterpret_cast<void*>(&ValueNinetyNine));
    ASSERT_EQ(CallValue(counter) + CallValue(other), 198);
  }
  EXPECT_EQ(CallValue(counter), 1);
  EXPECT_EQ(CallValue(other), 2);
}

TEST(MethodHook, TableOutsideAnyModule_IsLeftAlone) {
  THookUnitScope unit;
  // An array on the stack is not inside any module. The hook must return nullptr and leave the
  // entry as it was.
  void* stackTable[4] = {nullptr, nullptr, reinterpret_cast<void*>(1), nullptr};
  EXPECT_EQ(HookVirtualMethod(stackTable, 2, reinterpret_cast<void*>(&ValueNinetyNine)), nullptr);
  EXPECT_EQ(stackTable[2], reinterpret_cast<void*>(1));
}
