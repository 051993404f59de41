// The physics playground scene runs headless from the command line and reports its trigger events.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/TestSupport.h"

namespace {

TEST(Playground, RunsHeadlessAndReportsTriggerEvents) {
  std::string out, err;
  int status = testing_support::RunQuillory("--headless --scene PhysicsPlayground --steps 300 --report", &out, &err);
  ASSERT_EQ(status, 0) << err;
  auto report = nlohmann::json::parse(out.substr(out.find('{')), nullptr, false);
  ASSERT_FALSE(report.is_discarded()) << out;
  EXPECT_EQ(report["errors"], 0) << err;
  EXPECT_EQ(report["scene"], "PhysicsPlayground");
  ASSERT_TRUE(report["triggerEvents"].is_array());
  int enters = 0, exits = 0;
  long long last = 0;
  for (auto& e : report["triggerEvents"]) {
    EXPECT_GE(e["step"].get<long long>(), last) << "in step order";
    last = e["step"].get<long long>();
    if (e["event"] == "enter") ++enters;
    if (e["event"] == "exit") ++exits;
    EXPECT_EQ(e["trigger"], "Zone");
  }
  // The walker crosses the zone both ways and the falling crates land in it.
  EXPECT_GE(enters, 2);
  EXPECT_GE(exits, 1);
}

}  // namespace
