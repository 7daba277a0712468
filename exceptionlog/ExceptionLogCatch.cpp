/*
 * Decides at the raise whether the program will catch an exception. For a C++ raise,
 * AnalyseCppRaise runs _Unwind_Backtrace with VisitFrame, which skips frames until it reaches the
 * raising one. From there FrameVerdict reads each frame's Itanium language-specific data
 * (call-site table, action records, type table, decoded by TTableReader) and says whether the
 * frame catches, cleans up or terminates. For an operating-system exception, AnalyseOsException
 * walks the fs:0 chain of structured-exception records. It tests each handler against the system
 * image ranges, which PrepareCatchAnalysis must have noted first.
 */
#include "exceptionlog/ExceptionLogCatch.h"

#include <windows.h>

#include <unwind.h>

#include <cstring>

#include "platform/runtime/ExportBoundary.h"
#include "platform/runtime/Thread.h"
#include "exceptionlog/ExceptionLogThreads.h"

namespace {

// Pointer encodings of the handler tables.
enum : std::uint8_t {
  // DWARF exception-header pointer encodings: the low four bits give the value's format, the bits
  // 0x70 what it is relative to, and 0x80 that the value is the address of the pointer.
  kOmit = 0xFF,
  kAbsolute = 0x00,
  kUleb128 = 0x01,
  kUdata2 = 0x02,
  kUdata4 = 0x03,
  kUdata8 = 0x04,
  kSleb128 = 0x09,
  kSdata2 = 0x0A,
  kSdata4 = 0x0B,
  kSdata8 = 0x0C,
  kPcRelative = 0x10,
  kIndirect = 0x80,
};

// Reads the handler tables forward from a position; every read advances it and no read checks a
// bound, so callers hand it only positions inside a table.
class TTableReader {
 public:
  explicit TTableReader(const std::uint8_t* at) : at_(at) {}
  const std::uint8_t* At() const { return at_; }
  void Seek(const std::uint8_t* at) { at_ = at; }
  std::uint8_t U8() { return *at_++; }
  std::uint64_t Uleb128() {
    std::uint64_t value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      const std::uint8_t byte = *at_++;
      // Seven bits per byte, least significant first, while the top bit is set: bytes E5 8E 26
      // give 101 + (14 << 7) + (38 << 14) = 624485.
      value |= std::uint64_t{byte & 0x7Fu} << shift;
      if (!(byte & 0x80)) break;
    }
    return value;
  }
  std::int64_t Sleb128() {
    std::int64_t value = 0;
    int shift = 0;
    std::uint8_t byte;
    do {
      byte = *at_++;
      value |= std::int64_t{byte & 0x7F} << shift;
      shift += 7;
    } while ((byte & 0x80) && shift < 64);
    // Bit 0x40 of the last byte extends the sign: the single byte 7F gives 0x7F with shift 7, and
    // or-ing -(1 << 7) makes -1.
    if (shift < 64 && (byte & 0x40)) value |= -(std::int64_t{1} << shift);
    return value;
  }
  // An encoded pointer; false for an encoding we cannot resolve.
  bool Pointer(std::uint8_t encoding, std::uintptr_t& value) {
    if (encoding == kOmit) return false;
    // Pc-relative values count from the address of the field itself, not from where the read ends.
    const std::uint8_t* start = at_;
    std::uint64_t raw = 0;
    switch (encoding & 0x0F) {
      case kAbsolute:
        raw = Fixed<std::uintptr_t>();
        break;
      case kUleb128:
        raw = Uleb128();
        break;
      case kUdata2:
        raw = Fixed<std::uint16_t>();
        break;
      case kUdata4:
        raw = Fixed<std::uint32_t>();
        break;
      case kUdata8:
        raw = Fixed<std::uint64_t>();
        break;
      case kSleb128:
        raw = static_cast<std::uint64_t>(Sleb128());
        break;
      case kSdata2:
        // Signed fixed forms are sign-extended to 64 bits before the base is added, so a negative
        // offset wraps correctly when cut to uintptr_t.
        raw = static_cast<std::uint64_t>(static_cast<std::int64_t>(Fixed<std::int16_t>()));
        break;
      case kSdata4:
        raw = static_cast<std::uint64_t>(static_cast<std::int64_t>(Fixed<std::int32_t>()));
        break;
      case kSdata8:
        raw = Fixed<std::uint64_t>();
        break;
      default:
        return false;
    }
    // Only absolute and pc-relative bases are resolved; any other base gives false.
    switch (encoding & 0x70) {
      case 0:
        break;
      case kPcRelative:
        raw += reinterpret_cast<std::uintptr_t>(start);
        break;
      default:
        return false;
    }
    value = static_cast<std::uintptr_t>(raw);
    // An indirect value is the address of the real pointer, read with memcpy; a null address is
    // left as zero.
    if ((encoding & kIndirect) && value)
      std::memcpy(&value, reinterpret_cast<void*>(value), sizeof value);
    return true;
  }

 private:
  template <class Value>
  Value Fixed() {
    Value value;
    std::memcpy(&value, at_, sizeof value);
    at_ += sizeof value;
    return value;
  }
  const std::uint8_t* at_;
};

// Size of one type-table entry. The mask 0x07 folds signed into unsigned widths (sdata4, 0x0B,
// gives 4), and the LEB128 forms give 0, which the caller treats as unreadable.
std::size_t EncodedSize(std::uint8_t encoding) {
  switch (encoding & 0x07) {
    case kAbsolute:
      return sizeof(std::uintptr_t);
    case kUdata2:
      return 2;
    case kUdata4:
      return 4;
    case kUdata8:
      return 8;
    default:
      return 0;
  }
}

// kNone: the frame does nothing with the exception; kCleanup: a pad runs but unwinding goes on;
// kUnknown: the table could not be read.
enum class TFrameVerdict { kNone, kCleanup, kCatches, kTerminates, kUnknown };

// What the frame's handler table says about an exception of `thrownType`
// leaving the call at `ip`.
TFrameVerdict FrameVerdict(_Unwind_Context* context, const std::type_info* thrownType,
                           void* thrownObject) {
  const auto* lsda = static_cast<const std::uint8_t*>(_Unwind_GetLanguageSpecificData(context));
  if (!lsda) return TFrameVerdict::kNone;
  const std::uintptr_t regionStart = _Unwind_GetRegionStart(context);
  // The return address lies after the call; one less falls inside the call instruction, which is
  // the range the call-site table covers.
  const std::uintptr_t ip = _Unwind_GetIP(context) - 1;
  TTableReader reader(lsda);
  const std::uint8_t lpStartEncoding = reader.U8();
  std::uintptr_t lpStart = regionStart;
  // The landing-pad base must be decoded to reach the fields after it; the verdict needs only
  // whether a pad is zero.
  if (lpStartEncoding != kOmit && !reader.Pointer(lpStartEncoding, lpStart)) {
    return TFrameVerdict::kUnknown;
  }
  const std::uint8_t typeEncoding = reader.U8();
  const std::uint8_t* types = nullptr;
  if (typeEncoding != kOmit) {
    // The offset counts from just after itself to the end of the type table, whose entries are
    // indexed backward from there.
    const std::uint64_t offset = reader.Uleb128();
    types = reader.At() + offset;
  }
  const std::uint8_t siteEncoding = reader.U8();
  const std::uint64_t siteLength = reader.Uleb128();
  const std::uint8_t* sitesEnd = reader.At() + siteLength;
  const std::uint8_t* actions = sitesEnd;
  while (reader.At() < sitesEnd) {
    std::uintptr_t start = 0, length = 0, pad = 0;
    if (!reader.Pointer(siteEncoding, start) || !reader.Pointer(siteEncoding, length) ||
        !reader.Pointer(siteEncoding, pad)) {
      return TFrameVerdict::kUnknown;
    }
    const std::uint64_t action = reader.Uleb128();
    if (ip < regionStart + start) break;  // sites are sorted: no site holds the call
    if (ip >= regionStart + start + length) continue;
    // A site without a landing pad lets the exception pass through this frame untouched.
    if (pad == 0) return TFrameVerdict::kNone;
    // A pad with no action only cleans up, such as destroying locals.
    if (action == 0) return TFrameVerdict::kCleanup;
    // Action offsets are stored plus one so that 0 can mean no action: offset 1 is the first byte
    // of the action table.
    TTableReader record(actions + action - 1);
    for (;;) {
      // Each record is a filter and a displacement to the next record, counted from the
      // displacement's own position; a positive filter names a catch clause, and only positive
      // ones are tested.
      const std::int64_t filter = record.Sleb128();
      const std::uint8_t* nextAt = record.At();
      const std::int64_t next = record.Sleb128();
      if (filter > 0 && types) {
        const std::size_t size = EncodedSize(typeEncoding);
        if (size == 0) return TFrameVerdict::kUnknown;
        // Filter n reads the n-th entry backward from the table end: with 4-byte entries, filter 2
        // reads at types - 8.
        TTableReader entry(types - filter * static_cast<std::int64_t>(size));
        std::uintptr_t type = 0;
        if (!entry.Pointer(typeEncoding, type)) return TFrameVerdict::kUnknown;
        if (type == 0) return TFrameVerdict::kCatches;  // catch (...)
        void* adjusted = thrownObject;
        if (thrownType &&
            reinterpret_cast<const std::type_info*>(type)->__do_catch(thrownType, &adjusted, 1)) {
          return TFrameVerdict::kCatches;
        }
      }
      // The chain ended without a matching clause: the pad still runs, as a cleanup.
      if (next == 0) return TFrameVerdict::kCleanup;
      record.Seek(nextAt + next);
    }
  }
  (void)lpStart;
  return TFrameVerdict::kTerminates;  // a call without a site: the program ends here
}

// State one backtrace carries between frames; Started turns true at the raising frame, and Outcome
// is what AnalyseCppRaise returns.
struct TWalk {
  const std::type_info* Type = nullptr;
  void* Object = nullptr;
  std::uintptr_t RaiseReturn = 0;
  bool Started = false;
  bool Finished = false;
  TCatchOutcome Outcome;
};

// Callback of _Unwind_Backtrace for each frame, innermost first: _URC_NO_REASON asks for the next
// frame, _URC_END_OF_STACK stops the walk.
_Unwind_Reason_Code VisitFrame(_Unwind_Context* context, void* argument) {
  auto& walk = *static_cast<TWalk*>(argument);
  if (!walk.Started) {
    // Frames of the unwinder, the raise routine and the engine lie inside the raising one and are
    // skipped until its return address appears.
    if (_Unwind_GetIP(context) != walk.RaiseReturn) return _URC_NO_REASON;
    walk.Started = true;
  }
  const std::uintptr_t function = _Unwind_GetRegionStart(context);
  switch (FrameVerdict(context, walk.Type, walk.Object)) {
    case TFrameVerdict::kCatches:
      // A catch by the export boundary, an Execute hook or the thread procedure leaves Caught
      // false; only the thread procedure also marks the raise kind.
      if (function == reinterpret_cast<std::uintptr_t>(ExportBoundaryRoutine())) {
        walk.Finished = true;  // it leaves the module
        return _URC_END_OF_STACK;
      }
      if (IsExecuteHook(function)) {
        walk.Finished = true;  // the engine's own catch around a thread's Execute
        return _URC_END_OF_STACK;
      }
      if (function == reinterpret_cast<std::uintptr_t>(&TThread::ThreadProc)) {
        walk.Outcome.RaiseKind = rkThreadWrapper;
        walk.Finished = true;
        return _URC_END_OF_STACK;
      }
      ++walk.Outcome.CatchingFrames;
      walk.Outcome.Caught = true;
      walk.Finished = true;
      return _URC_END_OF_STACK;
    case TFrameVerdict::kTerminates:
      walk.Finished = true;
      return _URC_END_OF_STACK;
    case TFrameVerdict::kUnknown:
      // A table we cannot read: leave the decision to the program's handlers.
      walk.Outcome.Caught = true;
      walk.Finished = true;
      return _URC_END_OF_STACK;
    // No handler or only cleanups: the exception goes on outward and the next frame decides.
    default:
      return _URC_NO_REASON;
  }
}

// The images of the system's own handlers (the thread's outermost frames),
// noted when the engine starts: the first look at an exception asks no
// loader routine.
struct TImageRange {
  std::uintptr_t Start = 0;
  std::uintptr_t End = 0;
};
// Filled by PrepareCatchAnalysis; until then every range is empty and no handler counts as the
// system's.
TImageRange systemImages[3];

TImageRange ImageRangeOf(const char* name) {
  const HMODULE module = GetModuleHandleA(name);
  if (!module) return {};
  const auto start = reinterpret_cast<std::uintptr_t>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
  // SizeOfImage from the 32-bit PE header gives the image's end.
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(start + dos->e_lfanew);
  return {start, start + nt->OptionalHeader.SizeOfImage};
}

bool IsSystemHandler(std::uintptr_t handler) {
  for (const TImageRange& image : systemImages) {
    if (handler >= image.Start && handler < image.End) return true;
  }
  return false;
}

// Code the system could call: committed executable memory outside the stack.
bool IsCallableHandler(std::uintptr_t handler, std::uintptr_t stackLow, std::uintptr_t stackHigh) {
  // A handler on the stack itself is refused even if its pages are executable.
  if (handler >= stackLow && handler < stackHigh) return false;
  MEMORY_BASIC_INFORMATION region{};
  if (!VirtualQuery(reinterpret_cast<void*>(handler), &region, sizeof region)) return false;
  constexpr DWORD kExecutable =
      PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
  // Only committed, executable pages without a guard count; a failing VirtualQuery counts as no
  // code.
  return region.State == MEM_COMMIT && (region.Protect & kExecutable) &&
         !(region.Protect & PAGE_GUARD);
}

// The x86 structured-exception registration record, linked from fs:0 innermost first.
struct TSehRecord {
  TSehRecord* Next;
  void* Handler;
};
// The Next value that ends the chain.
constexpr std::uintptr_t kChainEnd = 0xFFFFFFFF;
// Bounds the walk even if the records form a loop.
constexpr int kMaxSehFrames = 1024;

}  // namespace

TCatchOutcome AnalyseCppRaise(const std::type_info* thrownType, void* thrownObject,
                              TAddress raiseReturn) noexcept {
  TWalk walk;
  walk.Type = thrownType;
  walk.Object = thrownObject;
  walk.RaiseReturn = raiseReturn;
  _Unwind_Backtrace(&VisitFrame, &walk);
  // The raising frame was never met: we cannot tell, and leave it to the
  // program's handlers.
  if (!walk.Started) walk.Outcome.Caught = true;
  return walk.Outcome;
}

void PrepareCatchAnalysis() noexcept {
  // Taken once at the engine's start, since the analysis at the first look may call no loader
  // routine.
  systemImages[0] = ImageRangeOf("ntdll.dll");
  systemImages[1] = ImageRangeOf("kernel32.dll");
  systemImages[2] = ImageRangeOf("kernelbase.dll");
}

TCatchOutcome AnalyseOsException() noexcept {
  // The thread's outermost frames are the system's (its start and its
  // last-chance filter); every frame inside them was registered by code that
  // means to handle what reaches it. The system calls a frame only when it
  // lies on the thread's stack, aligned, and the frames before it did not
  // handle the exception; a frame off the stack or whose handler is no code
  // ends the chain as damaged.
  TCatchOutcome outcome;
  std::uintptr_t chain = 0, stackHigh = 0, stackLow = 0;
  // In the x86 thread information block, fs:0 is the innermost registration record, fs:4 the
  // stack's high end and fs:8 its low end.
  asm volatile("movl %%fs:0, %0" : "=r"(chain));
  asm volatile("movl %%fs:4, %0" : "=r"(stackHigh));
  asm volatile("movl %%fs:8, %0" : "=r"(stackLow));
  int count = 0;
  while (count < kMaxSehFrames && chain != kChainEnd) {
    // A record must lie wholly inside the stack and be 4-byte aligned.
    if (chain < stackLow || chain + sizeof(TSehRecord) > stackHigh || (chain & 3) != 0) {
      outcome.DamagedChain = true;
      break;
    }
    const TSehRecord& record = *reinterpret_cast<const TSehRecord*>(chain);
    const auto handler = reinterpret_cast<std::uintptr_t>(record.Handler);
    if (!IsCallableHandler(handler, stackLow, stackHigh)) {
      outcome.DamagedChain = true;
      break;
    }
    ++count;
    // CatchingFrames ends as the position of the outermost non-system frame: for records user,
    // user, ntdll it is 2; with only system frames it stays 0.
    if (!IsSystemHandler(handler)) outcome.CatchingFrames = count;
    chain = reinterpret_cast<std::uintptr_t>(record.Next);
  }
  outcome.Caught = outcome.CatchingFrames > 0;
  return outcome;
}
