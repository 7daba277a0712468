// The addresses the DWARF source's referee test and benchmark name: every
// routine start of a module file, and the address after every call in the
// code between a named start and the next start (the data a linker leaves
// in the code section after an object's last routine is not walked), found
// with the instruction decoder. Relative addresses, sorted.
#pragma once

#include <cstdint>
#include <vector>

#include "debuginfo/EDebugDwarfIndex.h"
#include "debuginfo/EDebugPeFile.h"

std::vector<std::uint32_t> StartsAndReturnAddresses(const TPeFileView& file,
                                                    const TDwarfModuleIndex& index);
