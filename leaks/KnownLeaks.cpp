#include "leaks/KnownLeaks.h"

namespace {

constexpr TKnownLeak kKnownLeaks[] = {
    {"std::locale::_Impl", true},
};

}  // namespace

std::span<const TKnownLeak> KnownRuntimeLeaks() {
  return kKnownLeaks;
}
