/*
 * Works out where each suspended thread must continue while a code hook's jump is written or its
 * saved bytes are put back. One helper walks the per-instruction places that TrampolinePlaces
 * gives and maps each in the chosen direction. The two exported builders only pick that direction.
 * FindMove then looks up a thread's instruction pointer in a list built beforehand.
 */
#include "hook/EHookThreadMoves.h"

namespace {

enum class TDirection : bool { kIntoTrampoline, kOutOfTrampoline };

std::vector<TThreadMove> Moves(const std::uint8_t* target, const TTrampolinePlan& plan,
                               std::uint32_t targetAddress, std::uint32_t trampolineAddress,
                               TDirection direction) {
  std::vector<TThreadMove> moves;
  for (const TTrampolinePlace& place : TrampolinePlaces(target, plan, targetAddress)) {
    // A copied instruction keeps its original's offset, so base plus offset is its trampoline
    // address. For example, a trampoline at 0x5000 and a place at offset 3 give 0x5003.
    const std::uint32_t inTrampoline = trampolineAddress + static_cast<std::uint32_t>(place.Offset);
    // Going out, every place is mapped, including the jump back and the exit stubs, because
    // nothing of the trampoline may still be executing once it is freed.
    if (direction == TDirection::kOutOfTrampoline) {
      moves.push_back({inTrampoline, place.TargetAddress});
    } else if (place.Copied) {
      moves.push_back({place.TargetAddress, inTrampoline});
    }
  }
  return moves;
}

}  // namespace

std::vector<TThreadMove> MovesIntoTrampoline(const std::uint8_t* target,
                                             const TTrampolinePlan& plan,
                                             std::uint32_t targetAddress,
                                             std::uint32_t trampolineAddress) {
  return Moves(target, plan, targetAddress, trampolineAddress, TDirection::kIntoTrampoline);
}

std::vector<TThreadMove> MovesOutOfTrampoline(const std::uint8_t* target,
                                              const TTrampolinePlan& plan,
                                              std::uint32_t targetAddress,
                                              std::uint32_t trampolineAddress) {
  return Moves(target, plan, targetAddress, trampolineAddress, TDirection::kOutOfTrampoline);
}

const TThreadMove* FindMove(std::span<const TThreadMove> moves,
                            std::uint32_t instructionPointer) noexcept {
  for (const TThreadMove& move : moves) {
    // A linear scan that returns the first move whose From matches.
    if (move.From == instructionPointer) return &move;
  }
  return nullptr;
}
