// The classes and routines the leak host leaks with.
#pragma once

#include <cstdint>

class TLeakyWidget {
 public:
  explicit TLeakyWidget(int value);
  virtual ~TLeakyWidget();

 private:
  std::int32_t values_[6];
};

// Its constructor allocates a member block of kMemberSize bytes.
class TWidgetWithMember {
 public:
  static constexpr unsigned kMemberSize = 40;
  TWidgetWithMember();
  virtual ~TWidgetWithMember();

 private:
  char* member_;
};
