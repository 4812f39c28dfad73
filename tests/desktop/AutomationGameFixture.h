#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "desktop/Automation.h"
#include "desktop/AutomationRunner.h"
#include "game/app/GameApp.h"
#include "support/TestApp.h"

namespace automationtest {

// The whole game through the automation protocol on the real asset set: the
// commands a script would send, the boxes the "state" and "find" answers give.
class AutomationGameTest : public ::testing::Test {
 protected:
  AutomationGameTest()
      : app_([] { return std::make_unique<GameApp>(); }, options()),
        runner_(app_.backend(), true, nullptr),
        session_(runner_) {}

  static harness::TestApp::Options options() {
    harness::TestApp::Options o;
    o.width = 1280;
    o.height = 720;
    return o;
  }

  nlohmann::json send(const nlohmann::json& command) {
    const nlohmann::json answer = nlohmann::json::parse(session_.handleLine(command.dump()));
    EXPECT_EQ(answer["ok"], true) << command.dump() << " → " << answer.dump();
    return answer;
  }
  static nlohmann::json centre(const nlohmann::json& box) {
    return nlohmann::json::array(
        {box[0].get<double>() + box[2].get<double>() / 2, box[1].get<double>() + box[3].get<double>() / 2});
  }
  static size_t collected(const nlohmann::json& state) {
    size_t n = 0;
    for (const auto& cell : state["down"]) n += cell["cards"].size();
    return n;
  }

  harness::TestApp app_;
  desktop::AutomationRunner runner_;
  desktop::AutomationSession session_;
};

}  // namespace automationtest
