// The live memory reader (readability by region) and following indirect-jump
// thunks, on real pages of this process.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>

#include "core/ECoreMemory.h"
#include "tests/engine/support/ExecutableMemory.h"

namespace {

// Converts the pointer with AddressOf and asks the live reader whether every one of the length
// bytes from there can be read.
bool IsReadable(const void* address, std::size_t length) {
  return LiveMemory().IsReadable(AddressOf(address), length);
}

// Gives how many of up to limit bytes, counted from the address, the live reader finds readable
// before the first unreadable one.
std::size_t ReadableLength(const void* address, std::size_t limit) {
  return LiveMemory().ReadableLength(AddressOf(address), limit);
}

}  // namespace

TEST(ECoreMemory, Readability_FollowsTheRegionsOfTheProcess) {
  // One readable page followed directly by a no-access page, so a range can be made to straddle
  // the boundary at offset 4096.
  TReadableThenInaccessible pages;
  const int onTheStack = 0;
  EXPECT_TRUE(IsReadable(&onTheStack, sizeof onTheStack));
  EXPECT_TRUE(IsReadable(reinterpret_cast<void*>(&ReadableLength), 64)) << "code";
  EXPECT_FALSE(IsReadable(nullptr, 1));
  EXPECT_FALSE(IsReadable(pages.Inaccessible(), 1));
  EXPECT_TRUE(IsReadable(pages.Readable(), 4096));
  // 4000 + 97 = 4097 reaches one byte into the no-access page, so the whole range is refused even
  // though 96 of its bytes could be read.
  EXPECT_FALSE(IsReadable(pages.Readable() + 4000, 97)) << "runs into the no-access page";
  // 4096 - 4000 = 96 bytes remain before the boundary, so the limit of 500 is cut down to 96.
  EXPECT_EQ(ReadableLength(pages.Readable() + 4000, 500), 96u);
  // A zero-length range counts as readable even at a no-access address.
  EXPECT_TRUE(IsReadable(pages.Inaccessible(), 0));
}

TEST(ECoreMemory, GuardPage_IsNotReadable) {
  // The base protection allows reading, yet the guard flag alone must make the reader report the
  // page unreadable.
  void* page = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE | PAGE_GUARD);
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(IsReadable(page, 1));
  VirtualFree(page, 0, MEM_RELEASE);
}

TEST(ECoreMemory, Read_CopiesUpToTheUnreadablePage) {
  TReadableThenInaccessible pages;
  unsigned char buffer[16];
  std::memset(buffer, 0, sizeof buffer);
  // Starting 6 bytes before the boundary, Read copies 4096 - 4090 = 6 bytes and returns that count
  // instead of failing.
  EXPECT_EQ(LiveMemory().Read(AddressOf(pages.Readable() + 4090), buffer, sizeof buffer), 6u);
  // buffer[5] came from the readable page's last byte; buffer[6] would lie in the no-access page,
  // so it keeps the zero from memset.
  EXPECT_EQ(buffer[5], 0x90);
  EXPECT_EQ(buffer[6], 0);
}

TEST(ECoreMemory, FollowJump_LeadsThroughAReadableThunkOnly) {
  TExecutableMemory code;
  // Bytes 2 to 5 hold the address of the cell at 0x20, and that cell holds the address of offset
  // 0x40, so following the thunk lands at 0x40.
  code.Put(0, {0xFF, 0x25});
  code.Put32(2, code.AddressOf(0x20));
  code.Put32(0x20, code.AddressOf(0x40));
  EXPECT_EQ(FollowJump(code.At(0)), code.At(0x40));
  EXPECT_EQ(FollowJump(code.At(0x40)), code.At(0x40)) << "no thunk";
  EXPECT_EQ(FollowJump(nullptr), nullptr);

  TReadableThenInaccessible pages;
  // The cell address now points into the no-access page, so the target cannot be fetched and
  // FollowJump returns the thunk itself.
  code.Put32(2, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(pages.Inaccessible())));
  EXPECT_EQ(FollowJump(code.At(0)), code.At(0)) << "the pointer is not readable";
  // Only 6 bytes remain before the boundary: the two lead bytes and the 4-byte cell address fit,
  // but FollowJump wants 8 readable bytes.
  std::uint8_t* const edge = pages.Readable() + 4096 - 6;
  std::memcpy(edge, "\xFF\x25", 2);
  const auto pointer = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(code.At(0x20)));
  std::memcpy(edge + 2, &pointer, 4);
  EXPECT_EQ(FollowJump(edge), edge) << "fewer than 8 readable bytes at the thunk";
}
