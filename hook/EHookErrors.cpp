/*
 * Builds each hook error's message by putting the procedure or module name in place of "%s" in its
 * text.
 */
#include "hook/EHookErrors.h"

#include "hook/EHookErrorTexts.h"

namespace {

// Only the first "%s" is filled; each text holds exactly one.
std::string Fill(const std::string& text, const std::string& name) {
  const std::size_t at = text.find("%s");
  return text.substr(0, at) + name + text.substr(at + 2);
}

}  // namespace

EProcNull::EProcNull(const std::string& procedureName)
    : EHookError(Fill(kProcNullText, procedureName)) {}

EHookingError::EHookingError(const std::string& procedureName)
    : EHookError(Fill(kHookingErrorText, procedureName)) {}

ESharedArea::ESharedArea(const std::string& moduleFileName)
    : EHookError(Fill(kSharedAreaText, moduleFileName)) {}
