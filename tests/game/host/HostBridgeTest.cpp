/*
 * Checks how the free functions in the host namespace reach methods registered on the bridge, and
 * what callers get when no usable method answers. Name and signature must both match and the
 * answer must hold the expected type; otherwise the caller gets zero or an empty string. The
 * bridge is a shared singleton, so the fixture destroys it after each test and no registration
 * carries over.
 */
#include <gtest/gtest.h>

#include "game/host/HostBridge.h"
#include "support/LogCapture.h"

namespace {

class HostBridgeTest : public ::testing::Test {
 protected:
  void TearDown() override { host::HostBridge::destroyInstance(); }
  harness::LogCapture log_;
};

TEST_F(HostBridgeTest, MissingMethodsAreLoggedAndYieldZeroValues) {
  EXPECT_EQ(host::getNum(), 0);
  EXPECT_EQ(host::getCurrentCountry(), "");
  host::setScreenOrientarion(2);
  const auto lines = log_.lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].text.find("getNum()I"), std::string::npos);
  EXPECT_NE(lines[2].text.find("setScreenOrientarion(I)V"), std::string::npos);
}

TEST_F(HostBridgeTest, CallsReachTheMethodRegisteredUnderTheExactSignature) {
  auto& bridge = host::HostBridge::getInstance();
  std::vector<int> orientations;
  // The lambda holds a reference to the local vector, so it may run only while this test body
  // does.
  bridge.registerMethod(host::kActivityClass, "setScreenOrientarion", "(I)V",
                        [&](const std::vector<host::HostValue>& a) -> host::HostValue {
                          orientations.push_back(std::get<int>(a.at(0)));
                          return {};
                        });
  // Same name, other signature: a different method, so not found.
  bridge.registerMethod(host::kAppWallClass, "getNum", "()J",
                        [](const std::vector<host::HostValue>&) -> host::HostValue { return 5; });
  host::setScreenOrientarion(3);
  host::setScreenOrientarion(1);
  EXPECT_EQ(orientations, (std::vector<int>{3, 1}));
  EXPECT_EQ(host::getNum(), 0);
  // A method answering with the wrong type counts as no answer.
  bridge.registerMethod(host::kAppWallClass, "getNum", "()I",
                        [](const std::vector<host::HostValue>&) -> host::HostValue { return std::string("7"); });
  EXPECT_EQ(host::getNum(), 0);
  // Registering the same class, name and signature again replaces the earlier method: the answer
  // goes from 0 to 7.
  bridge.registerMethod(host::kAppWallClass, "getNum", "()I",
                        [](const std::vector<host::HostValue>&) -> host::HostValue { return 7; });
  EXPECT_EQ(host::getNum(), 7);
}

}  // namespace
