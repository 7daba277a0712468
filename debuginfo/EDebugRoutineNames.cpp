/*
 * Turns stored linkage names into display parts. DemangledRoutineName demangles "_Z" names with
 * abi::__cxa_demangle and keeps any "@n" suffix. SplitRoutineName strips clone suffixes, call
 * decoration, anonymous namespaces and ABI tags, and hides operator symbols behind marks so their
 * brackets do not upset the split. It then cuts the name at its parameters, drops a leading return
 * type, splits on "::" and restores the operators. ProcedureNameOf joins owner and routine with a
 * dot.
 */
#include "debuginfo/EDebugRoutineNames.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Longer linkage names are not demangled: the demangler's work and memory
// grow with the name, and no routine of ours comes near this.
constexpr std::size_t kDemangleLimit = 4096;
// Marks wrap an operator's index after the word "operator": the first one set aside becomes
// "operator", kMark, "0", kMark.
constexpr char kMark = '\x01';

bool IsOpening(char c) {
  return c == '<' || c == '(' || c == '[' || c == '{';
}
bool IsClosing(char c) {
  return c == '>' || c == ')' || c == ']' || c == '}';
}

// Splits only at bracket depth 0: "std::map<int, a::b>::find" on "::" gives "std", "map<int,
// a::b>" and "find".
std::vector<std::string> TopLevelSplit(std::string_view text, std::string_view separator) {
  std::vector<std::string> parts;
  std::string current;
  int depth = 0;
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    if (IsOpening(c)) ++depth;
    if (IsClosing(c)) --depth;
    if (depth == 0 && text.substr(at).starts_with(separator)) {
      parts.push_back(std::move(current));
      current.clear();
      at += separator.size();
      continue;
    }
    current += c;
    ++at;
  }
  parts.push_back(std::move(current));
  return parts;
}

void ReplaceAll(std::string& text, std::string_view what, std::string_view with) {
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at))
    text.replace(at, what.size(), with), at += with.size();
}

// The operator symbol after "operator" at `at`, as the generator's pattern
// takes it; 0 when none.
std::size_t OperatorSymbolLength(std::string_view text) {
  // Longer symbols are listed before their prefixes ("<<=" before "<<" before "<"); any other
  // symbol runs up to a blank, "(" or "<", so "operator==(int)" takes "==" and "operator new"
  // takes nothing.
  static constexpr std::string_view kFixed[] = {
      "()", "[]", "<=>", "<<=", ">>=", "<<", ">>", "<=", ">=", "->*", "->", "<", ">", "(", ")"};
  for (std::string_view symbol : kFixed) {
    if (text.starts_with(symbol)) return symbol.size();
  }
  std::size_t length = 0;
  while (length < text.size() && text[length] != ' ' && text[length] != '\t' &&
         text[length] != '\n' && text[length] != '(' && text[length] != '<')
    ++length;
  return length;
}

// Operator names hold brackets and separators of their own: they are set
// aside as numbered marks while the name is split.
std::string SetOperatorsAside(std::string_view name, std::vector<std::string>& operators) {
  static constexpr std::string_view kOperator = "operator";
  std::string out;
  for (std::size_t at = 0; at < name.size();) {
    if (name.substr(at).starts_with(kOperator)) {
      const std::size_t symbol = OperatorSymbolLength(name.substr(at + kOperator.size()));
      if (symbol > 0) {
        operators.emplace_back(name.substr(at, kOperator.size() + symbol));
        out += std::string(kOperator) + kMark + std::to_string(operators.size() - 1) + kMark;
        at += kOperator.size() + symbol;
        continue;
      }
    }
    out += name[at++];
  }
  return out;
}

std::string RestoreOperators(std::string_view text, const std::vector<std::string>& operators) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text[at] == kMark ? text.find(kMark, at + 1) : std::string_view::npos;
    // Only a mark pair just after "operator" is read; those 8 letters are dropped because the
    // saved text begins with them, and an index out of range drops the operator.
    if (end != std::string_view::npos && out.ends_with("operator")) {
      const std::size_t index =
          std::strtoul(std::string(text.substr(at + 1, end - at - 1)).c_str(), nullptr, 10);
      out.resize(out.size() - 8);
      if (index < operators.size()) out += operators[index];
      at = end + 1;
      continue;
    }
    out += text[at++];
  }
  return out;
}

// "Foo@12" and "@Foo@8" (stdcall, fastcall) become "Foo".
std::string WithoutCallDecoration(std::string name) {
  const std::size_t start = name.starts_with('@') ? 1 : 0;
  const std::size_t at = name.rfind('@');
  if (at == std::string::npos || at <= start || at + 1 == name.size()) return name;
  for (std::size_t i = at + 1; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return name;
  }
  // A second "@" keeps the name: "a@b@4" and "@8" stay as they are, while "Foo@12" and "@Foo@8"
  // become "Foo".
  if (name.find('@', start) != at) return name;
  return name.substr(start, at - start);
}

// " [clone .part.0]" and the like.
std::string WithoutClones(std::string_view demangled) {
  std::string name(demangled);
  for (std::size_t at = name.find(" [clone "); at != std::string::npos;
       at = name.find(" [clone ", at)) {
    const std::size_t end = name.find(']', at);
    // An unterminated " [clone" stays in the name.
    if (end == std::string::npos) break;
    name.erase(at, end + 1 - at);
  }
  return name;
}

}  // namespace

std::string DemangledRoutineName(std::string_view stored) {
  // Names that are not "_Z" mangled, or are too long, come back as stored.
  if (!stored.starts_with("_Z") || stored.size() > kDemangleLimit) return std::string(stored);
  // A stdcall routine's linkage name ends in "@<argument bytes>", which is
  // no part of the mangling: it is kept behind the demangled name.
  const std::size_t at = stored.find('@');
  const std::string mangled(stored.substr(0, at));
  int status = 0;
  const std::unique_ptr<char, decltype(&std::free)> text(
      abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status), &std::free);
  // When demangling fails, the stored name comes back unchanged, suffix included.
  if (status != 0 || !text) return std::string(stored);
  return std::string(text.get()) +
         std::string(at == std::string_view::npos ? "" : stored.substr(at));
}

TRoutineParts SplitRoutineName(std::string_view demangled) {
  std::string name = WithoutClones(demangled);
  // Call decoration is stripped only from names without a parameter list, which demangled names
  // carry.
  if (name.find('(') == std::string::npos) name = WithoutCallDecoration(std::move(name));
  ReplaceAll(name, "(anonymous namespace)::", "");
  ReplaceAll(name, "[abi:cxx11]", "");
  std::vector<std::string> operators;
  name = SetOperatorsAside(name, operators);
  // The qualified name ends at the first top-level "(" (the parameters).
  std::size_t end = name.size();
  int depth = 0;
  for (std::size_t at = 0; at < name.size(); ++at) {
    const char c = name[at];
    // "(" is not counted as depth, so the first "(" outside template brackets ends the name while
    // "std::function<void(int)>" stays whole.
    if (c == '<' || c == '[' || c == '{') ++depth;
    if (c == '>' || c == ']' || c == '}') --depth;
    if (c == '(' && depth == 0) {
      end = at;
      break;
    }
  }
  std::string_view qualified(name.data(), end);
  while (!qualified.empty() && qualified.front() == ' ') qualified.remove_prefix(1);
  while (!qualified.empty() && qualified.back() == ' ') qualified.remove_suffix(1);
  // Function templates carry their return type in front.
  const std::string last = TopLevelSplit(qualified, " ").back();
  std::vector<std::string> parts;
  for (std::string& part : TopLevelSplit(last, "::")) {
    if (part.empty()) continue;
    part = RestoreOperators(part, operators);
    for (char& c : part) {
      // Dots inside a part become "_" so that "." stays the owner and routine separator in
      // ProcedureNameOf.
      if (c == '.') c = '_';
    }
    parts.push_back(std::move(part));
  }
  // With nothing left to split, the owner is empty and the routine is the whole demangled text.
  if (parts.empty()) return {{}, RestoreOperators(demangled, operators)};
  TRoutineParts result;
  result.Routine = std::move(parts.back());
  parts.pop_back();
  // The remaining parts form the owner: "a::B::f" gives owner "a::B" and routine "f", which
  // ProcedureNameOf shows as "a::B.f".
  for (const std::string& part : parts) {
    if (!result.Owner.empty()) result.Owner += "::";
    result.Owner += part;
  }
  return result;
}

std::string ProcedureNameOf(const TRoutineParts& parts) {
  return parts.Owner.empty() ? parts.Routine : parts.Owner + "." + parts.Routine;
}
