// The layout of a block the tracking allocator hands out: a header of 304
// bytes, the caller's bytes, a footer of 8 bytes. The header links the block
// into the live list and keeps where it was allocated; the two magic words
// tell a tracked block from one of the plain heap and show an overrun.
//
// The layout is shared with nobody but is fixed: the analysis reads the
// header's words by offset. Pure: no windows.h.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::uint32_t kTrackedBlockMagic = 0x100FAB10u;
// Words copied from the allocating thread's stack, and return addresses of
// the frame chain.
inline constexpr std::size_t kLeakStackWords = 35;

enum TTrackedState : std::uint8_t { tsLive = 0, tsFreed = 1, tsRemoved = 2 };
enum TTrackedKind : std::uint8_t { tkData = 0, tkObject = 1 };

#pragma pack(push, 1)
struct TTrackedHeader {
  std::uint32_t Previous;  // the header before this one in the live list, 0 for the first
  std::uint32_t Next;      // the header after it, 0 for the last
  std::uint8_t State;      // TTrackedState
  std::uint8_t Kind;       // TTrackedKind (decided by the analysis)
  std::uint32_t Size;      // the caller's requested size
  std::uint32_t StackCopy[kLeakStackWords];
  std::uint32_t FrameChain[kLeakStackWords];
  // Bytes between the heap's block and this header: an over-aligned block
  // moves its header up so that the caller's bytes keep their alignment.
  std::uint16_t HeapOffset;
  std::uint8_t Reserved[4];
  // kTrackedBlockMagic while allocated; the count of merged leaks during
  // the analysis.
  std::uint32_t MagicOrCount;
};
struct TTrackedFooter {
  std::uint32_t Magic;
  std::uint32_t Reserved;
};
#pragma pack(pop)

static_assert(offsetof(TTrackedHeader, Previous) == 0);
static_assert(offsetof(TTrackedHeader, Next) == 4);
static_assert(offsetof(TTrackedHeader, State) == 8);
static_assert(offsetof(TTrackedHeader, Kind) == 9);
static_assert(offsetof(TTrackedHeader, Size) == 10);
static_assert(offsetof(TTrackedHeader, StackCopy) == 14);
static_assert(offsetof(TTrackedHeader, FrameChain) == 154);
static_assert(offsetof(TTrackedHeader, HeapOffset) == 294);
static_assert(offsetof(TTrackedHeader, MagicOrCount) == 300);
static_assert(sizeof(TTrackedHeader) == 304);
static_assert(sizeof(TTrackedFooter) == 8);
// The heap's alignment of 8 must hold for the caller's bytes behind the
// header, and for the next block behind the footer.
static_assert(sizeof(TTrackedHeader) % 8 == 0, "BlockOverHead size is NOT a multiple of 8.");
static_assert(sizeof(TTrackedFooter) % 8 == 0, "BlockOverFoot size is NOT a multiple of 8.");
static_assert((sizeof(TTrackedHeader) + sizeof(TTrackedFooter)) % 8 == 0,
              "BlockOverHead + BlockOverFoot size is NOT a multiple of 8.");

inline constexpr std::size_t kTrackedOverhead = sizeof(TTrackedHeader) + sizeof(TTrackedFooter);

// The flags of leak detection (the ELDATA header's copy and the option).
enum TLeakFlag : std::uint8_t {
  LeakDetectionOn = 0x01,
  LeakGroupChildren = 0x02,
  LeakHideKnown = 0x04,
  LeakFreeAtEnd = 0x08,
  LeakCheckBlocks = 0x10,
};
