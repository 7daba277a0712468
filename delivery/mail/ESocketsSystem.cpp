/*
 * Supplies what a mail takes from the running Windows system: the sender's display name, the date,
 * the Message-ID number and the charset. SenderDisplayName tries the registered owner in three
 * registry places, in order, and falls back to the logged-on user's name.
 */
#include "delivery/mail/ESocketsSystem.h"

#include <windows.h>

#include <array>

#include "delivery/mail/ESockets.h"
#include "delivery/common/ESocketsMail.h"
#include "core/ECoreSystemServices.h"
#include "platform/runtime/TextTrim.h"
#include "report/EReportDates.h"

namespace {

struct TOwnerValue {
  const char* Key;
  const char* Value;
};

constexpr TOwnerValue kOwnerValues[] = {
    {"SOFTWARE\\MICROSOFT\\WINDOWS NT\\CURRENTVERSION", "RegisteredOwner"},
    {"SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION", "RegisteredOwner"},
    {"SOFTWARE\\MICROSOFT\\MS SETUP (ACME)\\USER INFO", "DefName"},
};

// Since Windows Vista a machine set up without an owner names "Microsoft".
bool IsPlaceholderOwner(const std::string& owner) {
  // The low byte of GetVersion's low word is the major version; 6 or above counts.
  const bool vistaOrLater = LOBYTE(LOWORD(GetVersion())) >= 6;
  return vistaOrLater && owner == "Microsoft";
}

std::string LoggedOnUserName() {
  // There are 256 characters plus the terminator. The size goes in as the buffer length, and a
  // failed call gives an empty name.
  std::array<char, 257> name{};
  DWORD size = name.size();
  return GetUserNameA(name.data(), &size) ? std::string(name.data()) : std::string();
}

}  // namespace

std::string SenderDisplayName() {
  for (const TOwnerValue& place : kOwnerValues) {
    std::string owner(TrimBlanks(ReadRegistryString(HKEY_LOCAL_MACHINE, place.Key, place.Value)));
    // A blank or placeholder owner moves on to the next registry place.
    if (!owner.empty() && !IsPlaceholderOwner(owner)) return owner;
  }
  return LoggedOnUserName();
}

std::string MailDateNow() {
  return MailDateText(LocalDateTimeNow(), UtcOffsetHours());
}

std::uint32_t MailTickCount() {
  return GetTickCount();
}

std::string AnsiCharset() {
  return CodePageCharset(GetACP());
}
