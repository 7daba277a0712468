// The fourth "other" debug source: the module's own file, as a GNU toolchain
// leaves it. Its DWARF sections (.debug_line, .debug_info and the sections
// they refer to) name routines and lines; its COFF symbol table, which the
// linker keeps unless the program is stripped, names routines where no DWARF
// does. A MinGW program built with -g needs nothing more.
//
// Opening only reads the loaded image's headers: the source is ready when
// they say the file carries a symbol table (GNU linkers also need its
// string table for the names of the DWARF sections). The file is read and
// indexed on the first lookup that needs it, not when the module is
// registered, and the file's bytes are freed once the index is built.
// Unlike the other sources, a lookup that finds a routine but no source
// file (a program stripped of its debug records keeps its symbols but not
// their ".file" records) still succeeds, with the routine alone.
//
// Inside exception handling: the first lookup of a module may come while a
// report is being built. It then reads the file (at most kDwarfFileLimit
// bytes) and builds the index (capped by TDwarfIndexLimits), allocating on
// the heap, and takes no lock: a lookup that finds another thread (or a
// fault of its own thread) in the middle of the build names nothing from
// this source instead of waiting. Later lookups only read the index, and
// allocate the texts of their answer and, the first time a routine is
// named, its procedure name (demangled and split), which is kept for the
// lookups after (at most one per routine; published without a lock).
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "debuginfo/EDebugDwarfIndex.h"
#include "debuginfo/EDebugSource.h"

// Files larger than this are not read: no module of a program comes near it.
inline constexpr std::size_t kDwarfFileLimit = std::size_t{256} << 20;

class TELDebugInfoDwarf : public TELDebugInfoSource {
 public:
  TELDebugInfoDwarf(std::uintptr_t moduleHandle, const TModuleAccess& access);
  bool Open() override;
  bool IsReady() const override { return ready_; }
  bool GetLocation(std::uintptr_t address, TELLocationInfo& info) const override;
  bool CountsWhenOptionsAreChosen() const override { return false; }

  // The index, built on the first call; null when the file could not be read
  // or holds nothing to name, or while another call is building it.
  const TDwarfModuleIndex* Index() const;

 private:
  // A text made once by whichever thread needs it first and kept: the
  // first one published wins, a later maker's copy is dropped.
  class TOnceText {
   public:
    TOnceText() = default;
    TOnceText(const TOnceText&) = delete;
    TOnceText& operator=(const TOnceText&) = delete;
    ~TOnceText() { delete text_.load(std::memory_order_acquire); }
    template <class Make>
    const std::string& Get(Make make) {
      if (const std::string* kept = text_.load(std::memory_order_acquire)) return *kept;
      auto made = std::make_unique<std::string>(make());
      std::string* expected = nullptr;
      if (text_.compare_exchange_strong(expected, made.get(), std::memory_order_acq_rel))
        return *made.release();
      return *expected;
    }

   private:
    std::atomic<std::string*> text_{nullptr};
  };

  enum TState : int { kNotBuilt, kBuilding, kBuilt, kFailed };
  bool ready_ = false;
  mutable std::atomic<int> state_{kNotBuilt};
  mutable std::unique_ptr<TDwarfModuleIndex> index_;
  mutable std::unique_ptr<TOnceText[]> procedureNames_;  // by TDwarfAnswer::NameSlot
};
