/*
 * Scans the stacks of other threads and the saved creator stacks of thread entries. A thread's
 * stack top comes from its thread environment block via NtQueryInformationThread. CopyThreadStack
 * holds the thread, takes its registers and copies its stack from ESP upward. The scans then read
 * through TStackOverlayMemory, which serves copied bytes first and live memory elsewhere, and call
 * ScanStack with the request aimed at that copy.
 */
#include "callstack/EStackThreads.h"

#include <windows.h>

#include <algorithm>

#include "platform/memory/LiveMemory.h"

namespace {

constexpr TAddress kStackBaseInThreadBlock = 4;  // NT_TIB.StackBase

// NtQueryInformationThread's basic information (class 0).
struct TThreadBasicInformation {
  LONG ExitStatus;
  PVOID TebBaseAddress;
  DWORD ClientIdProcess;
  DWORD ClientIdThread;
  ULONG_PTR AffinityMask;
  LONG Priority;
  LONG BasePriority;
};
// This 28-byte layout is the one with 4-byte pointers.
static_assert(sizeof(TThreadBasicInformation) == 28);

using TQueryThread = LONG(WINAPI*)(HANDLE, int, PVOID, ULONG, PULONG);

TQueryThread QueryThreadRoutine() {
  // The routine is looked up once, on first use; if the export is missing it stays null for every
  // later call.
  static const auto routine = reinterpret_cast<TQueryThread>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationThread")));
  return routine;
}

}  // namespace

std::size_t TStackOverlayMemory::Read(TAddress address, void* buffer,
                                      std::size_t count) const noexcept {
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const TAddress at = address + done;
    // Bytes come from the copy where it has them; only where it has none is live memory read.
    std::size_t part = stack_.Read(at, out + done, count - done);
    if (part == 0) {
      // Live memory up to where the copy begins (never into the copied range).
      std::size_t limit = count - done;
      // Below the copy, a live read stops at the copy's start so the next round takes the copied
      // bytes; at or past the start it is not bounded.
      if (at < copy_.From) limit = std::min<std::size_t>(limit, copy_.From - at);
      part = others_.Read(at, out + done, limit);
    }
    // A round that reads nothing ends the loop, so the result can be shorter than count.
    if (part == 0) break;
    done += part;
  }
  return done;
}

std::size_t TStackOverlayMemory::ReadableLength(TAddress address,
                                                std::size_t limit) const noexcept {
  std::size_t done = 0;
  while (done < limit) {
    const TAddress at = address + done;
    std::size_t part = stack_.ReadableLength(at, limit - done);
    if (part == 0) {
      std::size_t bound = limit - done;
      if (at < copy_.From) bound = std::min<std::size_t>(bound, copy_.From - at);
      part = others_.ReadableLength(at, bound);
    }
    if (part == 0) break;
    done += part;
  }
  return done;
}

TAddress ThreadStackTop(std::uint32_t threadId) {
  const TQueryThread query = QueryThreadRoutine();
  // Each failure here, or in the handle, query, block or word read below, gives 0.
  if (!query) return 0;
  const HANDLE thread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, threadId);
  if (!thread) return 0;
  TThreadBasicInformation information{};
  const LONG status = query(thread, 0, &information, sizeof information, nullptr);
  CloseHandle(thread);
  if (status != 0 || !information.TebBaseAddress) return 0;
  const auto top =
      LiveMemory().ReadU32(AddressOf(information.TebBaseAddress) + kStackBaseInThreadBlock);
  return top ? *top : 0;
}

TThreadStackSnapshot CopyThreadStack(std::uint32_t threadId, TAddress stackTop) {
  TThreadStackSnapshot snapshot;
  if (stackTop == 0) stackTop = ThreadStackTop(threadId);
  // The buffer is taken before the thread is held.
  std::vector<std::uint8_t> buffer(kMaxScannedStackBytes);
  {
    // held lives only to the end of this block, and nothing inside allocates, since a held thread
    // may own the heap's lock.
    const TSuspendedThread held(threadId);
    snapshot.State = held.State();
    if (!held.HasRegisters()) return snapshot;
    snapshot.Registers = held.Registers();
    const TAddress from = snapshot.Registers.Esp & ~TAddress{3};
    // Up to 102400 bytes from ESP, rounded down to a word, toward the top; a top at or below ESP
    // copies nothing.
    const std::size_t wanted =
        stackTop > from ? std::min<std::size_t>(stackTop - from, buffer.size()) : 0;
    const std::size_t copied = LiveMemory().Read(from, buffer.data(), wanted);
    snapshot.Stack.From = from;
    buffer.resize(copied);  // shrinking keeps the storage: no allocation
  }
  snapshot.Stack.Bytes = std::move(buffer);
  return snapshot;
}

bool ScanOtherThread(TDovaroStackList& list, std::uint32_t threadId, TAddress stackTop,
                     TStackScanRequest request, IStackLocator& locator) {
  const TThreadStackSnapshot snapshot = CopyThreadStack(threadId, stackTop);
  // False when the thread could not be held or has no instruction pointer; true even when the copy
  // is too short to scan.
  if (snapshot.State != tsSuspended || snapshot.Registers.Eip == 0) return false;
  const TStackOverlayMemory memory(snapshot.Stack, LiveMemory());
  request.FirstAddress.reset();
  request.StackLow = snapshot.Stack.From;
  request.StackHigh = snapshot.Stack.From + snapshot.Stack.Bytes.size() - 4;
  request.StackOrigin = true;
  request.ThreadId = threadId;
  if (snapshot.Stack.Bytes.size() >= 4) ScanStack(list, request, memory, locator);
  return true;
}

bool ScanCreatorStack(TDovaroStackList& list, const TDovaroThreadEntry& entry,
                      TStackScanRequest request, IStackLocator& locator) {
  // A missing creator copy, or one shorter than a word, gives false and adds nothing.
  if (!entry.CreatorStack || entry.CreatorStack->Bytes.size() < 4) return false;
  const TStackCopy& copy = *entry.CreatorStack;
  const TStackOverlayMemory memory(copy, LiveMemory());
  request.FirstAddress.reset();
  request.StackLow = copy.From;
  request.StackHigh = copy.From + copy.Bytes.size() - 4;
  // These items are marked as from the saved stack and are owned by the creating thread's id.
  request.StackOrigin = false;
  request.ThreadId = entry.CreatorThreadId;
  ScanStack(list, request, memory, locator);
  return true;
}
