/*
 * Widget constructors: one fills every value, the other allocates a member block its destructor
 * frees.
 */
#include "tests/leaks/host/LeakyCode.h"

TLeakyWidget::TLeakyWidget(int value) {
  for (std::int32_t& v : values_) v = value;
}

TLeakyWidget::~TLeakyWidget() = default;

TWidgetWithMember::TWidgetWithMember() : member_(new char[kMemberSize]) {}

TWidgetWithMember::~TWidgetWithMember() {
  delete[] member_;
}
