/*
 * Converts between bytes and Base64 text. Encoding turns each group of three bytes into four
 * alphabet characters and pads a short final group with "=". Decoding maps each character through
 * a 256-entry table built at compile time and turns each group of four values back into three
 * bytes.
 */
#include "codecs/EBase64.h"

#include <array>
#include <cstdint>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";
constexpr char kPad = '=';
constexpr std::uint8_t kNotInAlphabet = 255;

// Each alphabet character maps to its value, the pad to 0, any other byte to 255.
constexpr std::array<std::uint8_t, 256> MakeDecodeTable() {
  std::array<std::uint8_t, 256> table{};
  for (auto& value : table) value = kNotInAlphabet;
  for (std::uint8_t i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
  // The pad decodes as 0, so a "=" in any group but the last adds zero bits instead of marking an
  // end.
  table[static_cast<unsigned char>(kPad)] = 0;
  return table;
}
constexpr std::array<std::uint8_t, 256> kDecode = MakeDecodeTable();

// The three bytes of one group of four table values; a value of 255 spills
// into its neighbours' bits, as the lenient decoding intends.
void DecodeGroup(const std::uint8_t v[4], std::uint8_t out[3]) {
  out[0] = static_cast<std::uint8_t>((v[0] << 2) | (v[1] >> 4));
  out[1] = static_cast<std::uint8_t>((v[1] << 4) | (v[2] >> 2));
  out[2] = static_cast<std::uint8_t>((v[2] << 6) | v[3]);
}

}  // namespace

std::string Base64EncodeBuffer(const void* buffer, std::size_t length) {
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  std::string text;
  // A null buffer gives an empty text whatever `length` says; a length of 0 gives an empty text
  // because the loop never runs.
  if (!bytes) return text;
  text.reserve((length + 2) / 3 * 4);
  for (std::size_t at = 0; at < length; at += 3) {
    // Only the final group can be short: 1 byte left gives two characters and two pads, and 2
    // bytes give three characters and one pad.
    const std::size_t take = length - at < 3 ? length - at : 3;
    std::uint32_t group = static_cast<std::uint32_t>(bytes[at]) << 16;
    if (take > 1) group |= static_cast<std::uint32_t>(bytes[at + 1]) << 8;
    if (take > 2) group |= bytes[at + 2];
    text += kAlphabet[(group >> 18) & 63];
    text += kAlphabet[(group >> 12) & 63];
    text += take > 1 ? kAlphabet[(group >> 6) & 63] : kPad;
    text += take > 2 ? kAlphabet[group & 63] : kPad;
  }
  return text;
}

std::string Base64Encode(std::string_view text) {
  return Base64EncodeBuffer(text.data(), text.size());
}

std::string Base64Decode(std::string_view text) {
  // The expected length allows for the trailing pads: "TQ==" gives 4 / 4 * 3 - 2 = 1 byte, and
  // "TWE=" gives 2.
  if (text.empty() || text.size() % 4 != 0) return {};
  std::size_t outputLength = text.size() / 4 * 3;
  if (text[text.size() - 2] == kPad) {
    outputLength -= 2;
  } else if (text.back() == kPad) {
    outputLength -= 1;
  }
  std::string output(outputLength, '.');

  const std::size_t groups = text.size() / 4;
  for (std::size_t g = 0; g < groups; ++g) {
    std::uint8_t values[4];
    std::size_t usable = 4;
    for (std::size_t i = 0; i < 4; ++i) {
      const char c = text[g * 4 + i];
      const bool lastGroup = g + 1 == groups;
      if (lastGroup && c == kPad && usable == 4)
        usable = i;  // the last group stops at its first pad
      // From the first pad of the last group on, every value counts as 0; `usable` keeps that
      // first position, so later characters cannot move it.
      values[i] = (usable <= i) ? 0 : kDecode[static_cast<unsigned char>(c)];
    }
    std::uint8_t bytes[3];
    DecodeGroup(values, bytes);
    // A group with u usable characters holds u - 1 whole bytes, so 4 give 3 and 2 give 1; a group
    // of pads gives none and leaves the "." filler.
    const std::size_t produced = usable > 0 ? usable - 1 : 0;
    for (std::size_t i = 0; i < produced && g * 3 + i < outputLength; ++i) {
      output[g * 3 + i] = static_cast<char>(bytes[i]);
    }
  }
  return output;
}
