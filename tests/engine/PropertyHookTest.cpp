// Property hooks through the explicit registry of published event
// properties.
#include <gtest/gtest.h>

#include "hook/EHookProperty.h"

namespace {

// A published object for the tests whose PublishedEvents table lists OnException and OnIdle;
// HookProperty finds a property only through this table.
class TServerController : public TPublishedObject {
 public:
  TMethod OnException;
  TMethod OnIdle;

  std::span<const TPublishedEvent> PublishedEvents() const noexcept override {
    // The table is static and shared by every instance: each entry's lambda casts the object back
    // to TServerController and returns the address of that instance's field.
    static constexpr TPublishedEvent kEvents[] = {
        {"OnException",
         [](TPublishedObject& o) { return &static_cast<TServerController&>(o).OnException; }},
        {"OnIdle", [](TPublishedObject& o) { return &static_cast<TServerController&>(o).OnIdle; }},
    };
    return kEvents;
  }
};

// Only the addresses of these variables are used, as distinct code and data pointers to compare
// after a swap.
int handlerCode, otherCode, engineCode;
int handlerData, engineData;

}  // namespace

TEST(PropertyHook, PublishedEvent_IsSwappedAndThePreviousHandlerHandedBack) {
  TServerController controller;
  controller.OnException = {&handlerCode, &handlerData};
  TMethod previous;
  // The name is given in lower case while the table holds "OnException", and the hook is expected
  // to succeed: the lookup must not depend on case.
  EXPECT_TRUE(HookProperty(&controller, "onexception", {&engineCode, &engineData}, previous));
  EXPECT_EQ(previous.Code, &handlerCode);
  EXPECT_EQ(previous.Data, &handlerData);
  EXPECT_EQ(controller.OnException.Code, &engineCode);
  EXPECT_EQ(controller.OnException.Data, &engineData);
  EXPECT_EQ(controller.OnIdle.Code, nullptr) << "other properties stay";
}

TEST(PropertyHook, PropertyAlreadyHoldingTheHandler_StaysAsItIs) {
  TServerController controller;
  controller.OnException = {&engineCode, &engineData};
  // Previous is preset so the test can see that it is left untouched when the property already
  // holds the new handler.
  TMethod previous = {&otherCode, nullptr};
  EXPECT_TRUE(HookProperty(&controller, "OnException", {&engineCode, &engineData}, previous));
  EXPECT_EQ(previous.Code, &otherCode) << "nothing handed back";
  EXPECT_EQ(controller.OnException.Code, &engineCode);
}

TEST(PropertyHook, MissingObjectOrProperty_ChangesNothing) {
  TServerController controller;
  TMethod previous = {&otherCode, nullptr};
  // A null object and an unknown name both give false, and neither writes previous nor changes the
  // property.
  EXPECT_FALSE(HookProperty(nullptr, "OnException", {&engineCode, nullptr}, previous));
  EXPECT_FALSE(HookProperty(&controller, "OnError", {&engineCode, nullptr}, previous));
  EXPECT_EQ(previous.Code, &otherCode);
  EXPECT_EQ(controller.OnException.Code, nullptr);
}
