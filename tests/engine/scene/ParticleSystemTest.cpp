/*
 * Runs particle systems on a stage with a stepped clock and checks how many particles live, where
 * they are and what quads they draw. Most tests start from settings for motionless, long-lived
 * white particles and change only the values under test, so expected counts and positions can be
 * worked out by hand. Others parse settings from a dictionary or load effect files, including
 * broken ones written to a temporary directory. The fixture drops the shared texture cache and
 * file search state after each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

#include "StageFixture.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/PropertyList.h"
#include "engine/resources/TextureCache.h"
#include "engine/scene/ParticleSystem.h"
#include "support/TempDir.h"

namespace {

using engine::ParticleSettings;
using engine::ParticleSystem;
using engine::QuadCommand;
using engine::Vec2;

std::vector<QuadCommand> quads(const engine::DrawList& list) {
  std::vector<QuadCommand> out;
  for (const auto& cmd : list.commands) {
    if (const auto* q = std::get_if<QuadCommand>(&cmd)) out.push_back(*q);
  }
  return out;
}

// Corners 0 and 3 are diagonal opposites, so their midpoint is the quad's centre.
Vec2 centre(const QuadCommand& q) { return (q.corners[0] + q.corners[3]) / 2; }

// Still particles: no speed, no spread, long lives, white.
ParticleSettings stillSettings() {
  ParticleSettings s;
  s.maxParticles = 100;
  // A duration of -1 means emission without end.
  s.duration = -1;
  s.emissionRate = 10;
  // Far longer than the time a test advances, so counts change by emission alone unless a test
  // shortens it.
  s.lifespan = 100;
  s.startSize = 4;
  s.startColor = {1, 1, 1, 1};
  s.finishColor = {1, 1, 1, 1};
  return s;
}

class ParticleSystemTest : public stagetest::StageTest {
 protected:
  void TearDown() override {
    // Both singletons outlive a single test; dropping them keeps cached textures and search paths
    // from leaking into the next one.
    engine::TextureCache::destroyInstance();
    engine::FileUtils::destroyInstance();
    std::error_code ec;
    // With an error code, remove_all reports failure without throwing, so the base tear-down below
    // still runs.
    if (!tempDir_.empty()) std::filesystem::remove_all(tempDir_, ec);
    StageTest::TearDown();
  }
  std::string writeTemp(const std::string& name, const std::string& text) {
    // The directory is made on first use and then shared by later files of the same test, so tests
    // that write nothing create none.
    if (tempDir_.empty()) {
      tempDir_ = harness::makeTempDir("fc-particles");
    }
    const std::string path = tempDir_ + "/" + name;
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before its path is returned.
    std::ofstream(path) << text;
    return path;
  }
  // The scene holds the reference, so the plain pointer is good for as long as the system stays
  // attached.
  ParticleSystem* addSystem(const ParticleSettings& s) {
    ParticleSystem* p = ParticleSystem::createWithSettings(s);
    scene()->addChild(p);
    return p;
  }

  std::string tempDir_;
};

TEST_F(ParticleSystemTest, parse_fills_defaults_and_rejects_bad_values) {
  engine::PlistDict d;
  d.set("maxParticles", 10);
  d.set("particleLifespan", 2.0);
  d.set("blendAdditive", true);
  d.set("startColorRed", 0.5);
  d.set("textureFileName", "spark.png");
  ParticleSettings s;
  ASSERT_TRUE(ParticleSystem::parseSettings(d, s));
  EXPECT_EQ(s.maxParticles, 10);
  EXPECT_FLOAT_EQ(s.emissionRate, 5.0f);  // maxParticles / lifespan
  EXPECT_FLOAT_EQ(s.duration, -1.0f);
  EXPECT_FLOAT_EQ(s.finishSize, -1.0f);
  EXPECT_FLOAT_EQ(s.startColor.r, 0.5f);
  EXPECT_TRUE(s.blendAdditive);
  EXPECT_EQ(s.textureFileName, "spark.png");

  struct Bad {
    const char* key;
    double value;
  };
  for (const Bad& bad : {Bad{"maxParticles", 0}, Bad{"particleLifespan", -1}, Bad{"particleLifespanVariance", -0.5}}) {
    SCOPED_TRACE(bad.key);
    // Each bad value goes into a fresh copy of the valid dictionary, so it is the sole reason for
    // the rejection.
    engine::PlistDict b = d;
    b.set(bad.key, bad.value);
    EXPECT_FALSE(ParticleSystem::parseSettings(b, s));
  }
}

TEST_F(ParticleSystemTest, emits_at_its_rate_up_to_the_maximum) {
  ParticleSystem* p = addSystem(stillSettings());
  advance(1.0f);
  // Ten a second for one second, well under the maximum of 100.
  EXPECT_EQ(p->getParticleCount(), 10u);
  EXPECT_EQ(quads(drawScene()).size(), 10u);

  ParticleSettings crowded = stillSettings();
  crowded.maxParticles = 5;
  // At 1000 a second, one 1/60 s frame is due about 16 particles, so the limit of 5 is what holds
  // the count.
  crowded.emissionRate = 1000;
  ParticleSystem* q = addSystem(crowded);
  frames(3);
  EXPECT_EQ(q->getParticleCount(), 5u);
}

TEST_F(ParticleSystemTest, nothing_happens_off_stage) {
  // Never added to a scene, so advancing the stage does not update it, and the test must hold the
  // reference itself.
  engine::RefPtr<ParticleSystem> p = ParticleSystem::createWithSettings(stillSettings());
  advance(1.0f);
  EXPECT_EQ(p->getParticleCount(), 0u);
}

TEST_F(ParticleSystemTest, particles_stay_where_they_were_emitted_when_the_emitter_moves) {
  engine::Node* holder = engine::Node::create();
  holder->setPosition(Vec2(100, 100));
  scene()->addChild(holder);
  ParticleSettings s = stillSettings();
  s.emissionRate = 60;  // one a frame
  ParticleSystem* p = ParticleSystem::createWithSettings(s);
  holder->addChild(p);
  frames(1);
  ASSERT_EQ(p->getParticleCount(), 1u);
  holder->setPosition(Vec2(500, 300));  // the emitter's parent moves
  frames(1);
  ASSERT_EQ(p->getParticleCount(), 2u);
  const auto q = quads(drawScene());
  ASSERT_EQ(q.size(), 2u);
  std::vector<Vec2> centres{centre(q[0]), centre(q[1])};
  // Either quad may be the older one: the test does not rely on the order in which particles are
  // drawn.
  const bool oldStayed = stagetest::near(centres[0], Vec2(100, 100)) || stagetest::near(centres[1], Vec2(100, 100));
  const bool newAtEmitter = stagetest::near(centres[0], Vec2(500, 300)) || stagetest::near(centres[1], Vec2(500, 300));
  EXPECT_TRUE(oldStayed);
  EXPECT_TRUE(newAtEmitter);
  EXPECT_NEAR(q[0].corners[3].x - q[0].corners[0].x, 4, 1e-3);  // start size
}

TEST_F(ParticleSystemTest, particles_move_by_speed_and_gravity) {
  ParticleSettings s = stillSettings();
  // One slot and a high rate give a single particle, born in the first frame, so there is just one
  // path to compare.
  s.maxParticles = 1;
  s.emissionRate = 1000;
  s.angle = 90;  // straight up
  s.speed = 60;
  s.gravity = Vec2(0, -60);
  addSystem(s);
  advance(0.5f);
  const auto q = quads(drawScene());
  ASSERT_EQ(q.size(), 1u);
  // Explicit Euler in 1/60 s steps: v after n steps = 60 - n, y = sum of v / 60.
  double y = 0, v = 60;
  // Speed changes before position in each step, giving 1335 / 60 = 22.25 after 30 steps. The exact
  // parabola gives 22.5 and the opposite order 22.75, both far outside the tolerance, so the order
  // of the two updates is part of what is tested.
  for (int i = 0; i < 30; ++i) {
    v += -60.0 / 60;
    y += v / 60;
  }
  EXPECT_NEAR(centre(q[0]).y, y, 1e-2);
  EXPECT_NEAR(centre(q[0]).x, 0, 1e-3);
}

TEST_F(ParticleSystemTest, finite_emission_ends_and_auto_removes_after_the_last_particle) {
  ParticleSettings s = stillSettings();
  s.duration = 0.1f;
  s.emissionRate = 100;
  s.lifespan = 0.2f;
  ParticleSystem* removed = addSystem(s);
  removed->setAutoRemoveOnFinish(true);
  // Keeps the system readable after it has removed itself from the scene.
  engine::RefPtr<ParticleSystem> watch(removed);
  ParticleSystem* kept = addSystem(s);

  advance(0.05f);
  EXPECT_TRUE(removed->isActive());
  EXPECT_GT(removed->getParticleCount(), 0u);
  // Now at 0.15 s: emission ended at 0.1 s, but particles born near the end live until about 0.3
  // s.
  advance(0.1f);
  EXPECT_FALSE(removed->isActive());
  EXPECT_EQ(removed->getParent(), scene());  // particles still alive
  // At 0.45 s every particle has expired, which is what triggers the removal; the system without
  // the flag stays in the scene, empty.
  advance(0.3f);
  EXPECT_EQ(removed->getParticleCount(), 0u);
  EXPECT_EQ(removed->getParent(), nullptr);
  EXPECT_EQ(kept->getParent(), scene());
  EXPECT_EQ(kept->getParticleCount(), 0u);
}

TEST_F(ParticleSystemTest, stop_and_reset) {
  ParticleSystem* p = addSystem(stillSettings());
  advance(0.5f);
  const size_t before = p->getParticleCount();
  ASSERT_GT(before, 0u);
  p->stopSystem();
  advance(0.5f);
  EXPECT_EQ(p->getParticleCount(), before);  // living ones live on, no new ones
  p->resetSystem();
  EXPECT_TRUE(p->isActive());
  EXPECT_EQ(p->getParticleCount(), 0u);
  advance(0.5f);
  // The same half second from a fresh start must give the same count, so a reset also restarts the
  // emission timing.
  EXPECT_EQ(p->getParticleCount(), before);
}

TEST_F(ParticleSystemTest, quads_carry_blend_colour_and_node_opacity) {
  ParticleSettings s = stillSettings();
  s.blendAdditive = true;
  s.startColor = {1.0f, 0.5f, 0.0f, 1.0f};
  // Equal start and finish colours keep the tint constant, so the particle's age at drawing does
  // not matter.
  s.finishColor = s.startColor;
  ParticleSystem* p = addSystem(s);
  p->setOpacity(128);
  advance(0.1f);
  const auto q = quads(drawScene());
  ASSERT_FALSE(q.empty());
  EXPECT_EQ(q[0].blend, engine::BlendMode::Additive);
  // Green is 0.5 * 255 = 127.5, rounded to 128, and alpha is the full particle alpha scaled by the
  // node's 128.
  EXPECT_EQ(q[0].color, engine::Color4B(255, 128, 0, 128));
  EXPECT_EQ(q[0].texture, nullptr);
}

TEST_F(ParticleSystemTest, same_seed_same_particles) {
  ParticleSettings s = stillSettings();
  s.emissionRate = 120;
  s.speed = 50;
  s.speedVariance = 40;
  s.angleVariance = 180;
  s.sourcePositionVariance = Vec2(10, 10);
  ParticleSystem* a = addSystem(s);
  ParticleSystem* b = addSystem(s);
  ParticleSystem* c = addSystem(s);
  // Seeds are set before the first frame, since particles draw their random values as they are
  // emitted. The systems update side by side, so a and b can match only if each keeps its own
  // random state.
  a->setRandomSeed(7);
  b->setRandomSeed(7);
  c->setRandomSeed(8);
  advance(0.25f);
  auto drawOne = [](ParticleSystem* p) {
    engine::DrawList list;
    // Draws one system directly, because a scene draw would mix the quads of all three.
    p->draw(list, engine::AffineTransform::identity());
    return list;
  };
  EXPECT_EQ(drawOne(a), drawOne(b));
  EXPECT_NE(drawOne(a), drawOne(c));
}

TEST_F(ParticleSystemTest, loads_the_card_collection_effect_from_the_assets) {
  engine::FileUtils::getInstance().setSearchPaths({std::string(FREECELL_SOURCE_DIR) + "/assets"});
  ParticleSystem* p = ParticleSystem::create("effect/down.plist");
  ASSERT_NE(p, nullptr);
  EXPECT_NE(p->getTexture(), nullptr);
  EXPECT_EQ(p->getSettings().maxParticles, 36);
  p->setAutoRemoveOnFinish(true);
  scene()->addChild(p);
  frames(2);
  EXPECT_GT(p->getParticleCount(), 0u);
  const auto q = quads(drawScene());
  ASSERT_FALSE(q.empty());
  // The quads must refer to the very texture the system loaded.
  EXPECT_EQ(q[0].textureId, p->getTexture()->id());
  advance(2.0f);  // 0.12 s of emission, lives under a second
  EXPECT_EQ(scene()->getChildrenCount(), 0u);
}

TEST_F(ParticleSystemTest, bad_files_give_null_and_a_line_naming_the_file) {
  // Errors are expected here and must not fail the test by themselves.
  log().setFailOnError(false);
  EXPECT_EQ(ParticleSystem::create("/no/such/effect.plist"), nullptr);
  EXPECT_TRUE(log().contains("/no/such/effect.plist"));

  // A well-formed file whose zero maximum is refused by the settings check, so it fails at a later
  // stage than the absent file above.
  const std::string bad =
      writeTemp("bad.plist", "<plist><dict><key>maxParticles</key><integer>0</integer></dict></plist>");
  EXPECT_EQ(ParticleSystem::create(bad), nullptr);
  EXPECT_TRUE(log().contains(bad));
}

TEST_F(ParticleSystemTest, missing_texture_only_warns) {
  const std::string file =
      writeTemp("untextured.plist",
                "<plist><dict><key>maxParticles</key><integer>3</integer><key>particleLifespan</key><real>1</real>"
                "<key>textureFileName</key><string>gone.png</string></dict></plist>");
  ParticleSystem* p = ParticleSystem::create(file);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->getTexture(), nullptr);
  // The effect still loads and is merely drawn without a texture, so the log must hold exactly one
  // warning, naming the image.
  EXPECT_EQ(log().count(engine::LogLevel::Warning), 1u);
  EXPECT_TRUE(log().contains("gone.png"));
}

}  // namespace
