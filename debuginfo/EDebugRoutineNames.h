// Routine names as debug data stores them, made readable and split into the
// class part and the routine part the way the debug block generator splits
// them (tools/debugblock/generate_debug_block.py, class_and_routine):
// "ns::TFoo::Bar(int) const" is class "ns::TFoo", routine "Bar"; clone
// suffixes, "(anonymous namespace)::" and "[abi:cxx11]" are dropped; a C
// routine loses its stdcall or fastcall decoration ("Foo@12"). Pure.
#pragma once

#include <string>
#include <string_view>

// A C++ linkage name ("_Z...") demangled (a stdcall "@8" kept behind it);
// any other name, or one that does not demangle or is longer than the
// demangler is given, as it is.
std::string DemangledRoutineName(std::string_view stored);

struct TRoutineParts {
  std::string Owner;  // namespace and class, joined by "::"; empty for free routines
  std::string Routine;
};
TRoutineParts SplitRoutineName(std::string_view demangled);

// "Owner.Routine", or "Routine" without an owner: the procedure name the
// other debug sources answer with.
std::string ProcedureNameOf(const TRoutineParts& parts);
